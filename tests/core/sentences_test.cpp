#include "core/sentences.h"

#include <QString>

#include <gtest/gtest.h>

namespace zelvo {
namespace {

TEST(EndsSentence, OnlyAFinalFullStopExclamationOrQuestionMark)
{
    const struct
    {
        const char16_t *token;
        bool ends;
    } cases[] = {
        {u"end.", true},   {u"wow!", true},       {u"why?", true},      {u"...", true},
        {u"?!", true},     {u"e.g", false},       {u"word", false},     {u"comma,", false},
        {u"semi;", false}, {u"quoted.\"", false}, {u"(aside.)", false}, {u"", false},
    };
    for (const auto &c : cases)
        EXPECT_EQ(ends_sentence(QStringView(c.token)), c.ends)
            << QString::fromUtf16(c.token).toStdString();
}

// First(0) one.(1) Second!(2) Third(3) is(4) here?(5) Last(6) words(7)
constexpr char16_t TEXT[] = u"First one. Second! Third is here? Last words";

TEST(SentenceStarts, PreviousGoesToThisSentencesStartThenTheOneBefore)
{
    const WordList words = tokenize(QString::fromUtf16(TEXT));
    ASSERT_EQ(words.size(), 8);
    const struct
    {
        qsizetype from;
        qsizetype previous;
        qsizetype next;
    } cases[] = {
        {0, 0, 2}, // the text's first word: nowhere further back
        {1, 0, 2}, //
        {2, 0, 3}, // a one-word sentence: the start of the one before
        {3, 2, 6}, // back over a one-word sentence
        {4, 3, 6}, // inside a sentence: its own start
        {5, 3, 6}, //
        {6, 3, 7}, // the last sentence has no end mark
        {7, 6, 7}, // the text's last word: nowhere further on
    };
    for (const auto &c : cases) {
        EXPECT_EQ(previous_sentence_start(words, c.from), c.previous) << "from " << c.from;
        EXPECT_EQ(next_sentence_start(words, c.from), c.next) << "from " << c.from;
    }
}

TEST(SentenceStarts, TextEnds)
{
    const WordList empty;
    EXPECT_EQ(previous_sentence_start(empty, 0), 0);
    EXPECT_EQ(next_sentence_start(empty, 0), 0);

    // No sentence mark at all: the whole text is one sentence.
    const WordList plain = tokenize(QStringLiteral("one two three"));
    EXPECT_EQ(previous_sentence_start(plain, 2), 0);
    EXPECT_EQ(next_sentence_start(plain, 0), 2);

    // A final mark makes no start after the last word.
    const WordList closed = tokenize(QStringLiteral("One. Two."));
    EXPECT_EQ(next_sentence_start(closed, 0), 1);
    EXPECT_EQ(next_sentence_start(closed, 1), 1);

    // Every word a sentence: each step is one word.
    const WordList marks = tokenize(QStringLiteral("a. b! c? d."));
    for (qsizetype i = 1; i < 4; ++i) {
        EXPECT_EQ(previous_sentence_start(marks, i), i - 1);
        EXPECT_EQ(next_sentence_start(marks, i - 1), i);
    }

    // Positions out of range are held to the text.
    EXPECT_EQ(previous_sentence_start(closed, 99), 1);
    EXPECT_EQ(previous_sentence_start(closed, -5), 0);
    EXPECT_EQ(next_sentence_start(closed, -5), 1);
    EXPECT_EQ(next_sentence_start(closed, 99), 1);

    // A single word.
    const WordList one = tokenize(QStringLiteral("Alone."));
    EXPECT_EQ(previous_sentence_start(one, 0), 0);
    EXPECT_EQ(next_sentence_start(one, 0), 0);
}

} // namespace
} // namespace zelvo

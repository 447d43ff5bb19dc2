#include "core/sentences.h"

#include <QString>
#include <QStringList>

#include <gtest/gtest.h>

#include <vector>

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
    const WordList marks = tokenize(QStringLiteral("One. Two! Three? Four."));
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

// Every position at which a sentence starts after the first, found by stepping forward; a
// position is a start when the way back from the word after it stops on it.
std::vector<qsizetype> starts_of(const WordList &words)
{
    std::vector<qsizetype> starts;
    for (qsizetype i = 0;;) {
        const qsizetype next = next_sentence_start(words, i);
        if (next == i || previous_sentence_start(words, next + 1) != next)
            return starts;
        starts.push_back(next);
        i = next;
    }
}

TEST(SentenceStarts, AbbreviationsEndNoSentence)
{
    const struct
    {
        const char16_t *text;
        std::vector<const char16_t *> first_words; // of every sentence after the first
    } cases[] = {
        {u"Dr. Smith met Mr. Jones at 5 p.m. on Monday. They talked, e.g. about the U.S. "
         u"economy. Then they left.",
         {u"They", u"Then"}},
        {u"I met Dr. Watson and Mrs. Hudson. She was late.", {u"She"}},
        {u"The U.S. Army and the U.K. Navy met, i.e. Gen. Lee and Prof. Moss. Fine.", {u"Fine."}},
        {u"Was it here? Yes! It was... Really.", {u"Yes!", u"It", u"Really."}},
        {u"He said \"Stop.\" Then he left (quietly.) Later.", {u"Then", u"Later."}},
        {u"See section 3.2 of vol. 4 now. Then go.", {u"Then"}},
        // Lines leave no trace: a line without a mark runs on into the next.
        {u"A heading\nwithout a mark\r\n\nruns on. Next one.", {u"Next"}},
        // Text written without spaces: the words that follow a sentence's mark.
        {u"我们明天去北京。你呢？好的！", {u"你", u"好的！"}},
        {u"今日は晴れ。明日は雨。", {u"明日"}},
    };
    for (const auto &c : cases) {
        const QString text = QString::fromUtf16(c.text);
        const WordList words = tokenize(text);
        QStringList expected;
        for (const char16_t *word : c.first_words)
            expected << QString::fromUtf16(word);
        QStringList found;
        for (const qsizetype start : starts_of(words))
            found << words[start].toString();
        EXPECT_EQ(found, expected) << text.toStdString();
    }
}

TEST(SentenceStarts, LongSentencesAreFoundBeyondTheFirstReach)
{
    // 5,000 words without a mark between two sentence ends: the search widens until it meets
    // them, both ways.
    QString text = QStringLiteral("Start here. Many ");
    for (int i = 1; i < 5000; ++i)
        text += QStringLiteral("word ");
    text += QStringLiteral("end. Last sentence.");
    const WordList words = tokenize(text);
    ASSERT_EQ(words.size(), 5005);
    EXPECT_EQ(next_sentence_start(words, 2), 5003);
    EXPECT_EQ(next_sentence_start(words, 0), 2);
    EXPECT_EQ(previous_sentence_start(words, 5002), 2);
    EXPECT_EQ(previous_sentence_start(words, 5003), 2);
    EXPECT_EQ(previous_sentence_start(words, 5004), 5003);
}

} // namespace
} // namespace zelvo

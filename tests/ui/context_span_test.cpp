/*
 * Checks the stretch of text shown around the current word and the way back from a position in
 * that text to a word. Texts are tokenized into a word list, context_span joins the words near an
 * index with single blanks and reports where the current one lies, and context_word_at must agree
 * with that same text. The window reaches 48 words to either side and is cut short at the ends of
 * the list.
 */
#include "ui/context_span.h"

#include <QStringList>

#include <gtest/gtest.h>

namespace zelvo {
namespace {

// Numbers start at 1 while list indexes start at 0, so index 200 is the word w201.
QString numbered_words(int count)
{
    QStringList words;
    for (int i = 1; i <= count; ++i)
        words << QStringLiteral("w%1").arg(i);
    return words.join(QLatin1Char(' '));
}

TEST(ContextSpan, WorkedExample)
{
    const WordList words = tokenize(QStringLiteral("one two three"));
    const ContextSpan span = context_span(words, 1);
    EXPECT_EQ(span.text, "one two three");
    // "one " takes four characters, so the word covers 4 up to but not including 7.
    EXPECT_EQ(span.current_start, 4);
    EXPECT_EQ(span.current_end, 7);
}

TEST(ContextSpan, TokensJoinedBySingleBlanks)
{
    const WordList words = tokenize(QStringLiteral("  a\n\nb \t c  "));
    EXPECT_EQ(context_span(words, 0).text, "a b c");
}

TEST(ContextSpan, FirstTokenOfALongText_First49Tokens)
{
    const WordList words = tokenize(numbered_words(500));
    const ContextSpan span = context_span(words, 0);
    EXPECT_EQ(span.text, numbered_words(49));
    EXPECT_EQ(span.current_start, 0);
    EXPECT_EQ(span.current_end, 2);
}

TEST(ContextSpan, LastTokenOfALongText_Last49Tokens)
{
    const WordList words = tokenize(numbered_words(500));
    const ContextSpan span = context_span(words, 499);
    // 499 - 48 = 451 is the first index shown, which is the word w452.
    EXPECT_TRUE(span.text.startsWith("w452 ")) << span.text.toStdString();
    EXPECT_TRUE(span.text.endsWith(" w500"));
    EXPECT_EQ(span.text.split(' ').size(), 49);
    EXPECT_EQ(span.current_end, span.text.size());
}

TEST(ContextSpan, MiddleToken_48OnEachSide)
{
    const WordList words = tokenize(numbered_words(500));
    const ContextSpan span = context_span(words, 200);
    const QStringList parts = span.text.split(' ');
    ASSERT_EQ(parts.size(), 97);
    EXPECT_EQ(parts.first(), "w153");
    EXPECT_EQ(parts.at(48), "w201");
    EXPECT_EQ(parts.last(), "w249");
}

TEST(ContextSpan, ShortTextShownWhole)
{
    // 49 words is the longest text shown whole from its first and last word: one word plus 48 on a
    // single side.
    const WordList words = tokenize(numbered_words(49));
    for (int i : {0, 24, 48})
        EXPECT_EQ(context_span(words, i).text, numbered_words(49));
}

TEST(ContextSpan, IndexOutsideTheListIsHeld)
{
    const WordList words = tokenize(QStringLiteral("alpha beta gamma"));
    // Index 99 is held at the last word, which starts after "alpha beta ", 11 characters.
    EXPECT_EQ(context_span(words, 99).current_start, 11);
    EXPECT_EQ(context_span(words, -5).current_start, 0);
}

TEST(ContextSpan, OffsetsCountCharactersNotUnits)
{
    // "😀" is one character in two UTF-16 units; "é" one in one.
    const WordList words = tokenize(QStringLiteral("😀😀 café 𝔘𝔫𝔦 end"));
    const ContextSpan span = context_span(words, 2);
    // Characters before the word: 2 + 1 + 4 + 1 = 8. In UTF-16 units the two emoji take 4, which
    // makes 10, and the word's three letters take 6.
    EXPECT_EQ(span.current_start, 8);
    EXPECT_EQ(span.current_end, 11);
    EXPECT_EQ(span.current_utf16, 10);
    EXPECT_EQ(span.current_utf16_length, 6);
    EXPECT_EQ(span.text.mid(span.current_utf16, span.current_utf16_length), "𝔘𝔫𝔦");
}

TEST(ContextSpan, EmptyList_EmptySpan)
{
    const ContextSpan span = context_span(WordList(), 0);
    EXPECT_TRUE(span.text.isEmpty());
    EXPECT_EQ(span.current_end, 0);
}

TEST(ContextSpan, WordAtAPositionOfTheText)
{
    // "one twö 𝄞x" around "twö": positions count UTF-16 units, and 𝄞 takes two.
    const WordList three = tokenize(QStringLiteral("one tw\u00f6 \U0001D11Ex"));
    // Around word 101 of 300 the text starts with w53 (index 52).
    const WordList many = tokenize(numbered_words(300));
    // The expected word is an index into the whole list, not into the visible text. A blank counts
    // to the word before it (position 3 gives word 0), and so does the very end of the text (11
    // gives word 2); 12 and -1 lie outside.
    const struct
    {
        const WordList *words;
        qsizetype index;
        qsizetype position;
        std::optional<qsizetype> word;
    } cases[] = {
        {&three, 1, 0, 0},
        {&three, 1, 3, 0},
        {&three, 1, 4, 1},
        {&three, 1, 7, 1},
        {&three, 1, 8, 2},
        {&three, 1, 11, 2},
        {&three, 1, 12, std::nullopt},
        {&three, 1, -1, std::nullopt},
        {&three, 0, 5, 1},
        {&three, 2, 9, 2},
        {&many, 100, 0, 52},
        {&many, 100, 4, 53},
        {&many, 100, 5, 53},
        {&many, 0, 0, 0},
        {&many, 299, 0, 251},
    };
    for (const auto &c : cases)
        EXPECT_EQ(context_word_at(*c.words, c.index, c.position), c.word)
            << c.index << " at " << c.position;
    EXPECT_EQ(context_word_at(WordList(), 0, 0), std::nullopt);
}

} // namespace
} // namespace zelvo

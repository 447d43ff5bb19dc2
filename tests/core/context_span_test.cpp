/*
 * Checks how a window of text is cut from a word list around one word, and how a position in that
 * window leads back to a word. The tests build their lists with tokenize, take the window from
 * context_span and compare its text and the current word's offsets, which come both in characters
 * and in UTF-16 units. context_word_at is tested as the way back, from a UTF-16 position in the
 * window to an index in the whole list. The window reaches up to 48 words to either side, and
 * oversized words are shortened in it.
 */
#include "core/context_span.h"

#include <QStringList>

#include <gtest/gtest.h>

namespace zelvo {
namespace {

// Names count from 1 while list indexes count from 0, so index 200 holds w201.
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
    // "one " fills characters 0 to 3, so the word starts at 4; the end is exclusive, 4 + 3 = 7.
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
    // Index 499 is w500, and 48 words before it stands w452.
    const ContextSpan span = context_span(words, 499);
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
    // Fatal on a wrong size, because at(48) below needs that entry. 48 + 1 + 48 = 97 words put
    // w201 at index 48, between w153 and w249.
    ASSERT_EQ(parts.size(), 97);
    EXPECT_EQ(parts.first(), "w153");
    EXPECT_EQ(parts.at(48), "w201");
    EXPECT_EQ(parts.last(), "w249");
}

TEST(ContextSpan, ShortTextShownWhole)
{
    const WordList words = tokenize(numbered_words(49));
    // With 49 words, even the first and the last have just 48 neighbours on their one side, so the
    // window covers the list from any index.
    for (int i : {0, 24, 48})
        EXPECT_EQ(context_span(words, i).text, numbered_words(49));
}

TEST(ContextSpan, IndexOutsideTheListIsHeld)
{
    const WordList words = tokenize(QStringLiteral("alpha beta gamma"));
    // 99 is held to the last index, and "alpha beta " before gamma is 11 characters long; -5 is
    // held to index 0.
    EXPECT_EQ(context_span(words, 99).current_start, 11);
    EXPECT_EQ(context_span(words, -5).current_start, 0);
}

TEST(ContextSpan, OffsetsCountCharactersNotUnits)
{
    // "😀" is one character in two UTF-16 units; "é" one in one.
    const WordList words = tokenize(QStringLiteral("😀😀 café 𝔘𝔫𝔦 end"));
    const ContextSpan span = context_span(words, 2);
    // Characters before the word: 2 + 1 + 4 + 1 = 8. In UTF-16 units the two emoji take 4, which
    // gives 10, and the three letters of the word take 6.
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
    // The window around "twö" has "one" at units 0 to 2, "twö" at 4 to 6 and the last word at 8 to
    // 10. A blank belongs to the word before it, so 3 gives word 0 and 7 gives word 1. Position
    // 11, just past the text, still gives the last word; 12 and -1 give none.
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

    // A giant token takes the room it is shown in: its cut piece and the ellipsis.
    const WordList giant =
        tokenize(QStringLiteral("before ") + QString(100'000, u'g') + QStringLiteral(" after"));
    // "before " is 7 units, then come the cut piece, one unit for the ellipsis and one for the
    // blank.
    const qsizetype after_at = 7 + CONTEXT_TOKEN_SHOWN_MAX + 1 + 1;
    ASSERT_EQ(QStringView(context_span(giant, 1).text).sliced(after_at), u"after");
    EXPECT_EQ(context_word_at(giant, 1, after_at - 1), 1);
    EXPECT_EQ(context_word_at(giant, 1, after_at), 2);
}

TEST(ContextSpan, GiantTokens_CutWithAnEllipsis)
{
    const QString giant(10'000'000, u'g');
    // One character over the limit, with the two-unit character as the last one that is kept; a
    // cut made by units would fall between its halves.
    const QString astral =
        QString(CONTEXT_TOKEN_SHOWN_MAX - 1, u'a') + QStringLiteral("\U0001D518z");
    const QString exact(CONTEXT_TOKEN_SHOWN_MAX, u'e');
    const WordList words = tokenize(QStringLiteral("before ") + giant + u' ' + astral + u' ' +
                                    exact + QStringLiteral(" after"));
    const QString giant_shown = QString(CONTEXT_TOKEN_SHOWN_MAX, u'g') + QChar(0x2026);
    const QString astral_shown =
        QString(CONTEXT_TOKEN_SHOWN_MAX - 1, u'a') + QStringLiteral("\U0001D518\u2026");

    const ContextSpan span = context_span(words, 1);
    EXPECT_EQ(span.text, QStringLiteral("before ") + giant_shown + u' ' + astral_shown + u' ' +
                             exact + QStringLiteral(" after"));
    EXPECT_EQ(span.current_start, 7);
    EXPECT_EQ(span.current_end, 7 + CONTEXT_TOKEN_SHOWN_MAX + 1) << "the ellipsis is tagged too";
    EXPECT_EQ(QStringView(span.text).sliced(span.current_utf16, span.current_utf16_length),
              giant_shown);

    // A character beyond the Basic Multilingual Plane is never split.
    const ContextSpan at_astral = context_span(words, 2);
    EXPECT_EQ(
        QStringView(at_astral.text).sliced(at_astral.current_utf16, at_astral.current_utf16_length),
        astral_shown);
    // Counted in characters: the limit plus the ellipsis. In UTF-16 units the same piece is one
    // longer.
    EXPECT_EQ(at_astral.current_end - at_astral.current_start, CONTEXT_TOKEN_SHOWN_MAX + 1);
    // A token of exactly the limit is shown whole.
    const ContextSpan at_exact = context_span(words, 3);
    EXPECT_EQ(at_exact.current_end - at_exact.current_start, CONTEXT_TOKEN_SHOWN_MAX);
}

} // namespace
} // namespace zelvo

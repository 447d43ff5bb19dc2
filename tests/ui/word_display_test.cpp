#include "ui/word_display.h"

#include "core/pivot.h"
#include "text_runs.h"
#include "word_pixels.h"

#include <QFontMetricsF>
#include <QTextCursor>

#include <gtest/gtest.h>

#include <cmath>

namespace zelvo {
namespace {

const QColor RED(0xff, 0x33, 0x33);

QFont mono_font()
{
    QFont font(QStringLiteral("DejaVu Sans Mono"));
    font.setPointSize(52);
    font.setStyleHint(QFont::TypeWriter);
    return font;
}

TEST(WordDisplay, DrawsTheLineWithOneRedBoldPivot)
{
    WordDisplay display(mono_font());
    const DisplayLine line = pivot_for_word(u"reading");
    display.show_line(line);
    EXPECT_EQ(display.toPlainText(), line.line);
    const auto red = bold_runs_in(*display.document(), RED);
    ASSERT_EQ(red.size(), 1u);
    EXPECT_EQ(red[0].text, "a");
    EXPECT_EQ(red[0].position, PIVOT_INDEX);
    EXPECT_EQ(red[0].format.font().family(), mono_font().family());
    EXPECT_EQ(red[0].format.font().pointSize(), 52);
    for (const TextRun &run : text_runs(*display.document())) {
        if (run.position != PIVOT_INDEX) {
            EXPECT_FALSE(run.bold());
            EXPECT_EQ(run.colour(), QColor(0xe8, 0xe8, 0xe8));
        }
    }
}

TEST(WordDisplay, RewritesReplaceTheWholeLine)
{
    WordDisplay display(mono_font());
    display.show_line(pivot_for_word(u"first"));
    display.show_line(pivot_for_word(u"x"));
    EXPECT_EQ(display.toPlainText(), pivot_for_word(u"x").line);
    const auto red = bold_runs_in(*display.document(), RED);
    ASSERT_EQ(red.size(), 1u);
    EXPECT_EQ(red[0].text, "x");
    display.clear_line();
    EXPECT_TRUE(display.toPlainText().isEmpty());
    EXPECT_TRUE(display.isReadOnly());
}

TEST(WordDisplay, PivotOutsideTheBasicPlane)
{
    WordDisplay display(mono_font());
    display.show_line(pivot_for_word(u"𝔘𝔫𝔦𝔠𝔬𝔡𝔢"));
    const auto red = bold_runs_in(*display.document(), RED);
    ASSERT_EQ(red.size(), 1u);
    EXPECT_EQ(red[0].text, "𝔦");
    // Column 15 counted in characters: the two letters before the pivot take two units each.
    EXPECT_EQ(display.toPlainText().left(red[0].position).toUcs4().size(), PIVOT_INDEX);
}

TEST(WordDisplay, LongTokenLine_HeldAsTextFromItsFirstColumnAndDrawnWhole)
{
    WordDisplay display(mono_font());
    display.show();
    const QString word = QString(40, u'm');
    display.show_line(pivot_for_word(word));
    EXPECT_EQ(display.toPlainText().size(), 50);
    const auto red = bold_runs_in(*display.document(), RED);
    ASSERT_EQ(red.size(), 1u);
    EXPECT_EQ(red[0].position, PIVOT_INDEX);
    // As text, column 31 starts at the right edge of the text area, the line at its left.
    QTextCursor at(display.document());
    at.setPosition(DISPLAY_SLOTS);
    const double column = QFontMetricsF(mono_font()).horizontalAdvance(QLatin1Char('0'));
    EXPECT_GE(display.cursorRect(at).x(), display.viewport()->width() - column);
    at.setPosition(0);
    EXPECT_EQ(display.cursorRect(at).x(), 0) << "shown from its first column";
    // Its pixels: all 40 letters, drawn smaller than any part of a word would be (the window
    // shows such a token in parts), and none beyond the display's edges.
    EXPECT_LT(display.word_scale(), SMALLEST_WORD_SCALE);
    const test::Ink ink = test::display_ink(display);
    EXPECT_GT(ink.left, 0);
    EXPECT_LT(ink.right, display.width() - 1);
}

TEST(WordDisplay, GiantToken_DrawnOnlyAsFarAsCanBeSeen)
{
    WordDisplay display(mono_font());
    display.show();
    const QString word = QString(10'000'000, u'm');
    display.show_line(pivot_for_word(word));
    const QString drawn = display.toPlainText();
    EXPECT_EQ(drawn.size(), WordDisplay::DRAWN_COLUMNS);
    EXPECT_EQ(drawn, pivot_for_word(word).line.left(WordDisplay::DRAWN_COLUMNS));
    const auto red = bold_runs_in(*display.document(), RED);
    ASSERT_EQ(red.size(), 1u);
    EXPECT_EQ(red[0].position, PIVOT_INDEX);
    EXPECT_EQ(display.word(), word) << "a screen reader still gets the whole word";

    // Counted in characters: a pair of surrogates is never split.
    QString pairs;
    for (int i = 0; i < 100; ++i)
        pairs += QStringLiteral("\U0001D518");
    display.show_line(pivot_for_word(pairs));
    EXPECT_EQ(display.toPlainText().toUcs4().size(), WordDisplay::DRAWN_COLUMNS);
    EXPECT_TRUE(display.toPlainText().isValidUtf16());
}

QString letters(int length)
{
    QString word;
    for (int i = 0; i < length; ++i)
        word += QChar(u'a' + i % 26);
    return word;
}

TEST(WordDisplay, LongWordsAreDrawnSmallerAroundThePivotColumnWithEveryLetter)
{
    WordDisplay display(mono_font());
    display.show();
    const struct
    {
        int length;
        bool smaller;
    } cases[] = {{7, false}, {21, false}, {22, true}, {26, true}, {31, true}};
    for (const auto &c : cases) {
        const QString word = letters(c.length);
        const DisplayLine line = pivot_for_word(word);
        display.show_line(line);
        const double scale = display.word_scale();
        EXPECT_EQ(scale < 1, c.smaller) << c.length;
        EXPECT_GE(scale, SMALLEST_WORD_SCALE) << c.length;
        const test::Ink shown = test::display_ink(display);
        // The pivot letter, drawn alone with its middle on the pivot column's middle.
        const test::Ink pivot =
            test::drawn_alone(display, line.line.mid(PIVOT_INDEX, 1), scale,
                              display.pivot_column_middle(), true, test::PIVOT_RED, true);
        EXPECT_NEAR(shown.red_middle(), pivot.red_middle(), 1.0) << c.length;
        EXPECT_EQ(shown.red_right - shown.red_left, pivot.red_right - pivot.red_left);
        // The whole word as Qt draws it at that size: the same ink from its first letter to
        // its last, all of it inside the display.
        const QRectF drawn = display.word_rect();
        const test::Ink alone =
            test::drawn_alone(display, word, scale, drawn.left(), false, QColor(0xe8, 0xe8, 0xe8));
        EXPECT_NEAR(shown.left, alone.left, 1.0) << c.length;
        EXPECT_NEAR(shown.right, alone.right, 1.0) << c.length;
        EXPECT_GT(shown.left, 0) << c.length;
        EXPECT_LT(shown.right, display.width() - 1) << c.length;
        EXPECT_GE(drawn.left(), 0);
        EXPECT_LE(drawn.right(), display.width());
    }
}

TEST(WordDisplay, AccentedPivot_IsOneRedCharacter)
{
    WordDisplay display(mono_font());
    // The second character, "e" with its combining accent, is the pivot.
    const DisplayLine line = pivot_for_word(u"xe\u0301yz"_qs);
    display.show_line(line);
    const auto red = bold_runs_in(*display.document(), RED);
    ASSERT_EQ(red.size(), 1u);
    EXPECT_EQ(red[0].text, u"e\u0301"_qs);
    EXPECT_EQ(red[0].position, PIVOT_INDEX);
    display.show();
    const test::Ink shown = test::display_ink(display);
    const test::Ink pivot = test::drawn_alone(display, u"e\u0301"_qs, 1,
                                              display.pivot_column_middle(), true, RED, true);
    EXPECT_NEAR(shown.red_middle(), pivot.red_middle(), 1.0);
    EXPECT_NEAR(double(shown.red_pixels), double(pivot.red_pixels), 0.03 * double(pivot.red_pixels))
        << "the accent is red with its letter";
}

TEST(WordDisplay, JoiningAndRightToLeftWordsAreShapedWithTheirPivotRed)
{
    WordDisplay display(mono_font());
    display.show();
    const struct
    {
        QString word;
        bool joins;
    } cases[] = {
        {u"\u064A\u0634\u0643\u0631\u0646\u0627"_qs, true}, // Arabic: the pivot kaf joins both ways
        {u"\u05D9\u05E8\u05D5\u05E9\u05DC\u05D9\u05DD"_qs, false}, // Hebrew
    };
    const QColor grey(0xe8, 0xe8, 0xe8);
    for (const auto &c : cases) {
        const std::string name = c.word.toStdString();
        const DisplayLine line = pivot_for_word(c.word);
        display.show_line(line);
        ASSERT_EQ(display.word_scale(), 1.0);
        const test::Ink shown = test::display_ink(display);
        ASSERT_GT(shown.red_pixels, 20) << name;
        // The same word drawn by Qt alone (its pivot bold where letters do not join) has the
        // same shapes: the letters join as in any other text, and read from right to left.
        const int pivot = int(line.pivot_utf16 - line.word_utf16);
        const test::Ink alone = test::drawn_alone(display, c.word, 1, 0, false, grey, false, pivot,
                                                  c.joins ? 0 : int(line.pivot_utf16_length));
        EXPECT_GT(test::ink_match(shown, alone), 0.95) << name;
        if (c.joins) {
            // Letters kept apart by a zero-width non-joiner take other shapes.
            QString apart;
            for (const QChar letter : c.word)
                apart += QString(letter) + QChar(0x200C);
            const test::Ink broken = test::drawn_alone(display, apart, 1, 0, false, grey);
            EXPECT_LT(test::ink_match(shown, broken), 0.8) << name;
        }
        // The pivot, the third letter from the word's start, stands on the pivot column with
        // two letters on its right and more on its left.
        const double middle = display.pivot_column_middle();
        const double column = QFontMetricsF(display.font()).horizontalAdvance(u'0');
        EXPECT_NEAR(shown.red_middle(), middle, column / 2) << name;
        EXPECT_GT(shown.right - shown.red_right, 0) << name;
        EXPECT_GT(shown.red_left - shown.left, shown.right - shown.red_right) << name;
        // Bold would break the run apart; where letters join, the pivot is only coloured.
        const auto red = bold_runs_in(*display.document(), RED);
        ASSERT_EQ(red.size(), 1u);
        EXPECT_EQ(red[0].text, line.line.mid(line.pivot_utf16, line.pivot_utf16_length));
    }
}

TEST(WordDisplay, SizedToThirtyOneColumnsAndOneLine)
{
    WordDisplay display(mono_font());
    const QFontMetricsF metrics(mono_font());
    const int expected_width =
        int(std::ceil(DISPLAY_SLOTS * metrics.horizontalAdvance(QLatin1Char('0')))) + 16;
    EXPECT_EQ(display.width(), expected_width);
    EXPECT_EQ(display.height(), int(std::ceil(metrics.height())) + 48);
    EXPECT_EQ(display.focusPolicy(), Qt::NoFocus);
    EXPECT_EQ(display.cursorWidth(), 0);
    EXPECT_TRUE(display.isReadOnly());
}

} // namespace
} // namespace zelvo

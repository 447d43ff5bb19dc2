#include "ui/word_display.h"

#include "core/pivot.h"
#include "text_runs.h"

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

TEST(WordDisplay, LongTokenIsCutAtTheRightEdge)
{
    WordDisplay display(mono_font());
    display.show();
    const QString word = QString(40, u'm');
    display.show_line(pivot_for_word(word));
    EXPECT_EQ(display.toPlainText().size(), 50);
    const auto red = bold_runs_in(*display.document(), RED);
    ASSERT_EQ(red.size(), 1u);
    EXPECT_EQ(red[0].position, PIVOT_INDEX);
    // Column 31 starts at the right edge of the visible text: the first 31 columns show.
    QTextCursor at(display.document());
    at.setPosition(DISPLAY_SLOTS);
    const double column = QFontMetricsF(mono_font()).horizontalAdvance(QLatin1Char('0'));
    EXPECT_GE(display.cursorRect(at).x(), display.viewport()->width() - column);
    at.setPosition(0);
    EXPECT_EQ(display.cursorRect(at).x(), 0) << "shown from its first column";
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

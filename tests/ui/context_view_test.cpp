/*
 * Shows spans of tokens in a real 500 pixel wide view and reads back the text, the bold runs, the
 * scroll position and the height. A token list is cut to a span around one index, the span is
 * shown, and only then is the view asked to centre on the marked token. The fixture gives each
 * test a fresh view that is already exposed, since scrolling and offsets depend on a finished
 * layout.
 */
#include "ui/context_view.h"

#include "text_runs.h"
#include "ui/fonts.h"

#include <QScrollBar>
#include <QTest>

#include <gtest/gtest.h>

#include <cmath>

namespace zelvo {
namespace {

const QColor BLUE(0x7e, 0xcb, 0xff);

QString numbered_words(int count)
{
    QStringList words;
    for (int i = 1; i <= count; ++i)
        words << QStringLiteral("word%1").arg(i);
    return words.join(QLatin1Char(' '));
}

class ContextViewTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        view.resize(500, 100);
        view.set_lines(9);
        view.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&view));
    }

    ContextView view{system_font(12)};
};

TEST_F(ContextViewTest, HighlightsExactlyTheCurrentToken)
{
    const WordList words = tokenize(QStringLiteral("naïve 😀x zebra"));
    view.show_span(context_span(words, 1));
    EXPECT_EQ(view.toPlainText(), "naïve 😀x zebra");
    const auto current = bold_runs_in(*view.document(), BLUE);
    ASSERT_EQ(current.size(), 1u);
    EXPECT_EQ(current[0].text, "😀x");
    // Positions count UTF-16 units: "naïve" takes five and the space one, so the token starts at
    // 6.
    EXPECT_EQ(current[0].position, 6);
    for (const TextRun &run : text_runs(*view.document())) {
        if (run.position != 6) {
            EXPECT_EQ(run.colour(), QColor(0xc8, 0xc8, 0xc8));
        }
    }
    EXPECT_TRUE(view.isReadOnly());
}

TEST_F(ContextViewTest, CentresTheTokenInALongSpan)
{
    const WordList words = tokenize(numbered_words(1000));
    // Three neighbouring indices and a distant one, so a view that is already scrolled must centre
    // again after each new span.
    for (int index : {300, 301, 302, 555}) {
        view.show_span(context_span(words, index));
        view.center_on_tag();
        ASSERT_TRUE(view.tag_offset_from_middle());
        EXPECT_LT(std::abs(*view.tag_offset_from_middle()), 2.5) << index;
        EXPECT_TRUE(view.isReadOnly());
    }
}

TEST_F(ContextViewTest, NearTheStartTheTokenStaysInTheTopLines)
{
    const WordList words = tokenize(numbered_words(1000));
    view.show_span(context_span(words, 0));
    view.center_on_tag();
    EXPECT_EQ(view.verticalScrollBar()->value(), 0);
    // The offset is signed: the first word has no text before it to scroll away, so it stays
    // negative.
    EXPECT_LT(*view.tag_offset_from_middle(), 0) << "above the middle";
}

TEST_F(ContextViewTest, HeightFollowsTheLineCount)
{
    view.set_lines(3);
    const int three = view.height();
    view.set_lines(20);
    EXPECT_GT(view.height(), three);
    EXPECT_EQ(view.focusPolicy(), Qt::NoFocus);
}

TEST_F(ContextViewTest, ClearRemovesTextAndTag)
{
    view.show_span(context_span(tokenize(QStringLiteral("a b")), 0));
    view.clear_span();
    EXPECT_TRUE(view.toPlainText().isEmpty());
    EXPECT_FALSE(view.tag_range());
    view.center_on_tag(); // nothing to centre: no effect, no failure
}

} // namespace
} // namespace zelvo

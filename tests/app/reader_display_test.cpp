#include "app_test_fixture.h"

#include "ui/disclosure_label.h"

#include <QLabel>

#include <cmath>

namespace zelvo {
namespace {

const QColor RED(0xff, 0x33, 0x33);
const QColor BLUE(0x7e, 0xcb, 0xff);

TEST_F(AppTest, WordDisplay_OneRedBoldPivotLetter)
{
    RSVPApp &w = open_window();
    // Wide enough for all 31 columns at the full size.
    w.resize(1600, 900);
    ASSERT_TRUE(wait_until([&] { return w.width() == 1600; }));
    prepare(QStringLiteral("Reading fast"));
    const auto red = bold_runs_in(*w.word_text->document(), RED);
    ASSERT_EQ(red.size(), 1u);
    EXPECT_EQ(red[0].text, "a");
    EXPECT_EQ(red[0].position, PIVOT_INDEX);
    EXPECT_EQ(red[0].format.font().family(), w._mono.first);
    EXPECT_EQ(red[0].format.font().pointSize(), 52);
    EXPECT_EQ(w.word_text->font().pointSize(), 52);
    EXPECT_EQ(w._mono.second, 52);
    EXPECT_TRUE(w.word_text->isReadOnly());
}

TEST_F(AppTest, WordDisplay_LongTokenKeepsItsPivotColumn)
{
    RSVPApp &w = open_window();
    const QString word = QStringLiteral("abcdefghijklmnopqrstuvwxyzabcdefghijklmn");
    prepare(word);
    EXPECT_EQ(word_line().size(), 50);
    EXPECT_EQ(word_line().left(10), QString(10, u' '));
    const auto red = bold_runs_in(*w.word_text->document(), RED);
    ASSERT_EQ(red.size(), 1u);
    EXPECT_EQ(red[0].text, "f") << "the 6th letter";
    EXPECT_EQ(red[0].position, PIVOT_INDEX);
}

TEST_F(AppTest, Context_SpanAndHighlightWithOtherScripts)
{
    RSVPApp &w = open_window();
    prepare(QStringLiteral("Ünïcödé 日本語 😀🎉 𝔘𝔫𝔦 naïve"));
    const struct
    {
        int index;
        const char *token;
        int start; // in characters
        int end;
    } cases[] = {{0, "Ünïcödé", 0, 7},
                 {1, "日本語", 8, 11},
                 {2, "😀🎉", 12, 14},
                 {3, "𝔘𝔫𝔦", 15, 18},
                 {4, "naïve", 19, 24}};
    for (const auto &c : cases) {
        w._index = c.index;
        w._show_current_word();
        EXPECT_EQ(context_line(), "Ünïcödé 日本語 😀🎉 𝔘𝔫𝔦 naïve");
        const auto current = bold_runs_in(*w.context_text->document(), BLUE);
        ASSERT_EQ(current.size(), 1u) << c.index;
        EXPECT_EQ(current[0].text, QString::fromUtf8(c.token));
        // Offsets counted in characters, as the user counts them.
        const QString before = context_line().left(current[0].position);
        EXPECT_EQ(before.toUcs4().size(), c.start) << c.index;
        EXPECT_EQ(before.toUcs4().size() + current[0].text.toUcs4().size(), c.end);
        const ContextSpan span = context_span(w._words, w._index);
        EXPECT_EQ(span.current_start, c.start);
        EXPECT_EQ(span.current_end, c.end);
    }
}

TEST_F(AppTest, ShowCurrentWord_HoldsTheIndex)
{
    RSVPApp &w = open_window();
    prepare(numbered_words(10));
    w._index = 99;
    w._show_current_word();
    EXPECT_EQ(w._index, 9);
    EXPECT_EQ(w.progress_scale->value(), 10);
    w._index = -3;
    w._show_current_word();
    EXPECT_EQ(w._index, 0);
    EXPECT_EQ(status_text(), "Ready: 10 words. Press Play.") << "no seek from these moves";
}

TEST_F(AppTest, Context_CentresTheCurrentTokenWhenIdle)
{
    RSVPApp &w = open_window();
    prepare(long_numbered_words(3000));
    for (const char *value : {"1500", "1501", "2222"}) {
        w._on_progress_scale(QString::fromLatin1(value));
        EXPECT_TRUE(wait_until([&] { return centred(w); }))
            << *w.context_text->tag_offset_from_middle();
        EXPECT_TRUE(w.context_text->isReadOnly());
    }
}

TEST_F(AppTest, Context_NearTheStartStaysInTheTopLines)
{
    RSVPApp &w = open_window();
    prepare(long_numbered_words(3000));
    QCoreApplication::processEvents();
    EXPECT_LT(*w.context_text->tag_offset_from_middle(), -2.5);
}

TEST_F(AppTest, ContextToggle_SavesItsState)
{
    RSVPApp &w = open_window();
    prepare(long_numbered_words(3000));
    w._on_progress_scale(QStringLiteral("1500"));
    QTest::mouseClick(w._context_disclosure, Qt::LeftButton);
    EXPECT_FALSE(w._context_panel_open);
    EXPECT_FALSE(w.context_body->isVisible());
    EXPECT_EQ(w._context_disclosure->text(), "▶");
    EXPECT_EQ(read_prefs().value("context_panel_open", true), false);
    // Words shown while closed still rebuild the context; reopening centres it again.
    w._on_progress_scale(QStringLiteral("2000"));
    QTest::mouseClick(w._context_disclosure, Qt::LeftButton);
    EXPECT_TRUE(w.context_body->isVisible());
    EXPECT_EQ(read_prefs().value("context_panel_open", false), true);
    EXPECT_TRUE(wait_until([&] { return centred(w); }))
        << *w.context_text->tag_offset_from_middle();
    // The body comes back in its place: under the context header, above the bookmarks box.
    const QWidget *panel = w.context_body->parentWidget();
    const auto *bookmarks = w.findChild<QWidget *>(QStringLiteral("bookmarks_box"));
    ASSERT_NE(bookmarks, nullptr);
    const int header_bottom =
        w._context_disclosure->mapTo(panel, QPoint(0, w._context_disclosure->height())).y();
    EXPECT_GE(w.context_body->y(), header_bottom);
    EXPECT_LE(w.context_body->geometry().bottom(), bookmarks->mapTo(panel, QPoint(0, 0)).y());
}

TEST_F(AppTest, LinesSlider_RoundsSavesAndResizes)
{
    RSVPApp &w = open_window();
    prepare(numbered_words(300));
    const int nine = w.context_text->height();
    w.context_lines_scale->set_value(4.5);
    EXPECT_EQ(w._context_lines_label->text(), "4");
    EXPECT_EQ(w._context_lines, 4);
    EXPECT_LT(w.context_text->height(), nine);
    EXPECT_EQ(read_prefs().value("context_lines", 0), 4);
    w.context_lines_scale->set_value(5.5);
    EXPECT_EQ(w._context_lines_label->text(), "6");
    EXPECT_EQ(read_prefs().value("context_lines", 0), 6);
    w.context_lines_scale->set_value(9.2);
    ASSERT_TRUE(QFile::remove(prefs_file()));
    w.context_lines_scale->set_value(9.4);
    EXPECT_EQ(w._context_lines_label->text(), "9");
    EXPECT_FALSE(QFile::exists(prefs_file())) << "the same count writes nothing";
    EXPECT_EQ(w.context_lines_scale->value(), 9.4) << "the slider is not snapped";
}

TEST_F(AppTest, LinesSlider_WithNothingPrepared_SavesOnly)
{
    RSVPApp &w = open_window();
    w.context_lines_scale->set_value(12);
    EXPECT_EQ(w._context_lines, 12);
    EXPECT_EQ(read_prefs().value("context_lines", 0), 12);
    EXPECT_TRUE(context_line().isEmpty());
}

} // namespace
} // namespace zelvo

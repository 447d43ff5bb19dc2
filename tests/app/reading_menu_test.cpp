// The Reading menu: each option off at first, switched from the menu, shown on screen as the
// reader sees it and remembered across a restart.
#include "app_test_fixture.h"

#include "core/progress.h"

#include <QAction>
#include <QLocale>
#include <QMenu>
#include <QPointer>

namespace zelvo {
namespace {

class ReadingMenuTest : public AppTest
{
protected:
    RSVPApp &restart_program()
    {
        QPointer<RSVPApp> window(app.release());
        window->close();
        EXPECT_TRUE(wait_until([&] { return window.isNull(); }));
        return open_window();
    }
    /// The menu's item, with its tick as the menu shows it on opening.
    QAction *item(const char *name)
    {
        Q_EMIT child<QMenu>("reading_menu")->aboutToShow();
        return child<QAction>(name);
    }
    QString shown_word() const { return word_line().trimmed(); }
    QString highlighted() const
    {
        const auto *context = child<ContextView>("context_text");
        const auto tag = context->tag_range();
        return tag ? context->toPlainText().mid(tag->start, tag->length) : QString();
    }
};

TEST_F(ReadingMenuTest, OffAtFirst_SwitchedFromTheMenu_RememberedAcrossARestart)
{
    open_window();
    const char *switches[] = {"long_word_time_action", "paragraph_pause_action",
                              "step_back_action"};
    for (const char *name : switches) {
        EXPECT_TRUE(item(name)->isCheckable()) << name;
        EXPECT_FALSE(item(name)->isChecked()) << name;
    }
    EXPECT_TRUE(item("words_at_once_1_action")->isChecked());
    EXPECT_FALSE(read_prefs().contains("words_at_once")); // a start writes nothing

    for (const char *name : switches)
        item(name)->trigger();
    item("words_at_once_3_action")->trigger();
    ASSERT_TRUE(wait_until([&] { return read_prefs().contains("words_at_once"); }));
    const Prefs written = read_prefs();
    EXPECT_EQ(written["long_word_time"], true);
    EXPECT_EQ(written["paragraph_pause"], true);
    EXPECT_EQ(written["step_back_on_resume"], true);
    EXPECT_EQ(written["words_at_once"], 3);

    restart_program();
    for (const char *name : switches)
        EXPECT_TRUE(item(name)->isChecked()) << name;
    EXPECT_TRUE(item("words_at_once_3_action")->isChecked());
    EXPECT_FALSE(item("words_at_once_1_action")->isChecked());
    prepare(QStringLiteral("one two three four"));
    EXPECT_EQ(shown_word(), "one two three");

    // Back to one word: the file says so after the next restart.
    item("words_at_once_1_action")->trigger();
    EXPECT_EQ(shown_word(), "one");
    restart_program();
    EXPECT_TRUE(item("words_at_once_1_action")->isChecked());
}

TEST_F(ReadingMenuTest, AChunkIsShownHighlightedAndCountedInWords)
{
    open_window();
    item("words_at_once_2_action")->trigger();
    prepare(QStringLiteral("one two, three four five"));
    EXPECT_EQ(shown_word(), "one two,");
    EXPECT_EQ(highlighted(), "one two,");
    // The readout counts words; the time left is what comes after the chunk at 300 words a
    // minute: three words.
    EXPECT_EQ(child<QLabel>("progress_label")->text(), progress_text(1, 5, 600, QLocale()));
    QTest::keyClick(app.get(), Qt::Key_Right);
    EXPECT_EQ(shown_word(), "three four");
    EXPECT_EQ(highlighted(), "three four");
    EXPECT_EQ(RSVPAppPeer::index(*app), 2);
    EXPECT_EQ(child<QLabel>("progress_label")->text(), progress_text(3, 5, 200, QLocale()));
    QTest::keyClick(app.get(), Qt::Key_Left);
    EXPECT_EQ(shown_word(), "one two,");
    // The delay of the chunk: both words, the comma's 1.35 on the second.
    EXPECT_EQ(RSVPAppPeer::delay_ms(*app), 200 + 270);
}

TEST_F(ReadingMenuTest, TheTimeLeftFollowsLongWordTimeAndParagraphPauses)
{
    open_window();
    prepare(QStringLiteral("a extraordinarily cat."));
    EXPECT_EQ(child<QLabel>("progress_label")->text(), progress_text(1, 3, 640, QLocale()));
    item("long_word_time_action")->trigger();
    // 772.88 ms in all, the first word's 144.06 of them on screen.
    EXPECT_EQ(child<QLabel>("progress_label")->text(), progress_text(1, 3, 629, QLocale()));
    EXPECT_EQ(RSVPAppPeer::delay_ms(*app), 144);
    item("long_word_time_action")->trigger();
    item("paragraph_pause_action")->trigger();
    prepare(QStringLiteral("one\n\ntwo three"));
    EXPECT_EQ(RSVPAppPeer::delay_ms(*app), 400);
    EXPECT_EQ(child<QLabel>("progress_label")->text(), progress_text(1, 3, 400, QLocale()));
}

TEST_F(ReadingMenuTest, PlayAfterAPauseStepsBackWithinTheSentence)
{
    open_window();
    item("step_back_action")->trigger();
    slider("wpm_scale")->set_value(900);
    prepare(numbered_words(30));
    QTest::keyClick(app.get(), Qt::Key_Space);
    ASSERT_TRUE(wait_until([&] { return RSVPAppPeer::index(*app) >= 8; }));
    QTest::keyClick(app.get(), Qt::Key_Space);
    ASSERT_FALSE(RSVPAppPeer::playing(*app));
    const qsizetype stopped = RSVPAppPeer::index(*app);
    QTest::keyClick(app.get(), Qt::Key_Space);
    EXPECT_EQ(RSVPAppPeer::index(*app), stopped - 5);
    EXPECT_EQ(shown_word(), QStringLiteral("w%1").arg(stopped - 4));
    QTest::keyClick(app.get(), Qt::Key_Space);
    // A seek before Play: Play starts where the seek went.
    seek_to(20);
    QTest::keyClick(app.get(), Qt::Key_Space);
    EXPECT_EQ(RSVPAppPeer::index(*app), 20);
    QTest::keyClick(app.get(), Qt::Key_Space);
}

} // namespace
} // namespace zelvo

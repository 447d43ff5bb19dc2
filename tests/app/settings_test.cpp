// The speed and the long-number pause survive a restart: restored at start, written when they
// change (at most once a second while a slider moves) and at close.
#include "app_test_fixture.h"

#include <QAction>
#include <QCheckBox>
#include <QMenu>
#include <QPointer>
#include <QTimer>

namespace zelvo {
namespace {

// Runs a real main window against a preferences file and checks both directions: which values the
// controls take from the file at start, and what a changed control puts into it. The tests open a
// window through the fixture, move a slider, click the box or trigger the clean-up action, and
// read the file back. A restart closes the window, waits until it is destroyed and opens another,
// so a test can see whether a value was stored. The first change is written at once and opens a
// second in which later changes wait.
class SettingsTest : public AppTest
{
protected:
    RSVPApp &restart_program()
    {
        // The window is destroyed after its close, so app has to give it up first; it would
        // otherwise keep a pointer to a dead window and delete it again. The QPointer turns null
        // at that destruction, which is what the wait looks for.
        QPointer<RSVPApp> window(app.release());
        window->close();
        EXPECT_TRUE(wait_until([&] { return window.isNull(); }));
        return open_window();
    }

    QCheckBox *long_number_box() const { return child<QCheckBox>("long_number_var"); }
};

TEST_F(SettingsTest, StoredValues_RestoredClampedOrDefaulted)
{
    // Numbers out of range go to the nearer end: speeds 5000 and 12 become 900 and 80, factors 0.5
    // and 40 become 1.2 and 4.0. A wrong type, a missing key or a file that cannot be parsed gives
    // the defaults 300, off and 2.0.
    const struct
    {
        const char *prefs;
        double wpm;
        const char *wpm_label;
        bool long_number_pause;
        double factor;
    } cases[] = {
        {R"({"wpm": 420, "long_number_pause": true, "long_number_factor": 3.5})", 420, "420", true,
         3.5},
        {R"({"wpm": 5000, "long_number_factor": 0.5})", 900, "900", false, 1.2},
        {R"({"wpm": 12, "long_number_factor": 40, "long_number_pause": false})", 80, "80", false,
         4.0},
        {R"({"wpm": "fast", "long_number_pause": "yes", "long_number_factor": null})", 300, "300",
         false, 2.0},
        {R"({})", 300, "300", false, 2.0},
        {R"(not a preferences file)", 300, "300", false, 2.0},
    };
    for (const auto &c : cases) {
        write_prefs(c.prefs);
        RSVPApp &w = open_window();
        EXPECT_EQ(slider("wpm_scale")->value(), c.wpm) << c.prefs;
        EXPECT_EQ(child<QLabel>("wpm_label")->text(), c.wpm_label) << c.prefs;
        EXPECT_EQ(long_number_box()->isChecked(), c.long_number_pause) << c.prefs;
        EXPECT_EQ(slider("long_number_scale")->value(), c.factor) << c.prefs;
        // The reading is paced with them from the first word.
        prepare(QStringLiteral("word"));
        // The plain word gets no extra pause, so its delay is the minute divided by the speed,
        // rounded down: 142 ms at 420 and 66 ms at 900.
        EXPECT_EQ(RSVPAppPeer::delay_ms(w), int(std::floor(60000.0 / c.wpm))) << c.prefs;
        app.reset();
        QFile::remove(prefs_file());
    }
}

TEST_F(SettingsTest, Changed_WrittenAtOnceAndRestoredAfterARestart)
{
    open_window();
    slider("wpm_scale")->set_value(420);
    EXPECT_EQ(read_prefs()["wpm"], 420);
    long_number_box()->click(); // within the second: written once it is over
    ASSERT_TRUE(wait_until([&] { return read_prefs().contains("long_number_pause"); }));
    EXPECT_EQ(read_prefs()["long_number_pause"], true);
    EXPECT_FALSE(read_prefs().contains("long_number_factor")); // unchanged: not written

    restart_program();
    EXPECT_EQ(slider("wpm_scale")->value(), 420.0);
    EXPECT_TRUE(long_number_box()->isChecked());
    EXPECT_EQ(slider("long_number_scale")->value(), 2.0);
}

TEST_F(SettingsTest, WhileASliderMoves_AtMostOneWriteASecond_TheLastValueWritten)
{
    open_window();
    RealSlider *speed = slider("wpm_scale");
    speed->set_value(310); // the first change of a drag is written at once
    EXPECT_EQ(read_prefs()["wpm"], 310);
    // These nineteen changes fall into the second opened by 310, so the file must skip 320 to 490
    // and go straight to 500.
    for (int wpm = 320; wpm <= 500; wpm += 10)
        speed->set_value(wpm);
    QTimer *due = child<QTimer>("settings_save_timer");
    EXPECT_TRUE(due->isActive());
    EXPECT_EQ(read_prefs()["wpm"], 310); // the rest waits for its second
    ASSERT_TRUE(wait_until([&] { return !due->isActive(); }, 3000));
    EXPECT_EQ(read_prefs()["wpm"], 500);
}

TEST_F(SettingsTest, ClosedWhileAWriteIsDue_WrittenAtClose)
{
    open_window();
    slider("long_number_scale")->set_value(2.5);
    // 2.5 has just opened the second, so 3.25 is still waiting when the window closes.
    slider("long_number_scale")->set_value(3.25);
    EXPECT_EQ(read_prefs()["long_number_factor"], 2.5);
    restart_program();
    EXPECT_EQ(read_prefs()["long_number_factor"], 3.25);
    EXPECT_EQ(slider("long_number_scale")->value(), 3.25);
}

TEST_F(SettingsTest, UntouchedSettings_NeverWritten)
{
    // A speed out of range tells the two cases apart: had the start written its clamped value
    // back, the file would hold 900.
    write_prefs(R"({"wpm": 5000, "note": "mine"})");
    open_window();
    EXPECT_EQ(slider("wpm_scale")->value(), 900.0);
    restart_program();
    const Prefs after = read_prefs();
    EXPECT_EQ(after["wpm"], 5000); // as it was: a start and a close write no setting
    EXPECT_FALSE(after.contains("long_number_pause"));
    EXPECT_FALSE(after.contains("long_number_factor"));
}

TEST_F(SettingsTest, CleanUpText_OffByDefault_RememberedAndHeldFromTheNextLoad)
{
    RSVPApp &w = open_window();
    QAction *clean = child<QAction>("clean_up_action");
    EXPECT_EQ(clean->text(), "Clean Up Text");
    EXPECT_TRUE(child<QMenu>("file_menu")->actions().contains(clean));
    EXPECT_TRUE(clean->isCheckable());
    EXPECT_FALSE(clean->isChecked());

    // Holds a word split by a hyphen at the line end and blanks before punctuation. Joined and
    // closed up, it makes the seven words counted below.
    const QByteArray notes = "The programs were devel-\noped here , and there .\n";
    const QString path = write_file(QStringLiteral("notes.txt"), notes);
    RSVPAppPeer::open_arguments(w, {path});
    finish_load();
    EXPECT_EQ(paste_area()->toPlainText(), QString::fromUtf8(notes)); // off: the text as it is
    const QString raw_fp = RSVPAppPeer::doc_fp(w);

    clean->trigger();
    EXPECT_EQ(read_prefs()["clean_up_text"], true);
    EXPECT_EQ(paste_area()->toPlainText(), QString::fromUtf8(notes)) << "held from the next load";

    RSVPAppPeer::open_arguments(w, {path});
    finish_load();
    EXPECT_EQ(paste_area()->toPlainText(), "The programs were developed here, and there.\n");
    EXPECT_EQ(status_text(), "Ready: 7 words. Press Play.");
    EXPECT_NE(RSVPAppPeer::doc_fp(w), raw_fp) << "the cleaned text is another document";

    restart_program();
    EXPECT_TRUE(child<QAction>("clean_up_action")->isChecked());
    child<QAction>("clean_up_action")->trigger();
    ASSERT_TRUE(wait_until([&] { return read_prefs()["clean_up_text"] == false; }));
}

} // namespace
} // namespace zelvo

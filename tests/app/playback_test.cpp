/*
 * Drives the reader window through its own widgets and checks what preparing, playing, stepping
 * and seeking leave behind. A typical test opens the window, prepares a text, clicks buttons or
 * moves a slider, then compares the status line, the word on screen and the position slider with
 * the state read through Peer. The index counts from 0 while the slider and the status count from
 * 1, so index 2 goes with "Word 3". Playback and worker results arrive through the event loop, so
 * those tests wait for a condition before they check.
 */
#include "app_test_fixture.h"

#include "core/pacing.h"
#include "core/tick_timer.h"
#include "ui/disclosure_label.h"

#include <QCheckBox>
#include <QPlainTextEdit>
#include <QSignalSpy>
#include <QThreadPool>

#include <utility>
#include <vector>

namespace zelvo {
namespace {

using Peer = RSVPAppPeer;

TEST_F(AppTest, Prepare_TextWithWords)
{
    RSVPApp &w = open_window();
    // Focus starts in the paste area so that the focus check below proves that Prepare moved it.
    paste_area()->setFocus();
    prepare(QStringLiteral("The quick brown fox jumps"));
    // Nothing waits between prepare and these checks, so a text this short has to be taken in
    // place, not on a worker.
    EXPECT_EQ(status_text(), "Ready: 5 words. Press Play.");
    EXPECT_EQ(Peer::words(w).size(), 5);
    EXPECT_EQ(Peer::index(w), 0);
    EXPECT_FALSE(Peer::playing(w));
    // The expected line comes from pivot_for_word, so this checks which word is shown and not how
    // a word is laid out.
    EXPECT_EQ(word_line(), pivot_for_word(u"The").line);
    RealSlider *position = slider("progress_scale");
    EXPECT_TRUE(position->isEnabled());
    EXPECT_EQ(position->minimum(), 1);
    EXPECT_EQ(position->maximum(), 5);
    EXPECT_EQ(position->value(), 1);
    EXPECT_TRUE(main_window_has_focus()) << "Prepare takes the focus out of the paste area";
    // Prepare's own moves of the slider are done with: the user's next move seeks.
    position->set_value(3);
    EXPECT_EQ(Peer::index(w), 2);
    EXPECT_EQ(status_text(), "Word 3 of 5");
}

TEST_F(AppTest, Prepare_OneWord)
{
    open_window();
    prepare(QStringLiteral("  solo\n"));
    EXPECT_EQ(status_text(), "Ready: 1 words. Press Play.");
    RealSlider *position = slider("progress_scale");
    // The range is 1 to 1, just as for a text without words; being enabled is what tells the two
    // apart.
    EXPECT_TRUE(position->isEnabled());
    EXPECT_EQ(position->maximum(), 1);
    EXPECT_EQ(position->value(), 1);
}

TEST_F(AppTest, Prepare_OnlyWhitespace_NoWords)
{
    RSVPApp &w = open_window();
    // Two real words go in first so that the blank text has something to clear; in a fresh window
    // the empty checks would prove little.
    prepare(QStringLiteral("one two"));
    const QString blank = QStringLiteral("  \n\n \t ");
    prepare(blank);
    EXPECT_EQ(status_text(), "No words found. Paste text or load URL / PDF / text file.");
    EXPECT_TRUE(word_line().isEmpty());
    EXPECT_TRUE(context_line().isEmpty());
    RealSlider *position = slider("progress_scale");
    EXPECT_FALSE(position->isEnabled());
    EXPECT_EQ(position->value(), 1);
    EXPECT_EQ(position->maximum(), 1);
    EXPECT_EQ(child<BookmarkList>("bookmark_listbox")->count(), 0);
    // The fingerprint has to follow the blank text as typed, not stay at "one two".
    EXPECT_EQ(Peer::doc_fp(w), _doc_text_fingerprint(blank));
}

TEST_F(AppTest, Prepare_ReadsThePasteAreaCharacterForCharacter)
{
    RSVPApp &w = open_window();
    // A no-break space and a line separator must reach the fingerprint as they are.
    const QString text = QStringLiteral("\n a\u00a0b\u2028c \r\n d\n\n");
    prepare(text);
    QString expected = text;
    // The pair \r\n is expected back as one \n. The leading newline, the two trailing ones and the
    // spaces stay, so any trimming would change the fingerprint.
    expected.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    EXPECT_EQ(Peer::doc_fp(w), _doc_text_fingerprint(expected));
    // The words are a, b, c and d: the no-break space and the line separator still part words,
    // although the fingerprint keeps them.
    EXPECT_EQ(Peer::words(w).size(), 4);
}

TEST_F(AppTest, Play_NothingPrepared_InformationBoxOnly)
{
    RSVPApp &w = open_window();
    paste_area()->setFocus();
    click("play_button");
    // An assertion and not an expectation, because shown[0] below must exist.
    ASSERT_EQ(dialogs.shown.size(), 1u);
    EXPECT_EQ(dialogs.shown[0].kind, "information");
    EXPECT_EQ(dialogs.shown[0].title, "Play");
    EXPECT_EQ(dialogs.shown[0].text, "Prepare text first (Prepare).");
    EXPECT_FALSE(Peer::playing(w));
    EXPECT_FALSE(Peer::tick_armed(w));
    EXPECT_EQ(status_text(), "Load or paste text, then Prepare.");
    EXPECT_TRUE(child<QWidget>("source_body")->isVisible()) << "the source panel stays as it was";
    EXPECT_EQ(QApplication::focusWidget(), paste_area()) << "not even the focus changes";
}

TEST_F(AppTest, Play_CollapsesTheSourceAndAdvances)
{
    RSVPApp &w = open_window();
    // A high speed keeps the wait for ticks short.
    slider("wpm_scale")->set_value(900);
    prepare(numbered_words(50));
    RealSlider *position = slider("progress_scale");
    auto *tick = child<TickTimer>("tick_timer");
    auto *source_body = child<QWidget>("source_body");
    auto *source_disclosure = child<DisclosureLabel>("source_disclosure");
    click("play_button");
    EXPECT_TRUE(Peer::playing(w));
    EXPECT_TRUE(Peer::tick_armed(w));
    EXPECT_EQ(status_text(), "Playing… (Pause to stop timer)");
    EXPECT_FALSE(source_body->isVisible());
    EXPECT_EQ(source_disclosure->text(), "▶");
    EXPECT_TRUE(main_window_has_focus());
    EXPECT_TRUE(tick->exact());
    // The wait asks for at least 2, since more than one tick may pass between two looks at the
    // index. The slider is therefore compared with the current index plus 1 and not with a fixed
    // number.
    ASSERT_TRUE(wait_until([&] { return Peer::index(w) >= 2; }));
    EXPECT_EQ(status_text(), "Playing… (Pause to stop timer)") << "ticks leave the status alone";
    EXPECT_EQ(position->value(), double(Peer::index(w) + 1));
    EXPECT_TRUE(Peer::playing(w)) << "the program's own slider moves never pause";
    // Opening the source panel during playback does not stop it.
    QTest::mouseClick(source_disclosure, Qt::LeftButton);
    EXPECT_TRUE(source_body->isVisible());
    EXPECT_TRUE(Peer::playing(w));
    click("pause_button");
    EXPECT_FALSE(Peer::playing(w));
    EXPECT_FALSE(Peer::tick_armed(w));
    EXPECT_EQ(status_text(), "Paused.");
    // Pause has to stop the timer itself as well as clear the window's own record of an armed
    // tick.
    EXPECT_FALSE(tick->is_active());
    // The panel was opened by hand during playback, so this second Play has something to collapse.
    click("play_button");
    EXPECT_TRUE(source_body->isHidden()) << "every Play collapses it";
}

TEST_F(AppTest, Play_RunsToTheEndOfText)
{
    RSVPApp &w = open_window();
    slider("wpm_scale")->set_value(900);
    prepare(QStringLiteral("one two three"));
    click("play_button");
    ASSERT_TRUE(wait_until([&] { return status_text() == "End of text."; }));
    // With three words the index runs from 0 to 2. The tick that ends the text leaves it at 2, so
    // the last word stays on screen.
    EXPECT_EQ(Peer::index(w), 2);
    EXPECT_FALSE(Peer::playing(w));
    EXPECT_FALSE(Peer::tick_armed(w));
    EXPECT_EQ(word_line(), pivot_for_word(u"three").line);
    // Play on the last word: its delay again, then the end once more.
    click("play_button");
    // This also guards the wait below: if the status still read "End of text." from the first run,
    // that wait would succeed at once.
    EXPECT_EQ(status_text(), "Playing… (Pause to stop timer)");
    EXPECT_EQ(Peer::index(w), 2);
    ASSERT_TRUE(wait_until([&] { return status_text() == "End of text."; }));
    EXPECT_EQ(Peer::index(w), 2);
}

TEST_F(AppTest, Play_OneWordText_EndsAfterItsDelay)
{
    RSVPApp &w = open_window();
    slider("wpm_scale")->set_value(900);
    prepare(QStringLiteral("alone"));
    click("play_button");
    ASSERT_TRUE(wait_until([&] { return status_text() == "End of text."; }));
    // Index 0 is both the first and the last word here, so the first tick already ends the text.
    EXPECT_EQ(Peer::index(w), 0);
}

TEST_F(AppTest, Play_ArmsTheDelayOfTheWordOnScreen)
{
    RSVPApp &w = open_window();
    prepare(QStringLiteral("Stop. go 12345"));
    child<QCheckBox>("long_number_var")->setChecked(true);
    slider("long_number_scale")->set_value(3.0);
    auto *tick = child<TickTimer>("tick_timer");
    // After each tick has shown its word: the word's index and the delay armed for it.
    std::vector<std::pair<qsizetype, int>> armed;
    // Declared after armed and so destroyed before it. Its end cuts the connection, and no later
    // tick can write into a vector that is gone.
    const QObject recorder;
    // Qt calls slots in the order they were connected. The window's own handler has to run first,
    // or the recorder would note the index and the delay from before the tick.
    QObject::connect(tick, &TickTimer::timeout, &recorder,
                     [&] { armed.emplace_back(Peer::index(w), tick->interval()); });
    click("play_button");
    EXPECT_EQ(tick->interval(), word_delay_ms(300, true, 3.0, u"Stop."));
    // Raising the speed leaves the pending tick as armed; the next word takes the new speed.
    slider("wpm_scale")->set_value(600);
    EXPECT_EQ(tick->interval(), word_delay_ms(300, true, 3.0, u"Stop."));
    ASSERT_TRUE(wait_until([&] { return armed.size() >= 2; }));
    // The first tick was armed at 300 for "Stop.". When it fires, the index goes to 1 and the
    // delay for "go" is worked out at 600, the speed set in the meantime.
    EXPECT_EQ(armed[0], std::make_pair(qsizetype(1), word_delay_ms(600, true, 3.0, u"go")));
    EXPECT_EQ(armed[1], std::make_pair(qsizetype(2), word_delay_ms(600, true, 3.0, u"12345")));
    EXPECT_EQ(Peer::delay_ms(w), word_delay_ms(600, true, 3.0, u"12345"));
}

TEST_F(AppTest, Play_WhilePlaying_RestartsTheDelayInPlace)
{
    RSVPApp &w = open_window();
    prepare(numbered_words(5));
    click("play_button");
    click("play_button");
    // Play is no toggle: a second press neither pauses nor moves on, and a tick stays armed.
    EXPECT_EQ(Peer::index(w), 0);
    EXPECT_TRUE(Peer::tick_armed(w));
    EXPECT_TRUE(child<TickTimer>("tick_timer")->is_active());
    EXPECT_TRUE(Peer::playing(w));
}

TEST_F(AppTest, StaleTick_DoesNothing)
{
    RSVPApp &w = open_window();
    prepare(numbered_words(5));
    // A tick that comes while paused, as one already due when Pause was pressed would.
    auto *tick = child<TickTimer>("tick_timer");
    // Starting the timer directly goes round Play, so it fires while the window is neither playing
    // nor holding an armed tick.
    tick->start(0);
    ASSERT_TRUE(wait_until([&] { return !tick->is_active(); }));
    EXPECT_EQ(Peer::index(w), 0);
    EXPECT_FALSE(Peer::tick_armed(w));
    EXPECT_EQ(word_line(), pivot_for_word(u"w1").line);
    EXPECT_EQ(status_text(), "Ready: 5 words. Press Play.");
}

TEST_F(AppTest, StepsAndRestart)
{
    RSVPApp &w = open_window();
    prepare(numbered_words(3));
    click("back_button");
    // Back on the first word reports a step although the index stays at 0, unlike Forward at the
    // end, which has its own message.
    EXPECT_EQ(status_text(), "Stepped back one word.");
    EXPECT_EQ(Peer::index(w), 0);
    EXPECT_EQ(word_line(), pivot_for_word(u"w1").line);
    click("forward_button");
    EXPECT_EQ(status_text(), "Stepped forward one word.");
    EXPECT_EQ(Peer::index(w), 1);
    EXPECT_EQ(slider("progress_scale")->value(), 2);
    click("forward_button");
    EXPECT_EQ(Peer::index(w), 2);
    // The spy is made once the last word is showing, so it counts just the changes that the extra
    // Forward causes.
    QSignalSpy redraws(child<WordDisplay>("word_text")->document(), &QTextDocument::contentsChange);
    click("forward_button");
    EXPECT_EQ(status_text(), "Already at last word.");
    EXPECT_EQ(Peer::index(w), 2);
    EXPECT_EQ(redraws.count(), 0) << "the word display is not drawn again";
    click("restart_button");
    EXPECT_EQ(status_text(), "Restarted at first word.");
    EXPECT_EQ(Peer::index(w), 0);
    EXPECT_EQ(word_line(), pivot_for_word(u"w1").line);
    EXPECT_TRUE(main_window_has_focus());
}

TEST_F(AppTest, StepsStopPlayback)
{
    RSVPApp &w = open_window();
    prepare(numbered_words(10));
    auto *tick = child<TickTimer>("tick_timer");
    for (const char *name : {"back_button", "forward_button", "restart_button"}) {
        click("play_button");
        // Without a playback that really started, the checks that it stopped would pass for
        // nothing.
        ASSERT_TRUE(Peer::playing(w));
        click(name);
        EXPECT_FALSE(Peer::playing(w)) << name;
        EXPECT_FALSE(Peer::tick_armed(w)) << name;
        EXPECT_FALSE(tick->is_active()) << name;
    }
}

TEST_F(AppTest, NothingPrepared_StepsDoNothing)
{
    open_window();
    paste_area()->setFocus();
    click("back_button");
    click("forward_button");
    // The slider is held at 1 while disabled; even a change it reported would seek nothing.
    RealSlider *position = slider("progress_scale");
    position->set_value(3);
    EXPECT_EQ(position->value(), 1);
    // The slider stayed at 1, so the signal is sent by hand to reach whatever listens for a move.
    Q_EMIT position->value_changed(QStringLiteral("3"));
    EXPECT_EQ(status_text(), "Load or paste text, then Prepare.");
    // Back, Forward and the slider leave the focus alone; Pause, next, does take it.
    EXPECT_EQ(QApplication::focusWidget(), paste_area());
    click("pause_button");
    EXPECT_EQ(status_text(), "Load or paste text, then Prepare.") << "Pause only moves the focus";
    EXPECT_TRUE(main_window_has_focus());
    click("restart_button");
    EXPECT_EQ(status_text(), "Load or paste text, then Prepare.");
    EXPECT_TRUE(word_line().isEmpty());
    EXPECT_TRUE(context_line().isEmpty());
    EXPECT_TRUE(dialogs.shown.empty());
}

TEST_F(AppTest, Seek_RoundsHalvesToEven)
{
    RSVPApp &w = open_window();
    prepare(numbered_words(100));
    RealSlider *position = slider("progress_scale");
    // Each value differs from where the one before left the slider, so each is a move.
    const struct
    {
        double value;
        int pos;
    } cases[] = {{37.5, 38}, {36.5, 36}, {2.5, 2},   {3.5, 4}, {0, 1},
                 {250, 100}, {-7, 1},    {100, 100}, {1, 1}};
    // Halves go to the even neighbour: 37.5 gives 38, but 36.5 gives 36 and 2.5 gives 2, where
    // rounding up would give 37 and 3. Values off the scale end at its edge: 250 at 100, 0 and -7
    // at 1.
    for (const auto &c : cases) {
        position->set_value(c.value); // as a drag reports it
        EXPECT_EQ(Peer::index(w), c.pos - 1) << c.value;
        EXPECT_EQ(status_text(), QStringLiteral("Word %1 of 100").arg(c.pos)) << c.value;
        EXPECT_EQ(word_line(), pivot_for_word(QStringLiteral("w%1").arg(c.pos)).line);
        EXPECT_EQ(position->value(), c.pos) << "the slider rests on the word shown";
    }
}

TEST_F(AppTest, Seek_ByTheUserPausesPlayback)
{
    RSVPApp &w = open_window();
    prepare(numbered_words(100));
    click("play_button");
    slider("progress_scale")->set_value(37.5); // as a drag reports it
    EXPECT_FALSE(Peer::playing(w));
    // 37.5 rounds to position 38, which is index 37.
    EXPECT_EQ(Peer::index(w), 37);
    EXPECT_EQ(status_text(), "Word 38 of 100");
    EXPECT_TRUE(main_window_has_focus());
}

TEST_F(AppTest, ProgramsOwnSliderMovesAreNoSeeks)
{
    RSVPApp &w = open_window();
    slider("wpm_scale")->set_value(900);
    prepare(numbered_words(100));
    RealSlider *position = slider("progress_scale");
    QSignalSpy moves(position, &RealSlider::value_changed);
    click("play_button");
    ASSERT_TRUE(wait_until([&] { return Peer::index(w) >= 2; }));
    // Each tick moved the slider on, and none of those moves sought, paused or said so.
    ASSERT_GE(moves.count(), 2);
    // The first move recorded is to "2", for the first tick's index 1, so Play itself did not move
    // the slider.
    EXPECT_EQ(moves[0][0].toString(), "2");
    EXPECT_EQ(moves[1][0].toString(), "3");
    EXPECT_TRUE(Peer::playing(w));
    EXPECT_EQ(position->value(), double(Peer::index(w) + 1));
    EXPECT_EQ(status_text(), "Playing… (Pause to stop timer)");
    // The user's own move afterwards is a seek again.
    position->set_value(50);
    EXPECT_FALSE(Peer::playing(w));
    EXPECT_EQ(Peer::index(w), 49);
    EXPECT_EQ(status_text(), "Word 50 of 100");
}

TEST_F(AppTest, PrepareWhilePlaying_StartsPausedAtWordOne)
{
    RSVPApp &w = open_window();
    prepare(numbered_words(10));
    // Leaves the old text at index 1, so the 0 expected below comes from the new text and not from
    // a position that never changed.
    click("forward_button");
    click("play_button");
    prepare(QStringLiteral("alpha beta"));
    EXPECT_FALSE(Peer::playing(w));
    EXPECT_FALSE(Peer::tick_armed(w));
    EXPECT_EQ(Peer::index(w), 0);
    EXPECT_EQ(status_text(), "Ready: 2 words. Press Play.");
    click("forward_button");
    click("prepare_button"); // the same text again: it goes on where it was left
    EXPECT_EQ(Peer::index(w), 1);
    EXPECT_FALSE(Peer::playing(w));
}

// Texts prepared on a worker (every one, with the limit at 0), as long texts are.
TEST_F(AppTest, PrepareOnAWorker_OnlyTheNewestTextIsTaken)
{
    RSVPApp &w = open_window();
    Peer::set_prepare_in_place_limit(w, 0);
    // A long text gives the next prepare a good chance of arriving while this worker is still
    // busy.
    prepare(numbered_words(20000));
    EXPECT_TRUE(Peer::preparing(w));
    prepare(QStringLiteral("alpha beta gamma"));
    ASSERT_TRUE(wait_until([&] { return !Peer::preparing(w); }));
    // The older worker's result, whenever it arrives, is dropped.
    QThreadPool::globalInstance()->waitForDone();
    // waitForDone sees the workers finish, but a result queued for this thread is delivered when
    // its event loop runs. qWait runs it, so a late result has its chance to do harm before the
    // checks.
    QTest::qWait(50);
    EXPECT_EQ(Peer::words(w).size(), 3);
    EXPECT_EQ(Peer::doc_fp(w), _doc_text_fingerprint(QStringLiteral("alpha beta gamma")));
    EXPECT_EQ(status_text(), "Ready: 3 words. Press Play.");
    EXPECT_EQ(word_line(), pivot_for_word(u"alpha").line);
    EXPECT_EQ(slider("progress_scale")->maximum(), 3);

    // A short text prepared at once also drops a long one still at work.
    Peer::set_prepare_in_place_limit(w, 100);
    prepare(numbered_words(20000));
    EXPECT_TRUE(Peer::preparing(w));
    prepare(QStringLiteral("one two"));
    // Checked without a wait: the short text is within the limit of 100 and is ready when prepare
    // returns, and the long one no longer counts as pending.
    EXPECT_FALSE(Peer::preparing(w));
    EXPECT_EQ(status_text(), "Ready: 2 words. Press Play.");
    QThreadPool::globalInstance()->waitForDone();
    QTest::qWait(50);
    EXPECT_EQ(Peer::words(w).size(), 2);
    EXPECT_EQ(status_text(), "Ready: 2 words. Press Play.");
}

TEST_F(AppTest, PrepareOnAWorker_TheOldTextStaysUntilTheNewIsReady)
{
    RSVPApp &w = open_window();
    prepare(QStringLiteral("old words here"));
    click("forward_button");
    click("play_button");
    Peer::set_prepare_in_place_limit(w, 0);
    prepare(numbered_words(30));
    // Playback stops at once, with the old text on screen.
    EXPECT_TRUE(Peer::preparing(w));
    EXPECT_FALSE(Peer::playing(w));
    // The three old words are still held here; the swap to 30 comes with the worker's result.
    EXPECT_EQ(Peer::words(w).size(), 3);
    ASSERT_TRUE(wait_until([&] { return !Peer::preparing(w); }));
    EXPECT_EQ(Peer::words(w).size(), 30);
    EXPECT_EQ(Peer::index(w), 0);
    EXPECT_EQ(status_text(), "Ready: 30 words. Press Play.");
}

TEST_F(AppTest, PrepareOnAWorker_PlayWaitsForTheText)
{
    RSVPApp &w = open_window();
    Peer::set_prepare_in_place_limit(w, 0);
    prepare(numbered_words(10));
    click("play_button");
    // Play pressed during preparation is remembered, not refused: playback begins by itself once
    // the words are there.
    EXPECT_FALSE(Peer::playing(w));
    ASSERT_TRUE(wait_until([&] { return Peer::playing(w); }));
    EXPECT_EQ(Peer::words(w).size(), 10);
    EXPECT_EQ(status_text(), "Playing… (Pause to stop timer)");
    EXPECT_TRUE(dialogs.shown.empty()) << "no \"Prepare text first\" box";

    // Pause, or Space twice, before the text is ready: it is only prepared.
    prepare(numbered_words(12));
    click("play_button");
    // Pause withdraws the waiting Play, so the text ends up ready but not running.
    click("pause_button");
    ASSERT_TRUE(wait_until([&] { return !Peer::preparing(w); }));
    EXPECT_FALSE(Peer::playing(w));
    EXPECT_EQ(status_text(), "Ready: 12 words. Press Play.");
    prepare(numbered_words(14));
    // The first Space asks for playback once the text is ready and the second takes that back, the
    // same outcome as Play followed by Pause.
    QTest::keyClick(&w, Qt::Key_Space);
    QTest::keyClick(&w, Qt::Key_Space);
    ASSERT_TRUE(wait_until([&] { return !Peer::preparing(w); }));
    EXPECT_FALSE(Peer::playing(w));
    EXPECT_EQ(Peer::words(w).size(), 14);
}

} // namespace
} // namespace zelvo

#include "app_test_fixture.h"

#include "core/pacing.h"
#include "ui/disclosure_label.h"

#include <QCheckBox>
#include <QPlainTextEdit>
#include <QSignalSpy>
#include <QTimer>

namespace zelvo {
namespace {

TEST_F(AppTest, Prepare_TextWithWords)
{
    RSVPApp &w = open_window();
    w.text_in->setFocus();
    prepare(QStringLiteral("The quick brown fox jumps"));
    EXPECT_EQ(status_text(), "Ready: 5 words. Press Play.");
    EXPECT_EQ(w._words.size(), 5);
    EXPECT_EQ(w._index, 0);
    EXPECT_FALSE(w._playing);
    EXPECT_EQ(word_line(), pivot_for_word(u"The").line);
    EXPECT_TRUE(w.progress_scale->isEnabled());
    EXPECT_EQ(w.progress_scale->minimum(), 1);
    EXPECT_EQ(w.progress_scale->maximum(), 5);
    EXPECT_EQ(w.progress_scale->value(), 1);
    EXPECT_TRUE(main_window_has_focus()) << "Prepare takes the focus out of the paste area";
    EXPECT_FALSE(w._progress_suppress);
}

TEST_F(AppTest, Prepare_OneWord)
{
    RSVPApp &w = open_window();
    prepare(QStringLiteral("  solo\n"));
    EXPECT_EQ(status_text(), "Ready: 1 words. Press Play.");
    EXPECT_TRUE(w.progress_scale->isEnabled());
    EXPECT_EQ(w.progress_scale->maximum(), 1);
    EXPECT_EQ(w.progress_scale->value(), 1);
}

TEST_F(AppTest, Prepare_OnlyWhitespace_NoWords)
{
    RSVPApp &w = open_window();
    prepare(QStringLiteral("one two"));
    const QString blank = QStringLiteral("  \n\n \t ");
    prepare(blank);
    EXPECT_EQ(status_text(), "No words found. Paste text or load URL / PDF / text file.");
    EXPECT_TRUE(word_line().isEmpty());
    EXPECT_TRUE(context_line().isEmpty());
    EXPECT_FALSE(w.progress_scale->isEnabled());
    EXPECT_EQ(w.progress_scale->value(), 1);
    EXPECT_EQ(w.progress_scale->maximum(), 1);
    EXPECT_EQ(w.bookmark_listbox->count(), 0);
    EXPECT_EQ(w._doc_fp, _doc_text_fingerprint(blank));
}

TEST_F(AppTest, Prepare_ReadsThePasteAreaCharacterForCharacter)
{
    RSVPApp &w = open_window();
    // A no-break space and a line separator must reach the fingerprint as they are.
    const QString text = QStringLiteral("\n a\u00a0b\u2028c \r\n d\n\n");
    prepare(text);
    QString expected = text;
    expected.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    EXPECT_EQ(w._doc_fp, _doc_text_fingerprint(expected));
    EXPECT_EQ(w._words.size(), 4);
}

TEST_F(AppTest, Play_NothingPrepared_InformationBoxOnly)
{
    RSVPApp &w = open_window();
    w.text_in->setFocus();
    click("play_button");
    ASSERT_EQ(dialogs.shown.size(), 1u);
    EXPECT_EQ(dialogs.shown[0].kind, "information");
    EXPECT_EQ(dialogs.shown[0].title, "Play");
    EXPECT_EQ(dialogs.shown[0].text, "Prepare text first (Prepare).");
    EXPECT_FALSE(w._playing);
    EXPECT_FALSE(w._after_id);
    EXPECT_EQ(status_text(), "Load or paste text, then Prepare.");
    EXPECT_TRUE(w.source_body->isVisible()) << "the source panel stays as it was";
    EXPECT_EQ(QApplication::focusWidget(), w.text_in) << "not even the focus changes";
}

TEST_F(AppTest, Play_CollapsesTheSourceAndAdvances)
{
    RSVPApp &w = open_window();
    w.wpm_scale->set_value(900);
    prepare(numbered_words(50));
    click("play_button");
    EXPECT_TRUE(w._playing);
    EXPECT_TRUE(w._after_id);
    EXPECT_EQ(status_text(), "Playing… (Pause to stop timer)");
    EXPECT_FALSE(w.source_body->isVisible());
    EXPECT_EQ(w._source_disclosure->text(), "▶");
    EXPECT_TRUE(main_window_has_focus());
    EXPECT_EQ(w._tick_timer->timerType(), Qt::PreciseTimer);
    ASSERT_TRUE(wait_until([&] { return w._index >= 2; }));
    EXPECT_EQ(status_text(), "Playing… (Pause to stop timer)") << "ticks leave the status alone";
    EXPECT_EQ(w.progress_scale->value(), double(w._index + 1));
    EXPECT_TRUE(w._playing) << "the program's own slider moves never pause";
    // Opening the source panel during playback does not stop it.
    QTest::mouseClick(w._source_disclosure, Qt::LeftButton);
    EXPECT_TRUE(w.source_body->isVisible());
    EXPECT_TRUE(w._playing);
    click("pause_button");
    EXPECT_FALSE(w._playing);
    EXPECT_FALSE(w._after_id);
    EXPECT_EQ(status_text(), "Paused.");
    EXPECT_FALSE(w._tick_timer->isActive());
    click("play_button");
    EXPECT_TRUE(w.source_body->isHidden()) << "every Play collapses it";
}

TEST_F(AppTest, Play_RunsToTheEndOfText)
{
    RSVPApp &w = open_window();
    w.wpm_scale->set_value(900);
    prepare(QStringLiteral("one two three"));
    click("play_button");
    ASSERT_TRUE(wait_until([&] { return status_text() == "End of text."; }));
    EXPECT_EQ(w._index, 2);
    EXPECT_FALSE(w._playing);
    EXPECT_FALSE(w._after_id);
    EXPECT_EQ(word_line(), pivot_for_word(u"three").line);
    // Play on the last word: its delay again, then the end once more.
    click("play_button");
    EXPECT_EQ(status_text(), "Playing… (Pause to stop timer)");
    EXPECT_EQ(w._index, 2);
    ASSERT_TRUE(wait_until([&] { return status_text() == "End of text."; }));
    EXPECT_EQ(w._index, 2);
}

TEST_F(AppTest, Play_OneWordText_EndsAfterItsDelay)
{
    RSVPApp &w = open_window();
    w.wpm_scale->set_value(900);
    prepare(QStringLiteral("alone"));
    click("play_button");
    ASSERT_TRUE(wait_until([&] { return status_text() == "End of text."; }));
    EXPECT_EQ(w._index, 0);
}

TEST_F(AppTest, Play_ArmsTheDelayOfTheWordOnScreen)
{
    RSVPApp &w = open_window();
    prepare(QStringLiteral("Stop. go 12345"));
    w.long_number_var->setChecked(true);
    w.long_number_scale->set_value(3.0);
    click("play_button");
    EXPECT_EQ(w._tick_timer->interval(), word_delay_ms(300, true, 3.0, u"Stop."));
    // Raising the speed leaves the pending tick as armed; the next word takes the new speed.
    w.wpm_scale->set_value(600);
    EXPECT_EQ(w._tick_timer->interval(), word_delay_ms(300, true, 3.0, u"Stop."));
    w._tick_timer->stop();
    w._tick();
    EXPECT_EQ(w._index, 1);
    EXPECT_EQ(w._tick_timer->interval(), word_delay_ms(600, true, 3.0, u"go"));
    w._tick();
    EXPECT_EQ(w._tick_timer->interval(), word_delay_ms(600, true, 3.0, u"12345"));
    EXPECT_EQ(w._delay_ms(), word_delay_ms(600, true, 3.0, u"12345"));
}

TEST_F(AppTest, Play_WhilePlaying_RestartsTheDelayInPlace)
{
    RSVPApp &w = open_window();
    prepare(numbered_words(5));
    click("play_button");
    click("play_button");
    EXPECT_EQ(w._index, 0);
    EXPECT_TRUE(w._after_id);
    EXPECT_TRUE(w._tick_timer->isActive());
    EXPECT_TRUE(w._playing);
}

TEST_F(AppTest, StaleTick_DoesNothing)
{
    RSVPApp &w = open_window();
    prepare(numbered_words(5));
    w._tick();
    EXPECT_EQ(w._index, 0);
    EXPECT_FALSE(w._after_id);
}

TEST_F(AppTest, StepsAndRestart)
{
    RSVPApp &w = open_window();
    prepare(numbered_words(3));
    click("back_button");
    EXPECT_EQ(status_text(), "Stepped back one word.");
    EXPECT_EQ(w._index, 0);
    EXPECT_EQ(word_line(), pivot_for_word(u"w1").line);
    click("forward_button");
    EXPECT_EQ(status_text(), "Stepped forward one word.");
    EXPECT_EQ(w._index, 1);
    EXPECT_EQ(w.progress_scale->value(), 2);
    click("forward_button");
    EXPECT_EQ(w._index, 2);
    QSignalSpy redraws(w.word_text->document(), &QTextDocument::contentsChange);
    click("forward_button");
    EXPECT_EQ(status_text(), "Already at last word.");
    EXPECT_EQ(w._index, 2);
    EXPECT_EQ(redraws.count(), 0) << "the word display is not drawn again";
    click("restart_button");
    EXPECT_EQ(status_text(), "Restarted at first word.");
    EXPECT_EQ(w._index, 0);
    EXPECT_EQ(word_line(), pivot_for_word(u"w1").line);
    EXPECT_TRUE(main_window_has_focus());
}

TEST_F(AppTest, StepsStopPlayback)
{
    RSVPApp &w = open_window();
    prepare(numbered_words(10));
    for (const char *name : {"back_button", "forward_button", "restart_button"}) {
        click("play_button");
        ASSERT_TRUE(w._playing);
        click(name);
        EXPECT_FALSE(w._playing) << name;
        EXPECT_FALSE(w._after_id) << name;
        EXPECT_FALSE(w._tick_timer->isActive()) << name;
    }
}

TEST_F(AppTest, NothingPrepared_StepsDoNothing)
{
    RSVPApp &w = open_window();
    w.text_in->setFocus();
    click("back_button");
    click("forward_button");
    w._on_progress_scale(QStringLiteral("3"));
    EXPECT_EQ(status_text(), "Load or paste text, then Prepare.");
    EXPECT_EQ(QApplication::focusWidget(), w.text_in);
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
    const struct
    {
        const char *value;
        int pos;
    } cases[] = {{"37.5", 38}, {"36.5", 36}, {"2.5", 2},   {"3.5", 4}, {"0", 1},
                 {"-7", 1},    {"250", 100}, {"100", 100}, {"1", 1}};
    for (const auto &c : cases) {
        w._on_progress_scale(QString::fromLatin1(c.value));
        EXPECT_EQ(w._index, c.pos - 1) << c.value;
        EXPECT_EQ(status_text(), QStringLiteral("Word %1 of 100").arg(c.pos)) << c.value;
        EXPECT_EQ(word_line(), pivot_for_word(QStringLiteral("w%1").arg(c.pos)).line);
    }
}

TEST_F(AppTest, Seek_ByTheUserPausesPlayback)
{
    RSVPApp &w = open_window();
    prepare(numbered_words(100));
    click("play_button");
    w.progress_scale->set_value(37.5); // as a drag reports it
    EXPECT_FALSE(w._playing);
    EXPECT_EQ(w._index, 37);
    EXPECT_EQ(status_text(), "Word 38 of 100");
    EXPECT_TRUE(main_window_has_focus());
}

TEST_F(AppTest, ProgramsOwnSliderMovesAreNoSeeks)
{
    RSVPApp &w = open_window();
    prepare(numbered_words(100));
    click("play_button");
    w._progress_suppress = true;
    w._on_progress_scale(QStringLiteral("50"));
    w._progress_suppress = false;
    EXPECT_TRUE(w._playing);
    EXPECT_EQ(w._index, 0);
    w._tick_timer->stop();
    w._tick();
    w._tick();
    EXPECT_TRUE(w._playing);
    EXPECT_EQ(w._index, 2);
    EXPECT_EQ(w.progress_scale->value(), 3);
    EXPECT_EQ(status_text(), "Playing… (Pause to stop timer)");
    EXPECT_FALSE(w._progress_suppress);
}

TEST_F(AppTest, PrepareWhilePlaying_StartsPausedAtWordOne)
{
    RSVPApp &w = open_window();
    prepare(numbered_words(10));
    click("forward_button");
    click("play_button");
    prepare(QStringLiteral("alpha beta"));
    EXPECT_FALSE(w._playing);
    EXPECT_FALSE(w._after_id);
    EXPECT_EQ(w._index, 0);
    EXPECT_EQ(status_text(), "Ready: 2 words. Press Play.");
    click("forward_button");
    click("prepare_button"); // the same text again: back to word 1
    EXPECT_EQ(w._index, 0);
}

} // namespace
} // namespace zelvo

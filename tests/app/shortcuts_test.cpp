// The keyboard shortcuts, the menu bar and the About dialog as the main window opens it.
#include "app_test_fixture.h"

#include "core/pacing.h"
#include "core/tick_timer.h"
#include "ui/about_dialog.h"
#include "ui/about_picture.h"
#include "ui/disclosure_label.h"
#include "ui/theme.h"
#include "ui/word_display.h"

#include <QAction>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPointer>
#include <QScrollBar>
#include <QShortcut>
#include <QSignalSpy>
#include <QTextBlock>
#include <QTextEdit>
#include <QTreeWidget>

namespace zelvo {
namespace {

using Peer = RSVPAppPeer;

// The helpers go through the widget that holds the keyboard focus, so a test sets the focus first
// and then presses. activate() goes round that: it raises the shortcut's signal directly, which
// shows what a handler decides by itself when the focused widget has had no chance to take the
// key.
class ShortcutTest : public AppTest
{
protected:
    /// Presses key (with modifiers) where the keyboard focus is now, as the user would.
    static void press(Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
    {
        // The focus is looked up at each press, because the previous key may have moved it. The
        // assertion leaves only this helper: the test is marked failed but runs on, so a missing
        // focus shows up as this failure first and as wrong results after it.
        QWidget *target = QApplication::focusWidget();
        ASSERT_NE(target, nullptr);
        QTest::keyClick(target, key, modifiers);
    }

    /// Types character where the keyboard focus is now ('B' with Shift held).
    static void type(char character)
    {
        QWidget *target = QApplication::focusWidget();
        ASSERT_NE(target, nullptr);
        // Shift goes with capitals only, so 'b' and ' ' are sent plain and 'B' arrives as a real
        // keyboard would send it.
        QTest::keyClick(target, character,
                        QChar::isUpper(character) ? Qt::ShiftModifier : Qt::NoModifier);
    }

    // Visible dialogs only: one that was closed but is not yet destroyed is still a child of the
    // window and must not be counted.
    std::vector<AboutDialog *> about_dialogs() const
    {
        std::vector<AboutDialog *> out;
        for (AboutDialog *dialog : app->findChildren<AboutDialog *>())
            if (dialog->isVisible())
                out.push_back(dialog);
        return out;
    }

    // Gives null when the click opened nothing, so callers check the result before using it. With
    // several dialogs open the answer would depend on the order of the window's children; the
    // tests here open a single one this way.
    AboutDialog *open_about()
    {
        click("about_button");
        const std::vector<AboutDialog *> open = about_dialogs();
        return open.empty() ? nullptr : open.back();
    }

    QLineEdit *url_field() const { return child<QLineEdit>("url_var"); }
    BookmarkList *bookmark_list() const { return child<BookmarkList>("bookmark_listbox"); }
    // isVisible() also needs the window itself to be on screen, so this is false for a hidden
    // window even if the panel is unfolded.
    bool source_panel_open() const { return child<QWidget>("source_body")->isVisible(); }
    /// Clicks the source panel's triangle, as the user opens or closes the panel.
    void toggle_source_panel()
    {
        // Without a position the click lands in the middle of the label.
        QTest::mouseClick(child<DisclosureLabel>("source_disclosure"), Qt::LeftButton);
    }

    /// The window's shortcut of that name reports its key, as a key that reached the window
    /// by some way other than the focus widget would.
    void activate(const char *shortcut) { Q_EMIT child<QShortcut>(shortcut)->activated(); }
};

// ---- Shortcuts -----------------------------------------------------------------------------

TEST_F(ShortcutTest, Keys_TypingInThePasteAreaOrUrlField_OnlyType)
{
    RSVPApp &w = open_window();
    prepare(QStringLiteral("one two three"));
    ASSERT_TRUE(main_window_has_focus());

    QPlainTextEdit *paste = paste_area();
    // prepare() left the focus on the main window, where these same keys would step, play or ask
    // for a bookmark; the field has to take the focus back first.
    paste->setFocus();
    paste->moveCursor(QTextCursor::End);
    type(' ');
    type('b');
    type('B');
    press(Qt::Key_Left);
    press(Qt::Key_Left);
    press(Qt::Key_Right);
    EXPECT_EQ(paste->toPlainText(), "one two three bB");
    // The 13 characters of the prepared text and " bB" make 16, so the cursor goes 16, 15, 14 with
    // the two Lefts and back to 15 with the Right.
    EXPECT_EQ(paste->textCursor().position(), 15) << "the arrows moved the cursor";

    QLineEdit *url = url_field();
    url->setFocus();
    type('b');
    type(' ');
    type('B');
    press(Qt::Key_Left);
    EXPECT_EQ(url->text(), "b B");
    // "b B" leaves the cursor at 3, and Left takes it to 2.
    EXPECT_EQ(url->cursorPosition(), 2);

    // Had one key slipped through, it would show here: B opens a prompt, Space starts playback,
    // and an arrow changes both the position and the status line.
    EXPECT_TRUE(dialogs.shown.empty());
    EXPECT_FALSE(Peer::playing(w));
    EXPECT_EQ(Peer::index(w), 0);
    EXPECT_EQ(status_text(), "Ready: 3 words. Press Play.");
}

TEST_F(ShortcutTest, Keys_OnTheMainWindowOrTheBookmarkList_Act)
{
    for (const bool in_list : {false, true}) {
        RSVPApp &w = open_window();
        prepare(QStringLiteral("one two three four five"));
        BookmarkList *list = bookmark_list();
        if (in_list)
            list->setFocus();
        // Taken before the first key, because the keys below move the focus. The check at the end
        // of the pass uses it to confirm that the pass began in the place it claims to test.
        QWidget *const focus = QApplication::focusWidget();

        press(Qt::Key_Right);
        EXPECT_EQ(Peer::index(w), 1);
        EXPECT_EQ(status_text(), "Stepped forward one word.");
        press(Qt::Key_Left);
        EXPECT_EQ(Peer::index(w), 0);
        EXPECT_EQ(status_text(), "Stepped back one word.");
        if (in_list)
            list->setFocus(); // stepping gives the focus to the main window
        // The first Space starts playback and the second stops it. No events are waited for in
        // between, so the check is on the toggle and not on the words going by.
        press(Qt::Key_Space);
        EXPECT_TRUE(Peer::playing(w));
        press(Qt::Key_Space);
        EXPECT_FALSE(Peer::playing(w));
        EXPECT_EQ(status_text(), "Paused.");

        if (in_list)
            list->setFocus();
        // Plain b and Shift+B must both open the prompt, hence exactly two entries of the same
        // kind.
        type('b');
        type('B');
        ASSERT_EQ(dialogs.shown.size(), 2u) << "in_list " << in_list;
        for (const auto &shown : dialogs.shown) {
            EXPECT_EQ(shown.kind, "text_prompt");
            EXPECT_EQ(shown.title, "Bookmark");
        }
        EXPECT_TRUE(in_list ? focus == list : focus == &w);
        // The next pass again expects exactly two entries, so the ones from this pass must go.
        dialogs.shown.clear();
    }
}

TEST_F(ShortcutTest, Keys_NothingPrepared_BoxesForSpaceAndB_ArrowsDoNothing)
{
    RSVPApp &w = open_window();
    // The spies have to exist before the keys are pressed. They tell a key that was taken and
    // quietly ignored from one that never reached its shortcut, which would look the same in the
    // status line.
    QSignalSpy left(child<QShortcut>("left_shortcut"), &QShortcut::activated);
    QSignalSpy right(child<QShortcut>("right_shortcut"), &QShortcut::activated);
    w.setFocus();
    press(Qt::Key_Left);
    press(Qt::Key_Right);
    EXPECT_TRUE(dialogs.shown.empty());
    EXPECT_EQ(status_text(), "Load or paste text, then Prepare.");
    EXPECT_EQ(left.count(), 1) << "the key is taken all the same";
    EXPECT_EQ(right.count(), 1);

    // The boxes are recorded in the order of the keys, so entry 0 belongs to Space and entry 1 to
    // B. With a text prepared, B opens a prompt titled "Bookmark"; without one it is this message
    // titled "Bookmarks".
    press(Qt::Key_Space);
    press(Qt::Key_B);
    ASSERT_EQ(dialogs.shown.size(), 2u);
    EXPECT_EQ(dialogs.shown[0].title, "Play");
    EXPECT_EQ(dialogs.shown[0].text, "Prepare text first (Prepare).");
    EXPECT_EQ(dialogs.shown[1].title, "Bookmarks");
    EXPECT_EQ(dialogs.shown[1].text, "Prepare text first so there is a reading position.");
}

TEST_F(ShortcutTest, Keys_AfterPrepare_ActEvenThoughTheUserWasTyping)
{
    RSVPApp &w = open_window();
    paste_area()->setFocus();
    QTest::keyClicks(paste_area(), QStringLiteral("typed words here"));
    click("prepare_button");
    // press() follows the focus, so this works only if Prepare moved it out of the paste area.
    // Otherwise the Space would be typed and the text checked below would have grown by one
    // character.
    press(Qt::Key_Space);
    EXPECT_TRUE(Peer::playing(w));
    EXPECT_EQ(paste_area()->toPlainText(), "typed words here");
}

TEST_F(ShortcutTest, TypingFocus_PasteAreaAndOneLineEntriesOnly)
{
    RSVPApp &w = open_window();
    prepare(QStringLiteral("one two"));
    RealSlider *speed = slider("wpm_scale");
    // Whether the speed key, reaching its handler, changes the speed: whether nobody types.
    const auto speed_key_acts = [&] {
        // Each call starts from 300, so the answer doesn't depend on the call before: one step
        // gives 310 when the handler acts, and the value stays at 300 when it holds back.
        speed->set_value(300);
        activate("up_shortcut");
        return speed->value() == 310;
    };
    const struct
    {
        QWidget *focus;
        bool typing;
    } cases[] = {
        {paste_area(), true},
        {url_field(), true},
        {&w, false},
        {bookmark_list(), false},
    };
    for (const auto &c : cases) {
        c.focus->setFocus();
        // The handler's answer depends on the focus the application reports, so a widget that did
        // not get it would make the next check test the wrong place.
        ASSERT_EQ(QApplication::focusWidget(), c.focus) << c.focus->objectName().toStdString();
        EXPECT_EQ(speed_key_acts(), !c.typing) << c.focus->objectName().toStdString();
    }

    // The handlers leave the key alone while the user types.
    paste_area()->setFocus();
    // The signals are raised directly because a real key would be typed into the field and never
    // get here. This covers the handlers' own check for typing, which the key presses of the other
    // tests can't reach.
    for (const char *shortcut :
         {"space_shortcut", "left_shortcut", "right_shortcut", "bookmark_shortcut"})
        activate(shortcut);
    EXPECT_FALSE(Peer::playing(w));
    EXPECT_EQ(Peer::index(w), 0);
    EXPECT_EQ(status_text(), "Ready: 2 words. Press Play.");
    EXPECT_TRUE(dialogs.shown.empty());

    // Any one-line entry counts, wherever it is.
    auto *other_entry = new QLineEdit(bookmark_list()->parentWidget());
    // A child added to a parent already on screen stays hidden until it is shown, and a hidden
    // widget can't take the focus. The parent owns the entry and deletes it.
    other_entry->show();
    other_entry->setFocus();
    EXPECT_FALSE(speed_key_acts());

    // Without any focus widget, nobody is typing.
    QApplication::focusWidget()->clearFocus();
    // press() can't be used in this state, since it needs a focus widget; the activate() inside
    // speed_key_acts still works.
    ASSERT_EQ(QApplication::focusWidget(), nullptr);
    EXPECT_TRUE(speed_key_acts());
}

TEST_F(ShortcutTest, Keys_InAnAboutDialog_NeverActOnTheReader)
{
    RSVPApp &w = open_window();
    prepare(QStringLiteral("one two three"));
    AboutDialog *about = open_about();
    ASSERT_NE(about, nullptr);
    // Setting the focus inside a window makes that widget the application's focus widget only once
    // the window is active, and activation arrives through the event loop. Without the wait the
    // keys could go to the main window and the test would fail for the wrong reason.
    ASSERT_TRUE(wait_until([&] { return QApplication::activeWindow() == about; }));
    about->text_area()->setFocus();
    // In the main window these three keys would step to word 1, start playback and open the
    // bookmark prompt; the checks below look for each of these.
    press(Qt::Key_Right);
    press(Qt::Key_Space);
    press(Qt::Key_B);
    EXPECT_EQ(Peer::index(w), 0);
    EXPECT_FALSE(Peer::playing(w));
    EXPECT_TRUE(dialogs.shown.empty());
}

// ---- Reading keys: every key in every focus place, with and without Shift ------------------

// First(0) one.(1) Second!(2) Third(3) is(4) here?(5) Last(6) words(7)
const QString SENTENCES = QStringLiteral("First one. Second! Third is here? Last words");
// "is" lies in the middle of the sentence that runs from 3 to 5, so the keys have somewhere to go
// in both directions: Page Up to 3, Page Down to 6, Home to 0, End to 7. Left also ends at 3, and
// the status text tells it from Page Up. The status counts from one, so index 4 reads "Word 5 of
// 8".
constexpr qsizetype START_INDEX = 4;
const QString START_STATUS = QStringLiteral("Word 5 of 8");

// What one key does when it reaches the reader. There is one row per key, used both with and
// without Shift, because Shift must make no difference.
struct KeyCase
{
    Qt::Key key;
    const char *name;
    qsizetype index; ///< where the position is afterwards, from START_INDEX
    double wpm;      ///< the speed afterwards, from 300
    // UTF-8, since the playing status contains an ellipsis character; it is converted with
    // fromUtf8 before comparing.
    const char *status;
    bool playing;
    bool list_key; ///< the bookmark list takes it for its selection while it has the focus
};

// The speed keys keep the status that the seek left, because they don't report anything there.
// Space keeps the index: the first word is still on show when the check runs.
const KeyCase READING_KEYS[] = {
    {Qt::Key_Up, "Up", START_INDEX, 310, "Word 5 of 8", false, true},
    {Qt::Key_Down, "Down", START_INDEX, 290, "Word 5 of 8", false, true},
    {Qt::Key_Home, "Home", 0, 300, "Word 1 of 8", false, false},
    {Qt::Key_End, "End", 7, 300, "Word 8 of 8", false, false},
    {Qt::Key_PageUp, "PageUp", 3, 300, "Word 4 of 8", false, true},
    {Qt::Key_PageDown, "PageDown", 6, 300, "Word 7 of 8", false, true},
    {Qt::Key_Left, "Left", 3, 300, "Stepped back one word.", false, false},
    {Qt::Key_Right, "Right", 5, 300, "Stepped forward one word.", false, false},
    {Qt::Key_Space, "Space", START_INDEX, 300, "Playing… (Pause to stop timer)", true, false},
};

// Four places, with and without Shift, and nine keys make 72 combinations in a single window. Each
// one therefore has to restore the panel, position, speed and focus itself and stop playback at
// the end.
TEST_F(ShortcutTest, ReadingKeys_ByFocusPlaceAndShift)
{
    RSVPApp &w = open_window();
    prepare(SENTENCES);
    RealSlider *speed = slider("wpm_scale");
    const struct
    {
        const char *name;
        QWidget *widget; ///< null: the main window itself
        bool typing;
        bool list;
    } places[] = {
        {"paste area", paste_area(), true, false},
        {"URL field", url_field(), true, false},
        {"window", nullptr, false, false},
        {"bookmark list", bookmark_list(), false, true},
    };
    for (const auto &place : places) {
        for (const bool shift : {false, true}) {
            for (const KeyCase &key : READING_KEYS) {
                const std::string what = std::string(key.name) +
                                         (shift ? " with Shift in the " : " in the ") + place.name;
                // The paste area and the URL field lie in that panel, and a hidden field can't
                // take the focus.
                if (!source_panel_open()) // Space plays, which folds the source panel away
                    toggle_source_panel();
                // The position and speed are reset first and the focus is set last, because
                // commands such as stepping hand the focus to the main window.
                seek_to(START_INDEX);
                speed->set_value(300);
                ASSERT_EQ(status_text(), START_STATUS);
                QWidget *focus = place.widget ? place.widget : &w;
                focus->setFocus();
                ASSERT_EQ(QApplication::focusWidget(), focus) << what;

                press(key.key, shift ? Qt::ShiftModifier : Qt::NoModifier);

                // A text field keeps every key of the table. The bookmark list keeps just those
                // marked list_key, so Home, End, Left, Right and Space still act on the reader
                // from there.
                if (place.typing || (place.list && key.list_key)) {
                    EXPECT_EQ(Peer::index(w), START_INDEX) << what;
                    EXPECT_EQ(speed->value(), 300) << what;
                    EXPECT_EQ(status_text(), START_STATUS) << what;
                    EXPECT_FALSE(Peer::playing(w)) << what;
                    // A key that was not meant for the reader must not pull the focus away from
                    // where the user is either.
                    EXPECT_EQ(QApplication::focusWidget(), focus) << what;
                } else {
                    EXPECT_EQ(Peer::index(w), key.index) << what;
                    EXPECT_EQ(speed->value(), key.wpm) << what;
                    EXPECT_EQ(status_text(), QString::fromUtf8(key.status)) << what;
                    EXPECT_EQ(Peer::playing(w), key.playing) << what;
                    // The index alone could change without the display following, so the word on
                    // show is compared with the word at that index. The spaces around it are
                    // padding and are trimmed.
                    EXPECT_EQ(Peer::words(w)[Peer::index(w)].toString(), word_line().trimmed())
                        << what;
                }
                // Stops what Space started, and puts another text in the status line, so that
                // START_STATUS in the next pass can only come from its own seek.
                click("pause_button");
            }
        }
    }
    // The Space presses did change the text in the paste area, yet the prepared words remain the
    // eight from the start.
    EXPECT_EQ(Peer::words(w).size(), 8) << "typing into the paste area prepares nothing";
    EXPECT_TRUE(dialogs.shown.empty());
}

TEST_F(ShortcutTest, ReadingKeys_InTheTextFields_MoveTheCursorOrScroll)
{
    RSVPApp &w = open_window();
    QStringList lines;
    for (int i = 1; i <= 200; ++i)
        lines << QStringLiteral("Line %1.").arg(i);
    // Two hundred lines of two words each give the 400 words in the status below, and far more
    // lines than the paste area shows at once, so that a page key has room to scroll.
    prepare(lines.join(QLatin1Char('\n')));
    QPlainTextEdit *paste = paste_area();
    paste->setFocus();
    paste->moveCursor(QTextCursor::Start);
    press(Qt::Key_PageDown);
    // Kept because the next key selects back from here: the anchor stays at this position and
    // becomes the end of the selection while the cursor moves up.
    const int after_page_down = paste->textCursor().position();
    EXPECT_GT(after_page_down, 0) << "Page Down moved the paste area's cursor a page on";
    EXPECT_GT(paste->verticalScrollBar()->value(), 0) << "and scrolled";
    press(Qt::Key_PageUp, Qt::ShiftModifier);
    EXPECT_EQ(paste->textCursor().selectionEnd(), after_page_down) << "Shift+Page Up selects";
    EXPECT_LT(paste->textCursor().position(), after_page_down);
    press(Qt::Key_End);
    EXPECT_EQ(paste->textCursor().position(),
              paste->textCursor().block().position() + paste->textCursor().block().length() - 1);

    QLineEdit *url = url_field();
    url->setFocus();
    // setText leaves the cursor behind the last character, so Home has a real distance to go and
    // Shift+End can then select the whole address from 0.
    url->setText(QStringLiteral("https://example.org"));
    press(Qt::Key_Home);
    EXPECT_EQ(url->cursorPosition(), 0);
    press(Qt::Key_End, Qt::ShiftModifier);
    EXPECT_EQ(url->selectedText(), "https://example.org");
    EXPECT_EQ(Peer::index(w), 0);
    EXPECT_EQ(status_text(), "Ready: 400 words. Press Play.");
}

TEST_F(ShortcutTest, SpeedKeys_HeldToTheSliderRange_PlaybackGoesOn)
{
    RSVPApp &w = open_window();
    prepare(SENTENCES);
    RealSlider *speed = slider("wpm_scale");
    // A step is 10, held to 80 and 900: 895 would become 905 and stops at 900, 85 would become 75
    // and stops at 80, while 890 reaches 900 exactly. 300.5 becomes 310.5, which shows that the
    // step is added to the value as it is, without rounding.
    const struct
    {
        double from;
        Qt::Key key;
        double to;
    } cases[] = {
        {895, Qt::Key_Up, 900}, {900, Qt::Key_Up, 900},     {85, Qt::Key_Down, 80},
        {80, Qt::Key_Down, 80}, {300.5, Qt::Key_Up, 310.5}, {890, Qt::Key_Up, 900},
    };
    for (const auto &c : cases) {
        speed->set_value(c.from);
        // Gives the key a place where nobody types, whatever the previous case did to the focus.
        w.setFocus();
        press(c.key);
        EXPECT_EQ(speed->value(), c.to) << c.from;
        // The label shows whole numbers with the fraction cut off, so 310.5 reads "310".
        EXPECT_EQ(child<QLabel>("wpm_label")->text(), QString::number(int(c.to)))
            << "the label follows";
    }

    // During playback the pending tick stays armed and the word stays where it is.
    speed->set_value(300);
    click("play_button");
    ASSERT_TRUE(Peer::playing(w));
    auto *tick = child<TickTimer>("tick_timer");
    // The interval alone would not reveal a timer stopped and started again with the same delay;
    // the arming id does. Re-arming at each press would hold the current word on show for as long
    // as the key is repeated.
    const int pending = tick->arming_id();
    const int armed_delay = tick->interval();
    press(Qt::Key_Up);
    press(Qt::Key_Up);
    EXPECT_TRUE(Peer::playing(w));
    EXPECT_TRUE(tick->is_active());
    EXPECT_EQ(tick->arming_id(), pending) << "the tick was not re-armed";
    EXPECT_EQ(tick->interval(), armed_delay);
    EXPECT_EQ(Peer::index(w), 0);
    EXPECT_EQ(speed->value(), 320);
    EXPECT_EQ(status_text(), "Playing… (Pause to stop timer)");
    // Two steps from 300 give 320. The delay computed now uses that speed, although the tick
    // already running keeps the interval it was armed with.
    EXPECT_EQ(Peer::delay_ms(w), word_delay_ms(320, false, 2.0, Peer::words(w)[0]))
        << "the next word is timed at the new speed";
}

TEST_F(ShortcutTest, PositionKeys_AtTheTextsEnds_StayAndPauseAsASeek)
{
    RSVPApp &w = open_window();
    prepare(SENTENCES);
    w.setFocus();
    // At the first word there is nowhere to go, but the key still counts as a seek: the status
    // changes from the "Ready" line to the position.
    press(Qt::Key_PageUp);
    EXPECT_EQ(Peer::index(w), 0);
    EXPECT_EQ(status_text(), "Word 1 of 8");
    press(Qt::Key_Home);
    EXPECT_EQ(Peer::index(w), 0);

    // From inside the last sentence, Page Down goes to the last word and stays there.
    seek_to(6);
    press(Qt::Key_PageDown);
    // No sentence starts after "Last words" (6 and 7), so the last word takes the place of the
    // next sentence start.
    EXPECT_EQ(Peer::index(w), 7);
    press(Qt::Key_PageDown);
    EXPECT_EQ(Peer::index(w), 7);
    EXPECT_EQ(status_text(), "Word 8 of 8");

    // Back through every sentence start to the first word.
    std::vector<qsizetype> visited;
    for (int i = 0; i < 5; ++i) {
        press(Qt::Key_PageUp);
        visited.push_back(Peer::index(w));
    }
    // The sentences start at 0, 2, 3 and 6. From 7 the first press goes to the start of the word's
    // own sentence, the next ones to the sentence before, and the fifth stays at 0.
    EXPECT_EQ(visited, (std::vector<qsizetype>{6, 3, 2, 0, 0}));

    // Playing, each of them pauses.
    for (const Qt::Key key : {Qt::Key_Home, Qt::Key_End, Qt::Key_PageUp, Qt::Key_PageDown}) {
        click("play_button");
        ASSERT_TRUE(Peer::playing(w));
        // The position carries over from key to key. The first one, Home, is pressed at word 0 and
        // moves nothing, so it shows that a seek pauses even when the position stays the same.
        press(key);
        EXPECT_FALSE(Peer::playing(w)) << key;
        // A tick left armed after the pause would still move the reader on from the place the user
        // just chose.
        EXPECT_FALSE(Peer::tick_armed(w)) << key;
        EXPECT_TRUE(status_text().startsWith(QStringLiteral("Word "))) << key;
    }
}

TEST_F(ShortcutTest, PositionKeys_NothingPrepared_DoNothingButTakeTheKey)
{
    RSVPApp &w = open_window();
    w.setFocus();
    const struct
    {
        Qt::Key key;
        const char *shortcut;
    } keys[] = {{Qt::Key_Home, "home_shortcut"},
                {Qt::Key_End, "end_shortcut"},
                {Qt::Key_PageUp, "page_up_shortcut"},
                {Qt::Key_PageDown, "page_down_shortcut"}};
    for (const auto &k : keys) {
        // A fresh spy for each key starts at zero, so exactly one activation belongs to this
        // press.
        QSignalSpy taken(child<QShortcut>(k.shortcut), &QShortcut::activated);
        press(k.key);
        EXPECT_EQ(taken.count(), 1) << k.shortcut << " takes the key";
    }
    EXPECT_EQ(status_text(), "Load or paste text, then Prepare.");
    EXPECT_TRUE(dialogs.shown.empty());
    // The speed belongs to the slider and not to the text, so this key has an effect where the
    // position keys have none.
    press(Qt::Key_Up);
    EXPECT_EQ(slider("wpm_scale")->value(), 310) << "the speed keys work without a text too";
}

// ---- Command keys: wherever the focus is --------------------------------------------------

TEST_F(ShortcutTest, CtrlReturn_PreparesFromThePasteArea)
{
    open_window();
    for (const Qt::Key key : {Qt::Key_Return, Qt::Key_Enter}) {
        // The second pass types the same words again, so what the first pass left has to go or
        // there would be six words instead of three.
        paste_area()->clear();
        paste_area()->setFocus();
        QTest::keyClicks(paste_area(), QStringLiteral("just pasted words"));
        // Enter on the number pad arrives with the keypad modifier as well as Ctrl. A shortcut for
        // Ctrl+Return alone does not match it, so both forms are pressed.
        press(key, key == Qt::Key_Enter ? Qt::ControlModifier | Qt::KeypadModifier
                                        : Qt::ControlModifier);
        EXPECT_EQ(paste_area()->toPlainText(), "just pasted words") << "no line break typed";
        EXPECT_EQ(status_text(), "Ready: 3 words. Press Play.");
        // Preparing hands the focus to the main window, so the next Space plays instead of being
        // typed.
        EXPECT_TRUE(main_window_has_focus());
        click("pause_button"); // a status of its own, so that the next Prepare shows anew
    }
}

TEST_F(ShortcutTest, CtrlL_OpensTheSourcePanelAndFocusesTheUrlField)
{
    for (const bool from_paste_area : {false, true}) {
        RSVPApp &w = open_window();
        prepare(SENTENCES);
        url_field()->setText(QStringLiteral("https://old.example/"));
        click("play_button"); // collapses the source panel
        ASSERT_FALSE(source_panel_open());
        // Play folded the panel, and the paste area can't take the focus while hidden, so this
        // pass unfolds it first. The other pass leaves it folded and so checks that the key opens
        // it.
        if (from_paste_area) {
            toggle_source_panel();
            paste_area()->setFocus();
        }
        press(Qt::Key_L, Qt::ControlModifier);
        EXPECT_TRUE(source_panel_open());
        EXPECT_EQ(child<DisclosureLabel>("source_disclosure")->text(), "▼");
        EXPECT_TRUE(url_field()->isVisible());
        EXPECT_EQ(QApplication::focusWidget(), url_field());
        EXPECT_EQ(url_field()->selectedText(), "https://old.example/") << "ready to be typed over";
        EXPECT_TRUE(Peer::playing(w)) << "focusing the field does not pause";
        // The key must not leave anything in the paste area when it is pressed there.
        EXPECT_EQ(paste_area()->toPlainText(), SENTENCES);
    }
}

TEST_F(ShortcutTest, CtrlO_And_F1_FromEveryFocusPlace)
{
    RSVPApp &w = open_window();
    prepare(SENTENCES);
    // The casts give the list a single element type; a braced list of different widget classes
    // would not compile.
    for (QWidget *focus :
         {static_cast<QWidget *>(paste_area()), static_cast<QWidget *>(url_field()),
          static_cast<QWidget *>(&w), static_cast<QWidget *>(bookmark_list())}) {
        // The pass counts the dialogs it opens, so those of the pass before must be gone.
        dialogs.shown.clear();
        focus->setFocus();
        press(Qt::Key_O, Qt::ControlModifier);
        ASSERT_EQ(dialogs.shown.size(), 1u) << focus->objectName().toStdString();
        EXPECT_EQ(dialogs.shown[0].kind, "open_file");
        EXPECT_EQ(dialogs.shown[0].title, "Choose file");
        // The comparison includes the order of the filters, which is the order the user sees them
        // in.
        EXPECT_EQ(
            dialogs.shown[0].extra,
            (QStringList{QStringLiteral("PDF and text files (*.pdf *.txt *.md *.csv)"),
                         QStringLiteral("EPUB books (*.epub)"), QStringLiteral("PDF files (*.pdf)"),
                         QStringLiteral("Text files (*.txt)"), QStringLiteral("Markdown (*.md)"),
                         QStringLiteral("CSV (*.csv)"), QStringLiteral("All files (*)")}));

        // F1 lists the keys; About stays in the Help menu.
        focus->setFocus();
        press(Qt::Key_F1);
        QDialog *keys = w.findChild<QDialog *>(QStringLiteral("keyboard_shortcuts_dialog"));
        ASSERT_NE(keys, nullptr) << focus->objectName().toStdString();
        EXPECT_TRUE(keys->isVisible());
        EXPECT_EQ(keys->windowTitle(), "Keyboard Shortcuts");
        for (QDialog *open : w.findChildren<QDialog *>())
            EXPECT_NE(open->windowTitle(), "About Zelvo-Reader");
        // The pointer turns null when the dialog is destroyed. Waiting for that keeps the search
        // by name in the next pass from finding this old dialog instead of a newly opened one.
        QPointer<QDialog> gone(keys);
        keys->close();
        ASSERT_TRUE(wait_until([&] { return gone.isNull(); }));
        w.activateWindow();
        // After the dialog closes the main window has to be active again, or setFocus in the next
        // pass would not make the widget the application's focus widget.
        ASSERT_TRUE(QTest::qWaitForWindowActive(&w));
    }
    EXPECT_EQ(paste_area()->toPlainText(), SENTENCES);
    EXPECT_TRUE(url_field()->text().isEmpty());
}

TEST_F(ShortcutTest, CtrlQ_ClosesThroughTheCloseHandler_SavingTheSettings)
{
    open_window();
    slider("context_lines_scale")->set_value(5);
    // The slider wrote its count at once; the close must write it again.
    ASSERT_TRUE(QFile::remove(prefs_file()));
    paste_area()->setFocus();
    // The window destroys itself when it closes, so the fixture gives up its ownership first;
    // otherwise it would be deleted a second time at the end of the test. The QPointer only
    // watches and turns null when the window is gone.
    QPointer<RSVPApp> window(app.release());
    press(Qt::Key_Q, Qt::ControlModifier);
    ASSERT_TRUE(wait_until([&] { return window.isNull(); })) << "the window was destroyed";
    // The file was removed above, so whatever is read here was written by the close. That includes
    // the panel state and the geometry, which this test never touched.
    const Prefs saved = read_prefs();
    EXPECT_EQ(saved.value("context_lines", 0), 5);
    EXPECT_TRUE(saved.contains("context_panel_open"));
    EXPECT_TRUE(saved.contains("geometry"));
}

// ---- Bookmark keys, buttons and the list of keys --------------------------------------------

class BookmarkKeyTest : public ShortcutTest
{
protected:
    /// A prepared text with bookmarks "a", "b" and "c" on its first three words.
    RSVPApp &open_with_bookmarks()
    {
        RSVPApp &w = open_window();
        prepare(SENTENCES);
        for (int i = 0; i < 3; ++i) {
            seek_to(i);
            // The answer has to be queued before the click, because the prompt takes it while the
            // click is being handled. The counter gives the letter: 0 is "a", 1 is "b", 2 is "c".
            dialogs.prompt_answers.push_back(QString(QChar(u'a' + i)));
            click("mark_button");
        }
        // The three prompts belong to the setup. Dropping them lets a test take any entry as its
        // own doing. The reader is left on word 2, where the last bookmark was set.
        dialogs.shown.clear();
        return w;
    }

    QStringList labels() const
    {
        QStringList out;
        // A row shows the label, two spaces and then more text; the part before the first pair of
        // spaces is the label. A label that itself held two spaces in a row would be cut short, so
        // the tests use single letters.
        for (int i = 0; i < bookmark_list()->count(); ++i)
            out << bookmark_list()->row_text(i).section(QStringLiteral("  "), 0, 0);
        return out;
    }
};

TEST_F(BookmarkKeyTest, ListKeys_MoveTheSelectionWhileTheListHasTheFocus)
{
    RSVPApp &w = open_with_bookmarks();
    bookmark_list()->set_current_row(0);
    bookmark_list()->setFocus();
    // Remembered instead of written as a number: the setup leaves the reader on the third word,
    // and the list keys must not move it from there.
    const qsizetype index = Peer::index(w);
    const struct
    {
        Qt::Key key;
        int row;
    } steps[] = {{Qt::Key_Down, 1},
                 {Qt::Key_Down, 2},
                 {Qt::Key_Up, 1},
                 {Qt::Key_PageDown, 2},
                 {Qt::Key_PageUp, 0}};
    // The rows follow on from one another, beginning at 0. Three rows fit on one page, so Page
    // Down goes to the last and Page Up to the first.
    for (const auto &step : steps) {
        press(step.key);
        EXPECT_EQ(bookmark_list()->current_row(), step.row) << step.key;
        EXPECT_EQ(slider("wpm_scale")->value(), 300) << "the speed stays";
        EXPECT_EQ(Peer::index(w), index) << "the position stays";
    }
    // Elsewhere the same keys keep their reading meaning.
    w.setFocus();
    press(Qt::Key_Down);
    EXPECT_EQ(slider("wpm_scale")->value(), 290);
    EXPECT_EQ(bookmark_list()->current_row(), 0);
}

TEST_F(BookmarkKeyTest, Delete_RemovesTheSelected_CtrlZ_PutsItBackOnce)
{
    RSVPApp &w = open_with_bookmarks();
    const struct
    {
        const char *place;
        QWidget *focus; ///< null: the main window
    } places[] = {{"bookmark list", bookmark_list()}, {"window", nullptr}};
    // The second pass starts from the same three bookmarks because the first one put "b" back in
    // its old place.
    for (const auto &place : places) {
        SCOPED_TRACE(place.place);
        bookmark_list()->set_current_row(1);
        (place.focus ? place.focus : &w)->setFocus();
        press(Qt::Key_Delete);
        EXPECT_EQ(labels(), (QStringList{QStringLiteral("a"), QStringLiteral("c")}));
        EXPECT_EQ(status_text(), "Removed bookmark: b");
        press(Qt::Key_Z, Qt::ControlModifier);
        EXPECT_EQ(labels(),
                  (QStringList{QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c")}));
        EXPECT_EQ(status_text(), "Bookmark restored: b");
        // One removal can be undone once. If it were kept after the undo, this press would add a
        // second "b" and the count would be 4.
        press(Qt::Key_Z, Qt::ControlModifier); // once only
        EXPECT_EQ(labels().size(), 3);
    }
    // Stored too: the restored bookmark is in the file.
    EXPECT_NE(read_prefs().dump().find("\"label\":\"b\""), std::string::npos)
        << read_prefs().dump();
    // No dialog is expected. Each one found is reported with its title and text, which says more
    // than a wrong count would.
    for (const auto &shown : dialogs.shown)
        ADD_FAILURE() << shown.title.toStdString() << ": " << shown.text.toStdString();
}

TEST_F(BookmarkKeyTest, TextFields_KeepTheirOwnDeleteAndUndo)
{
    open_with_bookmarks();
    bookmark_list()->set_current_row(0);
    // Leaves a removal waiting to be undone, so a Ctrl+Z that reached the window would bring the
    // count back to 3.
    click("remove_button");
    ASSERT_EQ(labels().size(), 2);
    paste_area()->setFocus();
    QTest::keyClicks(paste_area(), QStringLiteral("xy"));
    press(Qt::Key_Backspace);
    press(Qt::Key_Delete);
    press(Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(labels().size(), 2) << "Ctrl+Z in the paste area undoes its typing only";
    url_field()->setFocus();
    // setText clears the field's undo history, so Ctrl+Z has nothing to undo here. Even then the
    // key must not pass on to the bookmarks.
    url_field()->setText(QStringLiteral("http://example.org"));
    press(Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(labels().size(), 2);
}

TEST_F(BookmarkKeyTest, UndoMenuItem_EnabledOnlyForARemovalOfThisDocument)
{
    RSVPApp &w = open_with_bookmarks();
    auto *undo = w.findChild<QAction *>(QStringLiteral("undo_remove_action"));
    ASSERT_NE(undo, nullptr);
    // Having bookmarks is not enough: nothing has been removed in this window yet.
    EXPECT_FALSE(undo->isEnabled());
    bookmark_list()->set_current_row(2);
    w.findChild<QAction *>(QStringLiteral("remove_action"))->trigger();
    EXPECT_TRUE(undo->isEnabled());
    undo->trigger();
    EXPECT_EQ(labels().size(), 3);
    EXPECT_FALSE(undo->isEnabled());

    // Removed, then another document prepared: nothing there to put back.
    bookmark_list()->set_current_row(0);
    click("remove_button");
    prepare(QStringLiteral("another text"));
    // Opening the menu raises this signal; the test raises it by hand so that the item's state is
    // brought up to date without a menu on screen.
    Q_EMIT w.findChild<QMenu *>(QStringLiteral("bookmarks_menu"))->aboutToShow();
    EXPECT_FALSE(undo->isEnabled());
    w.setFocus();
    press(Qt::Key_Z, Qt::ControlModifier);
    // The new text has no bookmarks of its own, so a count of 1 would mean that the first text's
    // bookmark had been put into it.
    EXPECT_EQ(bookmark_list()->count(), 0);
}

TEST_F(ShortcutTest, Buttons_ReachedWithTab_SpacePressesTheFocusedOne)
{
    RSVPApp &w = open_window();
    prepare(SENTENCES);
    seek_to(START_INDEX);
    url_field()->setFocus();
    press(Qt::Key_Tab);
    EXPECT_EQ(QApplication::focusWidget(), button("load_url_button"));
    button("back_button")->setFocus(Qt::TabFocusReason);
    press(Qt::Key_Space);
    // Back goes from 4 to 3. Space belongs to a button that has the focus, although the same key
    // plays when the main window has it.
    EXPECT_EQ(Peer::index(w), START_INDEX - 1) << "Back pressed, not Play";
    EXPECT_FALSE(Peer::playing(w));
}

TEST_F(ShortcutTest, FullScreen_SpacePlaysWhereverTheFocusWasBefore)
{
    RSVPApp &w = open_window();
    prepare(SENTENCES);
    auto *full_screen = w.findChild<QAction *>(QStringLiteral("full_screen_action"));
    const struct
    {
        const char *name;
        QWidget *widget; ///< null: the main window itself
    } places[] = {
        {"paste area", paste_area()},
        {"URL field", url_field()},
        {"Load URL", button("load_url_button")},
        {"Prepare", button("prepare_button")},
        {"bookmark list", bookmark_list()},
        {"About", button("about_button")},
        {"window", nullptr},
    };
    for (const auto &place : places) {
        // The Space presses of the pass before folded the panel, and four of these places are
        // inside it or can be hidden with it, so it is unfolded before the focus is set.
        if (!source_panel_open())
            toggle_source_panel();
        QWidget *focus = place.widget ? place.widget : &w;
        focus->setFocus();
        ASSERT_EQ(QApplication::focusWidget(), focus) << place.name;
        press(Qt::Key_F11);
        ASSERT_TRUE(full_screen->isChecked()) << place.name;
        // What had the focus may be hidden now: the keys still reach the reader.
        press(Qt::Key_Space);
        EXPECT_TRUE(Peer::playing(w)) << place.name;
        press(Qt::Key_Space);
        EXPECT_FALSE(Peer::playing(w)) << place.name;
        // This matters when the About button had the focus: if it kept it in full screen, Space
        // would press it and open a dialog instead of playing.
        EXPECT_TRUE(about_dialogs().empty()) << place.name;
        // The same key leads back, so each pass starts from an ordinary window in which the places
        // can be focused again.
        press(Qt::Key_F11);
        ASSERT_FALSE(full_screen->isChecked()) << place.name;
    }
    EXPECT_TRUE(dialogs.shown.empty());
}

TEST_F(ShortcutTest, FullScreen_CtrlL_ComesBackToTheWindowWithTheUrlFieldToTypeIn)
{
    RSVPApp &w = open_window();
    prepare(SENTENCES);
    auto *full_screen = w.findChild<QAction *>(QStringLiteral("full_screen_action"));
    w.setFocus();
    press(Qt::Key_F11);
    ASSERT_TRUE(full_screen->isChecked());
    press(Qt::Key_L, Qt::ControlModifier);
    EXPECT_FALSE(full_screen->isChecked()) << "an address is typed where it can be seen";
    ASSERT_EQ(QApplication::focusWidget(), url_field());
    EXPECT_TRUE(url_field()->isVisible());
    // Typing after the switch shows that the field truly receives keys, beyond being reported as
    // the focus widget.
    QTest::keyClicks(url_field(), QStringLiteral("example.org"));
    EXPECT_EQ(url_field()->text(), QStringLiteral("example.org"));
}

TEST_F(ShortcutTest, CtrlShiftL_GoesToTheLastPosition)
{
    RSVPApp &w = open_window();
    auto *last = w.findChild<QAction *>(QStringLiteral("last_position_action"));
    QSignalSpy triggered(last, &QAction::triggered);
    // A disabled action ignores its shortcut, and a new window has no last position to go to.
    // Enabling it by hand limits the test to the link between key and action.
    last->setEnabled(true);
    w.setFocus();
    press(Qt::Key_L, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_EQ(triggered.size(), 1);
}

TEST_F(ShortcutTest, KeyboardShortcutsWindow_ListsEveryKeyTheWindowHas)
{
    RSVPApp &w = open_window();
    ASSERT_NE(open_about(), nullptr); // an open About dialog is no list of keys
    w.findChild<QAction *>(QStringLiteral("keyboard_shortcuts_action"))->trigger();
    auto *table = w.findChild<QTreeWidget *>(QStringLiteral("shortcut_table"));
    ASSERT_NE(table, nullptr);
    QStringList listed;
    for (int i = 0; i < table->topLevelItemCount(); ++i) {
        const QTreeWidgetItem *row = table->topLevelItem(i);
        EXPECT_FALSE(row->text(1).isEmpty()) << row->text(0).toStdString();
        // One row may hold several keys, as in "A, B", so each part is listed separately and can
        // be looked up by itself.
        listed << row->text(0).split(QStringLiteral(", "));
    }
    // Every line reads whole, without widening the window or scrolling sideways.
    QCoreApplication::processEvents();
    // The tree widget makes sizeHintForColumn protected, while the base class has it public, so
    // the call below goes through a base pointer.
    const QAbstractItemView *view = table;
    // Columns no wider in total than the viewport need no sideways scrolling; the loop after it
    // checks that each column is also wide enough for its longest text.
    EXPECT_LE(table->header()->length(), table->viewport()->width());
    for (const int column : {0, 1})
        EXPECT_LE(view->sizeHintForColumn(column), table->columnWidth(column)) << column;
    std::vector<QKeySequence> keys;
    // Direct children only, so shortcuts that belong to widgets or dialogs inside the window are
    // left out. The keys of menu items come from the actions in the next loop.
    for (const QShortcut *shortcut : w.findChildren<QShortcut *>(Qt::FindDirectChildrenOnly))
        keys.push_back(shortcut->key());
    for (const QAction *action : w.findChildren<QAction *>())
        if (!action->shortcut().isEmpty())
            keys.push_back(action->shortcut());
    // Guards the loop below: with few or no keys collected it would pass without having checked
    // much.
    EXPECT_GE(keys.size(), 30u);
    for (const QKeySequence &key : keys)
        EXPECT_TRUE(listed.contains(key.toString(QKeySequence::NativeText)))
            << key.toString().toStdString();
    // The loop above compares the list with what the window has, so a key missing from both would
    // go unnoticed. These are named outright.
    for (const char *key : {"Ctrl+Z", "Del", "F1", "Ctrl+Shift+L", "Esc"})
        EXPECT_TRUE(listed.contains(QLatin1String(key))) << key;

    // The tip names the main keys and where to find the rest.
    const QString tip = child<QLabel>("tip")->text();
    for (const char *key :
         {"Space", "←", "→", "↑", "↓", "Page Up", "Home", "End", "Esc", "F1 lists all keys"})
        EXPECT_TRUE(tip.contains(QString::fromUtf8(key))) << key;

    // F1 again brings the same window forward.
    w.findChild<QAction *>(QStringLiteral("keyboard_shortcuts_action"))->trigger();
    // A second table would mean that the action opened another window instead of reusing the
    // first.
    EXPECT_EQ(w.findChildren<QTreeWidget *>(QStringLiteral("shortcut_table")).size(), 1);
}

// ---- Word size ---------------------------------------------------------------------------

TEST_F(ShortcutTest, WordSize_StepsOfTenPercent_BetweenHalfAndTheFit_Remembered)
{
    RSVPApp &w = open_window();
    const auto *display = child<WordDisplay>("word_text");
    // Wide enough for the whole display at its normal 52 pt.
    constexpr double normal = 52;
    w.resize(1700, w.height());
    // The layout follows the resize through the event loop. The shares below are measured against
    // 52 pt, so the word must have reached that size first.
    ASSERT_TRUE(wait_until([&] { return display->point_size() == normal; }));
    const auto share = [&] { return display->point_size() / normal; };
    paste_area()->setFocus(); // the Ctrl keys act wherever the focus is
    press(Qt::Key_Minus, Qt::ControlModifier);
    EXPECT_NEAR(share(), 0.9, 0.01);
    press(Qt::Key_0, Qt::ControlModifier);
    EXPECT_NEAR(share(), 1.0, 0.01);
    for (int i = 0; i < 10; ++i)
        press(Qt::Key_Minus, Qt::ControlModifier);
    // Ten steps of a tenth would lead from 1.0 down to nothing; the size stops at 0.5, and the
    // next step up counts from there to 0.6.
    EXPECT_NEAR(share(), 0.5, 0.01) << "never below half";
    press(Qt::Key_Equal, Qt::ControlModifier);
    EXPECT_NEAR(share(), 0.6, 0.01);
    // Ctrl+= and Ctrl++ are both pressed, since keyboards differ in whether the plus sign needs
    // Shift.
    press(Qt::Key_Plus, Qt::ControlModifier);
    EXPECT_NEAR(share(), 0.7, 0.01);
    // Larger only while the 31 columns fit the word area: the steps stop there.
    for (int i = 0; i < 40; ++i)
        press(Qt::Key_Equal, Qt::ControlModifier);
    EXPECT_LE(display->width(), child<QWidget>("word_area")->width());
    const double largest = display->point_size();
    EXPECT_GT(largest, normal);
    // Forty free steps from 0.7 would reach 4.7 times the normal size, so staying below 4 shows
    // that the width stopped them.
    EXPECT_LT(largest, 4 * normal);
    // A wider window leaves room for a step more.
    w.resize(w.width() + 400, w.height());
    ASSERT_TRUE(wait_until([&] { return child<QWidget>("word_area")->width() > 1700; }));
    press(Qt::Key_Equal, Qt::ControlModifier);
    EXPECT_GT(display->point_size(), largest);
    EXPECT_LE(display->width(), child<QWidget>("word_area")->width());

    press(Qt::Key_0, Qt::ControlModifier);
    press(Qt::Key_Minus, Qt::ControlModifier);
    press(Qt::Key_Minus, Qt::ControlModifier);
    // Normal size less two steps of ten is 80, stored as a percentage. The file is polled until it
    // holds that value, so the window is not destroyed before the setting is written.
    ASSERT_TRUE(wait_until([&] { return read_prefs().value("word_size", 0.0) == 80.0; }));
    // This destroys the first window, so w and display must not be used from here on; the new
    // window's display is fetched again below.
    app.reset();
    RSVPApp &again = open_window();
    again.resize(1700, again.height());
    const auto *shown = child<WordDisplay>("word_text");
    EXPECT_TRUE(wait_until([&] { return std::abs(shown->point_size() / normal - 0.8) < 0.01; }))
        << "the next start shows the word at the size chosen: " << shown->point_size();
}

TEST_F(ShortcutTest, WordSize_EveryPressChangesTheWordOnShow_AlsoWhereTheFitHoldsIt)
{
    RSVPApp &w = open_window();
    const auto *display = child<WordDisplay>("word_text");
    constexpr double normal = 52;
    // At the first start's width the fit holds the word below its normal size; at 1700 px it
    // shows at 52 pt.
    for (const int width : {900, 1700}) {
        SCOPED_TRACE(width);
        w.resize(width, w.height());
        // The word area is a little narrower than the window, hence the allowance of 100 pixels.
        ASSERT_TRUE(wait_until([&] { return child<QWidget>("word_area")->width() > width - 100; }));
        QCoreApplication::processEvents();
        w.setFocus();
        press(Qt::Key_0, Qt::ControlModifier);
        // The size that Ctrl+0 gives at this width. In the narrow window it is below 52 pt, so the
        // steps are measured from here and not from the normal size.
        const double full = display->point_size();
        press(Qt::Key_Minus, Qt::ControlModifier);
        EXPECT_LT(display->point_size(), full) << "the first press already shows";
        // One step is a tenth of 52, so 5.2 pt. In the narrow window it may be less, when the fit
        // already held the word below the step it was on.
        EXPECT_GE(display->point_size(), full - 0.1 * normal - 0.01) << "by one step at most";
        press(Qt::Key_Equal, Qt::ControlModifier);
        EXPECT_NEAR(display->point_size(), full, 0.2) << "one step up goes back";
        for (int i = 0; i < 10; ++i)
            press(Qt::Key_Equal, Qt::ControlModifier);
        const double largest = display->point_size();
        EXPECT_LE(display->width(), child<QWidget>("word_area")->width()) << "held by the fit";
        press(Qt::Key_Minus, Qt::ControlModifier);
        // Presses beyond the fit must not be counted up unseen. If they were, the first presses
        // down would only work off that surplus and the word would not change.
        EXPECT_LT(display->point_size(), largest) << "from the largest, one press shows too";
    }
}

TEST_F(ShortcutTest, ViewMenu_ContextPanelItem_ShowsAndSwitchesThePanel)
{
    RSVPApp &w = open_window();
    auto *view = w.findChild<QMenu *>(QStringLiteral("view_menu"));
    auto *item = w.findChild<QAction *>(QStringLiteral("context_panel_action"));
    ASSERT_NE(view, nullptr);
    ASSERT_NE(item, nullptr);
    QWidget *body = child<QWidget>("context_body");
    // Two rounds cover both directions, open to closed and back, whichever state the panel starts
    // in.
    for (int i = 0; i < 2; ++i) {
        const bool open = body->isVisible();
        // Raised by hand in place of opening the menu, so that the check mark is compared with the
        // panel as it is now.
        Q_EMIT view->aboutToShow();
        EXPECT_EQ(item->isChecked(), open);
        item->trigger();
        EXPECT_EQ(body->isVisible(), !open);
    }
}

TEST_F(ShortcutTest, ViewMenu_Themes_OneChecked_AppliedToTheWholeWindow_Remembered)
{
    RSVPApp &w = open_window();
    auto *menu = w.findChild<QMenu *>(QStringLiteral("theme_menu"));
    ASSERT_NE(menu, nullptr);
    QStringList names;
    for (const QAction *item : menu->actions())
        names.append(item->text());
    EXPECT_EQ(names, (QStringList{"System", "Light", "Dark", "Sepia"}));
    // Collects every checked item instead of looking for one, so comparing with a list of one name
    // also shows that no second theme is checked. It refers to the first window and is not used
    // after that window is destroyed.
    const auto checked = [&w] {
        QStringList on;
        for (const QAction *item : w.findChild<QMenu *>(QStringLiteral("theme_menu"))->actions())
            if (item->isChecked())
                on.append(item->text());
        return on;
    };
    EXPECT_EQ(checked(), QStringList{"System"}) << "a new user gets the desktop's colours";
    const auto *display = child<WordDisplay>("word_text");
    EXPECT_EQ(display->palette().color(QPalette::Base), QColor(0x1a, 0x1a, 0x1a));

    // The expected colours come from the same function the program has for its themes, so a change
    // of shade there needs no change here.
    const ThemeColours sepia = theme_colours(ThemeName::Sepia, desktop_palette());
    w.findChild<QAction *>(QStringLiteral("theme_sepia_action"))->trigger();
    // Lets the widgets handle the palette change before their colours are read.
    QApplication::processEvents();
    EXPECT_EQ(checked(), QStringList{"Sepia"});
    EXPECT_EQ(QApplication::palette().color(QPalette::Window),
              sepia.window.color(QPalette::Window));
    EXPECT_EQ(w.palette().color(QPalette::Window), sepia.window.color(QPalette::Window));
    EXPECT_EQ(display->palette().color(QPalette::Base), sepia.display_background);
    EXPECT_EQ(display->orp_format().foreground().color(), sepia.pivot);
    ASSERT_TRUE(wait_until([&] { return read_prefs().value("theme", std::string()) == "sepia"; }));

    app.reset();
    RSVPApp &again = open_window();
    EXPECT_EQ(again.findChild<QAction *>(QStringLiteral("theme_sepia_action"))->isChecked(), true);
    EXPECT_EQ(child<WordDisplay>("word_text")->palette().color(QPalette::Base),
              sepia.display_background)
        << "the next start shows the theme chosen";
    // The application's palette is shared by the whole process and outlives the window, so going
    // back to System must restore it and not just stop applying Sepia.
    again.findChild<QAction *>(QStringLiteral("theme_system_action"))->trigger();
    EXPECT_EQ(QApplication::palette().color(QPalette::Window),
              desktop_palette().color(QPalette::Window))
        << "System goes back to the desktop's own palette";
}

// ---- Menu bar ------------------------------------------------------------------------------

TEST_F(ShortcutTest, MenuBar_MenusInOrder_EachItemShowsItsKey_NoTearOff)
{
    RSVPApp &w = open_window();
    // The assertion on the count has to come first, since the lines and the loop below use the
    // positions 0 to 5 directly.
    const QList<QAction *> menus = w.menuBar()->actions();
    ASSERT_EQ(menus.size(), 6);
    // Alt+F, Alt+B, Alt+C, Alt+V, Alt+R and Alt+H open them.
    EXPECT_EQ(menus[0]->text(), "&File");
    EXPECT_EQ(menus[1]->text(), "&Bookmarks");
    EXPECT_EQ(menus[2]->text(), "&Chapters");
    EXPECT_EQ(menus[3]->text(), "&View");
    EXPECT_EQ(menus[4]->text(), "&Reading");
    EXPECT_EQ(menus[5]->text(), "&Help");
    // Item text, then the key it shows ("" for none; "-" stands for a separator).
    const std::vector<std::pair<QString, QString>> expected[] = {
        {{QStringLiteral("Continue Reading"), QStringLiteral("Ctrl+Shift+O")},
         {QStringLiteral("Open…"), QStringLiteral("Ctrl+O")},
         {QStringLiteral("Open PDF…"), {}},
         {QStringLiteral("Open Text…"), {}},
         {QStringLiteral("Load URL…"), QStringLiteral("Ctrl+L")},
         {QStringLiteral("Open Recent"), {}},
         {QStringLiteral("-"), {}},
         {QStringLiteral("Clean Up Text"), {}},
         {QStringLiteral("-"), {}},
         {QStringLiteral("Quit"), QStringLiteral("Ctrl+Q")}},
        {{QStringLiteral("Mark current word…"), QStringLiteral("B")},
         {QStringLiteral("Go to selected bookmark"), {}},
         {QStringLiteral("Remove selected bookmark"), {}},
         {QStringLiteral("Undo remove bookmark"), QStringLiteral("Ctrl+Z")},
         {QStringLiteral("Go to last position"), QStringLiteral("Ctrl+Shift+L")},
         {QStringLiteral("Go to furthest position"), {}}}, // shown once it lies ahead
        // The chapters follow the separator once a book with chapters is read.
        {{QStringLiteral("Go to…"), QStringLiteral("Ctrl+G")},
         {QStringLiteral("Next chapter"), QStringLiteral("Ctrl+PgDown")},
         {QStringLiteral("Previous chapter"), QStringLiteral("Ctrl+PgUp")},
         {QStringLiteral("-"), {}},
         {QStringLiteral("No chapters"), {}}},
        {{QStringLiteral("Larger word"), QStringLiteral("Ctrl+=")},
         {QStringLiteral("Smaller word"), QStringLiteral("Ctrl+-")},
         {QStringLiteral("Normal word size"), QStringLiteral("Ctrl+0")},
         {QStringLiteral("-"), {}},
         {QStringLiteral("&Theme"), {}},
         {QStringLiteral("Context panel"), {}},
         {QStringLiteral("Full Screen"), QStringLiteral("F11")}},
        {{QStringLiteral("Time for long words"), {}},
         {QStringLiteral("Pause at paragraph ends"), {}},
         {QStringLiteral("Words at once"), {}},
         {QStringLiteral("Step back on resume"), {}}},
        {{QStringLiteral("Keyboard Shortcuts"), QStringLiteral("F1")},
         {QStringLiteral("About Zelvo-Reader"), {}}},
    };
    for (int m = 0; m < 6; ++m) {
        QMenu *menu = menus[m]->menu();
        ASSERT_NE(menu, nullptr);
        EXPECT_FALSE(menu->isTearOffEnabled());
        std::vector<std::pair<QString, QString>> items;
        // Separators have no text of their own and are written as "-". The portable key format
        // reads the same on every platform, and comparing whole lists also catches a missing,
        // extra or misplaced item.
        for (QAction *item : menu->actions())
            items.emplace_back(item->isSeparator() ? QStringLiteral("-") : item->text(),
                               item->shortcut().toString(QKeySequence::PortableText));
        EXPECT_EQ(items, expected[m]) << "menu " << m;
    }
    EXPECT_EQ(w.findChild<QMenu *>(QStringLiteral("file_menu")), menus[0]->menu());
}

TEST_F(ShortcutTest, MenuBar_BookmarkItems_RunTheBookmarkCommands)
{
    RSVPApp &w = open_window();
    w.findChild<QAction *>(QStringLiteral("mark_action"))->trigger();
    w.findChild<QAction *>(QStringLiteral("go_action"))->trigger();
    w.findChild<QAction *>(QStringLiteral("remove_action"))->trigger();
    // One box per command, in the order they were triggered. Removing asks for a selection and not
    // for a text, so its message differs from the other two.
    ASSERT_EQ(dialogs.shown.size(), 3u);
    EXPECT_EQ(dialogs.shown[0].text, "Prepare text first so there is a reading position.");
    EXPECT_EQ(dialogs.shown[1].text, "Prepare text first.");
    EXPECT_EQ(dialogs.shown[2].text, "Select a bookmark to remove.");

    prepare(QStringLiteral("one two three"));
    // Queued before the trigger, because the prompt asks for its answer while the action runs.
    dialogs.prompt_answers.push_back(QStringLiteral("Start"));
    w.findChild<QAction *>(QStringLiteral("mark_action"))->trigger();
    EXPECT_EQ(status_text(), "Bookmark added: Start");
}

// ---- About dialog --------------------------------------------------------------------------

TEST_F(ShortcutTest, About_ButtonAndMenuItem_EachOpenOneMoreDialog)
{
    RSVPApp &w = open_window();
    click("about_button");
    w.findChild<QAction *>(QStringLiteral("about_action"))->trigger();
    w.findChild<QAction *>(QStringLiteral("about_action"))->trigger();
    const std::vector<AboutDialog *> open = about_dialogs();
    // One from the button and two from the menu item: a second request opens a new dialog and
    // doesn't bring the first one forward.
    ASSERT_EQ(open.size(), 3u);
    for (AboutDialog *dialog : open) {
        EXPECT_EQ(dialog->windowTitle(), "About Zelvo-Reader");
        EXPECT_FALSE(dialog->isModal());
        EXPECT_TRUE(dialog->isWindow());
        EXPECT_EQ(dialog->parentWidget(), &w) << "owned by, and transient for, the main window";
    }
    // Not modal: the main window goes on working.
    prepare(QStringLiteral("still usable"));
    EXPECT_EQ(status_text(), "Ready: 2 words. Press Play.");
    EXPECT_EQ(Peer::about_picture_path(w), zelvorane_model_png());
}

TEST_F(ShortcutTest, About_PlacedOverTheMiddleOfTheMainWindow)
{
    RSVPApp &w = open_window();
    w.move(200, 150);
    // The window system may carry out the move later, and the dialog is placed by the window's
    // position, so that has to be settled before the dialog opens.
    ASSERT_TRUE(wait_until([&] { return w.pos() == QPoint(200, 150); }));
    AboutDialog *about = open_about();
    ASSERT_NE(about, nullptr);
    const QSize requested = about->sizeHint();
    const QRect main = w.geometry();
    // Half the difference in size, rounded down: a main window 901 wide and a dialog 400 wide give
    // 250. floor also rounds down when the dialog is the larger one, where -5 gives -3; plain
    // integer division would give -2.
    EXPECT_EQ(about->pos(),
              QPoint(main.x() + int(std::floor((main.width() - requested.width()) / 2.0)),
                     main.y() + int(std::floor((main.height() - requested.height()) / 2.0))));
    EXPECT_EQ(about->size(), requested.expandedTo(about->minimumSize()))
        << "the layout's own size, not cut down to a share of the screen";
}

TEST_F(ShortcutTest, About_NearTheScreensOrigin_NeverPlacedAboveOrLeftOfIt)
{
    RSVPApp &w = open_window();
    // A tall picture makes the dialog ask for more height than the window has.
    QImage tall(300, 900, QImage::Format_RGB32);
    tall.fill(Qt::darkGreen);
    const QString tall_path = home.filePath(QStringLiteral("tall.png"));
    ASSERT_TRUE(tall.save(tall_path, "PNG"));
    // Set before the dialog is opened, since its size depends on the picture.
    Peer::set_about_picture_path(w, tall_path);
    w.move(0, 0);
    ASSERT_TRUE(wait_until([&] { return w.pos() == QPoint(0, 0); }));
    AboutDialog *about = open_about();
    ASSERT_NE(about, nullptr);
    const QSize requested = about->sizeHint();
    ASSERT_GT(requested.height(), w.height()) << "the case needs a dialog taller than the window";
    // Centring alone would give a negative value here: a dialog 100 pixels taller than a window at
    // y = 0 would start at -50 and its title bar would be out of reach. It is held at 0.
    EXPECT_EQ(about->pos().y(), 0);
    EXPECT_GE(about->pos().x(), 0);
}

TEST_F(ShortcutTest, About_TakesTheFocus50msAfterOpening)
{
    RSVPApp &w = open_window();
    AboutDialog *about = open_about();
    ASSERT_NE(about, nullptr);
    // Whatever became active meanwhile, the dialog's timer brings the focus back into it.
    QApplication::setActiveWindow(&w);
    // Confirms that the dialog really lost the activation; otherwise the wait below could succeed
    // at once without the timer having done anything.
    ASSERT_EQ(QApplication::activeWindow(), &w);
    ASSERT_TRUE(wait_until([&] { return QApplication::activeWindow() == about; }, 2000));
    QWidget *focus = QApplication::focusWidget();
    ASSERT_NE(focus, nullptr);
    // Any widget inside the dialog will do; what counts is that the focus belongs to its window.
    EXPECT_EQ(focus->window(), about);
}

TEST_F(ShortcutTest, About_ClosedBeforeItsTimer_LeavesTheFocusAlone)
{
    RSVPApp &w = open_window();
    // The dialog deletes itself after closing, so a plain pointer would be left dangling; this one
    // turns null.
    QPointer<AboutDialog> about = open_about();
    ASSERT_FALSE(about.isNull());
    about->close();
    w.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&w));
    // Well beyond the dialog's 50 ms, so a timer that survived the close would have fired by now
    // and taken the activation from the main window.
    QTest::qWait(150);
    EXPECT_TRUE(about.isNull()) << "a closed dialog deletes itself";
    EXPECT_EQ(QApplication::activeWindow(), &w);
}

TEST_F(ShortcutTest, BuiltProgram_FindsItsAboutPictureBesideIt)
{
    // The folder is a string literal set when the test is built and is joined to the file name at
    // compile time.
    const QString beside = QStringLiteral(ZELVO_READER_DIR "/zelvorane_model.png");
    ASSERT_TRUE(QFileInfo(beside).isFile());
    const QImage picture = zelvorane_photoimage(ABOUT_PICTURE_MAX_WIDTH, beside);
    ASSERT_FALSE(picture.isNull());
    // The picture is limited in width only; a narrower one may keep its size.
    EXPECT_LE(picture.width(), ABOUT_PICTURE_MAX_WIDTH);
    // This test program's resource directory is found from its folder, links resolved.
    EXPECT_EQ(_bundle_base_dir(),
              resource_dir_for(QFileInfo(QCoreApplication::applicationFilePath()).canonicalPath()));
    EXPECT_EQ(zelvorane_model_png(), _bundle_base_dir() + QStringLiteral("/zelvorane_model.png"));
}

} // namespace
} // namespace zelvo

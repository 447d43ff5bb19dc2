// The keyboard shortcuts, the menu bar and the About dialog as the main window opens it.
#include "app_test_fixture.h"

#include "ui/about_dialog.h"
#include "ui/about_picture.h"

#include <QAction>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPointer>
#include <QTextEdit>

namespace zelvo {
namespace {

class ShortcutTest : public AppTest
{
protected:
    /// Presses key (with modifiers) where the keyboard focus is now, as the user would.
    static void press(Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
    {
        QWidget *target = QApplication::focusWidget();
        ASSERT_NE(target, nullptr);
        QTest::keyClick(target, key, modifiers);
    }

    /// Types character where the keyboard focus is now ('B' with Shift held).
    static void type(char character)
    {
        QWidget *target = QApplication::focusWidget();
        ASSERT_NE(target, nullptr);
        QTest::keyClick(target, character,
                        QChar::isUpper(character) ? Qt::ShiftModifier : Qt::NoModifier);
    }

    std::vector<AboutDialog *> about_dialogs() const
    {
        std::vector<AboutDialog *> out;
        for (AboutDialog *dialog : app->findChildren<AboutDialog *>())
            if (dialog->isVisible())
                out.push_back(dialog);
        return out;
    }

    AboutDialog *open_about()
    {
        click("about_button");
        const std::vector<AboutDialog *> open = about_dialogs();
        return open.empty() ? nullptr : open.back();
    }
};

// ---- Shortcuts -----------------------------------------------------------------------------

TEST_F(ShortcutTest, Keys_TypingInThePasteAreaOrUrlField_OnlyType)
{
    RSVPApp &w = open_window();
    prepare(QStringLiteral("one two three"));
    ASSERT_TRUE(main_window_has_focus());

    w.text_in->setFocus();
    w.text_in->moveCursor(QTextCursor::End);
    type(' ');
    type('b');
    type('B');
    press(Qt::Key_Left);
    press(Qt::Key_Left);
    press(Qt::Key_Right);
    EXPECT_EQ(w.text_in->toPlainText(), "one two three bB");
    EXPECT_EQ(w.text_in->textCursor().position(), 15) << "the arrows moved the cursor";

    w.url_var->setFocus();
    type('b');
    type(' ');
    type('B');
    press(Qt::Key_Left);
    EXPECT_EQ(w.url_var->text(), "b B");
    EXPECT_EQ(w.url_var->cursorPosition(), 2);

    EXPECT_TRUE(dialogs.shown.empty());
    EXPECT_FALSE(w._playing);
    EXPECT_EQ(w._index, 0);
    EXPECT_EQ(status_text(), "Ready: 3 words. Press Play.");
}

TEST_F(ShortcutTest, Keys_OnTheMainWindowOrTheBookmarkList_Act)
{
    for (const bool in_list : {false, true}) {
        RSVPApp &w = open_window();
        prepare(QStringLiteral("one two three four five"));
        if (in_list)
            w.bookmark_listbox->setFocus();
        QWidget *const focus = QApplication::focusWidget();

        press(Qt::Key_Right);
        EXPECT_EQ(w._index, 1);
        EXPECT_EQ(status_text(), "Stepped forward one word.");
        press(Qt::Key_Left);
        EXPECT_EQ(w._index, 0);
        EXPECT_EQ(status_text(), "Stepped back one word.");
        if (in_list)
            w.bookmark_listbox->setFocus(); // stepping gives the focus to the main window
        press(Qt::Key_Space);
        EXPECT_TRUE(w._playing);
        press(Qt::Key_Space);
        EXPECT_FALSE(w._playing);
        EXPECT_EQ(status_text(), "Paused.");

        if (in_list)
            w.bookmark_listbox->setFocus();
        type('b');
        type('B');
        ASSERT_EQ(dialogs.shown.size(), 2u) << "in_list " << in_list;
        for (const auto &shown : dialogs.shown) {
            EXPECT_EQ(shown.kind, "text_prompt");
            EXPECT_EQ(shown.title, "Bookmark");
        }
        EXPECT_TRUE(in_list ? focus == w.bookmark_listbox : focus == &w);
        dialogs.shown.clear();
    }
}

TEST_F(ShortcutTest, Keys_NothingPrepared_BoxesForSpaceAndB_ArrowsDoNothing)
{
    RSVPApp &w = open_window();
    w.setFocus();
    press(Qt::Key_Left);
    press(Qt::Key_Right);
    EXPECT_TRUE(dialogs.shown.empty());
    EXPECT_EQ(status_text(), "Load or paste text, then Prepare.");
    EXPECT_TRUE(w._on_left()) << "the key is consumed all the same";
    EXPECT_TRUE(w._on_right());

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
    w.text_in->setFocus();
    QTest::keyClicks(w.text_in, QStringLiteral("typed words here"));
    click("prepare_button");
    press(Qt::Key_Space);
    EXPECT_TRUE(w._playing);
    EXPECT_EQ(w.text_in->toPlainText(), "typed words here");
}

TEST_F(ShortcutTest, TypingFocus_PasteAreaAndOneLineEntriesOnly)
{
    RSVPApp &w = open_window();
    prepare(QStringLiteral("one two"));
    const struct
    {
        QWidget *focus;
        bool typing;
    } cases[] = {
        {w.text_in, true},
        {w.url_var, true},
        {&w, false},
        {w.bookmark_listbox, false},
    };
    for (const auto &c : cases) {
        c.focus->setFocus();
        ASSERT_EQ(QApplication::focusWidget(), c.focus) << c.focus->objectName().toStdString();
        EXPECT_EQ(w._typing_focus(), c.typing) << c.focus->objectName().toStdString();
    }

    // The handlers leave the key alone while the user types.
    w.text_in->setFocus();
    EXPECT_FALSE(w._on_space());
    EXPECT_FALSE(w._on_left());
    EXPECT_FALSE(w._on_right());
    EXPECT_FALSE(w._on_bookmark_key());
    EXPECT_FALSE(w._playing);
    EXPECT_TRUE(dialogs.shown.empty());

    // Any one-line entry counts, wherever it is.
    auto *other_entry = new QLineEdit(w.bookmark_listbox->parentWidget());
    other_entry->show();
    other_entry->setFocus();
    EXPECT_TRUE(w._typing_focus());

    // Without any focus widget, nobody is typing.
    QApplication::focusWidget()->clearFocus();
    ASSERT_EQ(QApplication::focusWidget(), nullptr);
    EXPECT_FALSE(w._typing_focus());
}

TEST_F(ShortcutTest, Keys_InAnAboutDialog_NeverActOnTheReader)
{
    RSVPApp &w = open_window();
    prepare(QStringLiteral("one two three"));
    AboutDialog *about = open_about();
    ASSERT_NE(about, nullptr);
    ASSERT_TRUE(wait_until([&] { return QApplication::activeWindow() == about; }));
    about->text_area()->setFocus();
    press(Qt::Key_Right);
    press(Qt::Key_Space);
    press(Qt::Key_B);
    EXPECT_EQ(w._index, 0);
    EXPECT_FALSE(w._playing);
    EXPECT_TRUE(dialogs.shown.empty());
}

// ---- Menu bar ------------------------------------------------------------------------------

TEST_F(ShortcutTest, MenuBar_ThreeMenusInOrder_NoAcceleratorsNoTearOff)
{
    RSVPApp &w = open_window();
    const QList<QAction *> menus = w.menuBar()->actions();
    ASSERT_EQ(menus.size(), 3);
    EXPECT_EQ(menus[0]->text(), "File");
    EXPECT_EQ(menus[1]->text(), "Bookmarks");
    EXPECT_EQ(menus[2]->text(), "Help");
    const QStringList expected[] = {
        {QStringLiteral("Open PDF…"), QStringLiteral("Open Text…"), QStringLiteral("Load URL…"),
         QStringLiteral("Open Recent"), QString(), QStringLiteral("Quit")},
        {QStringLiteral("Mark current word…"), QStringLiteral("Go to selected bookmark"),
         QStringLiteral("Remove selected bookmark"), QStringLiteral("Go to last position")},
        {QStringLiteral("About Zelvo-Reader")},
    };
    for (int m = 0; m < 3; ++m) {
        QMenu *menu = menus[m]->menu();
        ASSERT_NE(menu, nullptr);
        EXPECT_FALSE(menu->isTearOffEnabled());
        QStringList items;
        for (QAction *item : menu->actions()) {
            items << item->text();
            EXPECT_TRUE(item->shortcut().isEmpty()) << item->text().toStdString();
        }
        EXPECT_EQ(items, expected[m]);
    }
}

TEST_F(ShortcutTest, MenuBar_BookmarkItems_RunTheBookmarkCommands)
{
    RSVPApp &w = open_window();
    w.findChild<QAction *>(QStringLiteral("mark_action"))->trigger();
    w.findChild<QAction *>(QStringLiteral("go_action"))->trigger();
    w.findChild<QAction *>(QStringLiteral("remove_action"))->trigger();
    ASSERT_EQ(dialogs.shown.size(), 3u);
    EXPECT_EQ(dialogs.shown[0].text, "Prepare text first so there is a reading position.");
    EXPECT_EQ(dialogs.shown[1].text, "Prepare text first.");
    EXPECT_EQ(dialogs.shown[2].text, "Select a bookmark to remove.");

    prepare(QStringLiteral("one two three"));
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
    EXPECT_EQ(w._about_picture_path, zelvorane_model_png());
}

TEST_F(ShortcutTest, About_PlacedOverTheMiddleOfTheMainWindow)
{
    RSVPApp &w = open_window();
    w.move(200, 150);
    ASSERT_TRUE(wait_until([&] { return w.pos() == QPoint(200, 150); }));
    AboutDialog *about = open_about();
    ASSERT_NE(about, nullptr);
    const QSize requested = about->sizeHint();
    const QRect main = w.geometry();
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
    w._about_picture_path = home.filePath(QStringLiteral("tall.png"));
    ASSERT_TRUE(tall.save(w._about_picture_path, "PNG"));
    w.move(0, 0);
    ASSERT_TRUE(wait_until([&] { return w.pos() == QPoint(0, 0); }));
    AboutDialog *about = open_about();
    ASSERT_NE(about, nullptr);
    const QSize requested = about->sizeHint();
    ASSERT_GT(requested.height(), w.height()) << "the case needs a dialog taller than the window";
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
    ASSERT_EQ(QApplication::activeWindow(), &w);
    ASSERT_TRUE(wait_until([&] { return QApplication::activeWindow() == about; }, 2000));
    QWidget *focus = QApplication::focusWidget();
    ASSERT_NE(focus, nullptr);
    EXPECT_EQ(focus->window(), about);
}

TEST_F(ShortcutTest, About_ClosedBeforeItsTimer_LeavesTheFocusAlone)
{
    RSVPApp &w = open_window();
    QPointer<AboutDialog> about = open_about();
    ASSERT_FALSE(about.isNull());
    about->close();
    w.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&w));
    QTest::qWait(150);
    EXPECT_TRUE(about.isNull()) << "a closed dialog deletes itself";
    EXPECT_EQ(QApplication::activeWindow(), &w);
}

TEST_F(ShortcutTest, BuiltProgram_FindsItsAboutPictureBesideIt)
{
    const QString beside = QStringLiteral(ZELVO_READER_DIR "/zelvorane_model.png");
    ASSERT_TRUE(QFileInfo(beside).isFile());
    const QImage picture = zelvorane_photoimage(ABOUT_PICTURE_MAX_WIDTH, beside);
    ASSERT_FALSE(picture.isNull());
    EXPECT_LE(picture.width(), ABOUT_PICTURE_MAX_WIDTH);
    // This test program's resource directory is found from its folder, links resolved.
    EXPECT_EQ(_bundle_base_dir(),
              resource_dir_for(QFileInfo(QCoreApplication::applicationFilePath()).canonicalPath()));
    EXPECT_EQ(zelvorane_model_png(), _bundle_base_dir() + QStringLiteral("/zelvorane_model.png"));
}

} // namespace
} // namespace zelvo

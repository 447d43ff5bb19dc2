// The keyboard shortcuts of the main window. The reading keys (Space, the arrows, Home, End,
// Page Up, Page Down, b and Delete) and Ctrl+Z stand aside while the user types in a text
// field; the other Ctrl keys and F1 act wherever the focus is.
#include "app/rsvp_app.h"

#include "ui/bookmark_list.h"

#include <QApplication>
#include <QKeyEvent>
#include <QKeySequence>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QShortcut>

namespace zelvo {

namespace {

/// Keys that the paste area uses itself but does not claim from the window's shortcuts.
bool paste_area_key(const QKeyEvent &key)
{
    const Qt::KeyboardModifiers mods = key.modifiers() & ~Qt::KeypadModifier;
    return (key.key() == Qt::Key_PageUp || key.key() == Qt::Key_PageDown) &&
           (mods == Qt::NoModifier || mods == Qt::ShiftModifier);
}

/// Keys that move the bookmark list's selection while it has the focus.
bool bookmark_list_key(const QKeyEvent &key)
{
    const Qt::KeyboardModifiers mods = key.modifiers() & ~Qt::KeypadModifier;
    return (key.key() == Qt::Key_Up || key.key() == Qt::Key_Down || key.key() == Qt::Key_PageUp ||
            key.key() == Qt::Key_PageDown) &&
           (mods == Qt::NoModifier || mods == Qt::ShiftModifier);
}

/// The key that presses a focused button.
bool button_key(const QKeyEvent &key)
{
    return key.key() == Qt::Key_Space && (key.modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier;
}

} // namespace

void RSVPApp::_setup_shortcuts()
{
    // Window shortcuts see every key pressed anywhere in the main window, and no key of another
    // window (the About dialog, a prompt, a message box). The paste area and the URL field claim
    // their typing keys before any shortcut sees them (Qt's shortcut override), and the
    // handlers' own _typing_focus test keeps it so for any other way a key could arrive.
    // The one table of the window's own keys; the "Keyboard Shortcuts" window lists what it
    // made (each shortcut's whatsThis is its line there), so the two cannot drift apart.
    struct Key
    {
        QKeyCombination key;
        const char *name;
        bool (RSVPApp::*handler)();
        const char *action;
        bool shift_alike; // a reading key: Shift+Space is an easy slip of the thumb
    };
    static const Key keys[] = {
        {Qt::Key_Space, "space", &RSVPApp::_on_space, "Play or pause", true},
        {Qt::Key_Left, "left", &RSVPApp::_on_left, "One word back", true},
        {Qt::Key_Right, "right", &RSVPApp::_on_right, "One word forward", true},
        {Qt::Key_Up, "up", &RSVPApp::_on_up, "Faster by 10 words per minute", true},
        {Qt::Key_Down, "down", &RSVPApp::_on_down, "Slower by 10 words per minute", true},
        {Qt::Key_PageUp, "page_up", &RSVPApp::_on_page_up, "Previous sentence", true},
        {Qt::Key_PageDown, "page_down", &RSVPApp::_on_page_down, "Next sentence", true},
        {Qt::Key_Home, "home", &RSVPApp::_on_home, "First word", true},
        {Qt::Key_End, "end", &RSVPApp::_on_end, "Last word", true},
        // b, and B typed with Caps Lock, arrive as Key_B alone; B typed with Shift carries it.
        {Qt::Key_B, "bookmark", &RSVPApp::_on_bookmark_key, "Mark the current word", true},
        {Qt::Key_Delete, "delete", &RSVPApp::_on_delete, "Remove the selected bookmark", true},
        {Qt::Key_Escape, "escape", &RSVPApp::_on_escape, "Leave full screen", false},
        // The text fields keep their own Ctrl+Z: they claim it before any shortcut sees it.
        {QKeyCombination(Qt::ControlModifier, Qt::Key_Z), "undo", &RSVPApp::_on_undo,
         "Undo the last bookmark removal", false},
        // Ctrl+Return prepares from anywhere, the paste area above all, where the text just
        // went. The keypad's Enter is the same key to the user.
        {QKeyCombination(Qt::ControlModifier, Qt::Key_Return), "prepare", &RSVPApp::_prepare_key,
         "Prepare", false},
        {QKeyCombination(Qt::ControlModifier | Qt::KeypadModifier, Qt::Key_Enter), "keypad_prepare",
         &RSVPApp::_prepare_key, "Prepare", false},
    };
    const auto bind = [this](QKeyCombination key, const QString &name, const char *action,
                             bool (RSVPApp::*handler)()) {
        auto *shortcut = new QShortcut(QKeySequence(key), this);
        shortcut->setObjectName(name);
        shortcut->setWhatsThis(QString::fromUtf8(action));
        shortcut->setContext(Qt::WindowShortcut);
        shortcut->setAutoRepeat(true);
        connect(shortcut, &QShortcut::activated, this, [this, handler] { (this->*handler)(); });
    };
    for (const Key &k : keys) {
        const QString base = QLatin1String(k.name);
        bind(k.key, base + QStringLiteral("_shortcut"), k.action, k.handler);
        if (k.shift_alike)
            bind(QKeyCombination(Qt::ShiftModifier, k.key.key()),
                 QStringLiteral("shift_") + base + QStringLiteral("_shortcut"), k.action,
                 k.handler);
    }
    // The other Ctrl keys and F1 belong to the menu items that show them (menus.cpp).

    // Enter in the URL field loads it, as the button beside it does.
    connect(url_var, &QLineEdit::returnPressed, this, &RSVPApp::_load_url);
    // The paste area scrolls with Page Up and Page Down while the user types in it, and the
    // bookmark list moves its selection with them and the up and down arrows.
    text_in->installEventFilter(this);
    bookmark_listbox->installEventFilter(this);
    // Space presses a button that Tab has reached, as it does in every dialog.
    for (QPushButton *button : findChildren<QPushButton *>())
        button->installEventFilter(this);
}

bool RSVPApp::_typing_focus() const
{
    const QWidget *focus = QApplication::focusWidget();
    if (!focus)
        return false;
    if (focus == text_in || text_in->isAncestorOf(focus))
        return true;
    return qobject_cast<const QLineEdit *>(focus) != nullptr;
}

bool RSVPApp::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::ShortcutOverride) {
        const auto &key = *static_cast<QKeyEvent *>(event);
        const bool own = (watched == text_in && paste_area_key(key)) ||
                         (watched == bookmark_listbox && bookmark_list_key(key)) ||
                         (qobject_cast<QPushButton *>(watched) && button_key(key));
        if (own) {
            event->accept(); // the key goes to the widget, not to a shortcut
            return true;
        }
    }
    if (panels_scroll && watched == panels_scroll->verticalScrollBar() &&
        (event->type() == QEvent::Show || event->type() == QEvent::Hide))
        _apply_panels_margins();
    return _filter_drop_event(watched, event) || QMainWindow::eventFilter(watched, event);
}

namespace {

/// Runs action unless the user is typing; whether the key was taken.
template<typename Action> bool unless_typing(const RSVPApp &window, Action action)
{
    if (window._typing_focus())
        return false;
    action();
    return true;
}

} // namespace

bool RSVPApp::_on_space()
{
    return unless_typing(*this, [this] { _toggle_play(); });
}

bool RSVPApp::_on_left()
{
    return unless_typing(*this, [this] { _back(); });
}

bool RSVPApp::_on_right()
{
    return unless_typing(*this, [this] { _forward(); });
}

bool RSVPApp::_on_bookmark_key()
{
    return unless_typing(*this, [this] { _bookmark_add_dialog(); });
}

bool RSVPApp::_on_up()
{
    return unless_typing(*this, [this] { _change_speed(WPM_KEY_STEP); });
}

bool RSVPApp::_on_down()
{
    return unless_typing(*this, [this] { _change_speed(-WPM_KEY_STEP); });
}

bool RSVPApp::_on_home()
{
    return unless_typing(*this, [this] { _go_to_first_word(); });
}

bool RSVPApp::_on_end()
{
    return unless_typing(*this, [this] { _go_to_last_word(); });
}

bool RSVPApp::_on_page_up()
{
    return unless_typing(*this, [this] { _go_to_previous_sentence(); });
}

bool RSVPApp::_on_page_down()
{
    return unless_typing(*this, [this] { _go_to_next_sentence(); });
}

bool RSVPApp::_prepare_key()
{
    _prepare();
    return true;
}

bool RSVPApp::_on_delete()
{
    return unless_typing(*this, [this] { _bookmark_remove_selected(); });
}

bool RSVPApp::_on_undo()
{
    return unless_typing(*this, [this] { _undo_bookmark_remove(); });
}

void RSVPApp::_focus_url_field()
{
    // Full screen hides the field: an address is typed where it can be seen.
    if (_full_screen)
        _leave_full_screen();
    if (!_source_panel_open)
        _toggle_source_panel();
    url_var->setFocus(Qt::ShortcutFocusReason);
    url_var->selectAll();
}

void RSVPApp::_quit()
{
    close();
}

} // namespace zelvo

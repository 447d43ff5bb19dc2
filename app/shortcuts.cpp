// The keyboard shortcuts of the main window. The reading keys (Space, the arrows, Home, End,
// Page Up, Page Down and b) stand aside while the user types in a text field; the Ctrl keys
// and F1 act wherever the focus is.
#include "app/rsvp_app.h"

#include <QApplication>
#include <QKeyEvent>
#include <QKeySequence>
#include <QLineEdit>
#include <QPlainTextEdit>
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

} // namespace

void RSVPApp::_setup_shortcuts()
{
    // Window shortcuts see every key pressed anywhere in the main window, and no key of another
    // window (the About dialog, a prompt, a message box). The paste area and the URL field claim
    // their typing keys before any shortcut sees them (Qt's shortcut override), and the
    // handlers' own _typing_focus test keeps it so for any other way a key could arrive.
    const auto bind = [this](QKeyCombination key, const QString &name, auto action) {
        auto *shortcut = new QShortcut(QKeySequence(key), this);
        shortcut->setObjectName(name);
        shortcut->setContext(Qt::WindowShortcut);
        shortcut->setAutoRepeat(true);
        connect(shortcut, &QShortcut::activated, this, [this, action] { (this->*action)(); });
    };
    // The reading keys act alike with Shift held: Shift+Space is an easy slip of the thumb.
    const auto bind_reading_key = [&](Qt::Key key, const char *name, bool (RSVPApp::*handler)()) {
        const QString base = QLatin1String(name);
        bind(QKeyCombination(key), base + QStringLiteral("_shortcut"), handler);
        bind(QKeyCombination(Qt::ShiftModifier, key),
             QStringLiteral("shift_") + base + QStringLiteral("_shortcut"), handler);
    };
    bind_reading_key(Qt::Key_Space, "space", &RSVPApp::_on_space);
    bind_reading_key(Qt::Key_Left, "left", &RSVPApp::_on_left);
    bind_reading_key(Qt::Key_Right, "right", &RSVPApp::_on_right);
    // b, and B typed with Caps Lock, arrive as Key_B alone; B typed with Shift carries it.
    bind_reading_key(Qt::Key_B, "bookmark", &RSVPApp::_on_bookmark_key);
    bind_reading_key(Qt::Key_Up, "up", &RSVPApp::_on_up);
    bind_reading_key(Qt::Key_Down, "down", &RSVPApp::_on_down);
    bind_reading_key(Qt::Key_Home, "home", &RSVPApp::_on_home);
    bind_reading_key(Qt::Key_End, "end", &RSVPApp::_on_end);
    bind_reading_key(Qt::Key_PageUp, "page_up", &RSVPApp::_on_page_up);
    bind_reading_key(Qt::Key_PageDown, "page_down", &RSVPApp::_on_page_down);

    // Ctrl+Return prepares from anywhere, the paste area above all, where the text just went.
    // The keypad's Enter is the same key to the user.
    bind(QKeyCombination(Qt::ControlModifier, Qt::Key_Return), QStringLiteral("prepare_shortcut"),
         &RSVPApp::_prepare);
    bind(QKeyCombination(Qt::ControlModifier | Qt::KeypadModifier, Qt::Key_Enter),
         QStringLiteral("keypad_prepare_shortcut"), &RSVPApp::_prepare);
    // Ctrl+O, Ctrl+L, Ctrl+Q and F1 belong to the menu items that show them (menus.cpp).

    // Enter in the URL field loads it, as the button beside it does.
    connect(url_var, &QLineEdit::returnPressed, this, &RSVPApp::_load_url);
    // The paste area scrolls with Page Up and Page Down while the user types in it.
    text_in->installEventFilter(this);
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
    if (watched == text_in && event->type() == QEvent::ShortcutOverride &&
        paste_area_key(*static_cast<QKeyEvent *>(event))) {
        event->accept(); // the key goes to the paste area, not to a shortcut
        return true;
    }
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

void RSVPApp::_focus_url_field()
{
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

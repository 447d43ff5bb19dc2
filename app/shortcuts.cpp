// The keyboard shortcuts of the main window: Space, the arrow keys and b, which stand aside
// while the user types in a text field.
#include "app/rsvp_app.h"

#include <QApplication>
#include <QKeySequence>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QShortcut>

namespace zelvo {

void RSVPApp::_setup_shortcuts()
{
    // Window shortcuts see every key pressed anywhere in the main window, and no key of another
    // window (the About dialog, a prompt, a message box). The paste area and the URL field claim
    // their typing keys before any shortcut sees them (Qt's shortcut override), and the
    // handlers' own _typing_focus test keeps it so for any other way a key could arrive.
    const auto bind = [this](QKeyCombination key, const char *name, bool (RSVPApp::*handler)()) {
        auto *shortcut = new QShortcut(QKeySequence(key), this);
        shortcut->setObjectName(QLatin1String(name));
        shortcut->setContext(Qt::WindowShortcut);
        shortcut->setAutoRepeat(true);
        connect(shortcut, &QShortcut::activated, this, [this, handler] { (this->*handler)(); });
    };
    bind(QKeyCombination(Qt::Key_Space), "space_shortcut", &RSVPApp::_on_space);
    bind(QKeyCombination(Qt::Key_Left), "left_shortcut", &RSVPApp::_on_left);
    bind(QKeyCombination(Qt::Key_Right), "right_shortcut", &RSVPApp::_on_right);
    // b, and B typed with Caps Lock, arrive as Key_B alone; B typed with Shift carries it.
    bind(QKeyCombination(Qt::Key_B), "bookmark_shortcut", &RSVPApp::_on_bookmark_key);
    bind(QKeyCombination(Qt::ShiftModifier, Qt::Key_B), "shift_bookmark_shortcut",
         &RSVPApp::_on_bookmark_key);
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

bool RSVPApp::_on_space()
{
    if (_typing_focus())
        return false;
    _toggle_play();
    return true;
}

bool RSVPApp::_on_left()
{
    if (_typing_focus())
        return false;
    _back();
    return true;
}

bool RSVPApp::_on_right()
{
    if (_typing_focus())
        return false;
    _forward();
    return true;
}

bool RSVPApp::_on_bookmark_key()
{
    if (_typing_focus())
        return false;
    _bookmark_add_dialog();
    return true;
}

} // namespace zelvo

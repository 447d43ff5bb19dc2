// Full screen: the word display, the position row and an open context panel alone, the word as
// large as the screen's width allows; F11, the View menu or Esc brings the window back as it was.
#include "app/rsvp_app.h"

#include "ui/playback_panel.h"
#include "ui/source_panel.h"
#include "ui/word_display.h"

#include <QAction>
#include <QMenuBar>
#include <QTimer>

namespace zelvo {

void RSVPApp::_toggle_full_screen()
{
    if (_full_screen)
        _leave_full_screen();
    else
        _enter_full_screen();
}

void RSVPApp::_enter_full_screen()
{
    if (_full_screen)
        return;
    _full_screen = true;
    _state_before_full_screen = windowState() & ~Qt::WindowFullScreen;
    // The snapshot of the window's place is the one from before: full screen is not a place.
    if (_geom_save_after) {
        _geom_timer->stop();
        _geom_save_after.reset();
    }
    _shown_before_full_screen = {menuBar()->isVisible(), _source_panel->isVisible(),
                                 _playback_panel->isVisible()};
    // The keys go to the reader, as after Play: a field or button that had the focus is hidden
    // now, and Qt would hand the focus on to another control, whose Space presses it.
    setFocus(Qt::OtherFocusReason);
    menuBar()->hide();
    _source_panel->hide();
    _playback_panel->hide();
    _reader_panel->set_reading_only(true);
    word_text->set_fill(true);
    full_screen_action->setChecked(true);
    setWindowState(_state_before_full_screen | Qt::WindowFullScreen);
}

void RSVPApp::_leave_full_screen()
{
    if (!_full_screen)
        return;
    _full_screen = false;
    setWindowState(_state_before_full_screen);
    word_text->set_fill(false);
    _reader_panel->set_reading_only(false);
    menuBar()->setVisible(_shown_before_full_screen.menu_bar);
    _source_panel->setVisible(_shown_before_full_screen.source_panel);
    _playback_panel->setVisible(_shown_before_full_screen.playback_panel);
    full_screen_action->setChecked(false);
}

bool RSVPApp::_on_escape()
{
    // A load's Esc never arrives here: the load takes it to cancel.
    if (!_full_screen)
        return false;
    _leave_full_screen();
    return true;
}

} // namespace zelvo

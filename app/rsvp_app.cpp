// Start-up of the main window, the status line and the opening and closing of the source panel.
#include "app/rsvp_app.h"

#include "core/latest_work.h"
#include "core/reading_session.h"
#include "persistence/prefs_store.h"
#include "ui/centring_frame.h"
#include "ui/dialogs.h"
#include "ui/fonts.h"
#include "ui/source_panel.h"
#include "ui/word_display.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QFontDatabase>
#include <QGuiApplication>
#include <QLayout>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QStyle>
#include <QTimer>

#include <algorithm>

namespace zelvo {

const QString APP_ID = QStringLiteral(ZELVO_APP_ID);

void set_desktop_identity()
{
    QGuiApplication::setDesktopFileName(APP_ID);
}

namespace {

// How long to wait for the window manager's frame before fitting the first height again.
constexpr int FIRST_START_REFIT_MS = 250;

// Runs the layout passes that a change of a widget's size or visibility sets off: each one
// may queue the next, up the tree to the scroll area, which then sizes the panels anew.
void settle_layouts()
{
    for (int pass = 0; pass < 8; ++pass)
        QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
}

} // namespace

RSVPApp::RSVPApp(Dialogs *dialogs) : QMainWindow(nullptr), _dialogs(dialogs)
{
    if (!_dialogs) {
        _own_dialogs = std::make_unique<QtDialogs>();
        _dialogs = _own_dialogs.get();
    }
    setObjectName(QStringLiteral("main_window"));
    setWindowTitle(QStringLiteral("Zelvo-Reader"));
    setMinimumSize(WINDOW_MIN_W, WINDOW_MIN_H);
    resize(DEFAULT_WIDTH, DEFAULT_HEIGHT);

    // The first access to the preferences file; it also makes the one-time legacy copy.
    _prefs_writer = std::make_unique<PrefsWriter>(this);
    const std::shared_ptr<const Prefs> prefs = _prefs_writer->read_at_start();
    _saved_geometry = saved_geometry(*prefs);

    _reading = new ReadingSession(this);
    _preparing = new LatestWork(this);
    _geom_save_after.reset();
    _last_stable_geometry.reset();

    _context_panel_open = read_context_panel_open(*prefs);
    _context_lines = read_context_lines(*prefs);

    _bookmarks.clear();
    _source_panel_open = true;
    _progress_suppress = false;

    _mono = _pick_mono_font(this);

    _build_ui(_mono);
    keep_dialogs_clear_of(this, word_area);
    _restore_reading_settings(*prefs);
    _build_menu();
    _bind_reading_session();
    _setup_shortcuts();
    _bind_progress_readout();
    _setup_position_saving();
    _setup_drops();

    // Then, in this order: the configure binding, the one idle restore of the saved geometry
    // and the close handler.
    _bind_window_geometry();
}

RSVPApp::~RSVPApp() = default;

void RSVPApp::_save_prefs(PrefsChange change, const QString &done, std::function<void()> then)
{
    _prefs_writer->save(
        std::move(change), [this, done, then = std::move(then)](const PrefsSaveResult &result) {
            const std::string status = status_after_save(done.toStdString(), result);
            if (!status.empty())
                _set_status(QString::fromStdString(status));
            if (then)
                then();
        });
}

std::pair<QString, int> RSVPApp::_pick_mono_font(QWidget *root, int size)
{
    Q_UNUSED(root); // the font database belongs to the application, not to one window
    return {pick_mono_family(QFontDatabase::families()), size};
}

void RSVPApp::_set_status(const QString &msg)
{
    _reader_panel->set_status(msg);
}

void RSVPApp::_apply_source_panel_visibility()
{
    _keep_word_still([this] { _source_panel->set_open(_source_panel_open); });
}

void RSVPApp::_keep_word_still(const std::function<void()> &change)
{
    if (!panels_scroll || !isVisible() || _full_screen) {
        change();
        return;
    }
    // The word stays where the reader's eyes are. A panel that changes height moves it; it is
    // put back by, in turn: room kept above or below the panels given back, scrolling, its
    // place inside the word area where that is taller than the word, and room kept above the
    // panels (below them, to scroll into) where nothing else can. A scroll bar that comes or
    // goes moves it sideways, inside the word area. A new window size starts afresh
    // (resizeEvent).
    QWidget *viewport = panels_scroll->viewport();
    QScrollBar *bar = panels_scroll->verticalScrollBar();
    const auto word_at = [&] {
        settle_layouts();
        return word_text->mapTo(viewport, QPoint());
    };
    const QPoint target = word_at();
    change();
    for (int pass = 0; pass < 8; ++pass) {
        const QPoint shift = word_at() - target;
        const int moved = shift.y(); // down is positive
        if (moved == 0) {
            const QPoint offset = word_area->offset();
            word_area->set_offset(offset - QPoint(shift.x(), 0));
            if (word_area->offset() == offset)
                return; // in place, or as near as the word area allows
            continue;
        }
        if (moved > 0 && _word_room_above > 0) {
            _set_word_room(std::max(0, _word_room_above - moved), _word_room_below);
            continue;
        }
        if (moved < 0 && _word_room_below > 0) {
            _set_word_room(_word_room_above, std::max(0, _word_room_below + moved));
            continue;
        }
        const int value = std::clamp(bar->value() + moved, bar->minimum(), bar->maximum());
        if (value != bar->value()) {
            bar->setValue(value);
            continue;
        }
        const QPoint offset = word_area->offset();
        word_area->set_offset(offset - QPoint(0, moved));
        if (word_area->offset() != offset)
            continue;
        if (moved < 0)
            _set_word_room(_word_room_above - moved, _word_room_below);
        else
            _set_word_room(_word_room_above, _word_room_below + moved); // scrolled into next pass
    }
}

void RSVPApp::_set_word_room(int above, int below)
{
    _word_room_above = above;
    _word_room_below = below;
    _apply_panels_margins();
}

void RSVPApp::_apply_panels_margins()
{
    // Room for the scroll bar is kept while it is hidden, so that the panels, and the word with
    // them, keep their width and place whether it shows or not.
    const QScrollBar *bar = panels_scroll->verticalScrollBar();
    const int gutter = bar->isVisibleTo(panels_scroll) ? 0 : bar->sizeHint().width();
    panels_scroll->widget()->layout()->setContentsMargins(
        PANELS_MARGINS + QMargins(0, _word_room_above, gutter, _word_room_below));
}

void RSVPApp::_toggle_source_panel()
{
    _source_panel_open = !_source_panel_open;
    _apply_source_panel_visibility();
}

void RSVPApp::_collapse_source_for_reading()
{
    if (!_source_panel_open)
        return;
    _source_panel_open = false;
    _apply_source_panel_visibility();
}

void RSVPApp::_fit_first_start_height()
{
    const QScreen *shown_on = screen();
    if (!shown_on || !isVisible())
        return; // the default size stays
    settle_layouts();
    // The panels' own height at the window's width: the wrapped tip takes as many lines as
    // that width needs, and the word display's font is already fitted to it.
    const QLayout *panels = panels_scroll->widget()->layout();
    const int width = panels_scroll->width();
    int needed = panels->totalMinimumSize().height();
    if (panels->hasHeightForWidth())
        needed = std::max(needed, panels->totalHeightForWidth(width));
    else
        needed = std::max(needed, panels->totalSizeHint().height());
    // Measured with the source panel open, also when Play has closed it already.
    if (source_body->isHidden())
        needed +=
            std::max(source_body->sizeHint().height(), source_body->minimumSizeHint().height());
    const int chrome = height() - panels_scroll->height(); // the menu bar
    // The window manager may not have framed the window yet: until it has, its title bar is
    // guessed, and the height is fitted once more when the real frame is known.
    int frame = frameGeometry().height() - height();
    const bool framed = frame > 0;
    if (!framed)
        frame = style()->pixelMetric(QStyle::PM_TitleBarHeight);
    const int room = shown_on->availableGeometry().height() - frame;
    resize(DEFAULT_WIDTH, std::max(WINDOW_MIN_H, std::min(needed + chrome, room)));
    if (!framed && _first_start_refits > 0) {
        --_first_start_refits;
        const QSize fitted = size();
        QTimer::singleShot(FIRST_START_REFIT_MS, this, [this, fitted] {
            // Only while the user has not changed the size in the meantime.
            if (size() == fitted)
                _fit_first_start_height();
        });
    }
}

} // namespace zelvo

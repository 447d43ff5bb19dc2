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
    // put back by, in turn: room kept around it in the word area given back, scrolling, its
    // place inside the word area where that alone puts it back, and else more room in the
    // word area: above the word where it has to go down, so that what lies below keeps its
    // place; around it where it has to go up, and the next pass scrolls into that room. Room kept
    // above or below the panels would show as an empty band in the window; the word area's dark
    // ground only looks larger. A scroll bar that comes or goes moves the word sideways, inside the
    // word area. A new window size starts afresh (resizeEvent).
    QWidget *viewport = panels_scroll->viewport();
    QScrollBar *bar = panels_scroll->verticalScrollBar();
    const auto word_at = [&] {
        settle_layouts();
        return word_text->mapTo(viewport, QPoint());
    };
    const QPoint target = word_at();
    change();
    bool grown = false; // room given here is scrolled into, never given back at once
    for (int pass = 0; pass < 12; ++pass) {
        const QPoint shift = word_at() - target;
        const int moved = shift.y(); // down is positive
        const QPoint offset = word_area->offset();
        const int slack = word_area->height() - word_text->height();
        // Room in a word area that the layout makes taller anyway holds nothing up: it goes.
        if (word_area->room() > 0 && slack > word_area->room()) {
            word_area->set_room(0);
            continue;
        }
        if (moved == 0) {
            word_area->set_offset(offset - QPoint(shift.x(), 0));
            if (word_area->offset() == offset)
                return; // in place, or as near as the word area allows
            continue;
        }
        if (moved > 0 && word_area->room() > 0 && !grown) {
            word_area->set_room(word_area->room() - 2 * moved);
            continue;
        }
        const int value = std::clamp(bar->value() + moved, bar->minimum(), bar->maximum());
        if (value != bar->value()) {
            bar->setValue(value);
            continue;
        }
        word_area->set_offset(offset - QPoint(0, moved));
        if (word_area->offset().y() == offset.y() - moved)
            continue;
        const int from_middle = offset.y() - moved;
        if (from_middle > 0) {
            // The word goes down: the word area grows by just that much, and the next pass
            // puts the word low in it, so that the context and all below it keep their place.
            word_area->set_room(slack + from_middle);
        } else {
            // The word area grows around the word, which goes back to its middle; the next
            // pass scrolls into the room below.
            word_area->set_offset({offset.x(), 0});
            word_area->set_room(slack - 2 * from_middle);
        }
        grown = true;
    }
}

void RSVPApp::_apply_panels_margins()
{
    // Room for the scroll bar is kept while it is hidden, so that the panels, and the word with
    // them, keep their width and place whether it shows or not.
    const QScrollBar *bar = panels_scroll->verticalScrollBar();
    const int gutter = bar->isVisibleTo(panels_scroll) ? 0 : bar->sizeHint().width();
    panels_scroll->widget()->layout()->setContentsMargins(PANELS_MARGINS +
                                                          QMargins(0, 0, gutter, 0));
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
    needed -= word_area->room(); // kept for a closed source panel, which is counted below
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

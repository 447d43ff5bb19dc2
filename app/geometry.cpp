// The window's geometry: the one restore of the saved value, the debounced snapshot, and the
// close that stores it together with the context panel's settings.
#include "app/rsvp_app.h"

#include "core/reading_session.h"
#include "core/text_space.h"
#include "persistence/geometry.h"
#include "persistence/prefs_store.h"
#include "persistence/text_rules.h"
#include "ui/centring_frame.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QMoveEvent>
#include <QResizeEvent>
#include <QScreen>
#include <QTimer>
#include <QWindow>

#include <limits>
#include <vector>

namespace zelvo {

namespace {

/// The snapshot is taken this long after the last configure event of a burst.
constexpr int GEOMETRY_SNAPSHOT_DELAY_MS = 350;

bool fits_int(long long value)
{
    return value >= std::numeric_limits<int>::min() && value <= std::numeric_limits<int>::max();
}

/// Lets the window's pending layout pass run, which may still change its size.
void process_idle_tasks()
{
    QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
}

} // namespace

std::optional<std::string> normalize_geometry_from_window(QWidget *window)
{
    process_idle_tasks();
    // Qt reads a top-level window's position as its frame's and its size as the client's; the
    // restore places the frame and sizes the client, so the two halves round-trip.
    const QPoint frame = window->frameGeometry().topLeft();
    const QSize client = window->size();
    if (!_geometry_meets_minimum(client.width(), client.height()))
        return std::nullopt;
    return geometry_string(client.width(), client.height(), frame.x(), frame.y());
}

void RSVPApp::_bind_window_geometry()
{
    // The timer's existence is the binding: configure events before it are not tracked.
    _geom_timer = new QTimer(this);
    _geom_timer->setObjectName(QStringLiteral("geometry_snapshot_timer"));
    _geom_timer->setSingleShot(true);
    _geom_timer->setInterval(GEOMETRY_SNAPSHOT_DELAY_MS);
    connect(_geom_timer, &QTimer::timeout, this, &RSVPApp::_flush_geometry_snapshot);

    // A geometry set during construction could be overridden by the window's first layout and
    // mapping; a zero timer runs once the loop has handled what is queued.
    QTimer::singleShot(0, this, &RSVPApp::_apply_saved_geometry);
    // The close request reaches _on_close through closeEvent.
}

void RSVPApp::_apply_saved_geometry()
{
    if (_saved_geometry) {
        // A size that passed validation but that the window cannot take as a whole (text after
        // it that is no position, a number beyond int) leaves the default size.
        const std::optional<GeometryPlacement> placement =
            parse_geometry_placement(*_saved_geometry);
        if (placement && fits_int(placement->width) && fits_int(placement->height) &&
            (!placement->x || (fits_int(*placement->x) && fits_int(*placement->y)))) {
            QSize size(int(placement->width), int(placement->height));
            if (placement->x) {
                QPoint frame(int(*placement->x), int(*placement->y));
                _keep_on_a_screen(frame, size);
                resize(size);
                // QWidget::move() on a shown window converts to a client position with the
                // frame margins known so far, which are none until the window manager has
                // framed it; placing the frame itself lets the window manager do the sums.
                if (QWindow *handle = windowHandle())
                    handle->setFramePosition(frame);
                else
                    move(frame);
            } else {
                resize(size);
            }
            process_idle_tasks();
        }
    } else {
        _fit_first_start_height();
        process_idle_tasks();
    }
    _saved_geometry.reset();
    if (std::optional<std::string> geometry = normalize_geometry_from_window(this))
        _last_stable_geometry = std::move(geometry);
}

void RSVPApp::_keep_on_a_screen(QPoint &frame, QSize &size) const
{
    // A saved place on a monitor that has been unplugged since would open the window where
    // nobody can see it.
    QMargins margins;
    if (const QWindow *handle = windowHandle())
        margins = handle->frameMargins();
    const QSize extra(margins.left() + margins.right(), margins.top() + margins.bottom());
    const auto to_rect = [](const QRect &r) {
        return ScreenRect{r.x(), r.y(), r.width(), r.height()};
    };
    std::vector<ScreenRect> available;
    for (const QScreen *screen : QGuiApplication::screens())
        available.push_back(to_rect(screen->availableGeometry()));
    const QScreen *primary = QGuiApplication::primaryScreen();
    if (!primary)
        return;
    const ScreenRect placed = place_on_available_screen(
        {frame.x(), frame.y(), size.width() + extra.width(), size.height() + extra.height()},
        available, to_rect(primary->availableGeometry()));
    frame = QPoint(int(placed.x), int(placed.y));
    size = QSize(int(placed.width) - extra.width(), int(placed.height) - extra.height());
}

void RSVPApp::_schedule_geometry_snapshot(QEvent *event)
{
    Q_UNUSED(event); // any change of size or place counts the same
    if (!_geom_timer)
        return;
    if (_geom_save_after) {
        _geom_timer->stop();
        _geom_save_after.reset();
    }
    _geom_timer->start();
    _geom_save_after = _geom_timer->timerId();
}

void RSVPApp::_flush_geometry_snapshot()
{
    _geom_save_after.reset();
    // Full screen is no place to open at: the place from before it is kept.
    if (_full_screen || isFullScreen())
        return;
    if (std::optional<std::string> geometry = normalize_geometry_from_window(this))
        _last_stable_geometry = std::move(geometry);
}

void RSVPApp::_on_close()
{
    _reading->_stop();
    if (_geom_save_after) {
        _geom_timer->stop();
        _geom_save_after.reset();
    }
    try {
        process_idle_tasks();
        QCoreApplication::processEvents();

        Prefs updates = Prefs::object();
        updates["context_lines"] = _context_lines;
        updates["context_panel_open"] = _context_panel_open;
        // A change made less than the debounce delay ago is not in the snapshot: the snapshot
        // from before it is what the next start restores.
        const std::optional<std::string> geometry = _last_stable_geometry || _full_screen
                                                        ? _last_stable_geometry
                                                        : normalize_geometry_from_window(this);
        if (geometry && _validate_saved_geometry(*geometry))
            updates["geometry"] = std::string(trim_token_space(*geometry));
        _save_prefs([updates, position = _doc_position_change(),
                     settings = _reading_settings_change()](Prefs &prefs) {
            set_prefs_keys(prefs, updates);
            if (position)
                position(prefs);
            if (settings)
                settings(prefs);
        });
        // Nothing may be lost when the program ends right after the window.
        _prefs_writer->finish();
    } catch (...) {
        // Nothing stops the window from closing; the failure is not the user's business.
    }
    deleteLater();
}

void RSVPApp::closeEvent(QCloseEvent *event)
{
    _on_close();
    event->accept();
}

void RSVPApp::moveEvent(QMoveEvent *event)
{
    QMainWindow::moveEvent(event);
    _schedule_geometry_snapshot(event);
}

void RSVPApp::resizeEvent(QResizeEvent *event)
{
    QMainWindow::resizeEvent(event);
    // A new size places everything anew; the word's kept place starts afresh with it.
    if (word_area) {
        word_area->set_room(0);
        word_area->set_offset({});
    }
    _schedule_geometry_snapshot(event);
}

} // namespace zelvo

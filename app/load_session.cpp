// Loads run on the event loop: the window repaints, resizes and shows their progress, while
// the user's input is held back from it until the load ends or is cancelled.
#include "app/load_session.h"

#include "app/rsvp_app.h"
#include "core/latest_work.h"
#include "ui/dialogs.h"

#include <QAction>
#include <QApplication>
#include <QKeyEvent>
#include <QLocale>
#include <QMenuBar>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScopedValueRollback>
#include <QTimer>

#include <memory>
#include <new>
#include <utility>

namespace zelvo {

namespace {

// Ten texts a second at most.
constexpr int PROGRESS_INTERVAL_MS = 100;

QString data_size(qint64 bytes)
{
    return QLocale::c().formattedDataSize(bytes, 1, QLocale::DataSizeTraditionalFormat);
}

} // namespace

LoadSession::LoadSession(RSVPApp &window, QPushButton *cancel, Source source,
                         std::unique_ptr<LoadJob> job)
    : QObject(&window), m_window(window), m_cancel(cancel), m_source(std::move(source)),
      m_job(std::move(job))
{
    qApp->installEventFilter(this);
    if (m_cancel)
        m_cancel->show();
    m_progress_interval.setSingleShot(true);
    m_progress_interval.setInterval(PROGRESS_INTERVAL_MS);
    connect(&m_progress_interval, &QTimer::timeout, this, [this] {
        if (m_progress_pending.isEmpty())
            return;
        m_window._set_status(std::exchange(m_progress_pending, QString()));
        m_progress_interval.start();
    });
}

LoadSession::~LoadSession()
{
    close();
}

void LoadSession::hand_over()
{
    m_handing_over = true;
    if (m_cancel)
        m_cancel->hide();
}

void LoadSession::show_progress(QString text, bool last)
{
    if (m_progress_interval.isActive() && !last) {
        m_progress_pending = std::move(text);
        return;
    }
    m_progress_pending.clear();
    m_window._set_status(text);
    m_progress_interval.start();
}

void LoadSession::close()
{
    if (!m_open)
        return;
    m_open = false;
    qApp->removeEventFilter(this);
    m_job->cancel();
    paste_fill.stop();
    m_progress_interval.stop(); // the status line now tells how the load ended
    m_progress_pending.clear();
    if (m_cancel)
        m_cancel->hide();
}

bool LoadSession::in_window(QObject *object) const
{
    if (!object->isWidgetType())
        return false;
    return static_cast<QWidget *>(object)->window() == &m_window;
}

const QMenu *LoadSession::window_menu(QObject *object) const
{
    const auto *menu = qobject_cast<const QMenu *>(object);
    const QWidget *owner = menu;
    while (const auto *up = qobject_cast<const QMenu *>(owner))
        owner = up->parentWidget();
    return owner && owner->window() == &m_window ? menu : nullptr;
}

bool LoadSession::chooses_held_item(const QMenu &menu, const QEvent *event) const
{
    // Looked up only for a choice: a menu also hears of its actions while the window goes.
    const auto held = [this](const QAction *action) {
        return action && !action->menu() &&
               action != m_window.findChild<QAction *>(QStringLiteral("quit_action"));
    };
    switch (event->type()) {
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
        return held(menu.actionAt(static_cast<const QMouseEvent *>(event)->position().toPoint()));
    case QEvent::KeyPress:
        switch (static_cast<const QKeyEvent *>(event)->key()) {
        case Qt::Key_Up:
        case Qt::Key_Down:
        case Qt::Key_Left:
        case Qt::Key_Right:
        case Qt::Key_Home:
        case Qt::Key_End:
        case Qt::Key_PageUp:
        case Qt::Key_PageDown:
        case Qt::Key_Escape:
            return false;
        case Qt::Key_Return:
        case Qt::Key_Enter:
        case Qt::Key_Space:
            return held(menu.activeAction());
        default:
            return true; // a letter may choose an item by its mnemonic
        }
    default:
        return false;
    }
}

bool LoadSession::is_quit_key(const QKeyEvent *key) const
{
    const auto *quit = m_window.findChild<QAction *>(QStringLiteral("quit_action"));
    return quit && !quit->shortcut().isEmpty() &&
           quit->shortcut() == QKeySequence(key->keyCombination());
}

bool LoadSession::eventFilter(QObject *watched, QEvent *event)
{
    // The menus open, so that File ▸ Quit can be reached with the mouse; every other item
    // is held back with the rest of the window.
    if (const QMenu *menu = window_menu(watched))
        return chooses_held_item(*menu, event);
    if (qobject_cast<QMenuBar *>(watched) && in_window(watched) &&
        (event->type() == QEvent::MouseButtonPress || event->type() == QEvent::MouseButtonRelease))
        return false;
    switch (event->type()) {
    case QEvent::ShortcutOverride:
        // Taken as the widget's own key, so that no shortcut fires; the key press that follows
        // is held back below (or, for Esc, cancels).
        if (in_window(watched)) {
            event->accept();
            return true;
        }
        return false;
    case QEvent::KeyPress: {
        if (!in_window(watched))
            return false;
        const auto *key = static_cast<QKeyEvent *>(event);
        if (key->key() == Qt::Key_Escape) {
            m_window._cancel_load();
        } else if (is_quit_key(key)) {
            // Quitting is never held back: the close cancels the load first.
            m_window._quit();
        }
        return true;
    }
    case QEvent::Close:
        // However the window is closed (Quit, its close button), the load ends before it saves.
        if (watched == &m_window)
            m_window._cancel_load();
        return false;
    case QEvent::Shortcut:
        return true;
    case QEvent::KeyRelease:
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::Wheel:
    case QEvent::ContextMenu:
    case QEvent::InputMethod:
    case QEvent::DragEnter:
    case QEvent::DragMove:
    case QEvent::Drop:
    case QEvent::TouchBegin:
    case QEvent::TouchUpdate:
    case QEvent::TouchEnd:
    case QEvent::TabletPress:
        return watched != m_cancel && in_window(watched);
    default:
        return false;
    }
}

// ---- the window's side ------------------------------------------------------------------

bool RSVPApp::_load_running() const
{
    return _session != nullptr || _loading;
}

void RSVPApp::_start_load(const QString &start_status, const QString &box_title,
                          const QString &failure_status, const char *out_of_memory, SourceKind kind,
                          const QString &where, std::unique_ptr<LoadJob> job)
{
    // The text of a Prepare still at work is not the one the user now asked for.
    _preparing->discard();
    _play_when_prepared = false;
    _show_status_now(start_status);
    _session = new LoadSession(
        *this, cancel_load_button,
        {start_status, box_title, failure_status, out_of_memory, kind, where}, std::move(job));
    LoadJob &running = _session->job();
    connect(&running, &LoadJob::progress, this, &RSVPApp::_show_load_progress);
    connect(&running, &LoadJob::finished, this, &RSVPApp::_load_finished);
    try {
        running.start();
    } catch (const std::bad_alloc &) {
        _load_finished(LoadResult::failure(QString::fromLatin1(out_of_memory)));
    }
}

void RSVPApp::_end_load()
{
    if (!_session)
        return;
    _preparing->discard(); // a text still being made ready for this load
    // The session may be the sender of the signal being handled: it goes once that is over.
    _session->close();
    _session->deleteLater();
    _session = nullptr;
}

void RSVPApp::_show_load_progress(qint64 done, qint64 total, ProgressUnit unit)
{
    if (!_session)
        return;
    const QString &start = _session->source().start_status;
    QString text =
        unit == ProgressUnit::pages
            ? QStringLiteral("%1 page %2 of %3").arg(start).arg(done).arg(total)
            : (total > 0
                   ? QStringLiteral("%1 %2 of %3").arg(start, data_size(done), data_size(total))
                   : QStringLiteral("%1 %2").arg(start, data_size(done)));
    // The last step shows at once: the load may end before the interval does.
    _session->show_progress(std::move(text), total > 0 && done >= total);
}

void RSVPApp::_load_finished(const LoadResult &result)
{
    if (!_session || _session->handing_over())
        return;
    if (!result.ok()) {
        _take_load(std::nullopt, result.error);
        return;
    }
    // The text is made ready on a worker while the load can still be cancelled; a cancel, or a
    // newer load, drops what it makes.
    struct Taken
    {
        std::optional<LoadedText> loaded;
        QString error;
    };
    _preparing->start(
        [result, out_of_memory = _session->source().out_of_memory] {
            Taken taken;
            taken.loaded = _take_loaded_text(result, out_of_memory, taken.error);
            return taken;
        },
        [this](Taken taken) { _take_load(std::move(taken.loaded), taken.error); });
}

void RSVPApp::_take_load(std::optional<LoadedText> loaded, const QString &error)
{
    if (!_session || _session->handing_over())
        return;
    const LoadSession::Source source = _session->source();
    if (!loaded) {
        _end_load();
        // While the box is open the status reads as when the load began.
        const QScopedValueRollback showing(_loading, true);
        _set_status(source.start_status);
        _dialogs->error(this, source.box_title, error);
        _set_status(source.failure_status);
        return;
    }
    // From here on the paste area changes, so the load can only finish.
    _session->hand_over();
    PasteAreaFill &fill = _session->paste_fill;
    connect(&fill, &PasteAreaFill::writing, this, [this](bool on) { _writing_paste_text = on; });
    auto taken = std::make_shared<LoadedText>(std::move(*loaded));
    connect(&fill, &PasteAreaFill::finished, this, [this, source, taken] {
        _loaded_text = std::move(taken->text);
        _loaded_paragraph_ends = std::move(taken->paragraph_ends);
        _end_load();
        // Still loading until the source is remembered, in a turn of its own: writing the
        // preferences takes as long as preparing a book.
        _loading = true;
        _chapters = std::move(taken->chapters);
        _page_first_words = std::move(taken->page_first_words);
        _marks_doc_fp = taken->prepared.doc_fp;
        _prepare_document(std::move(taken->prepared));
        const QString name = taken->book_name;
        setWindowTitle(name.isEmpty() ? QStringLiteral("Zelvo-Reader")
                                      : name + QStringLiteral(" — Zelvo-Reader"));
        QTimer::singleShot(0, this, [this, source, name] {
            // On since the text went in, off once this turn ends, however it ends.
            _loading = false;
            const QScopedValueRollback remembering(_loading, true);
            _remember_source(source.kind, source.where, name);
        });
    });
    fill.start(text_in, std::move(taken->view));
}

void RSVPApp::_cancel_load()
{
    if (!_session || _session->handing_over())
        return;
    _end_load();
    _set_status(QStringLiteral("Loading cancelled."));
}

} // namespace zelvo

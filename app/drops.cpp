// Drag and drop: a file or a web link dropped on the window is opened as from the command line,
// and dropped text is prepared as if pasted; so are the files that macOS asks the application
// to open. Nothing is taken while a loader is at work.
#include "app/rsvp_app.h"

#include <QCoreApplication>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileOpenEvent>
#include <QLineEdit>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QTimer>
#include <QUrl>

#include <optional>

namespace zelvo {

namespace {

/// What a drop brings.
struct Dropped
{
    enum class Kind {
        File,
        Url,
        Text,
    };
    Kind kind;
    QString value;
};

/// What the drag's data would load, or nothing for data the window does not take: several
/// links, links of other schemes, or neither links nor text.
std::optional<Dropped> dropped_content(const QMimeData *data)
{
    if (!data)
        return std::nullopt;
    if (data->hasUrls()) {
        const QList<QUrl> urls = data->urls();
        if (urls.size() != 1)
            return std::nullopt;
        const QUrl &url = urls.front();
        if (url.isLocalFile())
            return Dropped{Dropped::Kind::File, url.toLocalFile()};
        const QString scheme = url.scheme().toLower();
        if (scheme == QLatin1String("http") || scheme == QLatin1String("https"))
            return Dropped{Dropped::Kind::Url, url.toString()};
        return std::nullopt;
    }
    if (data->hasText() && !data->text().isEmpty())
        return Dropped{Dropped::Kind::Text, data->text()};
    return std::nullopt;
}

} // namespace

void RSVPApp::_setup_drops()
{
    setAcceptDrops(true);
    text_in->viewport()->installEventFilter(this);
    url_var->installEventFilter(this);
    // macOS hands the files of "Open With" and of a drop on the Dock icon to the application.
    QCoreApplication::instance()->installEventFilter(this);
}

bool RSVPApp::_accept_drag(QDropEvent *event)
{
    if (_load_running() || !dropped_content(event->mimeData())) {
        event->ignore();
        return false;
    }
    if (event->possibleActions() & Qt::CopyAction) {
        event->setDropAction(Qt::CopyAction);
        event->accept();
    } else {
        event->acceptProposedAction();
    }
    return true;
}

void RSVPApp::_on_drop(QDropEvent *event)
{
    if (!_accept_drag(event))
        return;
    const Dropped dropped = *dropped_content(event->mimeData());
    // The program that started the drag waits until the drop is answered; the load, which can
    // take a while and show a box, runs once it has been.
    QTimer::singleShot(0, this, [this, dropped] {
        if (_load_running())
            return;
        switch (dropped.kind) {
        case Dropped::Kind::File:
            _open_local_file(dropped.value);
            break;
        case Dropped::Kind::Url:
            _load_url_from(dropped.value);
            break;
        case Dropped::Kind::Text:
            _replace_paste_text(dropped.value);
            _prepare();
            break;
        }
    });
}

bool RSVPApp::_filter_drop_event(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::FileOpen && watched == QCoreApplication::instance()) {
        if (_load_running())
            return false;
        const QUrl url = static_cast<QFileOpenEvent *>(event)->url();
        const QString source = url.isLocalFile() ? url.toLocalFile() : url.toString();
        // As a drop: the load runs once the system's request has been answered.
        QTimer::singleShot(0, this, [this, local = url.isLocalFile(), source] {
            if (local)
                _open_local_file(source);
            else
                _open_source(source);
        });
        return true;
    }
    if (watched != url_var && (!text_in || watched != text_in->viewport()))
        return false;
    switch (event->type()) {
    case QEvent::DragEnter:
    case QEvent::DragMove:
    case QEvent::Drop:
        break;
    default:
        return false;
    }
    auto *drop = static_cast<QDropEvent *>(event);
    // A drag that began in this window (text moved inside the paste area) stays the field's own.
    if (drop->source())
        return false;
    if (event->type() == QEvent::Drop)
        _on_drop(drop);
    else
        _accept_drag(drop);
    return true;
}

void RSVPApp::dragEnterEvent(QDragEnterEvent *event)
{
    _accept_drag(event);
}

void RSVPApp::dragMoveEvent(QDragMoveEvent *event)
{
    _accept_drag(event);
}

void RSVPApp::dropEvent(QDropEvent *event)
{
    _on_drop(event);
}

} // namespace zelvo

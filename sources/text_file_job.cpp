#include "sources/text_file_job.h"

#include "sources/file_bytes.h"

#include <QFile>

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace zelvo {
namespace {

/// Where the bytes may be cut so that both sides decode as the whole would: before an ASCII
/// byte that does not follow a carriage return; 0 when there is no such place.
qsizetype safe_cut(const QByteArray &bytes)
{
    for (qsizetype p = bytes.size() - 1; p > 0; --p) {
        if (static_cast<unsigned char>(bytes[p]) < 0x80 && bytes[p - 1] != '\r')
            return p;
    }
    return 0;
}

} // namespace

TextFileJob::TextFileJob(QObject *parent) : QObject(parent)
{
    m_turn.setInterval(0);
    connect(&m_turn, &QTimer::timeout, this, &TextFileJob::read_piece);
}

TextFileJob::~TextFileJob()
{
    close_file();
}

void TextFileJob::start(const QString &path)
{
    close_file();
    ++m_serial;
    m_path = path;
    m_read = 0;
    m_size = -1;
    m_pending.clear();
    m_text.clear();
    m_at_start = true;
    const QByteArray native = QFile::encodeName(path);
    // Not blocking on open, so that a named pipe without a writer cannot hold the window.
    do
        m_fd = ::open(native.constData(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    while (m_fd < 0 && errno == EINTR);
    if (m_fd < 0)
        return finish(LoadResult::failure(system_failure(path, errno)));
    ::fcntl(m_fd, F_SETFL, ::fcntl(m_fd, F_GETFL) & ~O_NONBLOCK);
    struct stat info;
    if (::fstat(m_fd, &info) == 0 && S_ISREG(info.st_mode)) {
        m_size = qint64(info.st_size);
        // Every byte gives at most one UTF-16 unit.
        m_text.reserve(qsizetype(m_size));
    }
    m_turn.start();
}

void TextFileJob::cancel()
{
    ++m_serial;
    close_file();
    m_pending = QByteArray();
    m_text = QString();
}

void TextFileJob::close_file()
{
    m_turn.stop();
    if (m_fd >= 0)
        ::close(m_fd);
    m_fd = -1;
}

void TextFileJob::read_piece()
{
    const qsizetype had = m_pending.size();
    m_pending.resize(had + m_piece);
    ssize_t n;
    do
        n = ::read(m_fd, m_pending.data() + had, std::size_t(m_piece));
    while (n < 0 && errno == EINTR);
    if (n < 0) {
        const int error = errno;
        m_pending = QByteArray();
        m_text = QString();
        return finish(LoadResult::failure(system_failure(m_path, error)));
    }
    m_pending.truncate(had + n);
    m_read += n;
    if (n == 0) {
        decode_text_piece(m_pending, m_at_start, m_text);
        m_pending = QByteArray();
        QString text = std::move(m_text);
        m_text = QString();
        return finish(LoadResult::success(std::move(text)));
    }
    if (const qsizetype cut = safe_cut(m_pending); cut > 0) {
        decode_text_piece(QByteArrayView(m_pending).first(cut), m_at_start, m_text);
        m_at_start = false;
        m_pending.remove(0, cut);
    }
    Q_EMIT progress(m_read, m_size);
}

void TextFileJob::finish(LoadResult result)
{
    close_file();
    const quint64 serial = m_serial;
    QMetaObject::invokeMethod(
        this,
        [this, serial, result = std::move(result)] {
            if (serial == m_serial)
                Q_EMIT finished(result);
        },
        Qt::QueuedConnection);
}

} // namespace zelvo

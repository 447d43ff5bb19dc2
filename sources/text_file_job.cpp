#include "sources/text_file_job.h"

#include "core/limits.h"
#include "sources/file_bytes.h"

#include <cerrno>
#include <new>
#include <unistd.h>
#include <utility>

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

TextFileJob::TextFileJob(QString path, QObject *parent) : LoadJob(parent), m_path(std::move(path))
{
    m_turn.setInterval(0);
    connect(&m_turn, &QTimer::timeout, this, &TextFileJob::read_piece);
}

TextFileJob::~TextFileJob()
{
    stop();
}

void TextFileJob::begin()
{
    m_read = 0;
    m_size = -1;
    m_pending.clear();
    m_text.clear();
    m_at_start = true;
    // Only a regular file of bounded size is opened, and never in a way that blocks.
    QString error;
    std::optional<RegularFile> opened = open_regular_file(m_path, MAX_INPUT_BYTES, error);
    if (!opened)
        return finish(LoadResult::failure(error));
    m_file = std::move(opened->file);
    m_size = qint64(opened->size);
    try {
        // Every byte gives at most one UTF-16 unit.
        m_text.reserve(qsizetype(m_size));
    } catch (const std::bad_alloc &) {
        return fail(QString::fromLatin1(TEXT_OUT_OF_MEMORY_MESSAGE));
    }
    m_turn.start();
}

void TextFileJob::stop()
{
    m_turn.stop();
    m_file = OpenFile();
    m_pending = QByteArray();
    m_text = QString();
}

void TextFileJob::fail(const QString &message)
{
    finish(LoadResult::failure(message));
}

void TextFileJob::read_piece()
{
    try {
        read_piece_or_throw();
    } catch (const std::bad_alloc &) {
        fail(QString::fromLatin1(TEXT_OUT_OF_MEMORY_MESSAGE));
    }
}

void TextFileJob::read_piece_or_throw()
{
    const qsizetype had = m_pending.size();
    m_pending.resize(had + m_piece);
    ssize_t n;
    do
        n = ::read(m_file.fd(), m_pending.data() + had, std::size_t(m_piece));
    while (n < 0 && errno == EINTR);
    if (n < 0)
        return fail(system_failure(m_path, errno));
    m_pending.truncate(had + n);
    m_read += n;
    // A file that grows while it is read is still held to the bound.
    if (m_read > MAX_INPUT_BYTES)
        return fail(file_failure(
            m_path, QStringLiteral("The file grew beyond %1 while it was read, so it is not read.")
                        .arg(QString::fromLatin1(MAX_INPUT_WORDS))));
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
    Q_EMIT progress(m_read, m_size, ProgressUnit::bytes);
}

} // namespace zelvo

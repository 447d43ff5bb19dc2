#include "sources/text_file_job.h"

#include "core/limits.h"
#include "sources/file_bytes.h"
#include "sources/loaders.h"

#include <cerrno>
#include <new>
#include <unistd.h>
#include <utility>

namespace zelvo {
namespace {

LoadResult cleaned_up(const QString &text)
{
    try {
        return LoadResult::success(clean_up_text(text));
    } catch (const std::bad_alloc &) {
        return LoadResult::failure(QString::fromLatin1(TEXT_OUT_OF_MEMORY_MESSAGE));
    }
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
    m_piece_buffer.clear();
    m_text.clear();
    m_decoder = TextFileDecoder();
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
    // Started last, so no turn runs before the file is open and the text reserved.
    m_turn.start();
}

void TextFileJob::stop()
{
    m_turn.stop();
    m_cleaning.discard();
    m_file = OpenFile();
    m_piece_buffer = QByteArray();
    m_decoder = TextFileDecoder();
    m_text = QString();
}

void TextFileJob::fail(const QString &message)
{
    finish(LoadResult::failure(message));
}

void TextFileJob::read_piece()
{
    // Qt does not support exceptions thrown out of a slot into its event loop, so running out of
    // memory becomes a failed result here.
    try {
        read_piece_or_throw();
    } catch (const std::bad_alloc &) {
        fail(QString::fromLatin1(TEXT_OUT_OF_MEMORY_MESSAGE));
    }
}

void TextFileJob::read_piece_or_throw()
{
    m_piece_buffer.resize(m_piece);
    ssize_t n;
    do
        n = ::read(m_file.fd(), m_piece_buffer.data(), std::size_t(m_piece));
    while (n < 0 && errno == EINTR);
    if (n < 0)
        return fail(system_failure(m_path, errno));
    m_read += n;
    // A file that grows while it is read is still held to the bound.
    if (m_read > MAX_INPUT_BYTES)
        return fail(file_failure(
            m_path, QStringLiteral("The file grew beyond %1 while it was read, so it is not read.")
                        .arg(QString::fromLatin1(MAX_INPUT_WORDS))));
    if (n == 0) {
        m_decoder.finish(m_text);
        m_piece_buffer = QByteArray();
        QString text = std::move(m_text);
        m_text = QString();
        if (!m_clean)
            return finish(LoadResult::success(std::move(text)));
        // The file is read: it closes while the worker cleans up, and a cancel or a new start
        // drops what the worker makes.
        m_turn.stop();
        m_file = OpenFile();
        m_cleaning.start([text = std::move(text)] { return cleaned_up(text); },
                         [this](LoadResult result) { finish(std::move(result)); });
        return;
    }
    m_decoder.add(QByteArrayView(m_piece_buffer).first(n), m_text);
    Q_EMIT progress(m_read, m_size, ProgressUnit::bytes);
}

} // namespace zelvo

#include "sources/regular_file.h"

#include "core/limits.h"
#include "sources/file_bytes.h"

#include <QFile>
#include <QLocale>

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <system_error>
#include <unistd.h>

namespace zelvo {
namespace {

QString system_words(int error_number)
{
    return QString::fromStdString(std::generic_category().message(error_number));
}

/// Why a file of this kind is not read; empty for a regular file, the OS's words for a folder.
QString kind_refusal(mode_t mode)
{
    if (S_ISREG(mode))
        return {};
    if (S_ISDIR(mode))
        return system_words(EISDIR);
    if (S_ISFIFO(mode))
        return QStringLiteral(
            "This is a named pipe (FIFO), not a regular file, so it is not read.");
    if (S_ISCHR(mode) || S_ISBLK(mode))
        return QStringLiteral("This is a device, not a regular file, so it is not read.");
    if (S_ISSOCK(mode))
        return QStringLiteral("This is a socket, not a regular file, so it is not read.");
    return QStringLiteral("This is not a regular file, so it is not read.");
}

QString too_large(std::int64_t size, std::int64_t max_bytes)
{
    const QString limit = max_bytes == MAX_INPUT_BYTES ? QString::fromLatin1(MAX_INPUT_WORDS)
                                                       : QStringLiteral("%1 bytes").arg(max_bytes);
    return QStringLiteral("The file is larger than %1 (it holds %2 bytes), so it is not read.")
        .arg(limit, QLocale::c().toString(qlonglong(size)));
}

QString grew_too_large(std::int64_t max_bytes)
{
    const QString limit = max_bytes == MAX_INPUT_BYTES ? QString::fromLatin1(MAX_INPUT_WORDS)
                                                       : QStringLiteral("%1 bytes").arg(max_bytes);
    return QStringLiteral("The file grew beyond %1 while it was read, so it is not read.")
        .arg(limit);
}

} // namespace

OpenFile::~OpenFile()
{
    if (m_fd >= 0)
        ::close(m_fd);
}

OpenFile &OpenFile::operator=(OpenFile &&other) noexcept
{
    if (this != &other) {
        if (m_fd >= 0)
            ::close(m_fd);
        m_fd = other.m_fd;
        other.m_fd = -1;
    }
    return *this;
}

QString file_failure(const QString &path, const QString &what)
{
    return QStringLiteral("%1: %2").arg(path, what);
}

std::optional<RegularFile> open_regular_file(const QString &path, std::int64_t max_bytes,
                                             QString &error)
{
    // POSIX calls rather than QFile, so that every failure carries the system's own words.
    const QByteArray native = QFile::encodeName(path);
    struct stat info;
    // The kind is checked before opening, since merely opening some devices acts on them...
    if (::stat(native.constData(), &info) != 0) {
        error = file_failure(path, system_words(errno));
        return std::nullopt;
    }
    if (const QString refusal = kind_refusal(info.st_mode); !refusal.isEmpty()) {
        error = file_failure(path, refusal);
        return std::nullopt;
    }
    // ...and again on what was opened, which may have been swapped meanwhile. O_NONBLOCK keeps
    // open() from waiting for a writer should a named pipe have taken the file's place.
    int fd;
    do
        fd = ::open(native.constData(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    while (fd < 0 && errno == EINTR);
    if (fd < 0) {
        error = file_failure(path, system_words(errno));
        return std::nullopt;
    }
    RegularFile opened{OpenFile(fd), 0};
    if (::fstat(fd, &info) != 0) {
        error = file_failure(path, system_words(errno));
        return std::nullopt;
    }
    if (const QString refusal = kind_refusal(info.st_mode); !refusal.isEmpty()) {
        error = file_failure(path, refusal);
        return std::nullopt;
    }
    if (info.st_size > max_bytes) {
        error = file_failure(path, too_large(info.st_size, max_bytes));
        return std::nullopt;
    }
    // A regular file never blocks; reads go back to the ordinary mode all the same.
    if (const int flags = ::fcntl(fd, F_GETFL); flags >= 0)
        ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
    opened.size = info.st_size;
    return opened;
}

std::optional<QByteArray> read_regular_file(const QString &path, std::int64_t max_bytes,
                                            QString &error)
{
    std::optional<RegularFile> opened = open_regular_file(path, max_bytes, error);
    if (!opened)
        return std::nullopt;
    const int fd = opened->file.fd();

    // Read straight into a buffer of the file's size; a small spare buffer finds the end, and
    // takes whatever a file that grows meanwhile holds beyond it, up to the bound.
    QByteArray bytes;
    bytes.resize(qsizetype(opened->size));
    qsizetype filled = 0;
    char spare[1 << 16];
    for (;;) {
        const bool into_bytes = filled < bytes.size();
        char *const dest = into_bytes ? bytes.data() + filled : spare;
        const std::size_t room = into_bytes ? std::size_t(bytes.size() - filled) : sizeof spare;
        const ssize_t n = ::read(fd, dest, room);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            error = file_failure(path, system_words(errno));
            return std::nullopt;
        }
        if (n == 0) {
            bytes.truncate(filled);
            return bytes;
        }
        if (!into_bytes) {
            if (filled + n > max_bytes) {
                error = file_failure(path, grew_too_large(max_bytes));
                return std::nullopt;
            }
            bytes.append(spare, n);
        }
        filled += n;
    }
}

std::optional<QByteArray> read_file_bytes(const QString &path, QString &error)
{
    return read_regular_file(path, MAX_INPUT_BYTES, error);
}

} // namespace zelvo

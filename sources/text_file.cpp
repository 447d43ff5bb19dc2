#include "sources/file_bytes.h"
#include "sources/loaders.h"
#include "sources/utf8.h"

#include <QFile>

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <system_error>
#include <unistd.h>

namespace zelvo {
namespace {

class FileDescriptor
{
public:
    explicit FileDescriptor(int fd) : m_fd(fd) {}
    ~FileDescriptor()
    {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    FileDescriptor(const FileDescriptor &) = delete;
    FileDescriptor &operator=(const FileDescriptor &) = delete;

private:
    int m_fd;
};

constexpr char16_t REPLACEMENT = 0xFFFD;

} // namespace

QString system_failure(const QString &path, int error_number)
{
    return QStringLiteral("%1: %2").arg(
        path, QString::fromStdString(std::generic_category().message(error_number)));
}

std::optional<QByteArray> read_file_bytes(const QString &path, QString &error)
{
    // POSIX calls rather than QFile, so that every failure carries the system's own words
    // (QFile words a folder its own way, and only once it has refused to open it).
    const QByteArray native = QFile::encodeName(path);
    int fd;
    do
        fd = ::open(native.constData(), O_RDONLY | O_CLOEXEC);
    while (fd < 0 && errno == EINTR);
    if (fd < 0) {
        error = system_failure(path, errno);
        return std::nullopt;
    }
    const FileDescriptor file(fd);

    // Read straight into a buffer of the file's size; a small spare buffer finds the end, and
    // takes whatever a file of unknown or growing size holds beyond it.
    QByteArray bytes;
    struct stat info;
    if (::fstat(fd, &info) == 0 && S_ISREG(info.st_mode) && info.st_size > 0)
        bytes.resize(qsizetype(info.st_size));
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
            error = system_failure(path, errno);
            return std::nullopt;
        }
        if (n == 0) {
            bytes.truncate(filled);
            return bytes;
        }
        if (!into_bytes)
            bytes.append(spare, n);
        filled += n;
    }
}

void decode_text_piece(QByteArrayView bytes, bool at_start, QString &out)
{
    const auto *p = reinterpret_cast<const unsigned char *>(bytes.data());
    const auto *const end = p + bytes.size();
    if (at_start && end - p >= 3 && p[0] == 0xEF && p[1] == 0xBB && p[2] == 0xBF)
        p += 3;

    // Every input byte gives at most one UTF-16 unit (four bytes give a surrogate pair).
    const qsizetype before = out.size();
    out.resize(before + (end - p));
    auto *out_begin = reinterpret_cast<char16_t *>(out.data()) + before;
    auto *o = out_begin;
    while (p < end) {
        const unsigned char lead = *p;
        if (lead < 0x80) {
            ++p;
            if (lead == '\r') {
                *o++ = u'\n';
                if (p < end && *p == '\n')
                    ++p;
            } else {
                *o++ = lead;
            }
            continue;
        }
        const Utf8Step step = read_utf8(p, end);
        p += step.length;
        if (!step.valid) {
            *o++ = REPLACEMENT;
        } else if (step.code_point >= 0x10000) {
            *o++ = char16_t(0xD800 + ((step.code_point - 0x10000) >> 10));
            *o++ = char16_t(0xDC00 + ((step.code_point - 0x10000) & 0x3FF));
        } else {
            *o++ = char16_t(step.code_point);
        }
    }
    out.truncate(before + (o - out_begin));
}

QString decode_text_file(QByteArrayView bytes)
{
    QString text;
    decode_text_piece(bytes, true, text);
    return text;
}

LoadResult read_text_file(const QString &path)
{
    QString error;
    const std::optional<QByteArray> bytes = read_file_bytes(path, error);
    if (!bytes)
        return LoadResult::failure(error);
    return LoadResult::success(decode_text_file(*bytes));
}

} // namespace zelvo

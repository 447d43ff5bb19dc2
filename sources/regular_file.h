#pragma once

// Opening a file the user chose without ever blocking: a named pipe or a device is refused
// with a message rather than opened for reading, and a file's size is checked before a byte of
// it is read.

#include <QByteArray>
#include <QString>

#include <cstdint>
#include <optional>

namespace zelvo {

/// An open file descriptor, closed when this goes away.
class OpenFile
{
public:
    OpenFile() = default;
    explicit OpenFile(int fd) noexcept : m_fd(fd) {}
    ~OpenFile();
    OpenFile(OpenFile &&other) noexcept : m_fd(other.m_fd) { other.m_fd = -1; }
    OpenFile &operator=(OpenFile &&other) noexcept;
    OpenFile(const OpenFile &) = delete;
    OpenFile &operator=(const OpenFile &) = delete;

    int fd() const noexcept { return m_fd; }
    bool is_open() const noexcept { return m_fd >= 0; }

private:
    int m_fd = -1;
};

/// A regular file opened for reading, and its size when it was opened.
struct RegularFile
{
    OpenFile file;
    std::int64_t size = 0;
};

/// Opens the file at path for reading, without blocking on a named pipe or a device, and only
/// if it is a regular file of at most max_bytes. Otherwise no value, and error holds the path
/// and what happened in the user's words: the operating system's message (a missing file,
/// denied access, a folder), or that the path is not a regular file, or that it is too large.
std::optional<RegularFile> open_regular_file(const QString &path, std::int64_t max_bytes,
                                             QString &error);

/// The whole content of a regular file of at most max_bytes, read as open_regular_file opens
/// it; the file is closed again in every case. Reading stops at max_bytes also when the file
/// grows meanwhile. On failure no bytes, and error says why, as above; running out of memory
/// is reported as std::bad_alloc.
std::optional<QByteArray> read_regular_file(const QString &path, std::int64_t max_bytes,
                                            QString &error);

/// "{path}: {what}", the form of every file failure.
QString file_failure(const QString &path, const QString &what);

} // namespace zelvo

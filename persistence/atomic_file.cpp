#include "persistence/atomic_file.h"

#include "core/limits.h"

#include <QFile>
#include <QSaveFile>

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <ctime>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace zelvo {

namespace fs = std::filesystem;

namespace {

bool write_all(int fd, std::string_view bytes)
{
    while (!bytes.empty()) {
        const ssize_t written = ::write(fd, bytes.data(), bytes.size());
        if (written < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        bytes.remove_prefix(std::size_t(written));
    }
    return true;
}

bool flush_to_disk(int fd)
{
#ifdef __APPLE__
    // On macOS fsync leaves the data in the drive's cache; F_FULLFSYNC does not.
    if (::fcntl(fd, F_FULLFSYNC) == 0)
        return true;
#endif
    return ::fsync(fd) == 0;
}

// Makes a rename or a new name in the folder durable; best effort.
void flush_directory(const fs::path &dir)
{
    const int fd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return;
    ::fsync(fd);
    ::close(fd);
}

fs::path folder_of(const fs::path &path)
{
    const fs::path parent = path.parent_path();
    return parent.empty() ? fs::path(".") : parent;
}

enum class Created { written, name_taken, failed };

// Creates a file under a name that must be new, writes bytes and flushes them to disk. A file
// that could not be written whole is removed again.
Created create_and_write(const fs::path &path, std::string_view bytes, const mode_t *mode)
{
    // With a mode to take, the file starts private, so that its content is never readable by
    // more users than the mode allows, not even for a moment.
    const int fd =
        ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode ? 0600 : 0666);
    if (fd < 0)
        return errno == EEXIST ? Created::name_taken : Created::failed;
    if (mode)
        ::fchmod(fd, *mode); // a failure leaves the file private: nothing is lost
    bool ok = write_all(fd, bytes) && flush_to_disk(fd);
    ok = ::close(fd) == 0 && ok;
    if (!ok)
        ::unlink(path.c_str());
    return ok ? Created::written : Created::failed;
}

} // namespace

FileContent read_whole_file(const fs::path &path)
{
    FileContent content;
    struct stat info;
    // The kind is checked before opening: merely opening a named pipe for reading waits for a
    // writer, and opening some devices acts on them.
    if (::stat(path.c_str(), &info) != 0) {
        content.state = (errno == ENOENT || errno == ENOTDIR) ? FileContent::State::absent
                                                              : FileContent::State::unreadable;
        return content;
    }
    if (!S_ISREG(info.st_mode)) {
        content.state = FileContent::State::other_kind;
        return content;
    }
    // O_NONBLOCK: should a named pipe have taken the file's place meanwhile, open() returns.
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) {
        content.state = (errno == ENOENT || errno == ENOTDIR) ? FileContent::State::absent
                                                              : FileContent::State::unreadable;
        return content;
    }
    content.state = FileContent::State::read;
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        content.state = FileContent::State::other_kind;
    } else if (info.st_size > MAX_INPUT_BYTES) {
        content.state = FileContent::State::unreadable;
    } else {
        if (const int flags = ::fcntl(fd, F_GETFL); flags >= 0)
            ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
        if (info.st_size > 0)
            content.bytes.reserve(std::size_t(info.st_size));
        char buffer[65536];
        for (;;) {
            const ssize_t got = ::read(fd, buffer, sizeof buffer);
            if (got == 0)
                break;
            if (got < 0) {
                if (errno == EINTR)
                    continue;
                content.state = FileContent::State::unreadable; // an I/O error
                content.bytes.clear();
                break;
            }
            if (std::int64_t(content.bytes.size()) + got > MAX_INPUT_BYTES) {
                content.state = FileContent::State::unreadable; // it grows without end
                content.bytes.clear();
                break;
            }
            content.bytes.append(buffer, std::size_t(got));
        }
    }
    ::close(fd);
    return content;
}

bool write_file_atomically(const fs::path &target_path, std::string_view bytes, std::string *reason)
{
    const auto fail = [reason](std::string words) {
        if (reason)
            *reason = std::move(words);
        return false;
    };
    std::error_code error;
    fs::path target = target_path;
    // QSaveFile follows a link as well; resolving it here lets the kind check below see the
    // file that would be replaced.
    if (fs::is_symlink(target, error)) {
        target = fs::weakly_canonical(target, error);
        if (error)
            return fail(error.message());
    }
    struct stat info;
    const bool exists = ::stat(target.c_str(), &info) == 0;
    // A device or a named pipe in the file's place (a link to /dev/null switches saving off)
    // is left alone: renaming over it would replace the device itself.
    if (exists && !S_ISREG(info.st_mode))
        return fail("the preferences file is no regular file");

    // QSaveFile writes a temporary file in the same folder (private while the target exists,
    // then given the target's permissions), flushes it to disk and renames it over the target;
    // a failure removes it and leaves the target untouched.
    QSaveFile file(QFile::decodeName(target.c_str()));
    if (!file.open(QIODevice::WriteOnly))
        return fail(file.errorString().toStdString());
    // A new file starts private, before anything is written into it.
    if (!exists && !file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner)) {
        file.cancelWriting();
        return fail(file.errorString().toStdString());
    }
    // A write cut short (a file size limit) sets no error: the next one, or the flush, tells why.
    qint64 written = 0;
    errno = 0;
    while (written < qint64(bytes.size())) {
        const qint64 more = file.write(bytes.data() + written, qint64(bytes.size()) - written);
        if (more <= 0)
            break;
        written += more;
    }
    if (written != qint64(bytes.size()) || !file.flush()) {
        std::string words = file.error() != QFileDevice::NoError ? file.errorString().toStdString()
                            : errno != 0                         ? std::string(std::strerror(errno))
                                                                 : std::string();
        file.cancelWriting();
        return fail(std::move(words));
    }
#ifdef __APPLE__
    ::fcntl(file.handle(), F_FULLFSYNC); // commit's fsync leaves the data in the drive's cache
#endif
    if (!file.commit())
        return fail(file.errorString().toStdString());
    // QSaveFile does not flush the folder, so the rename itself could be lost in a crash.
    flush_directory(folder_of(target));
    return true;
}

std::optional<fs::path> keep_backup_copy(const fs::path &target, std::string_view bytes)
{
    const std::time_t now = std::time(nullptr);
    std::tm utc{};
    char stamp[32] = "0";
    if (::gmtime_r(&now, &utc))
        std::strftime(stamp, sizeof stamp, "%Y%m%dT%H%M%SZ", &utc);
    const std::string base = target.filename().string() + ".unreadable-" + stamp;
    struct stat info;
    const bool existed = ::stat(target.c_str(), &info) == 0;
    const mode_t mode = existed ? mode_t(info.st_mode & 0777) : mode_t(0600);
    for (int n = 1; n <= 1000; ++n) {
        const fs::path backup =
            folder_of(target) / (n == 1 ? base : base + "-" + std::to_string(n));
        const Created created = create_and_write(backup, bytes, &mode);
        if (created == Created::written) {
            flush_directory(folder_of(target));
            return backup;
        }
        if (created == Created::failed)
            return std::nullopt;
    }
    return std::nullopt;
}

} // namespace zelvo

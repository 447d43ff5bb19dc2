#include "persistence/prefs_store.h"

#include "persistence/atomic_file.h"
#include "persistence/json_text.h"
#include "persistence/reading_places.h"
#include "persistence/text_rules.h"

#include <QDateTime>
#include <QDeadlineTimer>
#include <QFile>
#include <QFileInfo>
#include <QLockFile>
#include <QSysInfo>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cmath>
#include <csignal>
#include <cstdlib>
#include <mutex>
#include <string>
#include <system_error>
#include <utility>

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

namespace zelvo {

namespace fs = std::filesystem;

bool _prefs_migrated = false;

namespace {

constexpr const char *PREFS_FILE_NAME = "preferences.json";
constexpr const char *LEGACY_PREFS_FILE_NAME = ".zelvo_reader_prefs.json";

fs::path home_directory()
{
    const char *home = std::getenv("HOME");
    if (home && *home)
        return home;
    if (const passwd *entry = ::getpwuid(::getuid()); entry && entry->pw_dir)
        return entry->pw_dir;
    return {};
}

} // namespace

fs::path prefs_path_for(PrefsSystem system, const fs::path &home, std::string_view xdg_config_home)
{
    if (system == PrefsSystem::macos)
        return home / "Library" / "Application Support" / "Zelvo-Reader" / PREFS_FILE_NAME;
    const fs::path config = xdg_config_home.empty() ? home / ".config" : fs::path(xdg_config_home);
    return config / "zelvo-reader" / PREFS_FILE_NAME;
}

fs::path _default_prefs_path()
{
#ifdef __APPLE__
    return prefs_path_for(PrefsSystem::macos, home_directory(), {});
#else
    const char *xdg = std::getenv("XDG_CONFIG_HOME");
    return prefs_path_for(PrefsSystem::other, home_directory(), xdg ? xdg : "");
#endif
}

fs::path _legacy_prefs_path()
{
    return home_directory() / LEGACY_PREFS_FILE_NAME;
}

void _migrate_legacy_prefs(const fs::path &target)
{
    if (_prefs_migrated)
        return;
    // Every failure below is ignored: the first access settles the matter for this process.
    std::error_code error;
    const bool target_exists = fs::exists(target, error);
    if (!error && !target_exists) {
        const fs::path legacy = _legacy_prefs_path();
        const FileContent content = read_whole_file(legacy);
        if (content.state == FileContent::State::read) {
            fs::create_directories(target.parent_path(), error);
            if (!error)
                write_file_atomically(target, content.bytes);
        }
    }
    _prefs_migrated = true;
}

fs::path prefs_path()
{
    fs::path path = _default_prefs_path();
    _migrate_legacy_prefs(path);
    return path;
}

namespace {

// Below this size a file is simply read again each time: that is cheap, and a file rewritten
// in place within one clock tick could otherwise pass for unchanged.
constexpr std::int64_t CACHED_PREFS_BYTES = 1024 * 1024;

/// What tells one version of the file from another without reading it.
struct FileStamp
{
    dev_t device = 0;
    ino_t inode = 0;
    off_t size = 0;
    timespec modified{};
    timespec changed{};

    friend bool operator==(const FileStamp &a, const FileStamp &b) noexcept
    {
        return a.device == b.device && a.inode == b.inode && a.size == b.size &&
               a.modified.tv_sec == b.modified.tv_sec && a.modified.tv_nsec == b.modified.tv_nsec &&
               a.changed.tv_sec == b.changed.tv_sec && a.changed.tv_nsec == b.changed.tv_nsec;
    }
};

std::optional<FileStamp> stamp_of(const fs::path &path)
{
    struct stat info;
    if (::stat(path.c_str(), &info) != 0 || !S_ISREG(info.st_mode))
        return std::nullopt;
    return FileStamp{info.st_dev, info.st_ino, info.st_size, info.st_mtim, info.st_ctim};
}

/// The last large file read or written, parsed, and the file read_prefs_at_start could not
/// read. Shared by the window's thread and the thread that saves.
struct Memory
{
    std::mutex mutex;
    fs::path path;
    std::optional<FileStamp> stamp;
    std::shared_ptr<const Prefs> prefs;
    std::optional<FileStamp> unreadable_at_start;
    std::optional<fs::path> kept_as; // the copy of that file, once made
};

Memory &memory()
{
    static Memory instance;
    return instance;
}

void remember(const fs::path &path, const std::optional<FileStamp> &stamp,
              std::shared_ptr<const Prefs> prefs)
{
    const bool large = stamp && stamp->size >= CACHED_PREFS_BYTES;
    Memory &m = memory();
    std::unique_lock guard(m.mutex);
    m.path = path;
    m.stamp = large ? stamp : std::nullopt;
    std::shared_ptr<const Prefs> old = std::exchange(m.prefs, large ? std::move(prefs) : nullptr);
    // Freeing a large copy takes a while: not while the window's thread may wait for the lock.
    guard.unlock();
    old.reset();
}

std::shared_ptr<const Prefs> remembered(const fs::path &path, const std::optional<FileStamp> &stamp)
{
    Memory &m = memory();
    const std::lock_guard guard(m.mutex);
    if (stamp && m.stamp && m.path == path && *m.stamp == *stamp)
        return m.prefs;
    return nullptr;
}

/// Drops what lies beyond the program's own bounds, so that nothing later works through more.
void bound_prefs(Prefs &prefs)
{
    if (const auto it = prefs.find("doc_positions"); it != prefs.end())
        keep_newest_doc_positions(*it);
    if (const auto it = prefs.find("recent_sources"); it != prefs.end())
        keep_first_recent_sources(*it);
}

/// The file as it is now.
struct Reading
{
    FileContent::State state = FileContent::State::absent;
    std::shared_ptr<const Prefs> prefs; // when state is read and the file holds an object
    std::optional<FileStamp> stamp;     // when state is read
    std::string bytes;                  // when the file was read but holds no object
};

Reading read_now(const fs::path &path)
{
    Reading reading;
    const std::optional<FileStamp> before = stamp_of(path);
    if (std::shared_ptr<const Prefs> known = remembered(path, before)) {
        reading.state = FileContent::State::read;
        reading.prefs = std::move(known);
        reading.stamp = before;
        return reading;
    }
    FileContent content = read_whole_file(path);
    reading.state = content.state;
    if (content.state != FileContent::State::read)
        return reading;
    std::optional<Prefs> value = parse_json_text(content.bytes);
    // Taken again: a file replaced while it was read must not be remembered under the
    // stamp of the old one.
    const std::optional<FileStamp> after = stamp_of(path);
    reading.stamp = before == after ? after : std::nullopt;
    if (value && value->is_object()) {
        bound_prefs(*value);
        reading.prefs = std::make_shared<const Prefs>(std::move(*value));
        remember(path, reading.stamp, reading.prefs);
    } else {
        reading.bytes = std::move(content.bytes);
    }
    return reading;
}

std::shared_ptr<const Prefs> empty_prefs()
{
    static const auto empty = std::make_shared<const Prefs>(Prefs::object());
    return empty;
}

std::shared_ptr<const Prefs> read_or_empty(bool at_start)
{
    try {
        const fs::path path = prefs_path();
        Reading reading = read_now(path);
        if (at_start) {
            Memory &m = memory();
            const std::lock_guard guard(m.mutex);
            m.unreadable_at_start.reset();
            m.kept_as.reset();
            if (reading.state == FileContent::State::read && !reading.prefs)
                m.unreadable_at_start = stamp_of(path);
        }
        if (reading.prefs)
            return reading.prefs;
    } catch (...) { // out of memory, or a path the file system library cannot take
    }
    return empty_prefs();
}

PrefsSaveResult not_saved(std::string reason)
{
    return {PrefsSaveResult::State::not_saved, std::move(reason), std::nullopt, nullptr};
}

std::string lock_failure_reason(const QLockFile &lock)
{
    switch (lock.error()) {
    case QLockFile::LockFailedError:
        return "another program kept the preferences file locked";
    case QLockFile::PermissionError:
        return std::error_code(EACCES, std::generic_category()).message();
    default:
        return "the preferences file could not be locked";
    }
}

/// Takes the lock within PREFS_LOCK_TIMEOUT_MS. A holder killed between making the lock file and
/// writing who it is leaves a file that names nobody, which Qt would take for a live lock until
/// it is 30 s old; such a file, once older than any live holder's would be, is removed (Qt does
/// so only when no process holds it).
bool take_lock(QLockFile &lock)
{
    constexpr qint64 nameless_after_ms = 1000;
    const QDeadlineTimer deadline(PREFS_LOCK_TIMEOUT_MS);
    for (;;) {
        if (lock.tryLock(int(std::clamp<qint64>(deadline.remainingTime(), 0, 100))))
            return true;
        if (lock.error() != QLockFile::LockFailedError || deadline.hasExpired())
            return false;
        qint64 pid = 0;
        QString host;
        QString app;
        if (!lock.getLockInfo(&pid, &host, &app)) {
            const QFileInfo file(lock.fileName());
            if (file.exists() &&
                file.lastModified().msecsTo(QDateTime::currentDateTime()) > nameless_after_ms)
                lock.removeStaleLockFile();
        } else if (pid > 0 && host == QSysInfo::machineHostName() && ::kill(pid_t(pid), 0) == -1 &&
                   errno == ESRCH) {
            // A holder on this machine that was killed: Qt 6.4 was seen keeping its lock until
            // the lock was 30 s old, and every save meanwhile would fail.
            lock.removeStaleLockFile();
        }
    }
}

/// The file that could not be read, when it is the one the start found so and may be replaced:
/// the copy of it kept aside, made now unless an earlier save that failed made it already.
/// No value when it must be left alone (or no copy could be made).
std::optional<fs::path> keep_unreadable_from_start(const fs::path &path, std::string_view bytes)
{
    Memory &m = memory();
    const std::lock_guard guard(m.mutex);
    if (!m.unreadable_at_start || m.unreadable_at_start != stamp_of(path))
        return std::nullopt;
    if (!m.kept_as)
        m.kept_as = keep_backup_copy(path, bytes);
    return m.kept_as;
}

void forget_unreadable_from_start()
{
    Memory &m = memory();
    const std::lock_guard guard(m.mutex);
    m.unreadable_at_start.reset();
    m.kept_as.reset();
}

/// The save, with the lock held.
PrefsSaveResult save_locked(const fs::path &path, const std::vector<PrefsChange> &changes)
{
    PrefsSaveResult result;
    const Reading reading = read_now(path);
    if (reading.state == FileContent::State::other_kind)
        return {PrefsSaveResult::State::switched_off, {}, std::nullopt, nullptr};
    if (reading.state == FileContent::State::unreadable)
        return not_saved(PREFS_UNREADABLE_REASON);
    Prefs data = Prefs::object();
    if (reading.prefs) {
        data = *reading.prefs;
    } else if (reading.state == FileContent::State::read && !reading.bytes.empty()) {
        result.backup = keep_unreadable_from_start(path, reading.bytes);
        if (!result.backup)
            return not_saved(PREFS_UNREADABLE_REASON);
    } else if (reading.state == FileContent::State::read) {
        // An empty file holds nothing to keep, but only the one from the start is replaced:
        // another program may be about to fill it.
        const bool from_start = [&] {
            Memory &m = memory();
            const std::lock_guard guard(m.mutex);
            return m.unreadable_at_start && m.unreadable_at_start == stamp_of(path);
        }();
        if (!from_start)
            return not_saved(PREFS_UNREADABLE_REASON);
    }
    for (const PrefsChange &change : changes)
        if (change)
            change(data);
    std::string reason;
    if (!write_file_atomically(path, format_json_text(data), &reason)) {
        if (reason.empty())
            reason = "the preferences file could not be written";
        return not_saved(std::move(reason));
    }
    forget_unreadable_from_start();
    result.written = std::make_shared<const Prefs>(std::move(data));
    remember(path, stamp_of(path), result.written);
    return result;
}

} // namespace

Prefs _load_prefs_dict()
{
    return *read_or_empty(false);
}

std::shared_ptr<const Prefs> read_prefs()
{
    return read_or_empty(false);
}

std::shared_ptr<const Prefs> read_prefs_at_start()
{
    return read_or_empty(true);
}

PrefsSaveResult save_prefs_changes(const std::vector<PrefsChange> &changes)
{
    try {
        const fs::path path = prefs_path();
        std::error_code error;
        fs::create_directories(path.parent_path(), error);
        if (error)
            return not_saved(error.message());
        // A place that holds no regular file is left alone before any lock file is made beside it.
        if (struct stat info; ::stat(path.c_str(), &info) == 0 && !S_ISREG(info.st_mode))
            return {PrefsSaveResult::State::switched_off, {}, std::nullopt, nullptr};
        QLockFile lock(QFile::decodeName((path.string() + ".lock").c_str()));
        if (!take_lock(lock))
            return not_saved(lock_failure_reason(lock));
        return save_locked(path, changes);
    } catch (const std::bad_alloc &) {
        return not_saved(std::error_code(ENOMEM, std::generic_category()).message());
    } catch (...) { // a path the file system library cannot take
        return not_saved(PREFS_UNREADABLE_REASON);
    }
}

void set_prefs_keys(Prefs &prefs, const Prefs &updates)
{
    if (!prefs.is_object() || !updates.is_object())
        return;
    for (const auto &[key, value] : updates.get_ref<const Prefs::object_t &>())
        prefs[key] = value;
}

PrefsSaveResult save_prefs(const Prefs &updates)
{
    if (!updates.is_object())
        return {};
    return save_prefs_changes({[&](Prefs &prefs) { set_prefs_keys(prefs, updates); }});
}

bool save_prefs_from_current(const std::function<Prefs(const Prefs &current)> &make_updates)
{
    return save_prefs_changes({[&](Prefs &prefs) {
               const Prefs updates = make_updates(prefs);
               set_prefs_keys(prefs, updates);
           }})
        .saved();
}

std::string status_after_save(std::string_view done, const PrefsSaveResult &result)
{
    std::string status(done);
    if (!result.saved() && !status.empty())
        status += ", but not saved: " + result.reason + ".";
    if (result.backup && result.saved()) {
        const std::string kept = "could not be read and was kept as " + result.backup->string();
        status = status.empty() ? "The preferences file " + kept + "."
                                : status + "; the preferences file " + kept + ".";
    }
    return status;
}

std::optional<long long> json_whole_number(const Prefs &value)
{
    switch (value.type()) {
    case Prefs::value_t::boolean:
        return value.get<bool>() ? 1 : 0;
    case Prefs::value_t::number_integer:
        return value.get<Prefs::number_integer_t>();
    case Prefs::value_t::number_unsigned:
        return static_cast<long long>(
            std::min<Prefs::number_unsigned_t>(value.get<Prefs::number_unsigned_t>(), LLONG_MAX));
    case Prefs::value_t::number_float: {
        const double number = std::trunc(value.get<Prefs::number_float_t>());
        if (!std::isfinite(number))
            return std::nullopt;
        // 2^63 is exact as a double; anything at or beyond it saturates.
        if (number >= 9223372036854775808.0)
            return LLONG_MAX;
        if (number < -9223372036854775808.0)
            return LLONG_MIN;
        return static_cast<long long>(number);
    }
    case Prefs::value_t::string:
        return parse_whole_number(value.get_ref<const Prefs::string_t &>());
    default:
        return std::nullopt;
    }
}

int read_context_lines(const Prefs &prefs)
{
    long long lines = CONTEXT_TEXT_LINES_DEFAULT;
    if (prefs.is_object())
        if (const auto it = prefs.find("context_lines"); it != prefs.end())
            lines = json_whole_number(*it).value_or(CONTEXT_TEXT_LINES_DEFAULT);
    return int(std::clamp<long long>(lines, CONTEXT_TEXT_LINES_MIN, CONTEXT_TEXT_LINES_MAX));
}

bool read_context_panel_open(const Prefs &prefs)
{
    if (!prefs.is_object())
        return true;
    const auto it = prefs.find("context_panel_open");
    return it == prefs.end() || !it->is_boolean() || it->get<bool>();
}

} // namespace zelvo

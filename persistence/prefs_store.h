#pragma once

#include <nlohmann/json.hpp>

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace zelvo {

/// A preferences map: a JSON object whose keys keep their insertion order.
using Prefs = nlohmann::ordered_json;

inline constexpr int CONTEXT_TEXT_LINES_DEFAULT = 9;
inline constexpr int CONTEXT_TEXT_LINES_MIN = 3;
inline constexpr int CONTEXT_TEXT_LINES_MAX = 20;

/// Set once the first access of this process has settled the legacy copy.
extern bool _prefs_migrated;

/// Where the preferences file lives on this system; no side effects.
std::filesystem::path _default_prefs_path();

/// The systems that keep the preferences file in different places.
enum class PrefsSystem { macos, other };

/// Where the preferences file lives for a system, a home directory and the value of
/// XDG_CONFIG_HOME (empty when unset; ignored on macOS). _default_prefs_path uses this one.
std::filesystem::path prefs_path_for(PrefsSystem system, const std::filesystem::path &home,
                                     std::string_view xdg_config_home);

/// The legacy preferences file, ".zelvo_reader_prefs.json" in the home directory (HOME, or the
/// user database when HOME is unset or empty).
std::filesystem::path _legacy_prefs_path();

/// Copies the legacy preferences file to target once per process, if target does not exist.
void _migrate_legacy_prefs(const std::filesystem::path &target);

/// The preferences file's path, after the one-time legacy copy.
std::filesystem::path prefs_path();

/// The file's top-level object; an empty object when there is nothing usable. Never fails. A
/// preferences file that is no regular file (a link to /dev/null, a named pipe) reads as absent.
/// Reading takes time linear in the file's size; a repeated key takes the later value at the
/// first one's place, and entries beyond the program's own bounds are dropped (the least
/// recently read "doc_positions" beyond DOC_POSITIONS_MAX, "recent_sources" beyond
/// RECENT_SOURCES_MAX).
Prefs _load_prefs_dict();

/// _load_prefs_dict without the copy: a large file that has not changed since it was last read
/// or written (size, times and file number) is not read again.
std::shared_ptr<const Prefs> read_prefs();

/// read_prefs for the start of the program: a file that cannot be read now is remembered, so
/// that the first save, should the file still be that one, keeps it aside and starts anew.
std::shared_ptr<const Prefs> read_prefs_at_start();

/// A change to the preferences map, made to what the file holds at the moment of the save.
using PrefsChange = std::function<void(Prefs &prefs)>;

/// What became of a save.
struct PrefsSaveResult
{
    /// switched_off: the file's place holds no regular file (a link to /dev/null): nothing is
    /// ever written there, and that is no failure.
    enum class State { saved, not_saved, switched_off };
    State state = State::saved;
    /// Why it was not saved, in the system's words where it gave them ("No space left on
    /// device"), without a full stop.
    std::string reason;
    /// Where an unreadable file from the start was kept before a new one replaced it.
    std::optional<std::filesystem::path> backup;
    /// What was written, when saved.
    std::shared_ptr<const Prefs> written;

    bool saved() const noexcept { return state != State::not_saved; }
};

/// The reason of a save skipped because the file could not be read.
inline constexpr const char *PREFS_UNREADABLE_REASON = "the preferences file could not be read";

/// How long a save waits for another program's save of the same file.
inline constexpr int PREFS_LOCK_TIMEOUT_MS = 5000;

/// The one save: holds the lock file beside the preferences file ("preferences.json.lock"),
/// reads the file, applies changes in order to what it holds, and writes it atomically. A file
/// that exists but cannot be read (torn by another program, an I/O error, not a JSON object) is
/// never replaced: the save is not_saved, unless it is the very file read_prefs_at_start could
/// not read, which is then kept aside once (see keep_backup_copy) and a new file is started.
/// A failed write or a lock not taken within PREFS_LOCK_TIMEOUT_MS leave the file as it was.
PrefsSaveResult save_prefs_changes(const std::vector<PrefsChange> &changes);

/// Sets the top-level keys of updates (an object) in prefs; existing keys keep their place.
void set_prefs_keys(Prefs &prefs, const Prefs &updates);

/// Merges the top-level keys of updates (an object) into the file with save_prefs_changes.
/// Updates that are no object write nothing.
PrefsSaveResult save_prefs(const Prefs &updates);

/// Like save_prefs, for updates made from the file's content: make_updates gets the top-level
/// object read under the lock (empty when there is no file) and gives the keys to set. False
/// when nothing was saved: the file could not be read (then make_updates is not called), the
/// lock was not taken or the write failed.
bool save_prefs_from_current(const std::function<Prefs(const Prefs &current)> &make_updates);

/// The status line after a command the user gave: done itself when the change was saved, else
/// "{done}, but not saved: {reason}."; and where an unreadable file from the start was kept,
/// when that happened. done may be empty for a change the user did not ask for: then only the
/// note on the kept file, or nothing.
std::string status_after_save(std::string_view done, const PrefsSaveResult &result);

/// A stored value as a whole number: a number cut toward zero, true 1, false 0, a string that
/// spells a whole decimal number. No value for anything else (null, containers, other strings,
/// NaN and infinities). Values beyond long long saturate.
std::optional<long long> json_whole_number(const Prefs &value);

/// "context_lines" of a preferences map as a line count, 3..20 (9 when unusable).
int read_context_lines(const Prefs &prefs);

/// "context_panel_open" of a preferences map; true unless it is the JSON boolean false.
bool read_context_panel_open(const Prefs &prefs);

} // namespace zelvo

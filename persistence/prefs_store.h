#pragma once

#include <nlohmann/json.hpp>

#include <filesystem>
#include <functional>
#include <optional>
#include <string_view>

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
Prefs _load_prefs_dict();

/// Merges the top-level keys of updates (an object) into the file. Never reports a failure,
/// never leaves a torn file, keeps a copy of an unreadable file before replacing it, and never
/// replaces what is no regular file (a link to a device, a named pipe).
void save_prefs(const Prefs &updates);

/// Like save_prefs, for updates made from the file's content: make_updates gets the top-level
/// object read fresh (empty when there is no file) and gives the keys to set. When the file
/// exists but does not read as an object (half-written by another program, an I/O error, not
/// JSON, another top-level value), its content is unknown and nothing made from it may replace
/// it: nothing is written and the answer is false. True otherwise, a failed write included.
bool save_prefs_from_current(const std::function<Prefs(const Prefs &current)> &make_updates);

/// A stored value as a whole number: a number cut toward zero, true 1, false 0, a string that
/// spells a whole decimal number. No value for anything else (null, containers, other strings,
/// NaN and infinities). Values beyond long long saturate.
std::optional<long long> json_whole_number(const Prefs &value);

/// "context_lines" of a preferences map as a line count, 3..20 (9 when unusable).
int read_context_lines(const Prefs &prefs);

/// "context_panel_open" of a preferences map; true unless it is the JSON boolean false.
bool read_context_panel_open(const Prefs &prefs);

} // namespace zelvo

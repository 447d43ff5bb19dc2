#include "persistence/prefs_store.h"

#include "persistence/atomic_file.h"
#include "persistence/json_text.h"
#include "persistence/text_rules.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <string>
#include <system_error>

#include <pwd.h>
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

Prefs _load_prefs_dict()
{
    try {
        const FileContent content = read_whole_file(prefs_path());
        if (content.state == FileContent::State::read) {
            std::optional<Prefs> value = parse_json_text(content.bytes);
            if (value && value->is_object())
                return std::move(*value);
        }
    } catch (...) { // out of memory, or a path the file system library cannot take
    }
    return Prefs::object();
}

namespace {

enum class SaveOutcome { saved_or_dropped, unknown_content };

/// The one save: reads the file fresh, lets make_updates compute the keys to set from what
/// it holds, merges them and writes. A file whose content is unknown is kept as a backup copy
/// before it is replaced, or, when strict, left alone.
SaveOutcome save_merged(const std::function<Prefs(const Prefs &current)> &make_updates, bool strict)
{
    try {
        const fs::path path = prefs_path();
        std::error_code error;
        fs::create_directories(path.parent_path(), error);
        if (error)
            return SaveOutcome::saved_or_dropped;
        const FileContent content = read_whole_file(path);
        if (content.state == FileContent::State::other_kind)
            return SaveOutcome::saved_or_dropped; // saving is switched off, or impossible
        if (content.state == FileContent::State::unreadable)
            return SaveOutcome::unknown_content; // it could be neither merged nor kept
        Prefs data = Prefs::object();
        if (content.state == FileContent::State::read) {
            std::optional<Prefs> value = parse_json_text(content.bytes);
            if (value && value->is_object())
                data = std::move(*value);
            else if (strict)
                return SaveOutcome::unknown_content;
            else if (!content.bytes.empty() && !keep_backup_copy(path, content.bytes))
                return SaveOutcome::saved_or_dropped; // replacing it would lose what it held
        }
        const Prefs updates = make_updates(data);
        if (!updates.is_object())
            return SaveOutcome::saved_or_dropped;
        for (const auto &[key, value] : updates.get_ref<const Prefs::object_t &>())
            data[key] = value;
        write_file_atomically(path, format_json_text(data));
    } catch (...) { // out of memory, or a path the file system library cannot take
    }
    return SaveOutcome::saved_or_dropped;
}

} // namespace

void save_prefs(const Prefs &updates)
{
    if (!updates.is_object())
        return;
    save_merged([&](const Prefs &) { return updates; }, false);
}

bool save_prefs_from_current(const std::function<Prefs(const Prefs &current)> &make_updates)
{
    return save_merged(make_updates, true) == SaveOutcome::saved_or_dropped;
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

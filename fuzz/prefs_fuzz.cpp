// Any bytes as the preferences file: every reading rule gives a usable value, and one save of
// those values gives a file that parses again and reads back the same values.
#include "fuzz_input.h"
#include "persistence/bookmarks.h"
#include "persistence/geometry.h"
#include "persistence/prefs_store.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

using namespace zelvo;

namespace {

struct Values
{
    int lines;
    bool open;
    std::optional<std::string> geometry;
    std::vector<Bookmark> bookmarks;
    friend bool operator==(const Values &, const Values &) = default;
};

constexpr std::string_view DOC = "0123456789abcdef0123456789abcdef0123456789abcdef0123456789abcdef";

Values read_values(const Prefs &prefs, long long word_count)
{
    return {read_context_lines(prefs), read_context_panel_open(prefs), saved_geometry(prefs),
            bookmarks_for_document(prefs, DOC, word_count)};
}

const std::filesystem::path &prefs_file()
{
    // One private configuration folder for the whole run.
    static const std::filesystem::path file = [] {
        char pattern[] = "/tmp/prefs_fuzz-XXXXXX";
        const char *dir = mkdtemp(pattern);
        FUZZ_CHECK(dir != nullptr);
        setenv("HOME", dir, 1);
        setenv("XDG_CONFIG_HOME", dir, 1);
        return prefs_path();
    }();
    return file;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const long long word_count = fuzz::take<std::uint16_t>(data, size);
    const std::filesystem::path &file = prefs_file();
    std::filesystem::create_directories(file.parent_path());
    for (const auto &entry : std::filesystem::directory_iterator(file.parent_path()))
        std::filesystem::remove_all(entry.path()); // backups of earlier inputs
    {
        std::ofstream out(file, std::ios::binary);
        out.write(reinterpret_cast<const char *>(data), std::streamsize(size));
    }

    // Read as the program's start reads it: a file it cannot read may then be replaced.
    const Prefs prefs = *read_prefs_at_start();
    FUZZ_CHECK(prefs.is_object());
    const Values before = read_values(prefs, word_count);
    FUZZ_CHECK(before.lines >= CONTEXT_TEXT_LINES_MIN && before.lines <= CONTEXT_TEXT_LINES_MAX);
    for (const Bookmark &b : before.bookmarks)
        FUZZ_CHECK(b.index >= 0 && b.index < word_count && !b.label.empty());

    Prefs updates = Prefs::object();
    updates["context_lines"] = before.lines;
    updates["context_panel_open"] = before.open;
    if (before.geometry)
        updates["geometry"] = *before.geometry;
    updates["doc_bookmarks"] = doc_bookmarks_with(prefs, DOC, before.bookmarks);
    save_prefs(updates);

    const Prefs again = _load_prefs_dict();
    FUZZ_CHECK(!again.empty());
    FUZZ_CHECK(read_values(again, word_count) == before);
    return 0;
}

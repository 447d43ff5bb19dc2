// The preferences store on a file with the bookmarks of 5,000 documents (about 1 MB): loading,
// and one save (read, merge, write), against Python 3's json module doing the same save.
#include "bench_timing.h"
#include "persistence/bookmarks.h"
#include "persistence/prefs_store.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

constexpr int DOCUMENTS = 5000;
constexpr int RUNS = 15;

zelvo::Prefs make_doc_bookmarks()
{
    std::mt19937_64 rng(5000);
    const char *const labels[] = {
        "Intro",           "Chapter ",           "Caf\xC3\xA9 \xE2\x80\x93 note ",
        "Where I stopped", "Quote \xE2\x80\x9C", ""};
    zelvo::Prefs all = zelvo::Prefs::object();
    for (int d = 0; d < DOCUMENTS; ++d) {
        char fingerprint[65];
        for (int i = 0; i < 64; i += 16)
            std::snprintf(fingerprint + i, 17, "%016llx", static_cast<unsigned long long>(rng()));
        std::vector<zelvo::Bookmark> list;
        for (int n = 1 + int(rng() % 3); n > 0; --n) {
            const long long index = (long long)(rng() % 200000);
            std::string label = labels[rng() % std::size(labels)];
            label += std::to_string(rng() % 100);
            list.push_back({index, zelvo::bookmark_label_or_default(label, index)});
        }
        zelvo::sort_bookmarks(list);
        zelvo::Prefs prefs = zelvo::Prefs::object();
        prefs["doc_bookmarks"] = std::move(all);
        all = zelvo::doc_bookmarks_with(std::move(prefs), fingerprint, list);
    }
    return all;
}

constexpr const char *PYTHON_SAVE = R"(import json, os, statistics, sys, time
path, runs = sys.argv[1], int(sys.argv[2])
ms = []
for i in range(runs):
    t = time.perf_counter()
    try:
        with open(path, encoding="utf-8") as f:
            data = json.load(f)
    except Exception:
        data = {}
    data["context_lines"] = 3 + i % 18
    text = json.dumps(data, indent=2, ensure_ascii=True) + "\n"
    tmp = path + ".tmp"
    with open(tmp, "wb") as f:
        f.write(text.encode("ascii"))
        f.flush()
        os.fsync(f.fileno())
    os.replace(tmp, path)
    ms.append((time.perf_counter() - t) * 1000)
print(statistics.median(ms))
)";

std::string read_bytes(const fs::path &path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Python 3's median save time in milliseconds, or a negative number without Python 3.
double python_save_ms(const fs::path &folder, const fs::path &prefs)
{
#ifdef PYTHON3_EXECUTABLE
    const fs::path script = folder / "save.py";
    std::ofstream(script) << PYTHON_SAVE;
    const std::string command = std::string("'") + PYTHON3_EXECUTABLE + "' '" + script.string() +
                                "' '" + prefs.string() + "' " + std::to_string(RUNS);
    FILE *out = ::popen(command.c_str(), "r");
    if (!out)
        return -1;
    double ms = -1;
    if (std::fscanf(out, "%lf", &ms) != 1)
        ms = -1;
    return ::pclose(out) == 0 ? ms : -1;
#else
    (void)folder;
    (void)prefs;
    return -1;
#endif
}

} // namespace

int main()
{
    // Never touch the user's own preferences: the store's folders point into a scratch folder.
    std::string pattern = (fs::temp_directory_path() / "zelvo-persistence-bench-XXXXXX").string();
    if (!::mkdtemp(pattern.data()))
        return 1;
    const fs::path folder = pattern;
    ::setenv("HOME", (folder / "home").c_str(), 1);
    ::setenv("XDG_CONFIG_HOME", (folder / "config").c_str(), 1);
    const fs::path prefs = zelvo::prefs_path();

    zelvo::save_prefs({{"geometry", "1024x700+120+80"},
                       {"doc_bookmarks", make_doc_bookmarks()},
                       {"context_lines", 9},
                       {"context_panel_open", true}});
    const auto file_bytes = fs::file_size(prefs);

    std::size_t keys = 0;
    const double load =
        zelvo::bench::median_ms(RUNS, [&](int) { keys += zelvo::_load_prefs_dict().size(); });
    const double save = zelvo::bench::median_ms(RUNS, [&](int i) {
        zelvo::save_prefs({{"context_lines", 3 + i % 18}});
    });
    const double python = python_save_ms(folder, prefs);

    // The same save on Python's last file must leave it byte for byte as Python wrote it.
    const std::string python_bytes = read_bytes(prefs);
    zelvo::save_prefs({{"context_lines", 3 + (RUNS - 1) % 18}});
    const bool same = python > 0 && read_bytes(prefs) == python_bytes;

    std::printf("documents: %d\n", DOCUMENTS);
    std::printf("file_kb: %.0f\n", double(file_bytes) / 1024.0);
    std::printf("load_ms: %.2f\n", load);
    std::printf("save_ms: %.2f\n", save);
    std::printf("python_save_ms: %.2f\n", python);
    std::printf("save_ratio_vs_python: %.3f\n", python > 0 ? save / python : -1.0);
    std::printf("same_bytes_as_python: %s\n", same ? "yes" : "no");
    std::printf("keys_checksum: %zu\n", keys);

    std::error_code error;
    fs::remove_all(folder, error);
    return 0;
}

// The preferences store on a file with the bookmarks of 5,000 documents (about 1 MB): loading,
// and one save (read, merge, write), against Python 3's json module doing the same save. Then
// the store under hostile conditions: the start on files with a million entries and on one of
// almost 256 MiB, two programs saving at once, and saves that meet a torn file.
#include "bench_timing.h"
#include "persistence/bookmarks.h"
#include "persistence/prefs_store.h"
#include "persistence/reading_places.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <vector>

#include <sys/wait.h>
#include <unistd.h>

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

double ms_since(Clock::time_point start)
{
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

void write_bytes(const fs::path &path, const std::string &bytes)
{
    std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

/// A preferences text with a million entries in key (an object of documents or the recent
/// sources' array), or a million bookmarks of one document.
std::string million_entries(const std::string &key)
{
    constexpr int N = 1'000'000;
    std::string text = "{\"" + key + "\": ";
    if (key == "recent_sources") {
        text += "[";
        for (int n = 0; n < N; ++n)
            text += "{\"kind\": \"text\", \"source\": \"/f" + std::to_string(n) +
                    "\", \"fingerprint\": \"\"},";
    } else if (key == "one_document") {
        text = "{\"doc_bookmarks\": {\"doc\": [";
        for (int n = 0; n < N; ++n)
            text += "{\"index\": " + std::to_string(n) + ", \"label\": \"m\"},";
    } else {
        text += "{";
        for (int n = 0; n < N; ++n)
            text += "\"d" + std::to_string(n) + "\": " +
                    (key == "doc_positions" ? "{\"index\": 1, \"word_count\": 9}"
                                            : "[{\"index\": 1, \"label\": \"m\"}]") +
                    ",";
    }
    text.back() = key == "recent_sources" || key == "one_document" ? ']' : '}';
    text += key == "one_document" ? "}}" : "}";
    return text;
}

/// Just under the largest preferences file read (256 MiB): bookmarks with long labels.
std::string almost_256_mib()
{
    const std::string label(240, 'x');
    std::string text = "{\"doc_bookmarks\": {";
    for (int n = 0; text.size() < 255u * 1024 * 1024; ++n)
        text += "\"d" + std::to_string(n) + "\": [{\"index\": 1, \"label\": \"" + label + "\"}],";
    text.back() = '}';
    text += "}";
    return text;
}

/// The changes one program makes in a round of the two-program race.
std::vector<zelvo::PrefsChange> race_changes(const std::string &me, int round)
{
    using zelvo::Prefs;
    return {
        [=](Prefs &p) {
            zelvo::add_doc_bookmark(p, "shared", 1000, {round, me});
        },
        [=](Prefs &p) {
            zelvo::set_prefs_keys(
                p, Prefs{{"doc_positions", zelvo::doc_positions_with(p, me, round, 1000)}});
        },
        [=](Prefs &p) {
            zelvo::set_prefs_keys(
                p, Prefs{{"recent_sources",
                          zelvo::recent_sources_with(p, {zelvo::SourceKind::text, "/" + me, ""})}});
        },
    };
}

/// Rounds of two forked programs that each save three entries at the same moment; the
/// entries missing afterwards.
int concurrent_save_lost_entries(int rounds)
{
    int lost = 0;
    for (int round = 0; round < rounds; ++round) {
        std::error_code error;
        fs::remove(zelvo::prefs_path(), error);
        int go[2];
        if (::pipe(go) != 0)
            return -1;
        pid_t children[2];
        for (int c = 0; c < 2; ++c) {
            children[c] = ::fork();
            if (children[c] == 0) {
                ::close(go[1]);
                char byte;
                (void)!::read(go[0], &byte, 1);
                for (const zelvo::PrefsChange &change : race_changes(c == 0 ? "a" : "b", round))
                    zelvo::save_prefs_changes({change});
                ::_exit(0);
            }
        }
        ::close(go[0]);
        ::close(go[1]);
        for (const pid_t child : children)
            ::waitpid(child, nullptr, 0);
        const zelvo::Prefs prefs = zelvo::_load_prefs_dict();
        const auto marks = zelvo::bookmarks_for_document(prefs, "shared", 1000);
        const auto recent = zelvo::recent_sources_from(prefs);
        for (const std::string me : {"a", "b"}) {
            lost += std::count(marks.begin(), marks.end(), zelvo::Bookmark{round, me}) != 1;
            lost += zelvo::doc_position_for(prefs, me, 1000) != round;
            lost += std::count_if(recent.begin(), recent.end(),
                                  [&](const auto &s) { return s.source == "/" + me; }) != 1;
        }
    }
    return lost;
}

/// A save of each kind the window makes, each meeting a file another program left torn after
/// the start; the entries of the whole file that are then gone from the file.
int torn_file_lost_entries()
{
    using zelvo::Prefs;
    const std::string whole = R"({"doc_bookmarks": {"d": [{"index": 0, "label": "a"}]},
        "doc_positions": {"d": {"index": 4, "word_count": 9}},
        "recent_sources": [{"kind": "text", "source": "/d", "fingerprint": ""}]})";
    const std::vector<zelvo::PrefsChange> kinds = {
        [](Prefs &p) {
            zelvo::add_doc_bookmark(p, "e", 9, {1, "b"});
        },
        [](Prefs &p) {
            zelvo::set_prefs_keys(
                p, Prefs{{"doc_positions", zelvo::doc_positions_with(p, "e", 1, 9)}});
        },
        [](Prefs &p) {
            zelvo::set_prefs_keys(
                p, Prefs{{"recent_sources",
                          zelvo::recent_sources_with(p, {zelvo::SourceKind::text, "/e", ""})}});
        },
        [](Prefs &p) {
            zelvo::set_prefs_keys(p, Prefs{{"context_lines", 4}, {"geometry", "900x640"}});
        },
    };
    int lost = 0;
    for (const zelvo::PrefsChange &change : kinds) {
        write_bytes(zelvo::prefs_path(), whole);
        zelvo::read_prefs_at_start();
        const std::string torn = whole.substr(0, whole.size() / 2);
        write_bytes(zelvo::prefs_path(), torn);
        zelvo::save_prefs_changes({change});
        if (read_bytes(zelvo::prefs_path()) == torn)
            continue; // left for its writer to finish
        const Prefs prefs = zelvo::_load_prefs_dict();
        lost += zelvo::bookmarks_for_document(prefs, "d", 9).empty();
        lost += !zelvo::doc_position_for(prefs, "d", 9);
        lost += zelvo::recent_sources_from(prefs).empty();
    }
    return lost;
}

/// The start's read of a file holding text, in milliseconds; cpu_ms gets the processor time.
double start_ms(const std::string &text, double &cpu_ms)
{
    write_bytes(zelvo::prefs_path(), text);
    const std::clock_t cpu_start = std::clock();
    const auto start = Clock::now();
    const std::shared_ptr<const zelvo::Prefs> prefs = zelvo::read_prefs_at_start();
    const double ms = ms_since(start);
    cpu_ms = double(std::clock() - cpu_start) * 1000.0 / CLOCKS_PER_SEC;
    if (prefs->empty())
        std::printf("unreadable: %zu bytes\n", text.size());
    return ms;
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

    // Before the large files: a child that starts with a large parsed copy in memory spends
    // its first save freeing it.
    std::printf("concurrent_save_lost_entries: %d\n", concurrent_save_lost_entries(100));
    std::printf("torn_file_lost_entries: %d\n", torn_file_lost_entries());

    // Wall time, and the processor time it took (the same on an idle machine).
    double worst = 0;
    double worst_cpu = 0;
    for (const char *key : {"doc_positions", "recent_sources", "doc_bookmarks", "one_document"}) {
        double cpu = 0;
        const double ms = start_ms(million_entries(key), cpu);
        std::printf("prefs_1e6_%s_start_ms: %.0f\n", key, ms);
        worst = std::max(worst, ms);
        worst_cpu = std::max(worst_cpu, cpu);
    }
    std::printf("prefs_1e6_entries_start_ms: %.0f\n", worst);
    std::printf("prefs_1e6_entries_start_cpu_ms: %.0f\n", worst_cpu);
    {
        const std::string text = almost_256_mib();
        std::printf("prefs_256mb_file_mib: %.1f\n", double(text.size()) / (1024.0 * 1024.0));
        double cpu = 0;
        std::printf("prefs_256mb_start_ms: %.0f\n", start_ms(text, cpu));
        std::printf("prefs_256mb_start_cpu_ms: %.0f\n", cpu);
    }

    std::error_code error;
    fs::remove_all(folder, error);
    return 0;
}

// The preferences file under hostile conditions: entries by the million, a file torn by another
// program, a full disk, two programs saving at once, and who may read the file.
#include "persistence/prefs_store.h"

#include "persistence/atomic_file.h"
#include "persistence/bookmarks.h"
#include "persistence/json_text.h"
#include "persistence/reading_places.h"
#include "prefs_test_support.h"
#include "tests/support/without_file_override.h"

#include <QFile>
#include <QLockFile>

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sstream>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <sched.h>

namespace zelvo {
namespace {

using test::folder_names;
using test::read_file;
using test::write_file;
namespace fs = std::filesystem;

using PrefsHostileTest = test::PrefsTest;

constexpr int MILLION = 1'000'000;

std::string key_of(int n)
{
    return "d" + std::to_string(n);
}

// Lists the keys in stored order, so that comparing two lists checks the order as well as the
// content.
std::vector<std::string> keys_of(const Prefs &object)
{
    std::vector<std::string> keys;
    for (const auto &item : object.items())
        keys.push_back(item.key());
    return keys;
}

// ---- entries by the million ----

TEST_F(PrefsHostileTest, MillionPositions_NewestKeptInOrder_RepeatedKeyLaterValueFirstPlace)
{
    // A repeated key among the newest: its later value stands at its first place.
    std::string text = "{\"context_lines\": 5, \"doc_positions\": {";
    // Indexes run from 0 to 6 and stay below the word count of 10, so each entry is usable.
    for (int n = 0; n < MILLION; ++n)
        text += "\"" + key_of(n) + "\": {\"index\": " + std::to_string(n % 7) +
                ", \"word_count\": 10}, ";
    // The first value of this key was 999700 % 7 = 2, so reading 9 shows that the later one won.
    // The test relies on the bound being at least 300, or this key would be dropped.
    text += "\"" + key_of(MILLION - 300) + "\": {\"index\": 9, \"word_count\": 10}}}";
    write_file(prefs_file(), text);

    const std::shared_ptr<const Prefs> prefs = read_prefs_at_start();
    const Prefs &positions = prefs->at("doc_positions");
    std::vector<std::string> expected;
    // The newest entries are the last ones in the file: the kept range ends at d999999 and begins
    // the bound's number of entries before the end.
    for (int n = MILLION - int(DOC_POSITIONS_MAX); n < MILLION; ++n)
        expected.push_back(key_of(n));
    EXPECT_EQ(keys_of(positions), expected);
    // The word count passed in is the stored one, 10.
    EXPECT_EQ(doc_position_for(*prefs, key_of(MILLION - 300), 10), 9);
    EXPECT_EQ(doc_position_for(*prefs, key_of(MILLION - 1), 10), (MILLION - 1) % 7);
    EXPECT_EQ(read_context_lines(*prefs), 5);

    // A save writes what was read: the bound holds in the file from then on.
    save_prefs({{"context_lines", 6}});
    // Reads the file again instead of using the value held from the start, so it sees what the
    // save really wrote.
    EXPECT_EQ(_load_prefs_dict().at("doc_positions").size(), DOC_POSITIONS_MAX);
}

TEST_F(PrefsHostileTest, MillionRecentSources_FirstTenKept)
{
    // The bogus kind makes the first element unusable, though it is valid JSON.
    std::string text = "{\"recent_sources\": [{\"kind\": \"bogus\", \"source\": \"x\"}, ";
    // The sources repeat after twelve, so the first ten usable ones are all different: /f0 to /f9.
    for (int n = 0; n < MILLION; ++n)
        text += "{\"kind\": \"text\", \"source\": \"/f" + std::to_string(n % 12) +
                "\", \"fingerprint\": \"\"}, ";
    // The empty object takes up the comma left by the loop; a trailing comma would make the whole
    // file unreadable.
    text += "{}]}";
    write_file(prefs_file(), text);

    const std::shared_ptr<const Prefs> prefs = read_prefs();
    // The elements up to the tenth usable one are kept; the unusable first one among them.
    EXPECT_EQ(prefs->at("recent_sources").size(), RECENT_SOURCES_MAX + 1);
    // Turning the list into sources drops the unusable element, which leaves exactly the ten.
    const std::vector<RecentSource> sources = recent_sources_from(*prefs);
    ASSERT_EQ(sources.size(), RECENT_SOURCES_MAX);
    for (std::size_t n = 0; n < sources.size(); ++n)
        EXPECT_EQ(sources[n].source, "/f" + std::to_string(n));
}

TEST_F(PrefsHostileTest, MillionDocumentsWithBookmarks_AllKeptInOrder_RepeatedKeyRule)
{
    std::string text = "{\"doc_bookmarks\": {";
    for (int n = 0; n < MILLION; ++n)
        text += "\"" + key_of(n) + "\": [{\"index\": " + std::to_string(n % 5) +
                ", \"label\": \"b\"}], ";
    // d0 first had index 0 and label "b"; both change, so the check below cannot pass on the
    // earlier value.
    text += "\"" + key_of(0) + "\": [{\"index\": 4, \"label\": \"later\"}]}}";
    write_file(prefs_file(), text);

    const std::shared_ptr<const Prefs> prefs = read_prefs();
    const Prefs &all = prefs->at("doc_bookmarks");
    ASSERT_EQ(all.size(), std::size_t(MILLION));
    int n = 0;
    // One flag for all keys: an expectation per key could print a million failures.
    bool in_order = true;
    for (const auto &item : all.items())
        in_order = in_order && item.key() == key_of(n++);
    EXPECT_TRUE(in_order);
    EXPECT_EQ(bookmarks_for_document(*prefs, key_of(0), 10), (std::vector<Bookmark>{{4, "later"}}));
    EXPECT_EQ(bookmarks_for_document(*prefs, key_of(MILLION - 1), 10),
              (std::vector<Bookmark>{{(MILLION - 1) % 5, "b"}}));

    // A bookmark added to one document keeps every other one, in its place.
    Prefs changed = *prefs;
    add_doc_bookmark(changed, key_of(7), 10, {1, "new"});
    EXPECT_EQ(changed.at("doc_bookmarks").size(), std::size_t(MILLION));
    // d7 already had a bookmark at 7 % 5 = 2. The new one at 1 comes before it, as the list is
    // ordered by index.
    EXPECT_EQ(bookmarks_for_document(changed, key_of(7), 10),
              (std::vector<Bookmark>{{1, "new"}, {2, "b"}}));
}

TEST_F(PrefsHostileTest, MillionBookmarksOfOneDocument_AllRead)
{
    std::string text = "{\"doc_bookmarks\": {\"doc\": [";
    // Written from the highest index down, so the ascending order checked below must come from the
    // reading and not from the file.
    for (int n = MILLION; n > 0; --n)
        text += "{\"index\": " + std::to_string(n - 1) + ", \"label\": \"m\"},";
    // Turns the comma after the last bookmark into the closing bracket.
    text.back() = ']';
    text += "}}";
    write_file(prefs_file(), text);

    // The word count of one million keeps the highest index, 999999, inside the document.
    const std::vector<Bookmark> bookmarks = bookmarks_for_document(*read_prefs(), "doc", MILLION);
    ASSERT_EQ(bookmarks.size(), std::size_t(MILLION));
    EXPECT_EQ(bookmarks.front(), (Bookmark{0, "m"}));
    EXPECT_EQ(bookmarks.back(), (Bookmark{MILLION - 1, "m"}));
}

// ---- a file that cannot be read when a save comes ----

/// Each kind of change the window saves, as it makes them.
struct ChangeKind
{
    const char *name;
    // Edits the preferences handed to it in place, so the same change can be applied to whatever
    // the file holds at the time of the save.
    PrefsChange change;
    const char *key; // the top-level key it sets
};

std::vector<ChangeKind> change_kinds()
{
    return {
        {"bookmark",
         [](Prefs &p) {
             add_doc_bookmark(p, "doc", 100, {3, "mark"});
         },
         "doc_bookmarks"},
        {"position",
         [](Prefs &p) {
             // The new table is built from the one in p. Built from an older copy, it would wipe
             // out entries that another program saved meanwhile.
             set_prefs_keys(p, Prefs{{"doc_positions", doc_positions_with(p, "doc", 7, 100)}});
         },
         "doc_positions"},
        {"recent source",
         [](Prefs &p) {
             set_prefs_keys(p, Prefs{{"recent_sources",
                                      recent_sources_with(p, {SourceKind::text, "/a.txt", "fp"})}});
         },
         "recent_sources"},
        {"close",
         [](Prefs &p) {
             // Sets two keys in one change; the tests look for one of them, geometry.
             set_prefs_keys(p, Prefs{{"context_lines", 12}, {"geometry", "900x640+0+0"}});
         },
         "geometry"},
    };
}

// Holds one foreign entry under each of three keys. The tests look for these afterwards to see
// whether a save lost anything.
const std::string WHOLE_FILE = R"({
  "doc_bookmarks": {"other": [{"index": 0, "label": "theirs"}]},
  "doc_positions": {"other": {"index": 4, "word_count": 9}},
  "recent_sources": [{"kind": "url", "source": "https://example.com/", "fingerprint": ""}]
})";

TEST_F(PrefsHostileTest, TornAfterStart_NoKindOfSaveReplacesIt)
{
    write_file(prefs_file(), WHOLE_FILE);
    // This read finds the file whole. That is why the torn file below counts as another program's
    // unfinished work and not as one to set aside and replace.
    read_prefs_at_start();
    // Half the text leaves brackets open, so it cannot be read as JSON.
    const std::string torn = WHOLE_FILE.substr(0, WHOLE_FILE.size() / 2);
    write_file(prefs_file(), torn); // another program is caught half-way
    for (const ChangeKind &kind : change_kinds()) {
        const PrefsSaveResult result = save_prefs_changes({kind.change});
        EXPECT_EQ(result.state, PrefsSaveResult::State::not_saved) << kind.name;
        EXPECT_EQ(result.reason, PREFS_UNREADABLE_REASON) << kind.name;
        EXPECT_EQ(read_file(prefs_file()), torn) << kind.name;
        // The preferences file alone remains: no backup, no lock and no temporary file.
        EXPECT_EQ(folder_names(prefs_folder()), std::vector<std::string>{"preferences.json"});
        EXPECT_EQ(status_after_save("Bookmark added: mark", result),
                  "Bookmark added: mark, but not saved: the preferences file could not be read.");
        EXPECT_EQ(status_after_save("", result), "") << "a save nobody asked for stays quiet";
    }
    // Whole again: every kind saves into it, and nothing it holds is lost.
    write_file(prefs_file(), WHOLE_FILE);
    for (const ChangeKind &kind : change_kinds())
        EXPECT_TRUE(save_prefs_changes({kind.change}).saved()) << kind.name;
    const Prefs prefs = _load_prefs_dict();
    EXPECT_EQ(bookmarks_for_document(prefs, "other", 10), (std::vector<Bookmark>{{0, "theirs"}}));
    EXPECT_EQ(doc_position_for(prefs, "other", 9), 4);
    // The foreign source and the one just added.
    EXPECT_EQ(recent_sources_from(prefs).size(), 2u);
    for (const ChangeKind &kind : change_kinds())
        EXPECT_TRUE(prefs.contains(kind.key)) << kind.name;
}

TEST_F(PrefsHostileTest, UnreadableAtStart_KeptOnceAndANewFileStarted)
{
    for (const ChangeKind &kind : change_kinds()) {
        // Each kind starts from an empty folder, or the backup of the round before would disturb
        // the count of files below.
        fs::remove_all(prefs_folder());
        const std::string torn = WHOLE_FILE.substr(0, 40);
        write_file(prefs_file(), torn);
        // The start must see the unreadable file: this is what lets the next save keep a copy of
        // it and begin a new one.
        read_prefs_at_start();
        const PrefsSaveResult first = save_prefs_changes({kind.change});
        ASSERT_EQ(first.state, PrefsSaveResult::State::saved) << kind.name;
        ASSERT_TRUE(first.backup) << kind.name;
        EXPECT_EQ(first.backup->parent_path(), prefs_folder());
        EXPECT_EQ(read_file(*first.backup), torn) << kind.name;
        // A kept backup is reported even when the status is empty, unlike a failed save, because
        // the user has to learn where the old file went.
        EXPECT_EQ(status_after_save("", first), "The preferences file could not be read and was "
                                                "kept as " +
                                                    first.backup->string() + ".");
        EXPECT_EQ(status_after_save("Bookmark added: mark", first),
                  "Bookmark added: mark; the preferences file could not be read and was kept as " +
                      first.backup->string() + ".");
        EXPECT_TRUE(_load_prefs_dict().contains(kind.key)) << kind.name;
        // The file is whole again after the first save, so this one has nothing to set aside.
        const PrefsSaveResult second = save_prefs({{"context_lines", 4}});
        EXPECT_TRUE(second.saved());
        EXPECT_FALSE(second.backup) << "kept once";
        // The new preferences file and the one backup.
        EXPECT_EQ(folder_names(prefs_folder()).size(), 2u);
    }
}

TEST_F(PrefsHostileTest, UnreadableAtStart_ThenTornByAnotherProgram_LeftAlone)
{
    write_file(prefs_file(), "{\"half");
    read_prefs_at_start();
    // Unreadable as before, but with other content than the start saw. Leave to replace a file
    // covers only the content found at the start, so this save must not touch it.
    write_file(prefs_file(), "{\"another half");
    EXPECT_EQ(save_prefs({{"context_lines", 4}}).state, PrefsSaveResult::State::not_saved);
    EXPECT_EQ(read_file(prefs_file()), "{\"another half");
    EXPECT_EQ(folder_names(prefs_folder()), std::vector<std::string>{"preferences.json"});
}

// ---- a full disk ----

/// What a child process reports back in lines; a first line "skip: ..." when it could not set
/// up what it needed.
std::string run_in_child(const std::function<std::string()> &body)
{
    // report[0] is the reading end, kept by the parent, and report[1] the writing end, kept by the
    // child.
    int report[2];
    if (::pipe(report) != 0)
        return "skip: pipe failed";
    // Mounts, environment changes and dropped rights inside the body end with the child and never
    // reach the other tests.
    const pid_t child = ::fork();
    if (child == 0) {
        ::close(report[0]);
        // A failed expectation in the child would go unseen by the parent, so the body has to put
        // its findings into the text it returns.
        const std::string text = body();
        std::size_t done = 0;
        // A write to a pipe may take fewer bytes than offered, so the rest is offered again until
        // all is sent or an error ends it.
        while (done < text.size()) {
            const ssize_t n = ::write(report[1], text.data() + done, text.size() - done);
            if (n <= 0)
                break;
            done += std::size_t(n);
        }
        ::_exit(0);
    }
    ::close(report[1]);
    std::string text;
    char buffer[4096];
    // The read returns 0 once no process holds the writing end, which is why the parent closes its
    // own copy first. Reading comes before waiting: a child with more text than the pipe holds
    // would otherwise block for ever.
    for (ssize_t n; (n = ::read(report[0], buffer, sizeof buffer)) > 0;)
        text.append(buffer, std::size_t(n));
    ::close(report[0]);
    int status = 0;
    ::waitpid(child, &status, 0);
    return text;
}

/// Mounts a file system of 256 KiB at folder in a mount namespace of this (child) process
/// alone; the reason when the machine does not permit it.
std::optional<std::string> mount_small_file_system(const fs::path &folder)
{
    // Needs a privilege that many machines and containers withhold, so a refusal is handed back as
    // a reason to skip.
    if (::unshare(CLONE_NEWNS) != 0)
        return std::string("unshare(CLONE_NEWNS): ") + std::strerror(errno);
    // Without this, the mount below could spread to the namespace the process came from, and so to
    // the rest of the machine.
    if (::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0)
        return std::string("making / private: ") + std::strerror(errno);
    fs::create_directories(folder);
    if (::mount("tmpfs", folder.c_str(), "tmpfs", 0, "size=256k") != 0)
        return std::string("mounting a tmpfs: ") + std::strerror(errno);
    return std::nullopt;
}

/// Fills the file system at folder, then frees one page: room for the lock file, none for a
/// new preferences file.
void fill_all_but_one_page(const fs::path &folder)
{
    const fs::path filler = folder / "filler";
    const int fd = ::open(filler.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    const std::string block(4096, 'f');
    off_t size = 0;
    // Ends at the first write that fails or falls short, which means the disk is full. Only whole
    // blocks are counted, so the truncation below gives back at least one page: 60 blocks, 245760
    // bytes, become 241664.
    while (::write(fd, block.data(), block.size()) == ssize_t(block.size()))
        size += off_t(block.size());
    ::ftruncate(fd, size > 4096 ? size - 4096 : 0);
    ::close(fd);
}

TEST_F(PrefsHostileTest, FullDisk_EveryKindOfSaveSaysSoAndLosesNothing)
{
    const fs::path small = root / "small";
    // Everything from the mount to the last save runs in the child, as the small file system
    // exists only there.
    const std::string report = run_in_child([&]() -> std::string {
        if (const std::optional<std::string> why = mount_small_file_system(small))
            return "skip: " + *why;
        ::setenv("XDG_CONFIG_HOME", (small / "config").c_str(), 1);
        // The child inherits this flag from the parent. It is reset so that the first access in
        // the new folder runs as in a fresh program.
        _prefs_migrated = false;
        // Larger than one page, so that no new file of it fits.
        Prefs start = *parse_json_text(WHOLE_FILE);
        // At 20000 bytes the file spans five pages of 4096, while only one will be free.
        start["padding"] = std::string(20000, 'p');
        if (!save_prefs(start).saved())
            return "setup: the first save failed";
        read_prefs_at_start();
        // Taken before the disk is filled; each failed save is compared with these bytes.
        const std::string before = read_file(prefs_path());
        // Must follow the first save, which still needs the room.
        fill_all_but_one_page(small);
        std::ostringstream out;
        for (const ChangeKind &kind : change_kinds()) {
            const PrefsSaveResult result = save_prefs_changes({kind.change});
            // One line per kind: name, state, status text, whether the file kept its bytes, and
            // the number of files in its folder. The filler lies further up and is not counted, so
            // 1 means nothing was left behind.
            out << kind.name << "|" << int(result.state) << "|" << status_after_save("Done", result)
                << "|" << (read_file(prefs_path()) == before ? "kept" : "changed") << "|"
                << folder_names(prefs_path().parent_path()).size() << "\n";
        }
        return out.str();
    });
    if (report.starts_with("skip: "))
        GTEST_SKIP() << "no small file system here (" << report.substr(6) << ")";
    std::istringstream lines(report);
    std::vector<std::string> seen;
    for (std::string line; std::getline(lines, line);)
        seen.push_back(line);
    const std::vector<ChangeKind> kinds = change_kinds();
    // A failed setup comes back as a single line and is caught here, with its text in the message.
    ASSERT_EQ(seen.size(), kinds.size()) << report;
    for (std::size_t i = 0; i < kinds.size(); ++i)
        EXPECT_EQ(seen[i], std::string(kinds[i].name) + "|" +
                               std::to_string(int(PrefsSaveResult::State::not_saved)) +
                               "|Done, but not saved: No space left on device.|kept|1");
}

TEST_F(PrefsHostileTest, WriteRefused_ReasonInTheSystemsWords)
{
    save_prefs({{"keep", "old"}});
    const std::string before = read_file(prefs_file());
    // Without write permission on the folder no file can be created or replaced in it, though the
    // preferences file itself stays writable.
    ASSERT_EQ(::chmod(prefs_folder().c_str(), 0500), 0);
    // Where permissions count, also when the tests run as root.
    const std::string report = run_in_child([]() -> std::string {
        // Root passes over permission bits. The right is given up in the child alone, so the
        // parent can still restore the folder and run the later tests.
        if (!test::drop_file_override())
            return "skip: the right to pass over permissions could not be dropped";
        return status_after_save("Done", save_prefs({{"context_lines", 4}}));
    });
    ::chmod(prefs_folder().c_str(), 0700);
    // The folder's mode is restored before this point because a skip leaves the test at once, and
    // an unwritable folder would hinder the cleanup.
    if (report.starts_with("skip: "))
        GTEST_SKIP() << report.substr(6);
    EXPECT_EQ(report, "Done, but not saved: Permission denied.");
    EXPECT_EQ(read_file(prefs_file()), before);
}

// ---- two programs saving at once ----

/// The changes one program makes in a round: a bookmark of the document both read, a position
/// and a recent source of its own.
std::vector<PrefsChange> changes_of(char who, int round)
{
    const std::string me(1, who);
    // The closures copy what they need, since they run after this function has returned.
    return {
        [=](Prefs &p) {
            // Both programs use the round as index but their own letter as label, so the two
            // bookmarks differ while sharing one list. A save from stale content would lose one of
            // them.
            add_doc_bookmark(p, "shared", 1000, {round, me});
        },
        [=](Prefs &p) {
            set_prefs_keys(p, Prefs{{"doc_positions", doc_positions_with(p, me, round, 1000)}});
        },
        [=](Prefs &p) {
            set_prefs_keys(p, Prefs{{"recent_sources",
                                     recent_sources_with(p, {SourceKind::text, "/" + me, ""})}});
        },
    };
}

/// How many of the round's entries of both programs the file lacks.
int lost_entries(const Prefs &prefs, int round)
{
    // Each failed check adds one: three for each program, so six at worst.
    int lost = 0;
    const std::vector<Bookmark> marks = bookmarks_for_document(prefs, "shared", 1000);
    const std::vector<RecentSource> recent = recent_sources_from(prefs);
    for (const char who : {'a', 'b'}) {
        const std::string me(1, who);
        // Exactly one is demanded, so an entry stored twice counts as an error just like a missing
        // one.
        lost += std::count(marks.begin(), marks.end(), Bookmark{round, me}) != 1;
        lost += doc_position_for(prefs, me, 1000) != round;
        lost += std::count_if(recent.begin(), recent.end(),
                              [&](const RecentSource &s) { return s.source == "/" + me; }) != 1;
    }
    return lost;
}

TEST_F(PrefsHostileTest, TwoProgramsSavingAtOnce_EveryEntryKept)
{
    constexpr int ROUNDS = 12;
    for (int round = 0; round < ROUNDS; ++round) {
        // This pipe serves as a starting gate: nothing is ever written to it, and closing its
        // writing end releases both children together.
        int go[2];
        ASSERT_EQ(::pipe(go), 0);
        pid_t children[2];
        for (int c = 0; c < 2; ++c) {
            children[c] = ::fork();
            ASSERT_GE(children[c], 0);
            if (children[c] == 0) {
                ::close(go[1]);
                // The read returns only when every copy of the writing end is closed. Each child
                // therefore closes its own first, or it would hold itself back for ever.
                char byte;
                (void)!::read(go[0], &byte, 1); // returns when the parent lets both go
                // The save stands before the "&&" below, so a failed one does not keep the later
                // ones from running.
                bool saved = true;
                // Three separate saves for each child, which gives the two programs more chances
                // to meet between reading and writing.
                for (const PrefsChange &change : changes_of(c == 0 ? 'a' : 'b', round))
                    saved = save_prefs_changes({change}).saved() && saved;
                ::_exit(saved ? 0 : 1);
            }
        }
        ::close(go[0]);
        ::close(go[1]);
        // Both must have ended before the file is judged.
        for (const pid_t child : children) {
            int status = 0;
            ASSERT_EQ(::waitpid(child, &status, 0), child);
            EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "round " << round;
        }
        // Reads the file itself, since the parent took no part in these saves.
        EXPECT_EQ(lost_entries(_load_prefs_dict(), round), 0) << "round " << round;
        EXPECT_EQ(folder_names(prefs_folder()), std::vector<std::string>{"preferences.json"});
    }
}

TEST_F(PrefsHostileTest, LockLeftByAProgramThatDied_IsTakenOver)
{
    save_prefs({{"a", 1}});
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // The same name the store uses for its lock: the path of the preferences file with ".lock"
        // added. _exit runs no destructors, so the lock file stays behind with the name of a dead
        // process in it.
        QLockFile lock(QString::fromStdString(prefs_file().string() + ".lock"));
        ::_exit(lock.tryLock() ? 0 : 1); // dies holding it
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    // Makes sure the leftover is really there; otherwise the save below would prove nothing.
    ASSERT_TRUE(fs::exists(prefs_folder() / "preferences.json.lock"));
    EXPECT_TRUE(save_prefs({{"b", 2}}).saved());
    EXPECT_EQ(_load_prefs_dict().dump(), R"({"a":1,"b":2})");
    // The lock taken over is also removed after the save.
    EXPECT_EQ(folder_names(prefs_folder()), std::vector<std::string>{"preferences.json"});
}

TEST_F(PrefsHostileTest, LockHeldBeyondTheTimeout_NotSavedAndSaid)
{
    save_prefs({{"a", 1}});
    const std::string before = read_file(prefs_file());
    // The holder is this very process and alive, so the lock cannot pass for a leftover. It stays
    // held until the end of the test.
    QLockFile held(QString::fromStdString(prefs_file().string() + ".lock"));
    ASSERT_TRUE(held.tryLock());
    // Comes back only after waiting for the lock in vain, and then with a reason of its own
    // instead of a system error.
    const PrefsSaveResult result = save_prefs({{"b", 2}});
    EXPECT_EQ(result.state, PrefsSaveResult::State::not_saved);
    EXPECT_EQ(status_after_save("Bookmark added: x", result),
              "Bookmark added: x, but not saved: another program kept the preferences file "
              "locked.");
    EXPECT_EQ(read_file(prefs_file()), before);
}

TEST_F(PrefsHostileTest, LockFileOfAHolderKilledWhileMakingIt_IsTakenOver)
{
    save_prefs({{"a", 1}});
    // Killed between creating the lock file and writing its name into it: an empty file that
    // no process holds. Qt alone would wait 30 s for it to turn stale.
    const std::string lock_path = prefs_file().string() + ".lock";
    {
        // Closing the file at the end of this block leaves it empty, with nothing to tell who made
        // it.
        QFile nameless(QString::fromStdString(lock_path));
        ASSERT_TRUE(nameless.open(QIODevice::WriteOnly));
    }
    // Access and modification time, both set two seconds back. An empty lock file made this
    // instant could still belong to a program about to write its name, so its age matters.
    const struct timespec two_seconds_ago[2] = {{::time(nullptr) - 2, 0}, {::time(nullptr) - 2, 0}};
    ASSERT_EQ(::utimensat(AT_FDCWD, lock_path.c_str(), two_seconds_ago, 0), 0);
    // Waited out, the save would fail.
    const PrefsSaveResult result = save_prefs({{"b", 2}});
    EXPECT_TRUE(result.saved()) << result.reason;
    // The default 0 stands for a missing key, so a lost change fails the comparison instead of
    // throwing.
    EXPECT_EQ(_load_prefs_dict().value("b", 0), 2);
}

// ---- who may read the file ----

TEST_F(PrefsHostileTest, NewFileAndBackupArePrivate_ExistingModeKept)
{
    // With this mask a file created in the common way would be readable by all, 0644, so the 0600
    // below must come from the store. The mask belongs to the whole process and is put back at the
    // end.
    const mode_t old_umask = ::umask(022);
    save_prefs({{"a", 1}});
    struct stat info;
    ASSERT_EQ(::stat(prefs_file().c_str(), &info), 0);
    // The mask drops the file type bits, which st_mode holds as well.
    EXPECT_EQ(info.st_mode & 0777, 0600u) << "a new file";

    // Widened by hand: a save that puts a new file in place of the old one has to carry this mode
    // over.
    ASSERT_EQ(::chmod(prefs_file().c_str(), 0644), 0);
    save_prefs({{"b", 2}});
    ASSERT_EQ(::stat(prefs_file().c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0644u) << "the user's own choice";

    // A copy of a file that is gone meanwhile is private too.
    const std::optional<fs::path> copy = keep_backup_copy(prefs_folder() / "gone.json", "x");
    ASSERT_TRUE(copy);
    ASSERT_EQ(::stat(copy->c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0600u);
    ::umask(old_umask);
}

} // namespace
} // namespace zelvo

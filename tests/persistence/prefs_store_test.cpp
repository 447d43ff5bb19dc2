/*
 * Checks how the preferences JSON file is located, copied once from its legacy place, read, saved
 * and backed up, and how single keys are converted. The fixture tests work on real files below a
 * temporary folder and compare bytes and folder listings, so a stray backup or temporary file
 * shows up as an extra name. Loading first settles the legacy copy and then parses the file, while
 * saving merges the given keys into what the disk holds. The flag _prefs_migrated is shared by the
 * whole process and decides whether the copy is still tried, so tests that need a second try reset
 * it. The backup tests damage the file, then call read_prefs_at_start, then save, in that order.
 */
#include "persistence/prefs_store.h"

#include "../support/hostile_files.h"
#include "persistence/bookmarks.h"
#include "prefs_test_support.h"
#include "tests/support/without_file_override.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include <csignal>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace zelvo {
namespace {

using test::folder_names;
using test::read_file;
using test::write_file;
namespace fs = std::filesystem;

using PrefsTest = test::PrefsTest;

// ---- where the file lives ----

TEST_F(PrefsTest, Path_UnderXdgConfigHome)
{
    EXPECT_EQ(_default_prefs_path(), prefs_file());
    EXPECT_EQ(prefs_path(), prefs_file());
}

// An empty value has to be treated like a missing one. Joined as it stands, it would give a path
// relative to the working directory.
TEST_F(PrefsTest, Path_EmptyXdgConfigHomeCountsAsUnset)
{
    ::setenv("XDG_CONFIG_HOME", "", 1);
    EXPECT_EQ(_default_prefs_path(), home / ".config" / "zelvo-reader" / "preferences.json");
    ::unsetenv("XDG_CONFIG_HOME");
    EXPECT_EQ(_default_prefs_path(), home / ".config" / "zelvo-reader" / "preferences.json");
}

// The value is joined as given, neither made absolute nor rejected, so the resulting path depends
// on the working directory.
TEST_F(PrefsTest, Path_RelativeXdgConfigHomeUsedUnchanged)
{
    ::setenv("XDG_CONFIG_HOME", "some/where", 1);
    EXPECT_EQ(_default_prefs_path(), fs::path("some/where/zelvo-reader/preferences.json"));
}

// The system and both folders are arguments here, so the macOS layout can be checked on another
// platform and without the fixture's environment.
TEST(PrefsPathFor, MacosIgnoresXdgAndUsesApplicationSupport)
{
    EXPECT_EQ(prefs_path_for(PrefsSystem::macos, "/Users/ann", "/tmp/xdg"),
              fs::path("/Users/ann/Library/Application Support/Zelvo-Reader/preferences.json"));
    EXPECT_EQ(prefs_path_for(PrefsSystem::other, "/home/ann", ""),
              fs::path("/home/ann/.config/zelvo-reader/preferences.json"));
    EXPECT_EQ(prefs_path_for(PrefsSystem::other, "/home/ann", "/xdg"),
              fs::path("/xdg/zelvo-reader/preferences.json"));
}

TEST_F(PrefsTest, DefaultPath_HasNoSideEffects)
{
    // With a legacy file waiting, a lookup that also migrated would set the flag and create the
    // config folder. _default_prefs_path must only compute; prefs_path and _load_prefs_dict are
    // the calls that trigger the copy.
    write_file(legacy_file(), "{\"context_lines\": 5}\n");
    _default_prefs_path();
    EXPECT_FALSE(_prefs_migrated);
    EXPECT_FALSE(fs::exists(config));
}

// ---- the one-time copy of the legacy file ----

TEST_F(PrefsTest, Migration_CopiesLegacyBytesUnchangedAndLeavesLegacy)
{
    // The uneven spacing and the raw UTF-8 letter would not survive parsing and writing out again,
    // so equal bytes prove a plain copy.
    const std::string legacy = "{\"context_lines\":5,  \"x\": \"\xC3\xA9\"}";
    write_file(legacy_file(), legacy);
    // The load triggers the copy and reads its result in the same call, which is why 5 is already
    // visible.
    EXPECT_EQ(read_context_lines(_load_prefs_dict()), 5);
    EXPECT_EQ(read_file(prefs_file()), legacy);
    EXPECT_EQ(read_file(legacy_file()), legacy);
    EXPECT_TRUE(_prefs_migrated);
}

TEST_F(PrefsTest, Migration_DamagedLegacyBecomesDamagedPrefs)
{
    // The copy does not depend on the text being valid JSON. The damaged bytes move along
    // unchanged, and it is the later parse that yields the empty map.
    write_file(legacy_file(), "{oops");
    EXPECT_EQ(_load_prefs_dict(), Prefs::object());
    EXPECT_EQ(read_file(prefs_file()), "{oops");
}

TEST_F(PrefsTest, Migration_BothPresent_LegacyIgnored)
{
    write_file(legacy_file(), "{\"context_lines\": 5}");
    // The file in the new place wins outright: nothing is merged from the legacy file, and 7 is
    // not overwritten by 5.
    write_file(prefs_file(), "{\"context_lines\": 7}");
    EXPECT_EQ(read_context_lines(_load_prefs_dict()), 7);
    EXPECT_EQ(read_file(prefs_file()), "{\"context_lines\": 7}");
}

TEST_F(PrefsTest, Migration_OncePerProcess)
{
    write_file(legacy_file(), "{\"context_lines\": 5}");
    prefs_path();
    // Removing the copy separates two possible rules. If the second call went by the missing file
    // instead of the flag, preferences deleted during a run would come back from the legacy file.
    fs::remove(prefs_file());
    prefs_path();
    EXPECT_FALSE(fs::exists(prefs_file())) << "a later access must not copy again";

    _prefs_migrated = false; // the next process tests again
    prefs_path();
    EXPECT_EQ(read_file(prefs_file()), "{\"context_lines\": 5}");
}

TEST_F(PrefsTest, Migration_NoLegacy_CreatesNothing)
{
    EXPECT_EQ(_load_prefs_dict(), Prefs::object());
    // The flag is set even though there was nothing to copy, so the question is settled for this
    // process. Merely reading must not create the config folder either.
    EXPECT_TRUE(_prefs_migrated);
    EXPECT_FALSE(fs::exists(config));
}

TEST_F(PrefsTest, Migration_FailureIgnoredAndNotRetried)
{
    write_file(legacy_file(), "{\"context_lines\": 5}");
    // A regular file at this path makes creating folders below it fail even for root, which taking
    // permissions away would not do.
    write_file(config, "a file where the folder should be");
    EXPECT_EQ(prefs_path(), prefs_file());
    EXPECT_TRUE(_prefs_migrated);
    // With the obstacle gone a copy could succeed, so the file that is still missing shows that
    // the failed attempt used up the only try.
    fs::remove(config);
    prefs_path();
    EXPECT_FALSE(fs::exists(prefs_file()));
}

// ---- reading ----

TEST_F(PrefsTest, Load_UnusableFilesReadAsEmptyMap)
{
    // The texts fail for different reasons: nothing to parse, a top level that is no object,
    // broken syntax, text after the object, a leading byte order mark, and a byte that is not
    // valid UTF-8. The byte order mark stands before a good object, so a reader that skipped it
    // would return 12 lines and fail here.
    const char *const texts[] = {
        "",
        "   ",
        "[1, 2]",
        "3",
        "\"text\"",
        "null",
        "true",
        "{\"a\": 1,}",
        "{\"a\": 1",
        "{\"a\": 1} x",
        "\xEF\xBB\xBF{\"context_lines\": 12}",
        "{\"a\": \"\xFF\"}",
        "{'a': 1}",
    };
    for (const char *text : texts) {
        write_file(prefs_file(), text);
        EXPECT_EQ(_load_prefs_dict(), Prefs::object()) << text;
    }
}

TEST_F(PrefsTest, Load_MissingFileOrDirectoryInPlace_EmptyMap)
{
    EXPECT_EQ(_load_prefs_dict(), Prefs::object());
    // A folder of that name exists but has no text to read. It must give the same empty map as a
    // missing file.
    fs::create_directories(prefs_file());
    EXPECT_EQ(_load_prefs_dict(), Prefs::object());
}

TEST_F(PrefsTest, Load_RepeatedKeyTakesLaterValueAtFirstPlace)
{
    // The value 3 wins, yet "a" stays ahead of "b" because the key keeps the place where it first
    // appeared. The nested "x" shows that the same rule holds below the top level.
    write_file(prefs_file(), R"({"a": 1, "b": 2, "a": 3, "c": {"x": 1, "x": 2}})");
    const Prefs prefs = _load_prefs_dict();
    EXPECT_EQ(prefs.dump(), R"({"a":3,"b":2,"c":{"x":2}})");
}

TEST_F(PrefsTest, Load_KeepsOrderAndReadsTheDiskEachTime)
{
    // A map sorted by key would put "alpha" first. The second load, after the file was rewritten,
    // would still show the old keys if the first result were cached.
    write_file(prefs_file(), R"({"zeta": 1, "alpha": 2, "mid": [true, null]})");
    EXPECT_EQ(_load_prefs_dict().dump(), R"({"zeta":1,"alpha":2,"mid":[true,null]})");
    write_file(prefs_file(), R"({"alpha": 3})");
    EXPECT_EQ(_load_prefs_dict().dump(), R"({"alpha":3})");
}

// ---- saving ----

TEST_F(PrefsTest, Save_FirstSaveCreatesFoldersAndHoldsOnlyItsKeys)
{
    // Neither the folders nor the file exist yet. The expected text also fixes the format: two
    // spaces of indentation, a final newline, and no defaults written for keys that were not
    // given.
    save_prefs({{"context_panel_open", false}});
    EXPECT_EQ(read_file(prefs_file()), "{\n  \"context_panel_open\": false\n}\n");
    // The single name shows that no temporary file stays behind and that a first save makes no
    // backup.
    EXPECT_EQ(folder_names(prefs_folder()), std::vector<std::string>{"preferences.json"});
}

TEST_F(PrefsTest, Save_WritesTheDocumentedFileByteForByte)
{
    const std::string fp = "6880a65269d1744d3a4e0aa341f79e7a8b8f9a0b139c34f38cde775b2c39510c";
    const std::vector<Bookmark> bookmarks = {{0, "Word 1"}, {41, "Caf\xC3\xA9 \xE2\x80\x93 intro"}};
    // The second save does not mention the bookmarks, so it has to carry them over from the disk
    // and put its own three keys after them.
    save_prefs({{"doc_bookmarks", doc_bookmarks_with(_load_prefs_dict(), fp, bookmarks)}});
    save_prefs(
        {{"context_lines", 12}, {"context_panel_open", false}, {"geometry", "1024x700+-8+40"}});
    EXPECT_EQ(read_file(prefs_file()), R"({
  "doc_bookmarks": {
    "6880a65269d1744d3a4e0aa341f79e7a8b8f9a0b139c34f38cde775b2c39510c": [
      {
        "index": 0,
        "label": "Word 1"
      },
      {
        "index": 41,
        "label": "Caf\u00e9 \u2013 intro"
      }
    ]
  },
  "context_lines": 12,
  "context_panel_open": false,
  "geometry": "1024x700+-8+40"
}
)");
}

TEST_F(PrefsTest, Save_ExistingKeysKeepTheirPlace_NewKeysFollowInUpdateOrder)
{
    // The key "a" gets its new value in third place, while "z" and "y" are appended in the order
    // of the update, not of the alphabet. The "note" value passes through with its nesting, its
    // fraction 2.5 and its escaped letter intact.
    write_file(prefs_file(), R"({"b": 1, "note": {"mine": [1, 2.5, "\u00e9"]}, "a": 2})");
    save_prefs({{"z", 1}, {"a", "new"}, {"y", 2}});
    EXPECT_EQ(read_file(prefs_file()), R"({
  "b": 1,
  "note": {
    "mine": [
      1,
      2.5,
      "\u00e9"
    ]
  },
  "a": "new",
  "z": 1,
  "y": 2
}
)");
}

TEST_F(PrefsTest, Save_ToggleOnBookmarksOnlyFile_AppendsAndKeepsBookmarks)
{
    // The blanks around x in the label must survive: a save passes on values it was not asked to
    // change without tidying them.
    write_file(prefs_file(), R"({"doc_bookmarks": {"f": [{"index": 3, "label": " x "}]}})");
    save_prefs({{"context_panel_open", true}});
    const Prefs prefs = _load_prefs_dict();
    EXPECT_EQ(prefs.dump(),
              R"({"doc_bookmarks":{"f":[{"index":3,"label":" x "}]},"context_panel_open":true})");
}

TEST_F(PrefsTest, Save_UpdatesThatAreNoObject_WriteNothing)
{
    // An array and a null have no keys to merge. The save has to stop before it touches the disk,
    // since even a file holding an empty object would fail the check.
    save_prefs(Prefs::array({1, 2}));
    save_prefs(Prefs());
    EXPECT_FALSE(fs::exists(prefs_file()));
}

TEST_F(PrefsTest, Save_OverFileUnparsableAtStart_KeepsItBesideFirst)
{
    // Each start that finds the file unusable: the first save keeps it, then replaces it.
    write_file(prefs_file(), "{\"doc_bookmarks\": {\"f\": [");
    // Called after the damage, as a program start would, so that the next save meets a file
    // already found unusable.
    read_prefs_at_start();
    save_prefs({{"context_lines", 4}});
    write_file(prefs_file(), "[\"a top level that is no object\"]");
    read_prefs_at_start();
    save_prefs({{"context_lines", 5}});

    // The 4 from the first round is gone because the test overwrote that file with the second
    // damaged text. Nothing is merged back from a backup.
    EXPECT_EQ(read_file(prefs_file()), "{\n  \"context_lines\": 5\n}\n");
    std::vector<std::string> backups;
    for (const std::string &name : folder_names(prefs_folder()))
        if (name != "preferences.json")
            backups.push_back(name);
    ASSERT_EQ(backups.size(), 2u) << "one backup per replaced file, none overwritten";
    std::vector<std::string> contents;
    for (const std::string &name : backups) {
        // With position 0, rfind can match only at the very start, so this is a prefix test that
        // leaves the rest of the name open.
        EXPECT_EQ(name.rfind("preferences.json.unreadable-", 0), 0u) << name;
        contents.push_back(read_file(prefs_folder() / name));
    }
    // The order of the backup names is not part of the contract, so the contents are sorted before
    // comparing; '[' comes before '{' in byte order.
    std::sort(contents.begin(), contents.end());
    EXPECT_EQ(contents, (std::vector<std::string>{"[\"a top level that is no object\"]",
                                                  "{\"doc_bookmarks\": {\"f\": ["}));
}

TEST_F(PrefsTest, FileWithANulByte_ReadsAsEmpty_FirstSaveKeepsItWhole)
{
    // The text before the NUL is valid JSON on its own. A reader that stopped there would accept
    // 12 lines, and the next save would drop the bookmarks behind it. The NUL is appended as a
    // char because a string built from one literal would end at it.
    const std::string damaged =
        std::string("{\"context_lines\": 12}") + '\0' + "{\"doc_bookmarks\": {\"f\": []}}";
    write_file(prefs_file(), damaged);
    EXPECT_EQ(*read_prefs_at_start(), Prefs::object());
    const PrefsSaveResult result = save_prefs({{"context_lines", 4}});
    ASSERT_TRUE(result.saved());
    ASSERT_TRUE(result.backup.has_value());
    EXPECT_EQ(read_file(*result.backup), damaged);
    EXPECT_EQ(read_file(prefs_file()), "{\n  \"context_lines\": 4\n}\n");
}

TEST_F(PrefsTest, Save_OverFileEmptyAtStart_NeedsNoBackup)
{
    // An empty file is as unusable as a damaged one, but it holds nothing to lose, so it is
    // replaced without a copy.
    write_file(prefs_file(), "");
    read_prefs_at_start();
    save_prefs({{"context_lines", 4}});
    EXPECT_EQ(folder_names(prefs_folder()), std::vector<std::string>{"preferences.json"});
    EXPECT_EQ(read_context_lines(_load_prefs_dict()), 4);
}

TEST_F(PrefsTest, Save_FileThatCannotBeKept_SaveAbandoned)
{
    fs::create_directories(prefs_file()); // a folder in the file's place cannot be read
    save_prefs({{"context_lines", 4}});
    // The folder can neither be merged with nor kept as a backup, so the save gives up and leaves
    // no backup or temporary file beside it.
    EXPECT_TRUE(fs::is_directory(prefs_file()));
    EXPECT_EQ(folder_names(prefs_folder()), std::vector<std::string>{"preferences.json"});
}

TEST_F(PrefsTest, Save_UnreadableFile_SaveAbandoned)
{
    write_file(prefs_file(), "{\"context_lines\": 7}");
    // The content is good JSON that just cannot be opened. Treating that like a missing file would
    // replace it and lose the 7.
    fs::permissions(prefs_file(), fs::perms::none);
    // Where permissions count, also when the tests run as root.
    ASSERT_TRUE(test::without_file_override([] {
        save_prefs({{"context_lines", 4}});
        return true;
    }));
    // Access has to be given back before the test itself can read the file for the comparison.
    fs::permissions(prefs_file(), fs::perms::owner_read | fs::perms::owner_write);
    EXPECT_EQ(read_file(prefs_file()), "{\"context_lines\": 7}");
    EXPECT_EQ(folder_names(prefs_folder()), std::vector<std::string>{"preferences.json"});
}

TEST_F(PrefsTest, Save_ThatFailsToWrite_LeavesPreviousFileAsItWas)
{
    save_prefs({{"keep", "old"}});
    const std::string before = read_file(prefs_file());
    // A child with a file-size limit: its write of the new file fails part-way.
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // The signal setting and the size limit apply to a whole process, hence the child. With
        // SIGXFSZ ignored, a write beyond the limit returns an error instead of killing the
        // process, so the save's own error path runs.
        std::signal(SIGXFSZ, SIG_IGN);
        const rlimit limit{4096, 4096};
        ::setrlimit(RLIMIT_FSIZE, &limit);
        // The 100000 characters are far above the limit of 4096 bytes, so the file cannot be
        // completed. The child then leaves through _exit; returning from the test body would run
        // the fixture's TearDown and delete the folder the parent still has to check.
        save_prefs({{"big", std::string(100000, 'x')}});
        ::_exit(0);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    // Status 0 is reached only if save_prefs returned normally, so a failed write must not end in
    // an exception or a signal.
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    EXPECT_EQ(read_file(prefs_file()), before);
    EXPECT_EQ(folder_names(prefs_folder()), std::vector<std::string>{"preferences.json"})
        << "the temporary file is removed";
}

TEST_F(PrefsTest, Save_FollowsSymbolicLinkAndKeepsPermissions)
{
    // The real file lies in another folder and has another name. Renaming a new file over the link
    // would cut that connection and leave the old content behind in the target.
    const fs::path real = root / "dotfiles" / "prefs.json";
    write_file(real, "{\"a\": 1}");
    ::chmod(real.c_str(), 0640);
    fs::create_directories(prefs_folder());
    fs::create_symlink(real, prefs_file());
    save_prefs({{"b", 2}});
    EXPECT_TRUE(fs::is_symlink(prefs_file()));
    EXPECT_EQ(read_file(real), "{\n  \"a\": 1,\n  \"b\": 2\n}\n");
    struct stat info;
    ASSERT_EQ(::stat(real.c_str(), &info), 0);
    // A newly created file takes its mode from the umask, so 0640 survives only if the save
    // carries it over.
    EXPECT_EQ(info.st_mode & 07777, 0640u);
}

// ---- what is no regular file, and a file that is not known ----

/// Puts something that is no regular file at path: a named pipe, a link to /dev/zero, a device
/// node; false when the system does not permit making it.
bool make_hostile(char kind, const fs::path &path)
{
    // The two helpers report a refusal through their result, whereas create_symlink throws on
    // failure, so the 'z' case either returns true or does not return.
    switch (kind) {
    case 'p':
        return test::make_fifo(path);
    case 'z':
        fs::create_symlink("/dev/zero", path);
        return true;
    default:
        return test::make_zero_device_node(path);
    }
}

TEST_F(PrefsTest, NotARegularFile_ReadsAsAbsent_SaveNeverReplacesIt)
{
    for (const char kind : {'p', 'z', 'c'}) {
        SCOPED_TRACE(std::string(1, kind));
        // Each kind starts with an empty folder, so that the previous object is not in the way of
        // the next.
        fs::remove_all(prefs_folder());
        fs::create_directories(prefs_folder());
        if (!make_hostile(kind, prefs_file())) {
            ASSERT_EQ(kind, 'c') << "only a device node may be refused";
            continue; // no privilege to make device nodes here
        }
        // The link itself is looked at, not its target: the next test expects 'l' for one. For 'z'
        // the later comparison therefore guards the link.
        const char before = test::kind_at(prefs_file());
        // Opening a pipe that has no writer blocks, and /dev/zero never ends, so a plain call that
        // got this wrong would stall the whole test run.
        const Prefs read = test::without_hanging([] { return _load_prefs_dict(); }, "reading");
        EXPECT_EQ(read, Prefs::object());
        test::without_hanging([] { save_prefs({{"context_lines", 4}}); }, "saving");
        EXPECT_TRUE(test::without_hanging(
            [] {
                // True does not mean written here. It tells the caller that there is nothing to
                // protect or repeat, in contrast to a damaged regular file, for which the same
                // function returns false.
                return save_prefs_from_current([](const Prefs &) {
                    return Prefs{{"doc_bookmarks", Prefs::object()}};
                });
            },
            "saving from the current content"))
            << "nothing unknown was in the way: saving is just switched off";
        EXPECT_EQ(test::kind_at(prefs_file()), before) << "never replaced";
        EXPECT_EQ(folder_names(prefs_folder()), std::vector<std::string>{"preferences.json"});
    }
}

TEST_F(PrefsTest, LinkToADeviceNode_IsNeverReplaced)
{
    // The usual way to switch saving off is a link to /dev/null; as root, renaming a new file
    // over the link's target would replace the device itself. The node here is the test's own.
    const fs::path node = root / "null-device";
    if (!test::make_null_device_node(node))
        GTEST_SKIP() << "this system does not permit making a device node";
    fs::create_directories(prefs_folder());
    fs::create_symlink(node, prefs_file());
    save_prefs({{"context_lines", 4}});
    EXPECT_TRUE(save_prefs_from_current([](const Prefs &) { return Prefs{{"x", 1}}; }));
    // The device, the link and both folders are checked in turn, because a save could replace
    // either object or leave a temporary file next to either one.
    EXPECT_EQ(test::kind_at(node), 'c');
    EXPECT_EQ(test::kind_at(prefs_file()), 'l');
    EXPECT_EQ(folder_names(root), (std::vector<std::string>{"config", "home", "null-device"}));
    EXPECT_EQ(folder_names(prefs_folder()), std::vector<std::string>{"preferences.json"});
}

TEST_F(PrefsTest, Migration_LegacyThatIsNoRegularFile_IsNotCopied)
{
    // The device node is left out, so creating the object needs no privilege and can be demanded
    // below.
    for (const char kind : {'p', 'z'}) {
        SCOPED_TRACE(std::string(1, kind));
        fs::remove(legacy_file());
        fs::remove_all(prefs_folder());
        // The first round leaves the flag set. Without this reset the second kind would never
        // reach the copy, and its checks would pass without testing anything.
        _prefs_migrated = false;
        ASSERT_TRUE(make_hostile(kind, legacy_file()));
        EXPECT_EQ(test::without_hanging([] { return _load_prefs_dict(); }, "migrating"),
                  Prefs::object());
        EXPECT_FALSE(fs::exists(prefs_file()));
        EXPECT_TRUE(_prefs_migrated);
    }
}

TEST_F(PrefsTest, Backup_KeepsTheOriginalsPermissions)
{
    // With two modes, a backup that got one fixed mode or the umask's default would fail in at
    // least one round.
    for (const unsigned mode : {0600u, 0640u}) {
        fs::remove_all(prefs_folder());
        write_file(prefs_file(), "{\"half\": ");
        ASSERT_EQ(::chmod(prefs_file().c_str(), mode), 0);
        read_prefs_at_start();
        save_prefs({{"context_lines", 4}});
        const std::vector<std::string> names = folder_names(prefs_folder());
        ASSERT_EQ(names.size(), 2u);
        struct stat info;
        // The names are sorted, and "preferences.json" is the beginning of the backup's name, so
        // it comes first and index 1 is the backup.
        ASSERT_EQ(::stat((prefs_folder() / names[1]).c_str(), &info), 0) << names[1];
        EXPECT_EQ(info.st_mode & 0777, mode) << names[1];
    }
}

TEST_F(PrefsTest, SaveFromCurrent_FileThatGivesNoObject_IsLeftAlone)
{
    const std::string contents[] = {
        "{\"doc_bookmarks\": {\"a\": [{\"index\": 1, \"lab", // half-written
        "[1, 2]",                                            // another top-level value
        "\xEF\xBB\xBF{}",                                    // not JSON for the reader
    };
    for (const std::string &content : contents) {
        write_file(prefs_file(), content);
        bool called = false;
        // The callback must not run, since there is no current content to hand it. Given an empty
        // map instead, it would return an empty "doc_bookmarks", and the save would wipe out
        // whatever the file still holds.
        EXPECT_FALSE(save_prefs_from_current([&](const Prefs &) {
            called = true;
            return Prefs{{"doc_bookmarks", Prefs::object()}};
        })) << content;
        EXPECT_FALSE(called);
        EXPECT_EQ(read_file(prefs_file()), content);
        EXPECT_EQ(folder_names(prefs_folder()), std::vector<std::string>{"preferences.json"});
    }
}

TEST_F(PrefsTest, SaveFromCurrent_MergesIntoWhatTheFileHolds)
{
    // A missing file counts as an empty object and the save goes ahead, unlike a file that exists
    // but gives no object.
    EXPECT_TRUE(save_prefs_from_current([](const Prefs &current) {
        EXPECT_EQ(current, Prefs::object()) << "no file yet";
        return Prefs{{"a", 1}};
    }));
    EXPECT_TRUE(save_prefs_from_current([](const Prefs &current) {
        // The callback sees the result of the first save: "a" is 1, so "b" becomes 2. If the file
        // had not been read again, at() would throw for the missing key.
        return Prefs{{"b", current.at("a").get<int>() + 1}};
    }));
    EXPECT_EQ(read_file(prefs_file()), "{\n  \"a\": 1,\n  \"b\": 2\n}\n");
}

// ---- reading "context_lines" and "context_panel_open" ----

TEST(ContextLines, ConversionAndClamp)
{
    // Infinity and NaN have no whole-number value and give the default 9, while the finite 1e300
    // is merely too large and is clamped to 20.
    const double inf = std::numeric_limits<double>::infinity();
    const struct
    {
        // Conversion comes first and the clamp to 3 through 20 second: 12.9 is cut to 12, -3.2
        // becomes -3 and is raised to 3, and false counts as 0 and also ends at 3. Text may have
        // white space around it, a sign and decimal digits of other scripts, but "12.5" or "1 2"
        // is refused as a whole and gives 9.
        Prefs value;
        int lines;
    } cases[] = {
        {12, 12},
        {12.9, 12},
        {-3.2, 3},
        {"12", 12},
        {" +12\t", 12},
        {"-12", 3},
        {"\xC2\xA0"
         "15\xE3\x80\x80",
         15},                     // no-break space, ideographic space
        {"\xD9\xA1\xD9\xA2", 12}, // Arabic-Indic digits
        {"12.5", 9},
        {"", 9},
        {"+", 9},
        {"1 2", 9},
        {"twelve", 9},
        {nullptr, 9},
        {true, 3},
        {false, 3},
        {50, 20},
        {-4, 3},
        {1e300, 20},
        {-1e300, 3},
        {inf, 9},
        {std::numeric_limits<double>::quiet_NaN(), 9},
        {std::numeric_limits<std::uint64_t>::max(), 20},
        {"99999999999999999999999", 20},
        {Prefs::array({12}), 9},
        {Prefs::object(), 9},
    };
    // The largest 64-bit value and the long digit string must both end at 20. An overflow that
    // wrapped to a negative number would give 3 instead.
    for (const auto &c : cases)
        EXPECT_EQ(read_context_lines(Prefs{{"context_lines", c.value}}), c.lines) << c.value.dump();
    EXPECT_EQ(read_context_lines(Prefs::object()), CONTEXT_TEXT_LINES_DEFAULT);
    EXPECT_EQ(read_context_lines(Prefs::array()), CONTEXT_TEXT_LINES_DEFAULT);
}

TEST(ContextPanelOpen, OnlyJsonBooleansCount)
{
    EXPECT_FALSE(read_context_panel_open(Prefs{{"context_panel_open", false}}));
    EXPECT_TRUE(read_context_panel_open(Prefs{{"context_panel_open", true}}));
    // The default is true, so 0 and "false" are the telling cases: converting them by truth value
    // or by text would close the panel.
    for (const Prefs &value : {Prefs(0), Prefs(1), Prefs("true"), Prefs("false"), Prefs()})
        EXPECT_TRUE(read_context_panel_open(Prefs{{"context_panel_open", value}})) << value.dump();
    EXPECT_TRUE(read_context_panel_open(Prefs::object()));
}

TEST(JsonWholeNumber, ConversionTable)
{
    // Fractions are cut toward zero, so -12.7 gives -12 and not -13. Text has to be a whole
    // decimal number, which is why "5.0" yields no value although 5.0 as a number would.
    EXPECT_EQ(json_whole_number(12.7), 12);
    EXPECT_EQ(json_whole_number(-12.7), -12);
    EXPECT_EQ(json_whole_number(true), 1);
    EXPECT_EQ(json_whole_number(" 5 "), 5);
    EXPECT_EQ(json_whole_number(Prefs()), std::nullopt);
    EXPECT_EQ(json_whole_number("5.0"), std::nullopt);
    EXPECT_EQ(json_whole_number("0x10"), std::nullopt);
    EXPECT_EQ(json_whole_number(std::numeric_limits<double>::infinity()), std::nullopt);
    // Converting a double outside the range of long long is undefined in C++, so the result has to
    // stop at the largest value.
    EXPECT_EQ(json_whole_number(1e30), std::numeric_limits<long long>::max());
}

} // namespace
} // namespace zelvo

// The window's writer of the preferences file: saves in order, changes that were not saved kept
// for the next one, and a large file written in the background while reads see the changes.
#include "persistence/prefs_writer.h"

#include "persistence/bookmarks.h"
#include "persistence/reading_places.h"
#include "prefs_test_support.h"

#include <QCoreApplication>
#include <QObject>

#include <gtest/gtest.h>

namespace zelvo {
namespace {

using test::read_file;
using test::write_file;

using PrefsWriterTest = test::PrefsTest;

// Returns the change itself rather than applying it. Index and label are captured by copy because
// the writer may keep a change and run it at a later save, when the caller's arguments are gone.
// The 100 matches what the tests pass when they read the bookmarks back.
PrefsChange mark(long long index, const std::string &label)
{
    return [=](Prefs &prefs) { add_doc_bookmark(prefs, "doc", 100, {index, label}); };
}

TEST_F(PrefsWriterTest, SmallFile_SavedWhenSaveReturns)
{
    PrefsWriter writer(nullptr);
    writer.read_at_start();
    std::vector<PrefsSaveResult::State> results;
    // The callback has already run when save returns, so the result can be checked without an
    // event loop.
    writer.save(mark(1, "a"), [&](const PrefsSaveResult &r) { results.push_back(r.state); });
    EXPECT_EQ(results, std::vector{PrefsSaveResult::State::saved});
    EXPECT_EQ(bookmarks_for_document(_load_prefs_dict(), "doc", 100),
              (std::vector<Bookmark>{{1, "a"}}));
}

TEST_F(PrefsWriterTest, ChangesNotSaved_KeptAndMadeFirstAtTheNextSave)
{
    write_file(prefs_file(), R"({"doc_bookmarks": {"doc": [{"index": 0, "label": "x"}]}})");
    PrefsWriter writer(nullptr);
    writer.read_at_start();
    const std::string torn = R"({"doc_bookmarks": {"doc": [{"ind)";
    // The file breaks only after the start read found it whole. Both saves must then refuse and
    // leave the torn text alone.
    write_file(prefs_file(), torn);
    std::vector<std::string> reasons;
    const auto note = [&](const PrefsSaveResult &r) { reasons.push_back(r.reason); };
    writer.save(mark(5, "b"), note);
    writer.save([](Prefs &prefs) { remove_doc_bookmark(prefs, "doc", 100, {0, "x"}); }, note);
    EXPECT_EQ(reasons, (std::vector<std::string>(2, PREFS_UNREADABLE_REASON)));
    EXPECT_EQ(read_file(prefs_file()), torn);
    // What the window reads meanwhile has them, on what the file held when last read whole.
    EXPECT_EQ(bookmarks_for_document(*writer.read("doc"), "doc", 100),
              (std::vector<Bookmark>{{5, "b"}}));

    write_file(prefs_file(), R"({"doc_bookmarks": {"doc": [{"index": 0, "label": "x"}]}})");
    // The kept changes run before the new one on the repaired file: 0 becomes 0 and 5, then 5
    // after the removal, then 5 and 9. Had they been dropped, the result would be 0 and 9.
    writer.save(mark(9, "c"), note);
    EXPECT_EQ(reasons.back(), "");
    EXPECT_EQ(bookmarks_for_document(_load_prefs_dict(), "doc", 100),
              (std::vector<Bookmark>{{5, "b"}, {9, "c"}}));
    EXPECT_EQ(bookmarks_for_document(*writer.read("doc"), "doc", 100),
              (std::vector<Bookmark>{{5, "b"}, {9, "c"}}));
}

TEST_F(PrefsWriterTest, LargeFile_WrittenInTheBackground_ReadsSeeTheChangesAtOnce)
{
    // QCoreApplication refers to argc and argv for as long as it lives, so they are declared
    // before it and outlive it.
    int argc = 1;
    char name[] = "prefs_writer_test";
    char *argv[] = {name, nullptr};
    QCoreApplication application(argc, argv);
    QObject context;

    Prefs large = Prefs::object();
    // The padding alone has PREFS_BACKGROUND_BYTES characters, so the JSON around it takes the
    // file above that size.
    large["padding"] = std::string(std::size_t(PREFS_BACKGROUND_BYTES), 'p');
    large["doc_positions"] = Prefs{{"other", {{"index", 2}, {"word_count", 9}}}};
    write_file(prefs_file(), large.dump());

    PrefsWriter writer(&context);
    writer.read_at_start();
    std::vector<PrefsSaveResult::State> results;
    const auto note = [&](const PrefsSaveResult &r) { results.push_back(r.state); };
    writer.save(mark(3, "m"), note);
    writer.save(
        [](Prefs &prefs) {
            // The new positions are built from the map handed to the change when it runs, which is
            // how the entry for "other" is carried along.
            set_prefs_keys(prefs,
                           Prefs{{"doc_positions", doc_positions_with(prefs, "doc", 7, 100)}});
        },
        note);
    // Handed over only through the event loop; reads do not wait for the saves.
    EXPECT_TRUE(results.empty());
    const std::shared_ptr<const Prefs> seen = writer.read("doc");
    EXPECT_EQ(bookmarks_for_document(*seen, "doc", 100), (std::vector<Bookmark>{{3, "m"}}));
    EXPECT_EQ(doc_position_for(*seen, "doc", 100), 7);
    EXPECT_EQ(doc_position_for(*seen, "other", 9), 2);

    // finish has to come before processEvents: once the background work is done, the event loop
    // can deliver both results. The other way round, the check could run too early.
    writer.finish();
    QCoreApplication::processEvents();
    EXPECT_EQ(results, std::vector(2, PrefsSaveResult::State::saved));
    const std::shared_ptr<const Prefs> written = writer.read("doc");
    EXPECT_EQ(bookmarks_for_document(*written, "doc", 100), (std::vector<Bookmark>{{3, "m"}}));
    EXPECT_EQ(doc_position_for(*written, "doc", 100), 7);
    EXPECT_EQ(written->at("padding").get_ref<const std::string &>().size(),
              std::size_t(PREFS_BACKGROUND_BYTES));
    // Reading the file directly shows that the bookmark reached the disk and not just the writer's
    // own view.
    EXPECT_EQ(bookmarks_for_document(_load_prefs_dict(), "doc", 100),
              (std::vector<Bookmark>{{3, "m"}}));
}

} // namespace
} // namespace zelvo

/*
 * Checks how stored bookmark data becomes a clean list and how a changed list goes back into the
 * preferences. The tests start with one JSON element, then cover sorting, a whole document entry,
 * the lookup by document, and the label and row texts. The later ones replace a document's entry
 * or change a single bookmark in it, comparing serialized text so that key order counts as well.
 * One fixture test takes the same functions through a real save and load. Word indexes count from
 * zero, while the texts shown count from one.
 */
#include "persistence/bookmarks.h"

#include "persistence/json_text.h"
#include "prefs_test_support.h"

#include <gtest/gtest.h>

#include <limits>

namespace zelvo {
namespace {

using BookmarksFileTest = test::PrefsTest;

// Dereferences the parse result unchecked, so pass only well-formed JSON; a typing slip in a
// test's literal is not reported as a failed expectation.
Prefs json(std::string_view text)
{
    return *parse_json_text(text);
}

// Each row is converted for a document of 100 words, so indexes 0 to 99 are accepted. Fractions
// are cut toward zero before the range check: 12.7 gives 12 and -0.9 gives 0, yet -1 is refused.
// Strings must hold a whole number, so "5" passes and "5.5" does not. A bad index drops the
// element, whereas a missing, null or blank label falls back to the one-based word, index 12
// giving "Word 13". Other label types become their JSON text.
TEST(BookmarkElement, ConversionTable)
{
    const struct
    {
        const char *element;
        // Empty when the element must be refused altogether.
        std::optional<Bookmark> bookmark;
    } cases[] = {
        {R"({"index": 12, "label": "Intro"})", Bookmark{12, "Intro"}},
        {R"({"index": 12.7, "label": "a"})", Bookmark{12, "a"}},
        {R"({"index": -0.9, "label": "a"})", Bookmark{0, "a"}},
        {R"({"index": "5", "label": "a"})", Bookmark{5, "a"}},
        {R"({"index": " -0 ", "label": "a"})", Bookmark{0, "a"}},
        {R"({"index": true, "label": "a"})", Bookmark{1, "a"}},
        {R"({"index": false, "label": "a"})", Bookmark{0, "a"}},
        {R"({"index": 99, "label": "last"})", Bookmark{99, "last"}},
        {R"({"index": 100, "label": "a"})", std::nullopt}, // equal to the word count
        {R"({"index": -1, "label": "a"})", std::nullopt},
        {R"({"label": "a"})", std::nullopt},
        {R"({"index": null, "label": "a"})", std::nullopt},
        {R"({"index": "5.5", "label": "a"})", std::nullopt},
        {R"({"index": "five", "label": "a"})", std::nullopt},
        {R"({"index": [5], "label": "a"})", std::nullopt},
        {R"({"index": {}, "label": "a"})", std::nullopt},
        {R"({"index": 1e300, "label": "a"})", std::nullopt},
        {R"({"index": 12})", Bookmark{12, "Word 13"}},
        {R"({"index": 12, "label": ""})", Bookmark{12, "Word 13"}},
        {R"({"index": 12, "label": " \t\n "})", Bookmark{12, "Word 13"}},
        {R"({"index": 12, "label": "\u3000 Intro\u00a0"})", Bookmark{12, "Intro"}},
        {R"({"index": 12, "label": "\u200bzero width"})", Bookmark{12, "\xE2\x80\x8Bzero width"}},
        {R"({"index": 12, "label": null})", Bookmark{12, "Word 13"}},
        {R"({"index": 12, "label": 7})", Bookmark{12, "7"}},
        {R"({"index": 12, "label": 2.5})", Bookmark{12, "2.5"}},
        {R"({"index": 12, "label": true})", Bookmark{12, "true"}},
        {R"({"index": 12, "label": [1, "\u00e9"]})", Bookmark{12, "[1,\"\xC3\xA9\"]"}},
        {R"({"index": 12, "label": {"k": 1}})", Bookmark{12, "{\"k\":1}"}},
        {R"(5)", std::nullopt},
        {R"("x")", std::nullopt},
        {R"(null)", std::nullopt},
        {R"([12, "a"])", std::nullopt},
    };
    for (const auto &c : cases) {
        const std::optional<Bookmark> got = bookmark_from_element(json(c.element), 100);
        EXPECT_EQ(got.has_value(), c.bookmark.has_value()) << c.element;
        // Both sides must hold a value before they are dereferenced; a mismatch was already
        // reported by the expectation above.
        if (got && c.bookmark) {
            EXPECT_EQ(*got, *c.bookmark) << c.element << " gave " << got->label;
        }
    }
    // No file holds them, but a value built in memory may.
    for (const double index :
         {std::numeric_limits<double>::infinity(), std::numeric_limits<double>::quiet_NaN()})
        EXPECT_FALSE(bookmark_from_element(Prefs{{"index", index}, {"label", "a"}}, 100));
}

TEST(BookmarkOrder, IndexThenLabelByCodePoint)
{
    std::vector<Bookmark> bookmarks = {
        {5, "b"},
        {5, "B"},
        {1, "z"},
        {5, "\xF0\x9F\x98\x80"}, // U+1F600, above U+FF21 although UTF-16 would put it below
        {5, "\xEF\xBC\xA1"},     // U+FF21
        {0, "a"},
    };
    sort_bookmarks(bookmarks);
    // Equal indexes fall back to the label: "B" (0x42) precedes "b" (0x62), and the UTF-8 lead
    // byte 0xEF precedes 0xF0, which matches code point order.
    const std::vector<Bookmark> expected = {
        {0, "a"}, {1, "z"}, {5, "B"}, {5, "b"}, {5, "\xEF\xBC\xA1"}, {5, "\xF0\x9F\x98\x80"},
    };
    EXPECT_EQ(bookmarks, expected);
}

TEST(BookmarkEntry, SkipsBadElementsAndSorts)
{
    // With 250 words, the bare 3 and index 250 are dropped. The string "2" becomes 2, " two " is
    // trimmed, and the survivors are then sorted, which puts "B" ahead of "b".
    const Prefs entry = json(R"([{"index": 9, "label": "b"}, 3, {"index": 9, "label": "B"},
                                 {"index": 250}, {"index": "2", "label": " two "}])");
    const std::vector<Bookmark> expected = {{2, "two"}, {9, "B"}, {9, "b"}};
    EXPECT_EQ(bookmarks_from_entry(entry, 250), expected);
    // An entry that is not an array, null included, counts as having no bookmarks.
    EXPECT_TRUE(bookmarks_from_entry(json(R"({"index": 1})"), 250).empty());
    EXPECT_TRUE(bookmarks_from_entry(Prefs(), 250).empty());
}

TEST(BookmarkEntry, FindsTheDocumentInAPreferencesMap)
{
    const Prefs prefs = json(R"({"doc_bookmarks": {"fp1": [{"index": 1, "label": "x"}],
                                                   "fp2": {"index": 1}}})");
    EXPECT_EQ(bookmarks_for_document(prefs, "fp1", 10), (std::vector<Bookmark>{{1, "x"}}));
    // An entry of the wrong shape, an unknown document, a doc_bookmarks value that is no map and a
    // missing key all give an empty list.
    EXPECT_TRUE(bookmarks_for_document(prefs, "fp2", 10).empty());
    EXPECT_TRUE(bookmarks_for_document(prefs, "fp3", 10).empty());
    EXPECT_TRUE(bookmarks_for_document(json(R"({"doc_bookmarks": [1]})"), "fp1", 10).empty());
    EXPECT_TRUE(bookmarks_for_document(Prefs::object(), "fp1", 10).empty());
}

TEST(BookmarkText, LabelsAndRows)
{
    EXPECT_EQ(default_bookmark_label(0), "Word 1");
    EXPECT_EQ(bookmark_label_or_default("  ", 41), "Word 42");
    EXPECT_EQ(bookmark_label_or_default(" Intro ", 41), "Intro");
    EXPECT_EQ(bookmark_row_text({0, "Intro"}, 250), "Intro  (word 1 / 250)");
    // The last word has index 249 of 250 and is shown as word 250.
    EXPECT_EQ(bookmark_row_text({249, "End"}, 250), "End  (word 250 / 250)");
}

TEST(DocBookmarks, EntryReplacedInPlaceOrAppended_OthersCarriedOver)
{
    const Prefs prefs = json(R"({"geometry": "1024x700",
        "doc_bookmarks": {"a": [{"index": 1, "label": "x"}], "b": "odd", "c": [1, 2]}})");
    const std::vector<Bookmark> list = {{3, "three"}, {7, "seven"}};
    // "b" keeps its place between "a" and "c", and the malformed "c" is carried over untouched:
    // only the named document's entry is rewritten.
    EXPECT_EQ(doc_bookmarks_with(prefs, "b", list).dump(),
              R"({"a":[{"index":1,"label":"x"}],"b":[{"index":3,"label":"three"},)"
              R"({"index":7,"label":"seven"}],"c":[1,2]})");
    EXPECT_EQ(doc_bookmarks_with(prefs, "new", {}).dump(),
              R"({"a":[{"index":1,"label":"x"}],"b":"odd","c":[1,2],"new":[]})");
    // A doc_bookmarks value that is not a map cannot be extended, so a new map takes its place.
    EXPECT_EQ(doc_bookmarks_with(json(R"({"doc_bookmarks": 5})"), "a", list).dump(),
              R"({"a":[{"index":3,"label":"three"},{"index":7,"label":"seven"}]})");
    EXPECT_EQ(doc_bookmarks_with(Prefs::object(), "a", {}).dump(), R"({"a":[]})");
}

TEST_F(BookmarksFileTest, SavedListComesBackAndOtherDocumentsSurvive)
{
    // The spaces around this label would be lost if saving one document's list also normalized the
    // others.
    save_prefs({{"doc_bookmarks", json(R"({"other": [{"index": 4, "label": " keep me "}]})")}});
    const std::vector<Bookmark> list = {{0, "Caf\xC3\xA9"}, {2, "two"}};
    // The new map is built from what was just loaded; building it from an empty object would leave
    // "other" out of the saved value.
    save_prefs({{"doc_bookmarks", doc_bookmarks_with(_load_prefs_dict(), "mine", list)}});
    const Prefs prefs = _load_prefs_dict();
    // With 3 words, index 2 is the highest that survives reading.
    EXPECT_EQ(bookmarks_for_document(prefs, "mine", 3), list);
    EXPECT_EQ(prefs["doc_bookmarks"]["other"][0]["label"], " keep me ");

    // Removing the last bookmark keeps the document with an empty array.
    save_prefs({{"doc_bookmarks", doc_bookmarks_with(_load_prefs_dict(), "mine", {})}});
    EXPECT_EQ(_load_prefs_dict()["doc_bookmarks"]["mine"], Prefs::array());
}

TEST(DocBookmarks, OneAddedOrRemoved_OnWhatTheFileHoldsAtTheSave)
{
    // These calls change the preferences in place and rewrite the document's list in corrected
    // form: with 10 words, the stored index 99 disappears while 2 is sorted before 5. An existing
    // doc_bookmarks key keeps its position even when its value is replaced, and a missing one is
    // appended. Removing from a document with no entry leaves an empty array.
    const struct
    {
        const char *prefs;
        bool add;
        Bookmark bookmark;
        const char *after; // the whole map, for a document "d" of 10 words
    } cases[] = {
        // Another window's bookmark of the same document stays; odd entries are corrected.
        {R"({"doc_bookmarks": {"d": [{"index": 5, "label": "theirs"}, {"index": 99}]}})",
         true,
         {2, "mine"},
         R"({"doc_bookmarks":{"d":[{"index":2,"label":"mine"},{"index":5,"label":"theirs"}]}})"},
        {R"({"x": 1})",
         true,
         {0, "a"},
         R"({"x":1,"doc_bookmarks":{"d":[{"index":0,"label":"a"}]}})"},
        {R"({"doc_bookmarks": 5, "x": 1})",
         true,
         {0, "a"},
         R"({"doc_bookmarks":{"d":[{"index":0,"label":"a"}]},"x":1})"},
        // The first equal one goes; none equal leaves the others.
        {R"({"doc_bookmarks": {"e": [], "d": [{"index": 1, "label": "a"},
                                               {"index": 1, "label": "a"}]}})",
         false,
         {1, "a"},
         R"({"doc_bookmarks":{"e":[],"d":[{"index":1,"label":"a"}]}})"},
        {R"({"doc_bookmarks": {"d": [{"index": 1, "label": "a"}]}})",
         false,
         {1, "b"},
         R"({"doc_bookmarks":{"d":[{"index":1,"label":"a"}]}})"},
        {R"({})", false, {1, "a"}, R"({"doc_bookmarks":{"d":[]}})"},
    };
    for (const auto &c : cases) {
        Prefs prefs = json(c.prefs);
        if (c.add)
            add_doc_bookmark(prefs, "d", 10, c.bookmark);
        else
            remove_doc_bookmark(prefs, "d", 10, c.bookmark);
        EXPECT_EQ(prefs.dump(), c.after) << c.prefs;
    }
}

} // namespace
} // namespace zelvo

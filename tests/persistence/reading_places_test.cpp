#include "persistence/reading_places.h"

#include "persistence/json_text.h"
#include "prefs_test_support.h"

#include <gtest/gtest.h>

#include <string>

namespace zelvo {
namespace {

using ReadingPlacesFileTest = test::PrefsTest;

Prefs json(std::string_view text)
{
    return *parse_json_text(text);
}

std::string fingerprint(int n)
{
    std::string fp = std::to_string(n);
    return std::string(64 - fp.size(), 'a') + fp;
}

std::vector<std::string> keys_of(const Prefs &object)
{
    std::vector<std::string> keys;
    for (const auto &item : object.items())
        keys.push_back(item.key());
    return keys;
}

TEST(DocPosition, ReadingTable)
{
    const struct
    {
        const char *prefs;
        std::optional<long long> position; // for document "fp" of 100 words
    } cases[] = {
        {R"({"doc_positions": {"fp": {"index": 41, "word_count": 100}}})", 41},
        {R"({"doc_positions": {"fp": {"index": 0, "word_count": 100}}})", 0},
        {R"({"doc_positions": {"fp": {"index": 99, "word_count": 100}}})", 99},
        {R"({"doc_positions": {"fp": {"index": 41}}})", 41},
        {R"({"doc_positions": {"fp": {"index": 41.9, "word_count": 100.0}}})", 41},
        {R"({"doc_positions": {"fp": {"index": "41", "word_count": "100"}}})", 41},
        {R"({"doc_positions": {"fp": {"index": 100, "word_count": 100}}})", std::nullopt},
        {R"({"doc_positions": {"fp": {"index": -1, "word_count": 100}}})", std::nullopt},
        {R"({"doc_positions": {"fp": {"index": 41, "word_count": 101}}})", std::nullopt},
        {R"({"doc_positions": {"fp": {"index": 41, "word_count": null}}})", std::nullopt},
        {R"({"doc_positions": {"fp": {"index": null, "word_count": 100}}})", std::nullopt},
        {R"({"doc_positions": {"fp": {"word_count": 100}}})", std::nullopt},
        {R"({"doc_positions": {"fp": 41}})", std::nullopt},
        {R"({"doc_positions": {"fp": [41, 100]}})", std::nullopt},
        {R"({"doc_positions": {"other": {"index": 41, "word_count": 100}}})", std::nullopt},
        {R"({"doc_positions": [{"index": 41, "word_count": 100}]})", std::nullopt},
        {R"({"doc_positions": "fp"})", std::nullopt},
        // An older file, without the key.
        {R"({"doc_bookmarks": {"fp": [{"index": 41, "label": "a"}]}, "context_lines": 9})",
         std::nullopt},
        {R"([])", std::nullopt},
    };
    for (const auto &c : cases)
        EXPECT_EQ(doc_position_for(json(c.prefs), "fp", 100), c.position) << c.prefs;
}

TEST(DocPosition, SavedEntryGoesLastAndReplacesItsOldOne)
{
    const struct
    {
        const char *prefs;
        const char *expected; // the "doc_positions" value after saving "b" at 7 of 50
    } cases[] = {
        {R"({})", R"({"b": {"index": 7, "word_count": 50}})"},
        {R"({"doc_positions": 3})", R"({"b": {"index": 7, "word_count": 50}})"},
        {R"({"doc_positions": {"a": {"index": 1, "word_count": 2}}})",
         R"({"a": {"index": 1, "word_count": 2}, "b": {"index": 7, "word_count": 50}})"},
        {R"({"doc_positions": {"b": {"index": 1, "word_count": 50}, "a": "kept as it is"}})",
         R"({"a": "kept as it is", "b": {"index": 7, "word_count": 50}})"},
    };
    for (const auto &c : cases) {
        const Prefs saved = doc_positions_with(json(c.prefs), "b", 7, 50);
        EXPECT_EQ(format_json_text(saved), format_json_text(json(c.expected))) << c.prefs;
    }
}

TEST(DocPosition, FurthestReadingTable)
{
    const struct
    {
        const char *entry; // of document "fp" of 100 words
        std::optional<long long> furthest;
    } cases[] = {
        {R"({"index": 41, "word_count": 100, "furthest": 90})", 90},
        {R"({"index": 41, "word_count": 100})", 41}, // the older form: the place itself
        {R"({"index": 41, "furthest": "90"})", 90},
        {R"({"index": 41, "word_count": 100, "furthest": 90.7})", 90},
        {R"({"index": 41, "word_count": 100, "furthest": 99})", 99},
        {R"({"index": 41, "word_count": 100, "furthest": 100})", 41}, // beyond the text
        {R"({"index": 41, "word_count": 100, "furthest": 12})", 41},  // never behind the place
        {R"({"index": 41, "word_count": 100, "furthest": null})", 41},
        {R"({"index": 41, "word_count": 100, "furthest": [90]})", 41},
        {R"({"index": 41, "word_count": 101, "furthest": 90})", std::nullopt}, // other words
        {R"({"word_count": 100, "furthest": 90})", std::nullopt},              // no place
    };
    for (const auto &c : cases) {
        Prefs prefs = Prefs::object();
        prefs["doc_positions"]["fp"] = json(c.entry);
        EXPECT_EQ(doc_furthest_for(prefs, "fp", 100), c.furthest) << c.entry;
        // The place itself reads as it always did, whatever "furthest" holds.
        if (c.furthest) {
            EXPECT_EQ(doc_position_for(prefs, "fp", 100), 41) << c.entry;
        }
    }
}

TEST(DocPosition, FurthestSavedBesideThePlaceAndNeverShrinks)
{
    const struct
    {
        const char *stored; // the "doc_positions" entry of "b" before, if any
        long long index;
        long long furthest; // the window's own, -1 for none
        const char *expected;
    } cases[] = {
        {nullptr, 7, -1, R"({"index": 7, "word_count": 50})"},
        {nullptr, 7, 7, R"({"index": 7, "word_count": 50})"},
        {nullptr, 7, 30, R"({"index": 7, "word_count": 50, "furthest": 30})"},
        // Another window read further: that place stays.
        {R"({"index": 2, "word_count": 50, "furthest": 40})", 7, 30,
         R"({"index": 7, "word_count": 50, "furthest": 40})"},
        // An older window wrote its place without a furthest: the place counts as one.
        {R"({"index": 44, "word_count": 50})", 7, 30,
         R"({"index": 7, "word_count": 50, "furthest": 44})"},
        // Counted in another word list: it means nothing here.
        {R"({"index": 44, "word_count": 60, "furthest": 48})", 7, 30,
         R"({"index": 7, "word_count": 50, "furthest": 30})"},
        {R"({"index": 3, "word_count": 50, "furthest": 5})", 7, 7,
         R"({"index": 7, "word_count": 50})"},
    };
    for (const auto &c : cases) {
        Prefs prefs = Prefs::object();
        if (c.stored)
            prefs["doc_positions"]["b"] = json(c.stored);
        const Prefs saved = doc_positions_with(prefs, "b", c.index, 50, c.furthest);
        EXPECT_EQ(format_json_text(saved["b"]), format_json_text(json(c.expected)))
            << (c.stored ? c.stored : "none") << " " << c.furthest;
    }
}

TEST(DocPosition, AtMost500DocumentsTheLeastRecentlyReadDroppedFirst)
{
    const auto stored = [](int documents) {
        Prefs all = Prefs::object();
        for (int n = 0; n < documents; ++n)
            all[fingerprint(n)] = Prefs{{"index", n}, {"word_count", 1000}};
        return Prefs{{"doc_positions", all}};
    };
    const struct
    {
        int stored;
        int saved; // the document saved: one of the stored ones, or a new one
        int first; // the oldest document kept afterwards
        std::size_t size;
    } cases[] = {
        {499, 1000, 0, 500}, // room for one more
        {500, 1000, 1, 500}, // a new one pushes out the oldest
        {500, 0, 1, 500},    // the oldest read again moves to the end: nothing dropped
        {500, 250, 0, 500},
        {620, 1000, 121, 500}, // a file from elsewhere with too many is cut to the newest
    };
    for (const auto &c : cases) {
        const Prefs saved = doc_positions_with(stored(c.stored), fingerprint(c.saved), 3, 1000);
        const std::vector<std::string> keys = keys_of(saved);
        ASSERT_EQ(keys.size(), c.size) << c.stored << " then " << c.saved;
        EXPECT_EQ(keys.front(), fingerprint(c.first)) << c.stored << " then " << c.saved;
        EXPECT_EQ(keys.back(), fingerprint(c.saved));
        EXPECT_EQ(saved[fingerprint(c.saved)]["index"], 3);
    }
}

TEST_F(ReadingPlacesFileTest, PositionsOfManyDocumentsSurviveSavesBesideTheOtherKeys)
{
    // A file that holds 500 documents' positions, the oldest first, and keys of its own.
    Prefs positions = Prefs::object();
    for (int n = 0; n < 500; ++n)
        positions[fingerprint(n)] = Prefs{{"index", n}, {"word_count", 1000}};
    Prefs file = json(R"({"note": "mine", "doc_bookmarks": {"x": [{"index": 1, "label": "a"}]}})");
    file["doc_positions"] = positions;
    file["geometry"] = "1000x700+5+5";
    test::write_file(prefs_file(), format_json_text(file));

    for (const int n : {500, 501, 502})
        save_prefs(Prefs{
            {"doc_positions", doc_positions_with(_load_prefs_dict(), fingerprint(n), n, 1000)}});
    const Prefs prefs = _load_prefs_dict();
    EXPECT_EQ(keys_of(prefs),
              (std::vector<std::string>{"note", "doc_bookmarks", "doc_positions", "geometry"}));
    EXPECT_EQ(prefs["doc_bookmarks"], json(R"({"x": [{"index": 1, "label": "a"}]})"));
    EXPECT_EQ(prefs["doc_positions"].size(), DOC_POSITIONS_MAX);
    const struct
    {
        int document;
        std::optional<long long> position;
    } cases[] = {{0, std::nullopt}, {2, std::nullopt}, {3, 3}, {499, 499}, {502, 502}};
    for (const auto &c : cases)
        EXPECT_EQ(doc_position_for(prefs, fingerprint(c.document), 1000), c.position) << c.document;
}

TEST(RecentSources, ReadingTable)
{
    using S = RecentSource;
    const struct
    {
        const char *prefs;
        std::vector<RecentSource> sources;
    } cases[] = {
        {R"({})", {}},
        {R"({"recent_sources": {"kind": "url"}})", {}},
        {R"({"recent_sources": [{"kind": "url", "source": "http://a/", "fingerprint": "f1"},
                                {"kind": "pdf", "source": "/b.pdf", "fingerprint": "f2"},
                                {"kind": "text", "source": "/c.txt"}]})",
         {S{SourceKind::url, "http://a/", "f1"}, S{SourceKind::pdf, "/b.pdf", "f2"},
          S{SourceKind::text, "/c.txt", ""}}},
        // Skipped: unknown kinds, missing or empty sources, no objects, repeats.
        {R"({"recent_sources": [{"kind": "ftp", "source": "x"}, {"kind": "pdf", "source": ""},
                                {"kind": "pdf"}, {"kind": "pdf", "source": 5}, "x", null,
                                {"kind": "text", "source": "/c.txt", "fingerprint": 7},
                                {"kind": "text", "source": "/c.txt", "fingerprint": "f"},
                                {"kind": "pdf", "source": "/c.txt", "fingerprint": "g"}]})",
         {S{SourceKind::text, "/c.txt", ""}, S{SourceKind::pdf, "/c.txt", "g"}}},
    };
    for (const auto &c : cases)
        EXPECT_EQ(recent_sources_from(json(c.prefs)), c.sources) << c.prefs;
}

TEST(RecentSources, OpenedSourceFirstWithoutRepeatsAtMostTen)
{
    Prefs prefs = Prefs::object();
    for (int n = 0; n < 12; ++n)
        prefs["recent_sources"] = recent_sources_with(
            prefs, RecentSource{SourceKind::text, "/doc" + std::to_string(n), fingerprint(n)});
    std::vector<RecentSource> sources = recent_sources_from(prefs);
    ASSERT_EQ(sources.size(), RECENT_SOURCES_MAX);
    EXPECT_EQ(sources.front().source, "/doc11");
    EXPECT_EQ(sources.back().source, "/doc2");

    // Opening one again brings it to the front with the fingerprint it gave now.
    prefs["recent_sources"] =
        recent_sources_with(prefs, RecentSource{SourceKind::text, "/doc5", "changed"});
    sources = recent_sources_from(prefs);
    ASSERT_EQ(sources.size(), RECENT_SOURCES_MAX);
    EXPECT_EQ(sources[0], (RecentSource{SourceKind::text, "/doc5", "changed"}));
    EXPECT_EQ(sources[1].source, "/doc11");
    EXPECT_EQ(sources.back().source, "/doc2");
    EXPECT_EQ(format_json_text(prefs["recent_sources"][0]),
              "{\n  \"kind\": \"text\",\n  \"source\": \"/doc5\",\n  \"fingerprint\": "
              "\"changed\"\n}\n");
}

TEST(RecentSources, AddressesWithoutUserNameAndPassword)
{
    const struct
    {
        const char *address;
        const char *kept;
    } cases[] = {
        {"https://ann:s3cret@example.com/a", "https://example.com/a"},
        {"http://ann@example.com:8080/a?b=c", "http://example.com:8080/a?b=c"},
        {"https://a:b@c@example.com/", "https://example.com/"},
        {"https://example.com/a?mail=x@y#z@w", "https://example.com/a?mail=x@y#z@w"},
        {"ann:pw@example.com/page", "example.com/page"},
        {"https://example.com", "https://example.com"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(without_user_info(c.address), c.kept) << c.address;

    // Stored without them when remembered, and read without them from an older file.
    const Prefs stored =
        recent_sources_with(Prefs::object(), {SourceKind::url, "https://ann:pw@h/x", "f"});
    EXPECT_EQ(stored[0]["source"], "https://h/x");
    EXPECT_EQ(recent_sources_from(json(R"({"recent_sources": [
                  {"kind": "url", "source": "https://ann:pw@h/x"},
                  {"kind": "url", "source": "https://h/x"},
                  {"kind": "text", "source": "/ann:pw@h/x"}]})")),
              (std::vector<RecentSource>{{SourceKind::url, "https://h/x", ""},
                                         {SourceKind::text, "/ann:pw@h/x", ""}}));
}

TEST(ReadingBounds, PositionsAndRecentSourcesCutToTheProgramsBounds)
{
    Prefs positions = Prefs::object();
    for (int n = 0; n < 700; ++n)
        positions[fingerprint(n)] = Prefs{{"index", n}};
    keep_newest_doc_positions(positions);
    ASSERT_EQ(positions.size(), DOC_POSITIONS_MAX);
    EXPECT_EQ(positions.begin().key(), fingerprint(200));
    EXPECT_EQ(positions.back()["index"], 699);

    Prefs list = Prefs::array({Prefs{{"kind", "ftp"}}});
    for (int n = 0; n < 30; ++n)
        list.push_back(Prefs{{"kind", "text"}, {"source", "/f" + std::to_string(n % 11)}});
    keep_first_recent_sources(list);
    EXPECT_EQ(list.size(), 11u) << "up to the tenth usable one";
    Prefs not_a_list = Prefs::object();
    keep_first_recent_sources(not_a_list);
    EXPECT_EQ(not_a_list, Prefs::object());
}

} // namespace
} // namespace zelvo

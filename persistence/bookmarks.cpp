/*
 * Turns the "doc_bookmarks" part of a preferences map into sorted bookmark lists and back. Reading
 * narrows from the map to one document's array and then to its elements, where an unusable element
 * is dropped without failing the others. Writing goes two ways: one rebuilds the value from a list
 * the caller holds, the other edits one entry inside the map after reading it by the same rules.
 * These functions work on the map in memory alone, so a change lasts only once the caller saves
 * it. Sorting, checking and inserting share one comparison and must keep doing so, or a binary
 * search would miss its place.
 */
#include "persistence/bookmarks.h"

#include "persistence/text_rules.h"

#include "core/text_space.h"

#include <algorithm>

namespace zelvo {

namespace {

// std::string compares bytes as unsigned, and UTF-8 byte order is code-point order.
bool in_bookmark_order(const Bookmark &a, const Bookmark &b)
{
    // The label decides only between equal indexes: (4, "b") comes before (10, "a").
    return a.index != b.index ? a.index < b.index : a.label < b.label;
}

} // namespace

std::string default_bookmark_label(long long index)
{
    return "Word " + std::to_string(index + 1);
}

std::string bookmark_label_or_default(std::string_view text, long long index)
{
    // The view points into text, so the result is copied into a string of its own.
    const std::string_view label = trim_token_space(text);
    return label.empty() ? default_bookmark_label(index) : std::string(label);
}

std::optional<Bookmark> bookmark_from_element(const Prefs &element, long long word_count)
{
    if (!element.is_object())
        return std::nullopt;
    const auto index_it = element.find("index");
    // A missing index becomes -1, which the range test below refuses along with a value that does
    // not convert.
    const std::optional<long long> index =
        index_it == element.end() ? -1 : json_whole_number(*index_it);
    if (!index || *index < 0 || *index >= word_count)
        return std::nullopt;
    std::string label;
    // An absent or null label stays empty and ends as the default. A label stored as the number 12
    // becomes "12". The replace handler keeps dump from throwing on invalid UTF-8.
    if (const auto it = element.find("label"); it != element.end()) {
        if (it->is_string())
            label = it->get_ref<const Prefs::string_t &>();
        else if (!it->is_null())
            label = it->dump(-1, ' ', false, Prefs::error_handler_t::replace);
    }
    return Bookmark{*index, bookmark_label_or_default(label, *index)};
}

std::vector<Bookmark> bookmarks_from_entry(const Prefs &entry, long long word_count)
{
    std::vector<Bookmark> bookmarks;
    if (!entry.is_array())
        return bookmarks;
    // Room for the ones the reader adds: a long list then takes one without moving house.
    bookmarks.reserve(entry.size() + entry.size() / 4);
    for (const Prefs &element : entry)
        if (std::optional<Bookmark> bookmark = bookmark_from_element(element, word_count))
            bookmarks.push_back(std::move(*bookmark));
    // The program writes them in order: a long list is then checked once, not sorted again.
    if (!std::is_sorted(bookmarks.begin(), bookmarks.end(), in_bookmark_order))
        sort_bookmarks(bookmarks);
    return bookmarks;
}

std::vector<Bookmark> bookmarks_for_document(const Prefs &prefs, std::string_view doc_fp,
                                             long long word_count)
{
    if (!prefs.is_object())
        return {};
    const auto all = prefs.find("doc_bookmarks");
    if (all == prefs.end() || !all->is_object())
        return {};
    const auto entry = all->find(doc_fp);
    if (entry == all->end())
        return {};
    return bookmarks_from_entry(*entry, word_count);
}

void sort_bookmarks(std::vector<Bookmark> &bookmarks)
{
    std::stable_sort(bookmarks.begin(), bookmarks.end(), in_bookmark_order);
}

void insert_bookmark(std::vector<Bookmark> &bookmarks, Bookmark bookmark)
{
    // The list must be sorted already. Finding the place takes few comparisons, but the insertion
    // still shifts the later elements.
    const auto at =
        std::upper_bound(bookmarks.begin(), bookmarks.end(), bookmark, in_bookmark_order);
    bookmarks.insert(at, std::move(bookmark));
}

std::string bookmark_row_text(const Bookmark &bookmark, long long word_count)
{
    return bookmark.label + "  (word " + std::to_string(bookmark.index + 1) + " / " +
           std::to_string(word_count) + ")";
}

Prefs doc_bookmarks_with(Prefs prefs, std::string_view doc_fp,
                         const std::vector<Bookmark> &bookmarks)
{
    // prefs is this function's own copy, so the other documents' entries can be moved out of it.
    Prefs all = Prefs::object();
    if (prefs.is_object())
        if (const auto it = prefs.find("doc_bookmarks"); it != prefs.end() && it->is_object())
            all = std::move(*it);
    Prefs entry = Prefs::array();
    for (const Bookmark &bookmark : bookmarks)
        entry.push_back(Prefs{{"index", bookmark.index}, {"label", bookmark.label}});
    all[std::string(doc_fp)] = std::move(entry);
    return all;
}

namespace {

Prefs entry_of(const std::vector<Bookmark> &bookmarks)
{
    // Starting from an array makes an empty list save as [] and not as null.
    Prefs entry = Prefs::array();
    for (const Bookmark &bookmark : bookmarks)
        entry.push_back(Prefs{{"index", bookmark.index}, {"label", bookmark.label}});
    return entry;
}

// The edit sees only elements that pass the reading rules, and the whole entry is written back
// from them. With 400 words, a stored index of 500 is therefore gone after the next edit.
template<typename Edit>
void edit_doc_bookmarks(Prefs &prefs, std::string_view doc_fp, long long word_count, Edit edit)
{
    if (!prefs.is_object())
        return;
    // Indexing creates a null member when there is none, which the test below turns into an
    // object.
    Prefs &all = prefs["doc_bookmarks"];
    if (!all.is_object())
        all = Prefs::object();
    const auto entry = all.find(doc_fp);
    std::vector<Bookmark> bookmarks;
    if (entry != all.end())
        bookmarks = bookmarks_from_entry(*entry, word_count);
    edit(bookmarks);
    if (entry != all.end()) {
        *entry = entry_of(bookmarks);
    } else {
        // Searched for already: appended without the ordered map's second search through
        // what may be the entries of a great many documents.
        auto &members = all.get_ref<Prefs::object_t &>();
        // The base vector does not look for duplicate keys, so this relies on find having failed
        // just above. The iterator entry must not be used after it, as growth may move the
        // members.
        static_cast<std::vector<std::pair<const std::string, Prefs>> &>(members).emplace_back(
            std::string(doc_fp), entry_of(bookmarks));
    }
}

} // namespace

void add_doc_bookmark(Prefs &prefs, std::string_view doc_fp, long long word_count,
                      const Bookmark &bookmark)
{
    edit_doc_bookmarks(prefs, doc_fp, word_count, [&](std::vector<Bookmark> &bookmarks) {
        // An equal bookmark is not looked for, so adding the same one twice keeps both.
        bookmarks.push_back(bookmark);
        sort_bookmarks(bookmarks);
    });
}

void remove_doc_bookmark(Prefs &prefs, std::string_view doc_fp, long long word_count,
                         const Bookmark &bookmark)
{
    edit_doc_bookmarks(prefs, doc_fp, word_count, [&](std::vector<Bookmark> &bookmarks) {
        // Index and label must both match. Stored labels were trimmed or defaulted when read, so
        // bookmark needs its label in that form. Erasing keeps the order, hence no sort.
        if (const auto it = std::find(bookmarks.begin(), bookmarks.end(), bookmark);
            it != bookmarks.end())
            bookmarks.erase(it);
    });
}

} // namespace zelvo

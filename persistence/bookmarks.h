#pragma once

#include "persistence/prefs_store.h"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace zelvo {

/// A named reading position: a 0-based word index and a trimmed, non-empty UTF-8 label.
struct Bookmark
{
    long long index = 0;
    std::string label;

    friend bool operator==(const Bookmark &, const Bookmark &) = default;
};

/// "Word {n}", n being index + 1.
std::string default_bookmark_label(long long index);

/// text without white space at either end, or the default label for index when nothing is left.
std::string bookmark_label_or_default(std::string_view text, long long index);

/// One element of a document's stored array as a bookmark of a document of word_count words;
/// no value when the element is skipped (not an object, an index that does not convert or is
/// outside 0..word_count-1). A label that is not a string is taken as its compact JSON text,
/// null as no label.
std::optional<Bookmark> bookmark_from_element(const Prefs &element, long long word_count);

/// All bookmarks of a document's stored entry (anything but an array gives none), in bookmark
/// order.
std::vector<Bookmark> bookmarks_from_entry(const Prefs &entry, long long word_count);

/// The bookmarks of document doc_fp in a preferences map (its "doc_bookmarks"), in bookmark order.
std::vector<Bookmark> bookmarks_for_document(const Prefs &prefs, std::string_view doc_fp,
                                             long long word_count);

/// Sorts into bookmark order: by index, then by label in code-point order; stable.
void sort_bookmarks(std::vector<Bookmark> &bookmarks);

/// Inserts bookmark into bookmarks, which are in bookmark order, where sort_bookmarks would put
/// it after a push_back: after the equal ones. A million bookmarks take no sort.
void insert_bookmark(std::vector<Bookmark> &bookmarks, Bookmark bookmark);

/// A row of the bookmark list: "{label}  (word {index + 1} / {word_count})".
std::string bookmark_row_text(const Bookmark &bookmark, long long word_count);

/// The "doc_bookmarks" value to save: the one in prefs (an empty object when it is absent or no
/// object) with doc_fp's entry set to bookmarks, in their order, each {"index", "label"}. An
/// existing entry keeps its place, a new one goes last, other documents are carried over.
/// Pass the freshly read map with std::move to spare a copy.
Prefs doc_bookmarks_with(Prefs prefs, std::string_view doc_fp,
                         const std::vector<Bookmark> &bookmarks);

/// Adds bookmark to document doc_fp's entry in the preferences map prefs, in place: the entry
/// becomes its bookmarks for a document of word_count words (bookmarks_from_entry) with the
/// new one among them, in bookmark order. Made to the file's content at the moment of a save,
/// it keeps what another window added meanwhile. An existing entry keeps its place, a new one
/// goes last, a "doc_bookmarks" that is no object becomes one.
void add_doc_bookmark(Prefs &prefs, std::string_view doc_fp, long long word_count,
                      const Bookmark &bookmark);

/// Like add_doc_bookmark, removing the first bookmark equal to bookmark instead; the entry is
/// written even when there was none, as an empty list.
void remove_doc_bookmark(Prefs &prefs, std::string_view doc_fp, long long word_count,
                         const Bookmark &bookmark);

} // namespace zelvo

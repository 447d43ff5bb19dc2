#pragma once

#include "persistence/prefs_store.h"

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace zelvo {

/// At most this many documents keep their reading position; the least recently read go first.
inline constexpr std::size_t DOC_POSITIONS_MAX = 500;

/// At most this many sources are listed under "Open Recent".
inline constexpr std::size_t RECENT_SOURCES_MAX = 10;

/// The stored reading position (0-based word index) of document doc_fp in a preferences map
/// ("doc_positions"), for a document of word_count words. No value when there is none, or when
/// the entry is no object, its "index" does not convert to a whole number inside
/// 0 .. word_count - 1, or its "word_count" is present and differs from word_count.
std::optional<long long> doc_position_for(const Prefs &prefs, std::string_view doc_fp,
                                          long long word_count);

/// The furthest position reached in document doc_fp: its entry's "furthest" when that converts
/// to a whole number inside 0 .. word_count - 1, but never less than doc_position_for, which an
/// entry without a usable "furthest" (the older form) gives alone. No value when
/// doc_position_for has none.
std::optional<long long> doc_furthest_for(const Prefs &prefs, std::string_view doc_fp,
                                          long long word_count);

/// The "doc_positions" value to save: the one in prefs (an empty object when it is absent or no
/// object) with doc_fp's entry moved to the end as {"index", "word_count"}, the most recently
/// read last, and the first entries dropped so that at most DOC_POSITIONS_MAX remain. The entry
/// also holds "furthest" when the largest of furthest and the doc_furthest_for already in prefs
/// lies beyond index; else it keeps the older form.
Prefs doc_positions_with(Prefs prefs, std::string_view doc_fp, long long index,
                         long long word_count, long long furthest = -1);

/// Keeps the last DOC_POSITIONS_MAX entries of a "doc_positions" object (the most recently
/// read); anything else is left as it is.
void keep_newest_doc_positions(Prefs &positions);

/// Where a text came from, which says which loader opens it again.
enum class SourceKind { url, pdf, text, epub };

/// A source the user loaded: a web address or a local file's path (UTF-8), and the document
/// fingerprint of the text it gave the last time it was loaded. A book also keeps its title.
struct RecentSource
{
    SourceKind kind = SourceKind::url;
    std::string source;
    std::string fingerprint;
    /// What a book calls itself ("Title — Author"), for the menu; empty for other sources.
    std::string title = {};

    friend bool operator==(const RecentSource &, const RecentSource &) = default;
};

/// "url", "pdf", "text" or "epub".
std::string_view source_kind_name(SourceKind kind) noexcept;

/// A web address without the user name and password it may carry ("https://ann:pw@host/x"
/// gives "https://host/x"); anything else unchanged.
std::string without_user_info(std::string_view address);

/// The recent sources of a preferences map ("recent_sources"), most recent first, at most
/// RECENT_SOURCES_MAX. Elements that are no object, have an unknown "kind", a "source" that is
/// no non-empty string, or repeat an earlier element's kind and source are skipped; a
/// "fingerprint" that is no string counts as none. Web addresses come without_user_info.
std::vector<RecentSource> recent_sources_from(const Prefs &prefs);

/// Cuts a "recent_sources" array after the element that gives recent_sources_from its last
/// source; anything else is left as it is.
void keep_first_recent_sources(Prefs &list);

/// The "recent_sources" value to save: opened first, then the sources of prefs without any of
/// the same kind and source, at most RECENT_SOURCES_MAX in all, each {"kind", "source",
/// "fingerprint"}, and "title" for one that has it. Web addresses are stored without_user_info.
Prefs recent_sources_with(const Prefs &prefs, const RecentSource &opened);

} // namespace zelvo

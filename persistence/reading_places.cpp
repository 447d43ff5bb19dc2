/*
 * Reads and builds two values of a preferences map: the reading position kept for each document
 * and the list of recently opened sources. The code works on the JSON values passed in and keeps
 * no state of its own; the functions that build a value return it and leave storing it to the
 * caller. Both builders call the tolerant readers first, so what is already stored is checked
 * before it is merged with the new entry. The two values are ordered in opposite ways: positions
 * run from oldest to newest and lose entries at the front, sources run from newest to oldest and
 * lose them at the end.
 */
#include "persistence/reading_places.h"

#include <algorithm>
#include <array>

namespace zelvo {

namespace {

constexpr std::array<std::pair<SourceKind, std::string_view>, 4> KIND_NAMES = {{
    {SourceKind::url, "url"},
    {SourceKind::pdf, "pdf"},
    {SourceKind::text, "text"},
    {SourceKind::epub, "epub"},
}};

std::optional<SourceKind> source_kind_named(std::string_view name)
{
    for (const auto &[kind, kind_name] : KIND_NAMES)
        if (kind_name == name)
            return kind;
    return std::nullopt;
}

// Gives a pointer into object, valid only while object lives unchanged. Null stands for both a
// missing key and a value that is no object, so lookups can be chained with one test for each
// step.
const Prefs *member(const Prefs &object, std::string_view key)
{
    if (!object.is_object())
        return nullptr;
    const auto it = object.find(key);
    return it == object.end() ? nullptr : &*it;
}

} // namespace

std::optional<long long> doc_position_for(const Prefs &prefs, std::string_view doc_fp,
                                          long long word_count)
{
    const Prefs *all = member(prefs, "doc_positions");
    const Prefs *entry = all ? member(*all, doc_fp) : nullptr;
    const Prefs *index = entry ? member(*entry, "index") : nullptr;
    if (!index)
        return std::nullopt;
    // A position counted in another word list (the same text split by other rules) means
    // nothing here.
    if (const Prefs *count = member(*entry, "word_count"))
        if (json_whole_number(*count) != word_count)
            return std::nullopt;
    // With 100 words, index 99 is accepted and 100 is not; a word_count of 0 leaves no valid index
    // at all.
    const std::optional<long long> position = json_whole_number(*index);
    if (!position || *position < 0 || *position >= word_count)
        return std::nullopt;
    return position;
}

std::optional<long long> doc_furthest_for(const Prefs &prefs, std::string_view doc_fp,
                                          long long word_count)
{
    const std::optional<long long> position = doc_position_for(prefs, doc_fp, word_count);
    if (!position)
        return std::nullopt;
    // These dereferences rely on the check above: doc_position_for gives a value only after
    // finding both "doc_positions" and the entry of doc_fp.
    const Prefs *entry = member(*member(prefs, "doc_positions"), doc_fp);
    const Prefs *furthest = member(*entry, "furthest");
    const std::optional<long long> reached = furthest ? json_whole_number(*furthest) : std::nullopt;
    // With position 40 of 100 words, a stored furthest of 75 gives 75, while 30 (behind the
    // position) or 120 (past the end) gives 40.
    if (!reached || *reached < *position || *reached >= word_count)
        return position;
    return reached;
}

Prefs doc_positions_with(Prefs prefs, std::string_view doc_fp, long long index,
                         long long word_count, long long furthest)
{
    // Another window may have read further meanwhile: the furthest place only ever grows.
    furthest = std::max(furthest, doc_furthest_for(prefs, doc_fp, word_count).value_or(-1));
    // The stored object is moved out of prefs below, so the furthest place has to be read from
    // prefs before this point.
    Prefs all = Prefs::object();
    if (prefs.is_object())
        if (const auto it = prefs.find("doc_positions"); it != prefs.end() && it->is_object())
            all = std::move(*it);
    // Assigning to a key that exists would leave it at its old place; erasing it first makes the
    // entry go to the end and keeps it out of the count below.
    all.erase(std::string(doc_fp));
    // Keys keep their order, so the front holds the least recently read.
    const std::size_t keep = DOC_POSITIONS_MAX - 1;
    // One place is left free for the new entry: with 500 other documents stored, keep is 499, so
    // the first is skipped and the total is 500 again.
    if (all.size() > keep) {
        Prefs newest = Prefs::object();
        std::size_t skip = all.size() - keep;
        for (auto &[key, value] : all.items())
            if (skip > 0)
                --skip;
            else
                newest[key] = std::move(value);
        all = std::move(newest);
    }
    Prefs entry = Prefs{{"index", index}, {"word_count", word_count}};
    // With furthest at -1 and nothing usable stored, no "furthest" is written. With index 10 and a
    // stored furthest of 75, going back in the text keeps the 75.
    if (furthest > index)
        entry["furthest"] = furthest;
    all[std::string(doc_fp)] = std::move(entry);
    return all;
}

void keep_newest_doc_positions(Prefs &positions)
{
    // The size test also makes the step back from old.end() below valid.
    if (!positions.is_object() || positions.size() <= DOC_POSITIONS_MAX)
        return;
    // Rebuilt rather than erased at the front: the ordered map moves every later member on
    // each erase.
    Prefs newest = Prefs::object();
    auto &members = newest.get_ref<Prefs::object_t &>();
    auto &old = positions.get_ref<Prefs::object_t &>();
    // The keys are const and so are copied, not moved; reserving the room avoids copying them
    // again as the vector grows.
    members.reserve(DOC_POSITIONS_MAX);
    // The keys are unique already, so the members are appended without a search.
    for (auto it = old.end() - std::ptrdiff_t(DOC_POSITIONS_MAX); it != old.end(); ++it)
        static_cast<std::vector<std::pair<const std::string, Prefs>> &>(members).emplace_back(
            it->first, std::move(it->second));
    positions = std::move(newest);
}

std::string_view source_kind_name(SourceKind kind) noexcept
{
    // The views point at string literals, so the result stays valid for good; a kind outside the
    // table gives an empty view.
    for (const auto &[each, name] : KIND_NAMES)
        if (each == kind)
            return name;
    return {};
}

std::string without_user_info(std::string_view address)
{
    // The authority follows "scheme://" and ends at the path, the query or the fragment; a user
    // name and password stand before its last "@".
    const std::size_t scheme_end = address.find("://");
    const std::size_t start = scheme_end == std::string_view::npos ? 0 : scheme_end + 3;
    const std::size_t end = std::min(address.find_first_of("/?#", start), address.size());
    const std::size_t at = address.substr(start, end - start).rfind('@');
    if (at == std::string_view::npos)
        return std::string(address);
    return std::string(address.substr(0, start)) + std::string(address.substr(start + at + 1));
}

namespace {

std::optional<RecentSource> recent_source_from(const Prefs &element)
{
    const Prefs *kind = member(element, "kind");
    const Prefs *source = member(element, "source");
    if (!kind || !kind->is_string() || !source || !source->is_string())
        return std::nullopt;
    const std::optional<SourceKind> known = source_kind_named(kind->get_ref<const std::string &>());
    const std::string &text = source->get_ref<const std::string &>();
    if (!known || text.empty())
        return std::nullopt;
    RecentSource recent{*known, *known == SourceKind::url ? without_user_info(text) : text, {}};
    // Tested again because removing the user info can leave nothing: "ann:pw@" becomes empty.
    if (recent.source.empty())
        return std::nullopt;
    if (const Prefs *fingerprint = member(element, "fingerprint");
        fingerprint && fingerprint->is_string())
        recent.fingerprint = fingerprint->get_ref<const std::string &>();
    if (const Prefs *title = member(element, "title"); title && title->is_string())
        recent.title = title->get_ref<const std::string &>();
    return recent;
}

/// Reads the list's elements in order into sources until it holds RECENT_SOURCES_MAX; the
/// number of elements read.
std::size_t read_recent_sources(const Prefs &list, std::vector<RecentSource> &sources)
{
    std::size_t read = 0;
    for (const Prefs &element : list) {
        if (sources.size() == RECENT_SOURCES_MAX)
            break;
        // Skipped elements count too, but not the one at which the loop stops: if the third of 12
        // elements is unusable, the tenth source comes from the eleventh and the result is 11.
        ++read;
        std::optional<RecentSource> recent = recent_source_from(element);
        if (!recent)
            continue;
        // Addresses are compared after their user info is removed, so two that differ only in the
        // password are one source; the earlier keeps its fingerprint and title.
        const bool repeated =
            std::any_of(sources.begin(), sources.end(), [&](const RecentSource &s) {
                return s.kind == recent->kind && s.source == recent->source;
            });
        if (!repeated)
            sources.push_back(std::move(*recent));
    }
    return read;
}

} // namespace

std::vector<RecentSource> recent_sources_from(const Prefs &prefs)
{
    std::vector<RecentSource> sources;
    const Prefs *list = member(prefs, "recent_sources");
    if (list && list->is_array())
        read_recent_sources(*list, sources);
    return sources;
}

void keep_first_recent_sources(Prefs &list)
{
    if (!list.is_array())
        return;
    // The sources are collected only to find where to cut. With fewer than RECENT_SOURCES_MAX
    // usable ones, read equals the list's size and nothing is erased.
    std::vector<RecentSource> sources;
    const std::size_t read = read_recent_sources(list, sources);
    auto &items = list.get_ref<Prefs::array_t &>();
    items.erase(items.begin() + std::ptrdiff_t(read), items.end());
}

Prefs recent_sources_with(const Prefs &prefs, const RecentSource &opened)
{
    // The address is cleaned before the comparison below, since the stored ones come cleaned as
    // well and would not match otherwise.
    RecentSource first = opened;
    if (first.kind == SourceKind::url)
        first.source = without_user_info(first.source);
    std::vector<RecentSource> sources = recent_sources_from(prefs);
    std::erase_if(sources, [&](const RecentSource &s) {
        return s.kind == first.kind && s.source == first.source;
    });
    sources.insert(sources.begin(), std::move(first));
    if (sources.size() > RECENT_SOURCES_MAX)
        sources.resize(RECENT_SOURCES_MAX);
    // Built anew from the parsed sources, so unusable elements and unknown members of the old list
    // are not carried over.
    Prefs list = Prefs::array();
    for (const RecentSource &s : sources) {
        list.push_back(Prefs{{"kind", std::string(source_kind_name(s.kind))},
                             {"source", s.source},
                             {"fingerprint", s.fingerprint}});
        if (!s.title.empty())
            list.back()["title"] = s.title;
    }
    return list;
}

} // namespace zelvo

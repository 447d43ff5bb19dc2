#include "persistence/reading_places.h"

#include <algorithm>
#include <array>

namespace zelvo {

namespace {

constexpr std::array<std::pair<SourceKind, std::string_view>, 3> KIND_NAMES = {{
    {SourceKind::url, "url"},
    {SourceKind::pdf, "pdf"},
    {SourceKind::text, "text"},
}};

std::optional<SourceKind> source_kind_named(std::string_view name)
{
    for (const auto &[kind, kind_name] : KIND_NAMES)
        if (kind_name == name)
            return kind;
    return std::nullopt;
}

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
    const std::optional<long long> position = json_whole_number(*index);
    if (!position || *position < 0 || *position >= word_count)
        return std::nullopt;
    return position;
}

Prefs doc_positions_with(Prefs prefs, std::string_view doc_fp, long long index,
                         long long word_count)
{
    Prefs all = Prefs::object();
    if (prefs.is_object())
        if (const auto it = prefs.find("doc_positions"); it != prefs.end() && it->is_object())
            all = std::move(*it);
    all.erase(std::string(doc_fp));
    // Keys keep their order, so the front holds the least recently read.
    const std::size_t keep = DOC_POSITIONS_MAX - 1;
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
    all[std::string(doc_fp)] = Prefs{{"index", index}, {"word_count", word_count}};
    return all;
}

std::string_view source_kind_name(SourceKind kind) noexcept
{
    for (const auto &[each, name] : KIND_NAMES)
        if (each == kind)
            return name;
    return {};
}

std::vector<RecentSource> recent_sources_from(const Prefs &prefs)
{
    std::vector<RecentSource> sources;
    const Prefs *list = member(prefs, "recent_sources");
    if (!list || !list->is_array())
        return sources;
    for (const Prefs &element : *list) {
        if (sources.size() == RECENT_SOURCES_MAX)
            break;
        const Prefs *kind = member(element, "kind");
        const Prefs *source = member(element, "source");
        if (!kind || !kind->is_string() || !source || !source->is_string())
            continue;
        const std::optional<SourceKind> known =
            source_kind_named(kind->get_ref<const std::string &>());
        const std::string &text = source->get_ref<const std::string &>();
        if (!known || text.empty())
            continue;
        RecentSource recent{*known, text, {}};
        if (const Prefs *fingerprint = member(element, "fingerprint");
            fingerprint && fingerprint->is_string())
            recent.fingerprint = fingerprint->get_ref<const std::string &>();
        const bool repeated =
            std::any_of(sources.begin(), sources.end(), [&](const RecentSource &s) {
                return s.kind == recent.kind && s.source == recent.source;
            });
        if (!repeated)
            sources.push_back(std::move(recent));
    }
    return sources;
}

Prefs recent_sources_with(const Prefs &prefs, const RecentSource &opened)
{
    std::vector<RecentSource> sources = recent_sources_from(prefs);
    std::erase_if(sources, [&](const RecentSource &s) {
        return s.kind == opened.kind && s.source == opened.source;
    });
    sources.insert(sources.begin(), opened);
    if (sources.size() > RECENT_SOURCES_MAX)
        sources.resize(RECENT_SOURCES_MAX);
    Prefs list = Prefs::array();
    for (const RecentSource &s : sources)
        list.push_back(Prefs{{"kind", std::string(source_kind_name(s.kind))},
                             {"source", s.source},
                             {"fingerprint", s.fingerprint}});
    return list;
}

} // namespace zelvo

#include "persistence/json_text.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <optional>
#include <vector>

namespace zelvo {

namespace {

constexpr std::size_t MAX_DEPTH = 1000;

// Objects with more members than this find a repeated key through a hash index; smaller ones,
// the most common by far, look through their few members.
constexpr std::size_t INDEXED_OBJECT_SIZE = 16;

/// The members of an object being read, in order, and, once it is large, an open-addressing
/// index of their keys (a slot holds a member's position + 1; 0 is empty).
struct OpenMembers
{
    std::vector<std::pair<Prefs::string_t, Prefs>> members;
    std::vector<std::size_t> slots;

    void clear()
    {
        members.clear();
        slots.clear();
    }

    /// The position of the member named key, if any.
    std::optional<std::size_t> find(const std::string &key) const
    {
        if (slots.empty()) {
            for (std::size_t i = 0; i < members.size(); ++i)
                if (members[i].first == key)
                    return i;
            return std::nullopt;
        }
        const std::size_t mask = slots.size() - 1;
        for (std::size_t at = std::hash<std::string>{}(key)&mask;; at = (at + 1) & mask) {
            if (slots[at] == 0)
                return std::nullopt;
            if (members[slots[at] - 1].first == key)
                return slots[at] - 1;
        }
    }

    /// Appends a member whose key is not there yet.
    void append(std::string &&key, Prefs &&value)
    {
        members.emplace_back(std::move(key), std::move(value));
        if (!slots.empty() && 2 * members.size() <= slots.size())
            put(members.size() - 1);
        else if (members.size() > INDEXED_OBJECT_SIZE)
            rebuild(std::max<std::size_t>(64, 4 * members.size()));
    }

private:
    void put(std::size_t position)
    {
        const std::size_t mask = slots.size() - 1;
        std::size_t at = std::hash<std::string>{}(members[position].first) & mask;
        while (slots[at] != 0)
            at = (at + 1) & mask;
        slots[at] = position + 1;
    }

    void rebuild(std::size_t at_least)
    {
        std::size_t size = 1;
        while (size < at_least)
            size *= 2;
        slots.assign(size, 0);
        for (std::size_t i = 0; i < members.size(); ++i)
            put(i);
    }
};

// Builds the value from nlohmann's SAX events. nlohmann's own builder inserts each member into
// the ordered map by a linear search for the same key, which makes an object of n members cost
// n^2; here a large object keeps a hash index of its keys, so reading stays linear. Members are
// gathered in a vector of movable pairs and moved into the ordered map, whose const keys would
// be copied each time it grows, once the object is complete.
class PrefsBuilder
{
public:
    using string_t = Prefs::string_t;

    // Written out: a defaulted constructor would be noexcept, and the members' constructors
    // are not declared so.
    PrefsBuilder() {}

    Prefs take() { return std::move(m_root); }

    bool null() { return place(Prefs()); }
    bool boolean(bool value) { return place(Prefs(value)); }
    bool number_integer(Prefs::number_integer_t value) { return place(Prefs(value)); }
    bool number_unsigned(Prefs::number_unsigned_t value) { return place(Prefs(value)); }
    // A number beyond the double range reads as an infinity, which the writer could only turn
    // into null: such a file is not one the program can carry along unchanged.
    bool number_float(Prefs::number_float_t value, const string_t &)
    {
        return std::isfinite(value) && place(Prefs(value));
    }
    bool string(string_t &value) { return place(Prefs(std::move(value))); }
    bool binary(Prefs::binary_t &) { return false; }

    bool start_object(std::size_t) { return open(Prefs::object()); }
    bool start_array(std::size_t) { return open(Prefs::array()); }
    bool end_object()
    {
        OpenMembers &gathered = m_members[m_open.size() - 1];
        auto &members = static_cast<std::vector<std::pair<const string_t, Prefs>> &>(
            m_open.back()->get_ref<Prefs::object_t &>());
        members.reserve(gathered.members.size());
        for (auto &[key, value] : gathered.members)
            members.emplace_back(std::move(key), std::move(value));
        gathered.clear();
        m_open.pop_back();
        return true;
    }
    bool end_array()
    {
        m_open.pop_back();
        return true;
    }
    bool key(string_t &key)
    {
        m_key = std::move(key);
        return true;
    }
    bool parse_error(std::size_t, const std::string &, const nlohmann::detail::exception &)
    {
        return false;
    }

private:
    bool open(Prefs &&empty)
    {
        if (m_open.size() == MAX_DEPTH)
            return false;
        Prefs *value = insert(std::move(empty));
        m_open.push_back(value);
        // One gathering vector per depth, kept for the next object there: small objects by
        // the million then allocate nothing for it.
        if (m_members.size() < m_open.size())
            m_members.emplace_back();
        return true;
    }

    bool place(Prefs &&value)
    {
        insert(std::move(value));
        return true;
    }

    // Puts value where the parser stands. An open container's address stays valid: its
    // parent gains no member until it is closed.
    Prefs *insert(Prefs &&value)
    {
        if (m_open.empty()) {
            m_root = std::move(value);
            return &m_root;
        }
        Prefs &parent = *m_open.back();
        if (parent.is_array()) {
            Prefs::array_t &items = parent.get_ref<Prefs::array_t &>();
            items.push_back(std::move(value));
            return &items.back();
        }
        OpenMembers &gathered = m_members[m_open.size() - 1];
        // A repeated key takes the later value at the first one's place.
        if (const std::optional<std::size_t> at = gathered.find(m_key)) {
            Prefs &slot = gathered.members[*at].second;
            slot = std::move(value);
            return &slot;
        }
        gathered.append(std::move(m_key), std::move(value));
        return &gathered.members.back().second;
    }

    Prefs m_root;
    std::vector<Prefs *> m_open;
    std::vector<OpenMembers> m_members; // by depth
    string_t m_key;
};

} // namespace

std::optional<Prefs> parse_json_text(std::string_view text)
{
    // nlohmann skips a leading byte-order mark; the preferences rules call such a file unreadable.
    if (text.starts_with("\xEF\xBB\xBF"))
        return std::nullopt;
    // nlohmann's lexer takes a NUL byte for the end of the text, so "{}" and a NUL would read as
    // "{}" and the next save would drop whatever followed; no JSON text holds one.
    if (text.find('\0') != std::string_view::npos)
        return std::nullopt;
    PrefsBuilder builder;
    if (!Prefs::sax_parse(text, &builder, nlohmann::detail::input_format_t::json, true))
        return std::nullopt;
    return builder.take();
}

std::string format_json_text(const Prefs &value)
{
    std::string text = value.dump(2, ' ', /*ensure_ascii=*/true, Prefs::error_handler_t::replace);
    text.push_back('\n');
    return text;
}

} // namespace zelvo

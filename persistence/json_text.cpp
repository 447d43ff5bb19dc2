#include "persistence/json_text.h"

#include "persistence/text_rules.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <limits>
#include <unordered_set>
#include <utility>
#include <vector>

namespace zelvo {

namespace {

constexpr int MAX_DEPTH = 1000;

bool is_digit(char c) noexcept
{
    return c >= '0' && c <= '9';
}

int hex_value(char c) noexcept
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

// Length of the well-formed UTF-8 sequence at p (no overlongs, no surrogates), or 0.
std::size_t strict_utf8_length(const char *p, const char *end) noexcept
{
    const DecodedChar c = decode_utf8(std::string_view(p, std::size_t(end - p)), 0);
    if (c.length == 1 || (c.code >= 0xD800 && c.code <= 0xDFFF))
        return 0;
    return c.length;
}

// Appends a code point as UTF-8; a surrogate gets the three-byte form.
void append_utf8(std::string &out, char32_t c)
{
    if (c < 0x80) {
        out.push_back(char(c));
    } else if (c < 0x800) {
        out.push_back(char(0xC0 | (c >> 6)));
        out.push_back(char(0x80 | (c & 0x3F)));
    } else if (c < 0x10000) {
        out.push_back(char(0xE0 | (c >> 12)));
        out.push_back(char(0x80 | ((c >> 6) & 0x3F)));
        out.push_back(char(0x80 | (c & 0x3F)));
    } else {
        out.push_back(char(0xF0 | (c >> 18)));
        out.push_back(char(0x80 | ((c >> 12) & 0x3F)));
        out.push_back(char(0x80 | ((c >> 6) & 0x3F)));
        out.push_back(char(0x80 | (c & 0x3F)));
    }
}

// A JSON number text (grammar already checked) that from_chars found out of range: an infinity
// when its magnitude is above the double range, a zero when below it.
double out_of_range_value(std::string_view text) noexcept
{
    const bool negative = text[0] == '-';
    const std::size_t mantissa_end = std::min(text.find_first_of("eE"), text.size());
    std::size_t i = negative ? 1 : 0;
    long long power = -1; // power of ten of the digit at i
    for (std::size_t k = i; k < mantissa_end && is_digit(text[k]); ++k)
        ++power;
    for (; i < mantissa_end; ++i) {
        if (text[i] == '.')
            continue;
        if (text[i] != '0')
            break;
        --power;
    }
    long long exponent = 0;
    if (mantissa_end < text.size()) {
        std::size_t k = mantissa_end + 1;
        const bool exp_negative = text[k] == '-';
        if (text[k] == '+' || text[k] == '-')
            ++k;
        for (; k < text.size(); ++k)
            exponent = std::min<long long>(exponent * 10 + (text[k] - '0'), 1'000'000'000'000LL);
        if (exp_negative)
            exponent = -exponent;
    }
    const double result = power + exponent > 0 ? std::numeric_limits<double>::infinity() : 0.0;
    return negative ? -result : result;
}

class Parser
{
public:
    explicit Parser(std::string_view text) : m_p(text.data()), m_end(text.data() + text.size()) {}

    bool document(Prefs &out)
    {
        skip_space();
        if (!value(out, 0))
            return false;
        skip_space();
        return m_p == m_end;
    }

private:
    void skip_space() noexcept
    {
        while (m_p < m_end && (*m_p == ' ' || *m_p == '\n' || *m_p == '\r' || *m_p == '\t'))
            ++m_p;
    }

    bool take_word(std::string_view word) noexcept
    {
        if (std::size_t(m_end - m_p) < word.size() || std::string_view(m_p, word.size()) != word)
            return false;
        m_p += word.size();
        return true;
    }

    bool value(Prefs &out, int depth)
    {
        if (m_p == m_end)
            return false;
        switch (*m_p) {
        case '{':
            ++m_p;
            return object(out, depth + 1);
        case '[':
            ++m_p;
            return array(out, depth + 1);
        case '"': {
            ++m_p;
            std::string text;
            if (!string(text))
                return false;
            out = std::move(text);
            return true;
        }
        case 'n':
            out = nullptr;
            return take_word("null");
        case 't':
            out = true;
            return take_word("true");
        case 'f':
            out = false;
            return take_word("false");
        case 'N':
            out = std::numeric_limits<double>::quiet_NaN();
            return take_word("NaN");
        case 'I':
            out = std::numeric_limits<double>::infinity();
            return take_word("Infinity");
        default:
            return number(out);
        }
    }

    bool object(Prefs &out, int depth)
    {
        if (depth > MAX_DEPTH)
            return false;
        std::vector<std::pair<std::string, Prefs>> members;
        skip_space();
        if (m_p < m_end && *m_p == '}') {
            ++m_p;
        } else {
            for (;;) {
                if (m_p == m_end || *m_p != '"')
                    return false;
                ++m_p;
                std::string key;
                if (!string(key))
                    return false;
                skip_space();
                if (m_p == m_end || *m_p != ':')
                    return false;
                ++m_p;
                skip_space();
                Prefs item;
                if (!value(item, depth))
                    return false;
                members.emplace_back(std::move(key), std::move(item));
                skip_space();
                if (m_p == m_end)
                    return false;
                if (*m_p == '}') {
                    ++m_p;
                    break;
                }
                if (*m_p != ',')
                    return false;
                ++m_p;
                skip_space();
            }
        }
        out = Prefs::object();
        Prefs::object_t &object = out.get_ref<Prefs::object_t &>();
        // Appending straight to the ordered map's vector skips its linear key search, which
        // would make a file with thousands of documents quadratic to read.
        Prefs::object_t::Container &items = object;
        items.reserve(members.size());
        for (auto &[key, item] : members)
            items.emplace_back(std::move(key), std::move(item));
        if (has_repeated_key(items)) {
            Prefs merged = Prefs::object();
            for (auto &[key, item] : items)
                merged[key] = std::move(item); // later value, first place
            out = std::move(merged);
        }
        return true;
    }

    static bool has_repeated_key(const Prefs::object_t::Container &items)
    {
        if (items.size() <= 8) {
            for (std::size_t i = 0; i < items.size(); ++i)
                for (std::size_t j = i + 1; j < items.size(); ++j)
                    if (items[i].first == items[j].first)
                        return true;
            return false;
        }
        std::unordered_set<std::string_view> seen;
        seen.reserve(items.size());
        for (const auto &item : items)
            if (!seen.insert(item.first).second)
                return true;
        return false;
    }

    bool array(Prefs &out, int depth)
    {
        if (depth > MAX_DEPTH)
            return false;
        out = Prefs::array();
        Prefs::array_t &items = out.get_ref<Prefs::array_t &>();
        skip_space();
        if (m_p < m_end && *m_p == ']') {
            ++m_p;
            return true;
        }
        for (;;) {
            items.emplace_back();
            if (!value(items.back(), depth))
                return false;
            skip_space();
            if (m_p == m_end)
                return false;
            if (*m_p == ']') {
                ++m_p;
                return true;
            }
            if (*m_p != ',')
                return false;
            ++m_p;
            skip_space();
        }
    }

    bool hex4(const char *p, char32_t &code) const noexcept
    {
        if (m_end - p < 4)
            return false;
        code = 0;
        for (int i = 0; i < 4; ++i) {
            const int v = hex_value(p[i]);
            if (v < 0)
                return false;
            code = (code << 4) | char32_t(v);
        }
        return true;
    }

    // After the opening quote; leaves m_p after the closing one.
    bool string(std::string &out)
    {
        for (;;) {
            const char *run = m_p;
            while (m_p < m_end) {
                const auto c = static_cast<unsigned char>(*m_p);
                if (c == '"' || c == '\\' || c < 0x20 || c >= 0x80)
                    break;
                ++m_p;
            }
            out.append(run, m_p);
            if (m_p == m_end)
                return false;
            const auto c = static_cast<unsigned char>(*m_p);
            if (c == '"') {
                ++m_p;
                return true;
            }
            if (c < 0x20)
                return false;
            if (c >= 0x80) {
                const std::size_t length = strict_utf8_length(m_p, m_end);
                if (length == 0)
                    return false;
                out.append(m_p, length);
                m_p += length;
                continue;
            }
            if (++m_p == m_end)
                return false;
            switch (*m_p++) {
            case '"':
                out.push_back('"');
                break;
            case '\\':
                out.push_back('\\');
                break;
            case '/':
                out.push_back('/');
                break;
            case 'b':
                out.push_back('\b');
                break;
            case 'f':
                out.push_back('\f');
                break;
            case 'n':
                out.push_back('\n');
                break;
            case 'r':
                out.push_back('\r');
                break;
            case 't':
                out.push_back('\t');
                break;
            case 'u': {
                char32_t code;
                if (!hex4(m_p, code))
                    return false;
                m_p += 4;
                char32_t low;
                // A high surrogate pairs with a low one right after it; either alone is kept.
                if (code >= 0xD800 && code <= 0xDBFF && m_end - m_p >= 6 && m_p[0] == '\\' &&
                    m_p[1] == 'u' && hex4(m_p + 2, low) && low >= 0xDC00 && low <= 0xDFFF) {
                    code = 0x10000 + ((code - 0xD800) << 10) + (low - 0xDC00);
                    m_p += 6;
                }
                append_utf8(out, code);
                break;
            }
            default:
                return false;
            }
        }
    }

    bool number(Prefs &out)
    {
        const char *start = m_p;
        if (*m_p == '-') {
            ++m_p;
            if (m_p < m_end && *m_p == 'I') {
                out = -std::numeric_limits<double>::infinity();
                return take_word("Infinity");
            }
        }
        if (m_p == m_end || !is_digit(*m_p))
            return false;
        if (*m_p++ != '0')
            while (m_p < m_end && is_digit(*m_p))
                ++m_p;
        bool integer = true;
        if (m_end - m_p >= 2 && m_p[0] == '.' && is_digit(m_p[1])) {
            integer = false;
            m_p += 2;
            while (m_p < m_end && is_digit(*m_p))
                ++m_p;
        }
        if (m_p < m_end && (*m_p == 'e' || *m_p == 'E')) {
            const char *q = m_p + 1;
            if (q < m_end && (*q == '+' || *q == '-'))
                ++q;
            if (q < m_end && is_digit(*q)) {
                integer = false;
                m_p = q;
                while (m_p < m_end && is_digit(*m_p))
                    ++m_p;
            }
        }
        if (integer) {
            std::int64_t signed_value;
            if (std::from_chars(start, m_p, signed_value).ec == std::errc()) {
                out = signed_value;
                return true;
            }
            std::uint64_t unsigned_value;
            if (*start != '-' && std::from_chars(start, m_p, unsigned_value).ec == std::errc()) {
                out = unsigned_value;
                return true;
            }
        }
        double value;
        const auto result = std::from_chars(start, m_p, value);
        if (result.ec == std::errc::result_out_of_range)
            value = out_of_range_value(std::string_view(start, std::size_t(m_p - start)));
        else if (result.ec != std::errc())
            return false;
        out = value;
        return true;
    }

    const char *m_p;
    const char *m_end;
};

// ---- writing ----

constexpr char HEX_DIGITS[] = "0123456789abcdef";

void append_u_escape(std::string &out, char32_t unit)
{
    const char escape[6] = {'\\',
                            'u',
                            HEX_DIGITS[(unit >> 12) & 0xF],
                            HEX_DIGITS[(unit >> 8) & 0xF],
                            HEX_DIGITS[(unit >> 4) & 0xF],
                            HEX_DIGITS[unit & 0xF]};
    out.append(escape, 6);
}

void append_string(std::string &out, std::string_view text)
{
    out.push_back('"');
    std::size_t pos = 0;
    while (pos < text.size()) {
        std::size_t run = pos;
        while (run < text.size()) {
            const auto c = static_cast<unsigned char>(text[run]);
            if (c < 0x20 || c >= 0x7F || c == '"' || c == '\\')
                break;
            ++run;
        }
        out.append(text.data() + pos, run - pos);
        pos = run;
        if (pos == text.size())
            break;
        const DecodedChar c = decode_utf8(text, pos);
        pos += c.length;
        switch (c.code) {
        case '"':
            out.append("\\\"");
            break;
        case '\\':
            out.append("\\\\");
            break;
        case '\b':
            out.append("\\b");
            break;
        case '\f':
            out.append("\\f");
            break;
        case '\n':
            out.append("\\n");
            break;
        case '\r':
            out.append("\\r");
            break;
        case '\t':
            out.append("\\t");
            break;
        default:
            if (c.code >= 0x10000) {
                const char32_t v = c.code - 0x10000;
                append_u_escape(out, 0xD800 + (v >> 10));
                append_u_escape(out, 0xDC00 + (v & 0x3FF));
            } else {
                append_u_escape(out, c.code);
            }
        }
    }
    out.push_back('"');
}

template<typename Number> void append_integer(std::string &out, Number n)
{
    char buffer[24];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, n);
    out.append(buffer, result.ptr);
}

// Python's repr of a float: the shortest digits that read back the same, in positional form
// for decimal exponents -4..15 (always with a fractional part), else as d.ddde+XX.
void append_float(std::string &out, double v)
{
    if (std::isnan(v)) {
        out.append("NaN");
        return;
    }
    if (std::isinf(v)) {
        out.append(v < 0 ? "-Infinity" : "Infinity");
        return;
    }
    char buffer[40];
    const auto result =
        std::to_chars(buffer, buffer + sizeof buffer, v, std::chars_format::scientific);
    std::string_view text(buffer, std::size_t(result.ptr - buffer));
    if (text[0] == '-') {
        out.push_back('-');
        text.remove_prefix(1);
    }
    const std::size_t e = text.find('e');
    std::string digits;
    digits.push_back(text[0]);
    if (e > 1)
        digits.append(text.substr(2, e - 2));
    int exponent = 0;
    std::from_chars(text.data() + e + (text[e + 1] == '+' ? 2 : 1), text.data() + text.size(),
                    exponent);
    const int count = int(digits.size());
    if (exponent < -4 || exponent >= 16) {
        out.push_back(digits[0]);
        if (count > 1) {
            out.push_back('.');
            out.append(digits, 1);
        }
        out.push_back('e');
        out.push_back(exponent < 0 ? '-' : '+');
        const int magnitude = exponent < 0 ? -exponent : exponent;
        if (magnitude < 10)
            out.push_back('0');
        append_integer(out, magnitude);
    } else if (exponent < 0) {
        out.append("0.");
        out.append(std::size_t(-exponent - 1), '0');
        out.append(digits);
    } else if (exponent + 1 < count) {
        out.append(digits, 0, std::size_t(exponent + 1));
        out.push_back('.');
        out.append(digits, std::size_t(exponent + 1));
    } else {
        out.append(digits);
        out.append(std::size_t(exponent + 1 - count), '0');
        out.append(".0");
    }
}

void append_indent(std::string &out, int level)
{
    out.push_back('\n');
    out.append(std::size_t(level) * 2, ' ');
}

void append_value(std::string &out, const Prefs &value, int level)
{
    switch (value.type()) {
    case Prefs::value_t::boolean:
        out.append(value.get<bool>() ? "true" : "false");
        break;
    case Prefs::value_t::number_integer:
        append_integer(out, value.get<Prefs::number_integer_t>());
        break;
    case Prefs::value_t::number_unsigned:
        append_integer(out, value.get<Prefs::number_unsigned_t>());
        break;
    case Prefs::value_t::number_float:
        append_float(out, value.get<Prefs::number_float_t>());
        break;
    case Prefs::value_t::string:
        append_string(out, value.get_ref<const Prefs::string_t &>());
        break;
    case Prefs::value_t::array: {
        const auto &items = value.get_ref<const Prefs::array_t &>();
        if (items.empty()) {
            out.append("[]");
            break;
        }
        out.push_back('[');
        bool first = true;
        for (const Prefs &item : items) {
            if (!first)
                out.push_back(',');
            first = false;
            append_indent(out, level + 1);
            append_value(out, item, level + 1);
        }
        append_indent(out, level);
        out.push_back(']');
        break;
    }
    case Prefs::value_t::object: {
        const auto &members = value.get_ref<const Prefs::object_t &>();
        if (members.empty()) {
            out.append("{}");
            break;
        }
        out.push_back('{');
        bool first = true;
        for (const auto &[key, item] : members) {
            if (!first)
                out.push_back(',');
            first = false;
            append_indent(out, level + 1);
            append_string(out, key);
            out.append(": ");
            append_value(out, item, level + 1);
        }
        append_indent(out, level);
        out.push_back('}');
        break;
    }
    default: // null, and the binary and discarded kinds that JSON text has no form for
        out.append("null");
    }
}

} // namespace

std::optional<Prefs> parse_json_text(std::string_view text)
{
    if (text.substr(0, 3) == "\xEF\xBB\xBF")
        return std::nullopt;
    Prefs value;
    if (!Parser(text).document(value))
        return std::nullopt;
    return value;
}

std::string format_json_text(const Prefs &value)
{
    std::string out;
    out.reserve(4096);
    append_value(out, value, 0);
    out.push_back('\n');
    return out;
}

} // namespace zelvo

#include "persistence/json_text.h"

#include <cmath>

namespace zelvo {

namespace {

constexpr std::size_t MAX_DEPTH = 1000;

// Whether arrays and objects nest deeper than MAX_DEPTH anywhere in the text; brackets inside
// strings do not count. Checked before parsing so that no deep value is ever built.
bool nests_too_deep(std::string_view text) noexcept
{
    std::size_t depth = 0;
    bool in_string = false;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (in_string) {
            if (c == '\\')
                ++i;
            else if (c == '"')
                in_string = false;
        } else if (c == '"') {
            in_string = true;
        } else if (c == '[' || c == '{') {
            if (++depth > MAX_DEPTH)
                return true;
        } else if ((c == ']' || c == '}') && depth > 0) {
            --depth;
        }
    }
    return false;
}

// A number beyond the double range reads as an infinity, which the writer could only turn
// into null: such a file is not one the program can carry along unchanged.
bool holds_non_finite(const Prefs &value)
{
    if (value.is_number_float())
        return !std::isfinite(value.get<double>());
    if (value.is_structured()) {
        for (const Prefs &item : value)
            if (holds_non_finite(item))
                return true;
    }
    return false;
}

} // namespace

std::optional<Prefs> parse_json_text(std::string_view text)
{
    // nlohmann skips a leading byte-order mark; the preferences rules call such a file unreadable.
    if (text.starts_with("\xEF\xBB\xBF") || nests_too_deep(text))
        return std::nullopt;
    Prefs value = Prefs::parse(text, nullptr, /*allow_exceptions=*/false);
    if (value.is_discarded() || holds_non_finite(value))
        return std::nullopt;
    return value;
}

std::string format_json_text(const Prefs &value)
{
    std::string text = value.dump(2, ' ', /*ensure_ascii=*/true, Prefs::error_handler_t::replace);
    text.push_back('\n');
    return text;
}

} // namespace zelvo

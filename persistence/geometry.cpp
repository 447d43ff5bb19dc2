/*
 * Checks, normalizes and writes window geometry text such as "800x600+10+20", and moves a window
 * frame that lies mostly off the screens. There are two ways of reading: a lenient one looks for a
 * size at the start and picks coordinates out of what follows, while a strict one accepts only the
 * exact form. Normalizing joins them, since it reads leniently and writes the form that the strict
 * reader takes. Only the lenient side applies the minimum window size.
 */
#include "persistence/geometry.h"

#include "persistence/text_rules.h"

#include "core/text_space.h"
#include "core/utf8.h"

#include <algorithm>
#include <charconv>

namespace zelvo {

namespace {

// The end offset lets a caller go on reading after the size: for "800x600+10+20" it is 7.
struct SizeMatch
{
    long long width;
    long long height;
    std::size_t end; // byte offset after the height
};

// Digits, "x", digits at the very start of text.
std::optional<SizeMatch> match_size(std::string_view text) noexcept
{
    std::size_t pos = 0;
    const std::optional<long long> width = take_decimal_digits(text, pos);
    if (!width || pos >= text.size() || text[pos] != 'x')
        return std::nullopt;
    ++pos;
    const std::optional<long long> height = take_decimal_digits(text, pos);
    if (!height)
        return std::nullopt;
    return SizeMatch{*width, *height, pos};
}

// ASCII digits, after an optional "-" when signed is true, at text[pos]; steps pos past them.
// No value when there are none or the number does not fit.
std::optional<long long> take_ascii_number(std::string_view text, std::size_t &pos,
                                           bool signed_) noexcept
{
    // A look-ahead only: pos stays where it was unless a whole number is read.
    std::size_t digits = pos;
    if (signed_ && digits < text.size() && text[digits] == '-')
        ++digits;
    // from_chars would accept a minus by itself, so this test is what refuses "-5" when no sign is
    // allowed, and a lone "-" in either case.
    if (digits >= text.size() || text[digits] < '0' || text[digits] > '9')
        return std::nullopt;
    long long value = 0;
    const auto result = std::from_chars(text.data() + pos, text.data() + text.size(), value);
    if (result.ec != std::errc())
        return std::nullopt;
    pos = std::size_t(result.ptr - text.data());
    return value;
}

} // namespace

bool _geometry_meets_minimum(long long w, long long h) noexcept
{
    return w >= WINDOW_MIN_W && h >= WINDOW_MIN_H;
}

bool _validate_saved_geometry(std::string_view text) noexcept
{
    // Only the start is checked, so text after the size does not make it invalid. Trimming comes
    // first because the size must begin at the first byte.
    const std::optional<SizeMatch> size = match_size(trim_token_space(text));
    return size && _geometry_meets_minimum(size->width, size->height);
}

std::optional<std::string> saved_geometry(const Prefs &prefs)
{
    if (!prefs.is_object())
        return std::nullopt;
    const auto it = prefs.find("geometry");
    if (it == prefs.end() || !it->is_string())
        return std::nullopt;
    const std::string &text = it->get_ref<const Prefs::string_t &>();
    if (!_validate_saved_geometry(text))
        return std::nullopt;
    // Whatever follows the size is kept as it was stored.
    return std::string(trim_token_space(text));
}

std::optional<std::string> load_saved_geometry()
{
    return saved_geometry(*read_prefs());
}

std::string geometry_string(long long w, long long h, long long x, long long y)
{
    // The plus signs are fixed, so a negative x of -8 is written as "+-8", which
    // parse_geometry_placement reads back as -8.
    return std::to_string(w) + "x" + std::to_string(h) + "+" + std::to_string(x) + "+" +
           std::to_string(y);
}

std::optional<std::string> normalize_geometry_text(std::string_view text, long long root_x,
                                                   long long root_y)
{
    // Nothing is trimmed before the size here: text with a leading blank gives no value.
    const std::optional<SizeMatch> size = match_size(text);
    if (!size)
        return std::nullopt;
    const std::string_view rest = trim_token_space(text.substr(size->end));
    // Every sign directly followed by digits is one number; a sign that is not is passed over,
    // so "+-8" reads as -8.
    std::optional<long long> coordinates[2];
    // The first number found is x, the second y, and the search stops there.
    int found = 0;
    for (std::size_t pos = 0; pos < rest.size() && found < 2;) {
        if (rest[pos] == '+' || rest[pos] == '-') {
            // A separate offset, so that a sign without digits leaves pos in place for the step
            // below.
            std::size_t digits = pos + 1;
            if (const std::optional<long long> value = take_decimal_digits(rest, digits)) {
                coordinates[found++] = rest[pos] == '-' ? -*value : *value;
                pos = digits;
                continue;
            }
        }
        const auto *bytes = reinterpret_cast<const unsigned char *>(rest.data());
        // Steps over one whole character, which may be several bytes long. The loop ends only
        // because this moves pos forward.
        pos += std::size_t(read_utf8(bytes + pos, bytes + rest.size()).length);
    }
    if (!_geometry_meets_minimum(size->width, size->height))
        return std::nullopt;
    // A coordinate that was not found comes from the root position: "800x600+10" with root_y 6
    // ends in "+10+6".
    return geometry_string(size->width, size->height, coordinates[0].value_or(root_x),
                           coordinates[1].value_or(root_y));
}

std::optional<GeometryPlacement> parse_geometry_placement(std::string_view text) noexcept
{
    GeometryPlacement placement;
    std::size_t pos = 0;
    const std::optional<long long> width = take_ascii_number(text, pos, false);
    if (!width || pos >= text.size() || text[pos++] != 'x')
        return std::nullopt;
    const std::optional<long long> height = take_ascii_number(text, pos, false);
    if (!height)
        return std::nullopt;
    placement.width = *width;
    placement.height = *height;
    // A size alone is complete, and x and y are then left as GeometryPlacement initializes them.
    if (pos == text.size())
        return placement;
    long long coordinate[2];
    for (long long &value : coordinate) {
        // The plus is required and a minus belongs to the number: "+10+-8" gives 10 and -8, while
        // "+10-8" is refused.
        if (pos >= text.size() || text[pos++] != '+')
            return std::nullopt;
        const std::optional<long long> number = take_ascii_number(text, pos, true);
        if (!number)
            return std::nullopt;
        value = *number;
    }
    // Anything left over, even a blank, refuses the whole text.
    if (pos != text.size())
        return std::nullopt;
    placement.x = coordinate[0];
    placement.y = coordinate[1];
    return placement;
}

namespace {

long long overlap_area(const ScreenRect &a, const ScreenRect &b) noexcept
{
    // The nearer right edge minus the farther left edge: a frame from 100 to 900 on a screen from
    // 0 to 500 shares 400 columns.
    const long long w = std::min(a.x + a.width, b.x + b.width) - std::max(a.x, b.x);
    const long long h = std::min(a.y + a.height, b.y + b.height) - std::max(a.y, b.y);
    // Both must be positive, since two negative gaps would multiply to a positive area.
    return w > 0 && h > 0 ? w * h : 0;
}

} // namespace

ScreenRect place_on_available_screen(const ScreenRect &frame,
                                     const std::vector<ScreenRect> &available,
                                     const ScreenRect &primary) noexcept
{
    if (frame.width <= 0 || frame.height <= 0 || available.empty() || primary.width <= 0 ||
        primary.height <= 0)
        return frame;
    // Half of the window on one screen leaves its title bar or a corner to grab it by.
    const long long area = frame.width * frame.height;
    // Each screen is tested alone, so a window spread over three with less than half on each is
    // moved. Doubling the overlap avoids rounding: an area of 480000 needs 240000, and exactly
    // half is enough.
    for (const ScreenRect &screen : available)
        if (2 * overlap_area(frame, screen) >= area)
            return frame;
    ScreenRect placed;
    // Shrinking first keeps the differences below from going negative, so the result lies inside
    // primary. A width of 1000 on 1920 columns starts 460 from the left edge.
    placed.width = std::min(frame.width, primary.width);
    placed.height = std::min(frame.height, primary.height);
    placed.x = primary.x + (primary.width - placed.width) / 2;
    placed.y = primary.y + (primary.height - placed.height) / 2;
    return placed;
}

} // namespace zelvo

#pragma once

#include "persistence/prefs_store.h"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace zelvo {

inline constexpr int WINDOW_MIN_W = 720;
inline constexpr int WINDOW_MIN_H = 520;
/// The window's size before any saved geometry is known; no position.
inline constexpr const char *DEFAULT_GEOMETRY = "900x640";

/// True when w >= 720 and h >= 520.
bool _geometry_meets_minimum(long long w, long long h) noexcept;

/// Whether text, trimmed, begins with decimal digits (any script), "x", decimal digits, giving a
/// width of at least 720 and a height of at least 520. What follows the height is not examined.
bool _validate_saved_geometry(std::string_view text) noexcept;

/// The "geometry" of a preferences map, trimmed, when it is a string that passes
/// _validate_saved_geometry; otherwise no value.
std::optional<std::string> saved_geometry(const Prefs &prefs);

/// saved_geometry of the preferences file (_load_prefs_dict).
std::optional<std::string> load_saved_geometry();

/// The geometry string "{w}x{h}+{x}+{y}"; a negative coordinate follows its plus sign (+-8).
std::string geometry_string(long long w, long long h, long long x, long long y);

/// The parsing half of normalize_geometry_from_window: text is the toolkit's geometry reading
/// ("WxH" then signed x and y, the position possibly missing), root_x and root_y the window's
/// screen position, taken for a missing coordinate. No value without a leading "WxH" or when the
/// size is below 720 x 520.
std::optional<std::string> normalize_geometry_text(std::string_view text, long long root_x,
                                                   long long root_y);

/// A geometry string taken apart for a toolkit without textual geometry.
struct GeometryPlacement
{
    long long width = 0;
    long long height = 0;
    std::optional<long long> x; // both present or both absent
    std::optional<long long> y;
};

/// Reads "WxH" or "WxH+X+Y" (ASCII digits, each coordinate optionally "-"-signed after its
/// plus) as a textual-geometry toolkit would; anything else, a position measured from the right
/// or bottom edge ("-X") included, gives no value, and the caller keeps its default size.
std::optional<GeometryPlacement> parse_geometry_placement(std::string_view text) noexcept;

/// A rectangle on the desktop in pixels: its top-left corner and its size.
struct ScreenRect
{
    long long x = 0;
    long long y = 0;
    long long width = 0;
    long long height = 0;

    bool operator==(const ScreenRect &) const = default;
};

/// Where a window whose frame covers `frame` is shown: unchanged when at least half of its area
/// lies on one of the `available` screen areas; otherwise at its size, shrunk to fit, in the
/// middle of `primary` (the primary screen's available area). Without any screen area, or with
/// an empty frame, `frame` is given back.
ScreenRect place_on_available_screen(const ScreenRect &frame,
                                     const std::vector<ScreenRect> &available,
                                     const ScreenRect &primary) noexcept;

} // namespace zelvo

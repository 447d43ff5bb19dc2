// Geometry text of any kind: the checks never disagree with each other, and a string this
// program writes always reads back as the same placement.
#include "fuzz_input.h"
#include "persistence/geometry.h"

#include <cstdio>
#include <cstdlib>
#include <string>

using namespace zelvo;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const long long root_x = fuzz::take<std::int32_t>(data, size);
    const long long root_y = fuzz::take<std::int32_t>(data, size);
    const std::string_view text(reinterpret_cast<const char *>(data), size);

    (void)_validate_saved_geometry(text);
    (void)parse_geometry_placement(text);
    const std::optional<std::string> normal = normalize_geometry_text(text, root_x, root_y);
    if (!normal)
        return 0;
    // What the window would store must pass the stored-value check and place a window.
    FUZZ_CHECK(_validate_saved_geometry(*normal));
    const std::optional<GeometryPlacement> placed = parse_geometry_placement(*normal);
    FUZZ_CHECK(placed.has_value());
    FUZZ_CHECK(_geometry_meets_minimum(placed->width, placed->height));
    FUZZ_CHECK(placed->x.has_value() && placed->y.has_value());
    FUZZ_CHECK(geometry_string(placed->width, placed->height, *placed->x, *placed->y) == *normal);
    return 0;
}

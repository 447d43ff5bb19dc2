#pragma once

#include "persistence/prefs_store.h"

#include <optional>
#include <string>
#include <string_view>

namespace zelvo {

/// Reads strict UTF-8 JSON text (RFC 8259) with nlohmann-json: a repeated key takes the later
/// value at the first one's place; an integer beyond 64 bits is read as a double. No value for
/// anything that is not one JSON value, for a text that begins with a byte-order mark, for
/// nesting deeper than 1,000 levels and for a number beyond the double range.
std::optional<Prefs> parse_json_text(std::string_view text);

/// The written form of the preferences file: two-space indentation, every character outside
/// ASCII as a \u escape (invalid UTF-8 as \ufffd), and one line feed at the end.
std::string format_json_text(const Prefs &value);

} // namespace zelvo

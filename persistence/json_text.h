#pragma once

#include "persistence/prefs_store.h"

#include <optional>
#include <string>
#include <string_view>

namespace zelvo {

/// Reads UTF-8 JSON text as Python 3's json module reads it: strict UTF-8, no byte-order mark,
/// a repeated key takes the later value at the first one's place, NaN, Infinity and -Infinity are
/// accepted, a lone \uD800-style escape is kept (stored as a three-byte sequence), a number beyond
/// the double range becomes an infinity. An integer beyond 64 bits is read as a double. Nesting
/// deeper than 1,000 levels, and anything else that is not one JSON value, gives no value.
std::optional<Prefs> parse_json_text(std::string_view text);

/// The written form of the preferences file: what Python 3's json.dumps(value, indent=2,
/// ensure_ascii=True) returns, plus one line feed. Floats as Python's repr; invalid UTF-8 in a
/// string is written as U+FFFD; binary values as null.
std::string format_json_text(const Prefs &value);

} // namespace zelvo

#pragma once

#include <cstddef>
#include <optional>
#include <string_view>

namespace zelvo {

/// The value of a decimal digit of any script (Unicode category Nd), or -1.
int decimal_digit_value(char32_t c) noexcept;

/// Reads a run of decimal digits (any script) at text[pos] and steps pos past it. No value, and
/// pos unchanged, when no digit stands there; a value beyond long long saturates.
std::optional<long long> take_decimal_digits(std::string_view text, std::size_t &pos) noexcept;

/// A text that spells a whole decimal number: white space, an optional + or -, digits of any
/// script, white space. No value for anything else; a value beyond long long saturates.
std::optional<long long> parse_whole_number(std::string_view text) noexcept;

} // namespace zelvo

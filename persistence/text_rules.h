#pragma once

#include <cstddef>
#include <optional>
#include <string_view>

namespace zelvo {

/// One character decoded from UTF-8 text: its code point and how many bytes it took.
struct DecodedChar
{
    char32_t code;
    std::size_t length;
};

/// Decodes the character that starts at text[pos] (pos < text.size()). A surrogate encoded in
/// three bytes (as the JSON reader stores a lone \uD800 escape) decodes to that surrogate; a byte
/// that starts no well-formed sequence decodes to U+FFFD with length 1.
DecodedChar decode_utf8(std::string_view text, std::size_t pos) noexcept;

/// The text without white space at either end (the 29 separator code points of the tokenizer).
std::string_view trim_space(std::string_view text) noexcept;

/// The value of a decimal digit of any script (Unicode category Nd), or -1.
int decimal_digit_value(char32_t c) noexcept;

/// Reads a run of decimal digits (any script) at text[pos] and steps pos past it. No value, and
/// pos unchanged, when no digit stands there; a value beyond long long saturates.
std::optional<long long> take_decimal_digits(std::string_view text, std::size_t &pos) noexcept;

/// A text that spells a whole decimal number: white space, an optional + or -, digits of any
/// script, white space. No value for anything else; a value beyond long long saturates.
std::optional<long long> parse_whole_number(std::string_view text) noexcept;

} // namespace zelvo

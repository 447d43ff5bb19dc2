/*
 * Parses whole numbers from UTF-8 in layers: one code point to a digit, a run of digits to a
 * saturating value, and a trimmed, optionally signed text that must be digits to its end.
 */
#include "persistence/text_rules.h"

#include "core/text_space.h"
#include "core/utf8.h"

#include <QChar>

#include <climits>

namespace zelvo {

int decimal_digit_value(char32_t c) noexcept
{
    if (c >= U'0' && c <= U'9')
        return int(c - U'0');
    if (c < 0x80 || c > 0x10FFFF || QChar::category(c) != QChar::Number_DecimalDigit)
        return -1;
    return QChar::digitValue(c);
}

std::optional<long long> take_decimal_digits(std::string_view text, std::size_t &pos) noexcept
{
    long long value = 0;
    bool any = false;
    while (pos < text.size()) {
        const Utf8Step c =
            read_utf8(reinterpret_cast<const unsigned char *>(text.data()) + pos,
                      reinterpret_cast<const unsigned char *>(text.data()) + text.size());
        // Malformed UTF-8 ends the run just as a non-digit does.
        const int digit = c.valid ? decimal_digit_value(c.code_point) : -1;
        if (digit < 0)
            break;
        // Tests before multiplying, so nothing overflows: after 922337203685477580 a 7 still gives
        // exactly LLONG_MAX, while an 8 saturates. Once there, the value stays there, yet pos
        // still passes the remaining digits.
        value = value > (LLONG_MAX - digit) / 10 ? LLONG_MAX : value * 10 + digit;
        any = true;
        pos += std::size_t(c.length);
    }
    if (!any)
        return std::nullopt;
    return value;
}

std::optional<long long> parse_whole_number(std::string_view text) noexcept
{
    text = trim_token_space(text);
    std::size_t pos = 0;
    bool negative = false;
    if (!text.empty() && (text[0] == '+' || text[0] == '-')) {
        negative = text[0] == '-';
        pos = 1;
    }
    const std::optional<long long> value = take_decimal_digits(text, pos);
    // Leftover text rejects the whole: "12a" stops at pos 2 of 3.
    if (!value || pos != text.size())
        return std::nullopt;
    return negative ? -*value : *value;
}

} // namespace zelvo

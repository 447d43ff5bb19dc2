#include "persistence/text_rules.h"

#include "core/tokenizer.h"

#include <QChar>

#include <climits>

namespace zelvo {

DecodedChar decode_utf8(std::string_view text, std::size_t pos) noexcept
{
    constexpr DecodedChar invalid{0xFFFD, 1};
    const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
    const unsigned char lead = byte(pos);
    if (lead < 0x80)
        return {lead, 1};
    std::size_t length;
    char32_t code;
    char32_t min;
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
        code = lead & 0x1F;
        min = 0x80;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        code = lead & 0x0F;
        min = 0x800;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        code = lead & 0x07;
        min = 0x10000;
    } else {
        return invalid;
    }
    if (text.size() - pos < length)
        return invalid;
    for (std::size_t i = 1; i < length; ++i) {
        const unsigned char b = byte(pos + i);
        if ((b & 0xC0) != 0x80)
            return invalid;
        code = (code << 6) | (b & 0x3F);
    }
    if (code < min || code > 0x10FFFF)
        return invalid;
    return {code, length};
}

std::string_view trim_space(std::string_view text) noexcept
{
    std::size_t first = text.size();
    std::size_t last_end = 0;
    for (std::size_t pos = 0; pos < text.size();) {
        const DecodedChar c = decode_utf8(text, pos);
        if (!is_token_space(c.code)) {
            if (first == text.size())
                first = pos;
            last_end = pos + c.length;
        }
        pos += c.length;
    }
    if (first == text.size())
        return text.substr(0, 0);
    return text.substr(first, last_end - first);
}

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
        const DecodedChar c = decode_utf8(text, pos);
        const int digit = decimal_digit_value(c.code);
        if (digit < 0)
            break;
        value = value > (LLONG_MAX - digit) / 10 ? LLONG_MAX : value * 10 + digit;
        any = true;
        pos += c.length;
    }
    if (!any)
        return std::nullopt;
    return value;
}

std::optional<long long> parse_whole_number(std::string_view text) noexcept
{
    text = trim_space(text);
    std::size_t pos = 0;
    bool negative = false;
    if (!text.empty() && (text[0] == '+' || text[0] == '-')) {
        negative = text[0] == '-';
        pos = 1;
    }
    const std::optional<long long> value = take_decimal_digits(text, pos);
    if (!value || pos != text.size())
        return std::nullopt;
    return negative ? -*value : *value;
}

} // namespace zelvo

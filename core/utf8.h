#pragma once

#include <QByteArrayView>

#include <string>

namespace zelvo {

/// One step through UTF-8 bytes: a character, or a maximal subpart of an ill-formed sequence.
struct Utf8Step
{
    char32_t code_point; // meaningful only when valid
    int length;          // bytes taken, at least 1
    bool valid;
};

/// Reads at p (p < end): the well-formed sequence there (table 3-7 of the Unicode Standard),
/// or else the longest start of one, which counts as one maximal subpart.
inline Utf8Step read_utf8(const unsigned char *p, const unsigned char *end) noexcept
{
    const unsigned char lead = *p;
    if (lead < 0x80)
        return {lead, 1, true};
    // The lead byte fixes the length and the range of the second byte; later bytes are 80..BF.
    int trail;
    unsigned char low = 0x80, high = 0xBF;
    char32_t c;
    if (lead >= 0xC2 && lead <= 0xDF) {
        trail = 1;
        c = lead & 0x1F;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        trail = 2;
        c = lead & 0x0F;
        if (lead == 0xE0)
            low = 0xA0;
        else if (lead == 0xED)
            high = 0x9F;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        trail = 3;
        c = lead & 0x07;
        if (lead == 0xF0)
            low = 0x90;
        else if (lead == 0xF4)
            high = 0x8F;
    } else {
        return {0, 1, false};
    }
    int taken = 1;
    while (taken <= trail && p + taken < end && p[taken] >= low && p[taken] <= high) {
        c = (c << 6) | (p[taken] & 0x3F);
        ++taken;
        low = 0x80;
        high = 0xBF;
    }
    return {c, taken, taken == trail + 1};
}

/// True when every byte belongs to a well-formed UTF-8 sequence.
inline bool is_well_formed_utf8(QByteArrayView bytes) noexcept
{
    const auto *p = reinterpret_cast<const unsigned char *>(bytes.data());
    const auto *const end = p + bytes.size();
    while (p < end) {
        if (*p < 0x80) {
            ++p;
            continue;
        }
        const Utf8Step step = read_utf8(p, end);
        if (!step.valid)
            return false;
        p += step.length;
    }
    return true;
}

/// Writes the UTF-8 form of c (a scalar value, no surrogate) at out and returns the end.
inline char *write_utf8(char32_t c, char *out) noexcept
{
    if (c < 0x80) {
        *out++ = char(c);
    } else if (c < 0x800) {
        *out++ = char(0xC0 | (c >> 6));
        *out++ = char(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        *out++ = char(0xE0 | (c >> 12));
        *out++ = char(0x80 | ((c >> 6) & 0x3F));
        *out++ = char(0x80 | (c & 0x3F));
    } else {
        *out++ = char(0xF0 | (c >> 18));
        *out++ = char(0x80 | ((c >> 12) & 0x3F));
        *out++ = char(0x80 | ((c >> 6) & 0x3F));
        *out++ = char(0x80 | (c & 0x3F));
    }
    return out;
}

/// Appends the UTF-8 form of c (a scalar value, no surrogate).
inline void append_utf8(std::string &out, char32_t c)
{
    char bytes[4];
    out.append(bytes, std::size_t(write_utf8(c, bytes) - bytes));
}

} // namespace zelvo

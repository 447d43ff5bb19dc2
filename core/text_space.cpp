/*
 * Trims by narrowing a view from both ends without copying, so the result is valid only as long as
 * the caller's text.
 */
#include "core/text_space.h"

#include "core/tokenizer.h"
#include "core/utf8.h"

namespace zelvo {

QStringView trim_token_space(QStringView text) noexcept
{
    while (!text.isEmpty() && is_token_space(text.front().unicode()))
        text = text.sliced(1);
    while (!text.isEmpty() && is_token_space(text.back().unicode()))
        text.chop(1);
    return text;
}

std::string_view trim_token_space(std::string_view text) noexcept
{
    const auto *const first = reinterpret_cast<const unsigned char *>(text.data());
    const auto *begin = first;
    const auto *end = first + text.size();
    while (begin < end) {
        const Utf8Step step = read_utf8(begin, end);
        if (!step.valid || !is_token_space(step.code_point))
            break;
        begin += step.length;
    }
    while (end > begin) {
        // Back to the start of the last character: a lead byte, or at most three bytes back.
        const unsigned char *lead = end - 1;
        // Continuation bytes have the form 10xxxxxx: for U+3000, stored as E3 80 80, this steps
        // back two bytes to E3.
        while (lead > begin && end - lead < 4 && (*lead & 0xC0) == 0x80)
            --lead;
        const Utf8Step step = read_utf8(lead, end);
        // The character must end exactly at end: in 20 80 the space is one byte long and leaves a
        // stray byte behind it, so trimming stops.
        if (!step.valid || lead + step.length != end || !is_token_space(step.code_point))
            break;
        end = lead;
    }
    return text.substr(std::size_t(begin - first), std::size_t(end - begin));
}

} // namespace zelvo

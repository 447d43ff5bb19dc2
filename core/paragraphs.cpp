// Paragraph ends, read from the white space between tokens or given by the source.
#include "core/tokenizer.h"

#include <algorithm>

namespace zelvo {

// A gap ends a paragraph when it holds a paragraph separator or two line ends (a blank line,
// maybe with blanks on it). CR LF is one line end.
bool gap_ends_paragraph(QStringView gap) noexcept
{
    // Most gaps are one blank: no line end, nothing to look at.
    if (gap.isEmpty() || (gap.size() == 1 && gap.front() == u' '))
        return false;
    const auto *p = reinterpret_cast<const char16_t *>(gap.utf16());
    const qsizetype begin = 0, end = gap.size();
    int line_ends = 0;
    for (qsizetype k = begin; k < end; ++k) {
        switch (p[k]) {
        case u'\u2029':
            return true;
        case u'\r':
            if (k + 1 < end && p[k + 1] == u'\n')
                ++k;
            [[fallthrough]];
        case u'\n':
        case u'\u0085':
        case u'\u2028':
            if (++line_ends == 2)
                return true;
            break;
        default:
            break;
        }
    }
    return false;
}

void mark_paragraph_ends(WordList &words)
{
    words.m_paragraph_ends.clear();
    const qsizetype n = words.size();
    if (n == 0)
        return;
    const auto *p = reinterpret_cast<const char16_t *>(words.m_text.utf16());
    const qsizetype text_end = words.m_text.size();
    std::vector<std::uint64_t> bits;
    for (qsizetype i = 0; i < n; ++i) {
        const qsizetype gap_begin = words.utf16_offset(i) + words.utf16_length(i);
        const qsizetype gap_end = i + 1 < n ? words.utf16_offset(i + 1) : text_end;
        if (!gap_ends_paragraph(QStringView(p + gap_begin, gap_end - gap_begin)))
            continue;
        if (bits.empty())
            bits.assign(std::size_t((n + 63) / 64), 0);
        bits[std::size_t(i >> 6)] |= std::uint64_t(1) << (i & 63);
    }
    words.m_paragraph_ends = std::move(bits);
}

void add_paragraph_ends(WordList &words, const std::vector<qsizetype> &ends)
{
    const qsizetype n = words.size();
    qsizetype next = 0; // the first token that starts at or after the offset
    for (const qsizetype end : ends) {
        // Offsets come in order: the search goes on from the last.
        qsizetype step = 1;
        while (next + step <= n && words.utf16_offset(next + step - 1) < end)
            step *= 2;
        qsizetype low = next;
        qsizetype high = std::min(n, next + step);
        while (low < high) {
            const qsizetype middle = low + (high - low) / 2;
            if (words.utf16_offset(middle) < end)
                low = middle + 1;
            else
                high = middle;
        }
        next = low;
        // The text's last token ends no paragraph, as with blank lines.
        if (next == 0 || next == n)
            continue;
        if (words.m_paragraph_ends.empty())
            words.m_paragraph_ends.assign(std::size_t((n + 63) / 64), 0);
        const qsizetype i = next - 1;
        words.m_paragraph_ends[std::size_t(i >> 6)] |= std::uint64_t(1) << (i & 63);
    }
}

} // namespace zelvo

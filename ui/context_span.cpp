/*
 * Joins the words around an index into one text with single blanks, and maps a position in that
 * text back to its word. Both functions clamp the index and cut the window in the same way, so
 * they must change together.
 */
#include "context_span.h"

#include <algorithm>

namespace zelvo {

ContextSpan context_span(const WordList &words, qsizetype index)
{
    ContextSpan span;
    const qsizetype n = words.size();
    if (n == 0)
        return span;
    const qsizetype i = std::clamp<qsizetype>(index, 0, n - 1);
    const qsizetype lo = std::max<qsizetype>(0, i - CONTEXT_WORD_RADIUS);
    // One past the last word: near either end of the list the window is shorter, not shifted.
    const qsizetype hi = std::min<qsizetype>(n, i + CONTEXT_WORD_RADIUS + 1);

    // One blank fewer than words; the window holds at least the word at i.
    qsizetype units = hi - lo - 1;
    for (qsizetype k = lo; k < hi; ++k)
        units += words.utf16_length(k);
    span.text.reserve(units);
    for (qsizetype k = lo; k < hi; ++k) {
        if (k > lo)
            span.text.append(QLatin1Char(' '));
        if (k == i)
            span.current_utf16 = span.text.size();
        span.text.append(words[k]);
    }
    span.current_utf16_length = words.utf16_length(i);
    // Counted in code points, unlike current_utf16: a character stored as a surrogate pair before
    // the word makes the two differ.
    span.current_start = code_point_count(QStringView(span.text).first(span.current_utf16));
    span.current_end = span.current_start + code_point_count(words[i]);
    return span;
}

std::optional<qsizetype> context_word_at(const WordList &words, qsizetype index, qsizetype position)
{
    const qsizetype n = words.size();
    if (n == 0 || position < 0)
        return std::nullopt;
    const qsizetype i = std::clamp<qsizetype>(index, 0, n - 1);
    const qsizetype lo = std::max<qsizetype>(0, i - CONTEXT_WORD_RADIUS);
    const qsizetype hi = std::min<qsizetype>(n, i + CONTEXT_WORD_RADIUS + 1);
    qsizetype start = 0;
    for (qsizetype k = lo; k < hi; ++k) {
        const qsizetype end = start + words.utf16_length(k);
        // The blank's position counts for the word before it: with "ab cde", positions 0 to 2 give
        // the first word and 3 to 6 the second.
        if (position <= end)
            return k;
        start = end + 1; // the blank between two tokens
    }
    return std::nullopt;
}

} // namespace zelvo

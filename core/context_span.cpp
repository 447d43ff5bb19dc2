/*
 * Builds the line of context around a word, and maps a position in that line back to a word. Both
 * directions take the same window of words around the clamped index and cut long tokens through
 * the same helper, joined by single blanks. They must therefore keep the same layout and be given
 * the same index, or a position would resolve to the wrong word.
 */
#include "context_span.h"

#include <algorithm>
#include <utility>

namespace zelvo {

namespace {

// A longer token is cut after CONTEXT_TOKEN_SHOWN_MAX characters, never inside a pair; the
// piece shown, and whether an ellipsis follows it.
std::pair<QStringView, bool> shown_piece(QStringView token)
{
    if (token.size() <= CONTEXT_TOKEN_SHOWN_MAX)
        return std::pair{token, false};
    qsizetype units = 0;
    for (qsizetype chars = 0; chars < CONTEXT_TOKEN_SHOWN_MAX && units < token.size(); ++chars)
        units += (token[units].isHighSurrogate() && units + 1 < token.size() &&
                  token[units + 1].isLowSurrogate())
                     ? 2
                     : 1;
    // A token of exactly CONTEXT_TOKEN_SHOWN_MAX surrogate pairs has twice as many units but ends
    // the loop fully consumed, so it gets no ellipsis.
    return std::pair{token.first(units), units < token.size()};
}

} // namespace

ContextSpan context_span(const WordList &words, qsizetype index, qsizetype last)
{
    ContextSpan span;
    const qsizetype n = words.size();
    if (n == 0)
        return span;
    const qsizetype i = std::clamp<qsizetype>(index, 0, n - 1);
    const qsizetype lo = std::max<qsizetype>(0, i - CONTEXT_WORD_RADIUS);
    const qsizetype hi = std::min<qsizetype>(n, i + CONTEXT_WORD_RADIUS + 1);
    // A last before the index marks just the one word; one beyond the window stops at its final
    // word.
    const qsizetype current_last = std::clamp<qsizetype>(last, i, hi - 1);

    const auto shown = [&](qsizetype k) { return shown_piece(words[k]); };
    qsizetype units = hi - lo - 1;
    // An upper bound: a cut piece holds at most two units per character, plus the ellipsis.
    for (qsizetype k = lo; k < hi; ++k)
        units += std::min<qsizetype>(words.utf16_length(k), 2 * CONTEXT_TOKEN_SHOWN_MAX + 1);
    span.text.reserve(units);
    for (qsizetype k = lo; k < hi; ++k) {
        if (k > lo)
            span.text.append(QLatin1Char(' '));
        if (k == i)
            span.current_utf16 = span.text.size();
        const auto [piece, cut] = shown(k);
        span.text.append(piece);
        if (cut)
            span.text.append(QChar(0x2026));
        // Measured after the ellipsis, so the marked range includes it, and the blanks between
        // marked words.
        if (k == current_last)
            span.current_utf16_length = span.text.size() - span.current_utf16;
    }
    span.current_start = code_point_count(QStringView(span.text).first(span.current_utf16));
    span.current_end = span.current_start + code_point_count(QStringView(span.text).sliced(
                                                span.current_utf16, span.current_utf16_length));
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
        const auto [piece, cut] = shown_piece(words[k]);
        const qsizetype end = start + piece.size() + (cut ? 1 : 0);
        // Position counts UTF-16 units, and the blank belongs to the token before it: in "ab cd",
        // 2 gives the first word and 3 the second.
        if (position <= end)
            return k;
        start = end + 1; // the blank between two tokens
    }
    return std::nullopt;
}

} // namespace zelvo

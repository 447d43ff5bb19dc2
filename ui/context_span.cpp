#include "context_span.h"

#include <algorithm>
#include <utility>

namespace zelvo {

ContextSpan context_span(const WordList &words, qsizetype index)
{
    ContextSpan span;
    const qsizetype n = words.size();
    if (n == 0)
        return span;
    const qsizetype i = std::clamp<qsizetype>(index, 0, n - 1);
    const qsizetype lo = std::max<qsizetype>(0, i - CONTEXT_WORD_RADIUS);
    const qsizetype hi = std::min<qsizetype>(n, i + CONTEXT_WORD_RADIUS + 1);

    // A longer token is cut after CONTEXT_TOKEN_SHOWN_MAX characters, never inside a pair.
    const auto shown = [&](qsizetype k) {
        const QStringView token = words[k];
        if (token.size() <= CONTEXT_TOKEN_SHOWN_MAX)
            return std::pair{token, false};
        qsizetype units = 0;
        for (qsizetype chars = 0; chars < CONTEXT_TOKEN_SHOWN_MAX && units < token.size(); ++chars)
            units += (token[units].isHighSurrogate() && units + 1 < token.size() &&
                      token[units + 1].isLowSurrogate())
                         ? 2
                         : 1;
        return std::pair{token.first(units), units < token.size()};
    };
    qsizetype units = hi - lo - 1;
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
        if (k == i)
            span.current_utf16_length = span.text.size() - span.current_utf16;
    }
    span.current_start = code_point_count(QStringView(span.text).first(span.current_utf16));
    span.current_end = span.current_start + code_point_count(QStringView(span.text).sliced(
                                                span.current_utf16, span.current_utf16_length));
    return span;
}

} // namespace zelvo

// For any token and any control values: the pivot character (a user-perceived character) stands
// at column 15, the whole word stands in the line with blanks up to 31 columns, and a delay is
// never below 15 ms.
#include "core/pacing.h"
#include "core/pivot.h"
#include "core/tokenizer.h"
#include "fuzz_input.h"

#include <QTextBoundaryFinder>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <vector>

using namespace zelvo;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const double speed = fuzz::take<double>(data, size);
    const double factor = fuzz::take<double>(data, size);
    const bool long_numbers = fuzz::take<std::uint8_t>(data, size) & 1;
    const QString token = fuzz::utf16_from_bytes(data, size);

    FUZZ_CHECK(word_delay_ms(speed, long_numbers, factor, token) >= 15);
    if (token.isEmpty())
        return 0;

    const qsizetype n = grapheme_count(token);
    const DisplayLine d = pivot_for_word(token);
    const int p = orp_index(token);
    FUZZ_CHECK(p >= 0 && p <= 5 && p < n);
    FUZZ_CHECK(d.pivot_column == PIVOT_INDEX);
    // The whole word after PIVOT_INDEX - p blanks, then blanks up to 31 columns.
    FUZZ_CHECK(d.word_utf16 == PIVOT_INDEX - p);
    FUZZ_CHECK(QStringView(d.line).first(d.word_utf16) == QString(d.word_utf16, QLatin1Char(' ')));
    FUZZ_CHECK(QStringView(d.line).sliced(d.word_utf16, token.size()) == token);
    const qsizetype right = d.line.size() - d.word_utf16 - token.size();
    FUZZ_CHECK(right == std::max<qsizetype>(0, DISPLAY_SLOTS - d.word_utf16 - n));
    FUZZ_CHECK(QStringView(d.line).last(right) == QString(right, QLatin1Char(' ')));
    // The pivot character is the word's p-th user-perceived character.
    std::vector<qsizetype> starts;
    QTextBoundaryFinder characters(QTextBoundaryFinder::Grapheme, token);
    for (qsizetype u = 0; u >= 0 && u < token.size(); u = characters.toNextBoundary())
        starts.push_back(u);
    FUZZ_CHECK(qsizetype(starts.size()) == n);
    const qsizetype unit = starts[std::size_t(p)];
    const qsizetype units = (p + 1 < n ? starts[std::size_t(p) + 1] : token.size()) - unit;
    FUZZ_CHECK(d.pivot_utf16 == d.word_utf16 + unit);
    FUZZ_CHECK(d.pivot_utf16_length == units);
    return 0;
}

// For any token and any control values: the pivot character stands at column 15, the line is
// 31 code points long or 10 + n for long words, and a delay is never below 15 ms.
#include "core/pacing.h"
#include "core/pivot.h"
#include "core/tokenizer.h"
#include "fuzz_input.h"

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

    const qsizetype n = code_point_count(token);
    const DisplayLine d = pivot_for_word(token);
    const int p = orp_index(token);
    FUZZ_CHECK(p >= 0 && p <= 5 && p < n);
    FUZZ_CHECK(d.pivot_column == PIVOT_INDEX);
    FUZZ_CHECK(code_point_count(d.line) == (n <= 21 ? DISPLAY_SLOTS : 10 + n));
    FUZZ_CHECK(code_point_count(QStringView(d.line).left(d.pivot_utf16)) == PIVOT_INDEX);
    FUZZ_CHECK(QStringView(d.line).sliced(PIVOT_INDEX - p, token.size()) == token);
    // The pivot character is the word's p-th code point.
    std::vector<qsizetype> starts;
    for (qsizetype u = 0; u < token.size();) {
        starts.push_back(u);
        u += token[u].isHighSurrogate() && u + 1 < token.size() && token[u + 1].isLowSurrogate()
                 ? 2
                 : 1;
    }
    FUZZ_CHECK(qsizetype(starts.size()) == n);
    const qsizetype unit = starts[std::size_t(p)];
    const qsizetype units = (p + 1 < n ? starts[std::size_t(p) + 1] : token.size()) - unit;
    FUZZ_CHECK(d.pivot_utf16_length == units);
    FUZZ_CHECK(QStringView(d.line).sliced(d.pivot_utf16, units) ==
               QStringView(token).sliced(unit, units));
    return 0;
}

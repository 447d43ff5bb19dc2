#include "pivot.h"

#include "tokenizer.h"

#include <algorithm>

namespace zelvo {

namespace {

int pivot_position(qsizetype length) noexcept
{
    if (length <= 1)
        return 0;
    if (length <= 5)
        return 1;
    if (length <= 9)
        return 2;
    if (length <= 13)
        return 3;
    if (length <= 17)
        return 4;
    return 5;
}

// UTF-16 units of the code point that starts at unit `at`: 2 for a surrogate pair, else 1.
qsizetype code_point_units(QStringView s, qsizetype at) noexcept
{
    return at + 1 < s.size() && s[at].isHighSurrogate() && s[at + 1].isLowSurrogate() ? 2 : 1;
}

} // namespace

int orp_index(QStringView word) noexcept
{
    return pivot_position(code_point_count(word));
}

DisplayLine pivot_for_word(QStringView word)
{
    const qsizetype length = code_point_count(word);
    const int p = pivot_position(length);
    const int left = PIVOT_INDEX - p;
    const qsizetype right = std::max<qsizetype>(0, DISPLAY_SLOTS - left - length);

    DisplayLine result;
    result.line.reserve(left + word.size() + right);
    result.line.append(QString(left, QLatin1Char(' ')));
    result.line.append(word);
    result.line.append(QString(right, QLatin1Char(' ')));

    // Walk p code points into the word to find the pivot's UTF-16 position.
    qsizetype unit = 0;
    for (int k = 0; k < p; ++k)
        unit += code_point_units(word, unit);
    result.pivot_utf16 = left + unit;
    result.pivot_utf16_length = unit < word.size() ? code_point_units(word, unit) : 0;
    return result;
}

} // namespace zelvo

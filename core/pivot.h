#pragma once

#include <QString>
#include <QStringView>

namespace zelvo {

/// Column of the pivot letter in the display line, counted from 0.
inline constexpr int PIVOT_INDEX = 15;
/// Width of the display line (and of the word display) in characters.
inline constexpr int DISPLAY_SLOTS = 31;

/// A word placed so that its pivot letter stands at column PIVOT_INDEX.
struct DisplayLine
{
    QString line;                     ///< blanks and the whole word; 31 code points or longer
    int pivot_column = PIVOT_INDEX;   ///< in code points, always PIVOT_INDEX
    qsizetype pivot_utf16 = 0;        ///< where the pivot character starts in line, in UTF-16 units
    qsizetype pivot_utf16_length = 1; ///< 2 for a character outside the Basic Multilingual Plane
};

/// Pivot position inside the word (0..5), from its length in code points.
int orp_index(QStringView word) noexcept;

/// The display line of a word: 15 - orp_index blanks, the word, then blanks up to 31 code points.
/// A word is never cut, so a word of 22 or more code points gives a longer line.
DisplayLine pivot_for_word(QStringView word);

} // namespace zelvo

#pragma once

#include <QString>
#include <QStringView>

#include <vector>

namespace zelvo {

/// Column of the pivot letter in the display line, counted from 0.
inline constexpr int PIVOT_INDEX = 15;
/// Width of the display line (and of the word display) in characters.
inline constexpr int DISPLAY_SLOTS = 31;
/// The smallest share of the display's font size a word is drawn at to fit; a word that would
/// need less is shown in parts.
inline constexpr double SMALLEST_WORD_SCALE = 0.6;

/// A word placed so that its pivot letter stands at column PIVOT_INDEX. A column holds one
/// user-perceived character (an extended grapheme cluster): a letter with its combining marks,
/// an emoji sequence, a flag, a conjunct.
struct DisplayLine
{
    QString line;                     ///< blanks and the whole word; 31 columns or longer
    int pivot_column = PIVOT_INDEX;   ///< in columns, always PIVOT_INDEX
    qsizetype pivot_utf16 = 0;        ///< where the pivot character starts in line, in UTF-16 units
    qsizetype pivot_utf16_length = 1; ///< the UTF-16 units of the pivot character
    qsizetype word_utf16 = 0;         ///< where the word starts in line (after the left fill)
};

/// The number of user-perceived characters (extended grapheme clusters) of a word.
qsizetype grapheme_count(QStringView word);

/// Pivot position inside the word (0..5), from its length in user-perceived characters.
int orp_index(QStringView word);

/// The display line of a word: 15 - orp_index blanks, the word, then blanks up to 31 columns.
/// A word is never cut, so a word of 22 or more characters gives a longer line.
DisplayLine pivot_for_word(QStringView word);

/// One part of a token as shown: a slice of it, in UTF-16 units, and whether a hyphen follows.
struct WordPart
{
    qsizetype start = 0;
    qsizetype length = 0;
    bool hyphen = false;
};

/// The parts a token is shown in, in reading order: the whole token when its display line fits
/// the display's 31 columns drawn at SMALLEST_WORD_SCALE or larger, else as few parts as fit
/// that way, each with a hyphen but the last, about equally long. Never splits a character.
std::vector<WordPart> word_parts(QStringView word);

/// How many parts word_parts gives, without making them; 1 for any token of up to 18 units.
qsizetype word_part_count(QStringView word);

/// A part's text as shown: its slice of the word and its hyphen.
QString word_part_text(QStringView word, const WordPart &part);

} // namespace zelvo

#include "pivot.h"

#include <QTextBoundaryFinder>

#include <algorithm>
#include <array>
#include <limits>
#include <optional>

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

// A word of this many characters or more has the last pivot position and no right fill.
constexpr int LONG_WORD = DISPLAY_SLOTS - (PIVOT_INDEX - 5) + 1;

// Units below U+0300 but CR are each a character of their own: none is a combining mark, a
// joiner, a surrogate or a regional indicator. Most words are made of them alone.
bool each_unit_alone(QStringView s) noexcept
{
    // CR LF is one character of two units.
    return std::all_of(s.begin(), s.end(),
                       [](QChar c) { return c.unicode() < 0x300 && c.unicode() != u'\r'; });
}

// Walks the user-perceived characters (extended grapheme clusters) of a text from its start.
class Graphemes
{
public:
    explicit Graphemes(QStringView text) : m_text(text), m_simple(each_unit_alone(text))
    {
        if (!m_simple)
            m_finder.emplace(QTextBoundaryFinder::Grapheme, text);
    }

    /// The end of the character that starts at `at`.
    qsizetype end_of(qsizetype at)
    {
        if (m_simple)
            return at + 1;
        m_finder->setPosition(at);
        const qsizetype end = m_finder->toNextBoundary();
        return end < 0 ? m_text.size() : end;
    }

private:
    QStringView m_text;
    bool m_simple;
    std::optional<QTextBoundaryFinder> m_finder;
};

// How many columns of the monospace font a character needs: two for the wide characters of
// East Asian scripts and for emoji, else one. The display measures what it draws; this only
// decides where a long word is split.
int character_columns(QStringView character) noexcept
{
    const QChar first = character.front();
    const char32_t c = first.isHighSurrogate() && character.size() > 1
                           ? QChar::surrogateToUcs4(first, character[1])
                           : first.unicode();
    const bool wide = (c >= 0x1100 && c <= 0x115F) || (c >= 0x2E80 && c <= 0xA4CF && c != 0x303F) ||
                      (c >= 0xAC00 && c <= 0xD7A3) || (c >= 0xF900 && c <= 0xFAFF) ||
                      (c >= 0xFE30 && c <= 0xFE4F) || (c >= 0xFF00 && c <= 0xFF60) ||
                      (c >= 0xFFE0 && c <= 0xFFE6) || (c >= 0x1F000 && c <= 0x1FAFF) ||
                      (c >= 0x20000 && c <= 0x3FFFD);
    return wide || character.contains(QChar(0xFE0F)) ? 2 : 1;
}

// Half-columns on either side of the pivot character's middle that the display holds at the
// smallest scale: 15.5 columns at full size.
constexpr int HALF_COLUMNS_EACH_SIDE = int(DISPLAY_SLOTS / SMALLEST_WORD_SCALE);

// Whether characters of these widths, and a hyphen after them when asked, laid out by the
// pivot rule, fit the display at the smallest scale.
bool part_fits(const std::vector<int> &widths, bool hyphen)
{
    const auto count = qsizetype(widths.size()) + (hyphen ? 1 : 0);
    const int p = pivot_position(count);
    int before = 0, after = hyphen ? 1 : 0;
    for (int k = 0; k < int(widths.size()); ++k)
        (k < p ? before : after) += k == p ? 0 : widths[std::size_t(k)];
    const int pivot = p < int(widths.size()) ? widths[std::size_t(p)] : 1;
    return 2 * before + pivot <= HALF_COLUMNS_EACH_SIDE &&
           pivot + 2 * after <= HALF_COLUMNS_EACH_SIDE;
}

constexpr int NO_CAP = std::numeric_limits<int>::max() / 2;

// Packs the word's characters into parts from its start, each as long as fits with its
// hyphen and within `cap` columns (the hyphen included); the last part takes the rest when it
// fits without one. A character that fits nowhere makes a part alone. Calls emit(part) for
// each part; adds the word's columns to `columns` when given.
template<typename Emit> void pack(QStringView word, int cap, Emit &&emit, int *columns = nullptr)
{
    Graphemes characters(word);
    std::vector<int> widths;
    qsizetype from = 0, to = 0;
    int used = 0;
    const qsizetype n = word.size();
    for (qsizetype at = 0; at < n;) {
        const qsizetype end = characters.end_of(at);
        const int width = character_columns(word.sliced(at, end - at));
        const bool last = end == n;
        widths.push_back(width);
        // A part of at most 25 columns fits whatever its pivot; only longer ones are measured.
        const int wanted = used + width + (last ? 0 : 1);
        const bool fits =
            wanted <= cap && (2 * wanted <= HALF_COLUMNS_EACH_SIDE || part_fits(widths, !last));
        if (fits || widths.size() == 1) {
            used += width;
            if (columns)
                *columns += width;
            to = at = end;
            continue;
        }
        widths.clear();
        emit(WordPart{from, to - from, true});
        used = 0;
        from = to = at;
    }
    if (to > from)
        emit(WordPart{from, to - from, false});
}

} // namespace

qsizetype grapheme_count(QStringView word)
{
    Graphemes characters(word);
    qsizetype count = 0;
    for (qsizetype at = 0; at < word.size(); at = characters.end_of(at))
        ++count;
    return count;
}

namespace {

// The ends of the word's first characters, up to LONG_WORD of them: all that the pivot and the
// fills depend on. The boundaries come from the whole word, since Qt's tailored boundaries for
// some scripts depend on text far from them, so that the first characters of a slice of the
// word need not be the word's own.
qsizetype first_ends(QStringView word, std::array<qsizetype, LONG_WORD> &ends)
{
    Graphemes characters(word);
    qsizetype length = 0;
    for (qsizetype at = 0; at < word.size() && length < LONG_WORD;)
        ends[std::size_t(length++)] = at = characters.end_of(at);
    return length;
}

} // namespace

int orp_index(QStringView word)
{
    std::array<qsizetype, LONG_WORD> ends{};
    return pivot_position(first_ends(word, ends));
}

DisplayLine pivot_for_word(QStringView word)
{
    std::array<qsizetype, LONG_WORD> ends{};
    const qsizetype length = first_ends(word, ends);
    const int p = pivot_position(length);
    const int left = PIVOT_INDEX - p;
    const qsizetype right = std::max<qsizetype>(0, DISPLAY_SLOTS - left - length);

    DisplayLine result;
    result.line.reserve(left + word.size() + right);
    result.line.append(QString(left, QLatin1Char(' ')));
    result.line.append(word);
    result.line.append(QString(right, QLatin1Char(' ')));
    const qsizetype pivot_start = p == 0 ? 0 : ends[std::size_t(p - 1)];
    result.word_utf16 = left;
    result.pivot_utf16 = left + pivot_start;
    result.pivot_utf16_length = length > p ? ends[std::size_t(p)] - pivot_start : 0;
    return result;
}

// Letters that each take one column: the most a part holds with its hyphen, and the last part
// without one.
constexpr qsizetype NARROW_PART = (HALF_COLUMNS_EACH_SIDE - 1) / 2 + 5;
constexpr qsizetype NARROW_LAST_PART = NARROW_PART + 1;

qsizetype narrow_part_count(qsizetype letters)
{
    return letters <= NARROW_LAST_PART
               ? 1
               : 1 + (letters - NARROW_LAST_PART + NARROW_PART - 1) / NARROW_PART;
}

std::vector<WordPart> word_parts(QStringView word)
{
    if (each_unit_alone(word)) {
        // As many letters in each part, one more in the last few where they do not share out.
        const qsizetype n = word.size(), k = narrow_part_count(n);
        const qsizetype even = n / k, longer = n % k;
        std::vector<WordPart> parts;
        parts.reserve(std::size_t(k));
        for (qsizetype j = 0, at = 0; j < k; ++j) {
            const qsizetype length = even + (j >= k - longer ? 1 : 0);
            parts.push_back({at, length, j + 1 < k});
            at += length;
        }
        return parts;
    }
    std::vector<WordPart> greedy;
    int columns = 0;
    pack(
        word, NO_CAP, [&](const WordPart &part) { greedy.push_back(part); }, &columns);
    const auto k = qsizetype(greedy.size());
    if (k <= 1)
        return greedy;
    // As many parts again, but about equally long: the smallest cap on a part's columns that
    // needs no more of them.
    const int most = 2 * HALF_COLUMNS_EACH_SIDE;
    for (int cap = int((columns + k - 1 + k - 1) / k); cap <= most; ++cap) {
        qsizetype count = 0;
        pack(word, cap, [&](const WordPart &) { ++count; });
        if (count > k)
            continue;
        std::vector<WordPart> even;
        even.reserve(std::size_t(k));
        pack(word, cap, [&](const WordPart &part) { even.push_back(part); });
        return even;
    }
    return greedy;
}

qsizetype word_part_count(QStringView word)
{
    // Up to 18 characters of two columns each fit at the smallest scale.
    if (word.size() <= 18)
        return 1;
    if (each_unit_alone(word))
        return narrow_part_count(word.size());
    qsizetype count = 0;
    pack(word, NO_CAP, [&](const WordPart &) { ++count; });
    return count;
}

QString word_part_text(QStringView word, const WordPart &part)
{
    QString text = word.sliced(part.start, part.length).toString();
    if (part.hyphen)
        text.append(QLatin1Char('-'));
    return text;
}

} // namespace zelvo

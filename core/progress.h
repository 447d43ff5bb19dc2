#pragma once

#include "core/tokenizer.h"
#include "core/uninitialized_allocator.h"

#include <QHash>
#include <QLocale>
#include <QString>
#include <QStringView>

#include <array>
#include <cstdint>
#include <vector>

namespace zelvo {

/// How pacing sees a token: its punctuation multiplier (none, clause, sentence end) and whether
/// it is a plain number greater than 1000. All tokens of one class get the same delay at any
/// settings, so the time a stretch of text takes follows from how many tokens of each class it
/// holds.
inline constexpr int PACE_CLASS_COUNT = 6;

/// The class of a token, 0 .. PACE_CLASS_COUNT - 1: 2 × punctuation (0 none, 1 clause, 2
/// sentence end) + 1 for a number greater than 1000.
int pace_class(QStringView token);

/// The three pacing controls as they stand.
struct PaceSettings
{
    double speed_value = 300;
    bool long_number_pause = false;
    double factor = 2.0;
};

/// The delay in milliseconds of every token of each class: entry c equals word_delay_ms for any
/// token whose pace_class is c.
using ClassDelays = std::array<int, PACE_CLASS_COUNT>;
ClassDelays class_delays(const PaceSettings &settings);

/// The punctuation and long-number multipliers of each class, not yet rounded to a delay.
std::array<double, PACE_CLASS_COUNT> class_multipliers(const PaceSettings &settings);

/// The pace classes of a word list with running counts, so that the tokens of any tail of the
/// list are counted by class in a time that does not grow with the list. A word shown in
/// several parts (word_parts) stays on screen once per part, each time for its delay, so it
/// counts once per part.
struct PaceCounts
{
    /// Words per block of running counts: a query counts at most this many classes by hand.
    static constexpr qsizetype BLOCK = 64;

    uninitialized_vector<std::uint8_t> classes; ///< pace_class of each word
    /// The parts of each word; empty while every word has one.
    uninitialized_vector<std::uint32_t> parts;
    /// Per class, how many parts the words before word b × BLOCK of that class are shown in.
    std::vector<std::array<std::uint32_t, PACE_CLASS_COUNT>> block_starts;
    std::array<qsizetype, PACE_CLASS_COUNT> totals{};

    /// Long-word time's factor of each word (long_word_multiplier of its long_word_length).
    uninitialized_vector<float> long_word;
    /// Per class, the sum of long_word over the words before word b × BLOCK of that class.
    std::vector<std::array<double, PACE_CLASS_COUNT>> long_word_block_starts;
    std::array<double, PACE_CLASS_COUNT> long_word_totals{};
    /// 1 for each word that ends a paragraph; empty while none does.
    uninitialized_vector<std::uint8_t> paragraph_end;
    /// How many words before word b × BLOCK end a paragraph.
    std::vector<std::uint32_t> paragraph_block_starts;
    qsizetype paragraph_total = 0;

    /// The parts word index is shown in; index lies in the list.
    qsizetype parts_of(qsizetype index) const
    {
        return parts.empty() ? 1 : qsizetype(parts[std::size_t(index)]);
    }
    bool ends_paragraph(qsizetype index) const
    {
        return !paragraph_end.empty() && paragraph_end[std::size_t(index)] != 0;
    }
    /// All parts of all words: how many times playback puts something on screen.
    qsizetype total_parts() const;
};

/// Classifies every word of the list once (at Prepare), counts its parts and paragraph ends
/// and sums its long-word factors.
PaceCounts count_pace_classes(const WordList &words);

/// count_pace_classes one word at a time, in the list's order, so that each word is counted
/// while the tokenizer has it at hand.
class PaceCounter
{
public:
    /// expected_words: room made at once, so that a book's lists are not copied as they grow.
    explicit PaceCounter(qsizetype expected_words = 0);
    void add(QStringView word, bool ends_paragraph);
    /// The counts of the words added; the counter is spent.
    PaceCounts finish();

private:
    struct WordPace
    {
        std::uint8_t pace_class;
        std::uint32_t parts;
        float long_word;
    };
    WordPace pace_of(QStringView word);
    WordPace uncached_pace_of(QStringView word);

    PaceCounts m_counts;
    qsizetype m_size = 0;
    std::array<std::uint32_t, PACE_CLASS_COUNT> m_running{};
    std::array<double, PACE_CLASS_COUNT> m_long_word_running{};
    std::uint32_t m_paragraphs = 0;
    bool m_parted = false;
    /// Words other than plain ASCII ones, met before: a text repeats its words, and grapheme
    /// clusters and numbers are slow to read.
    QHash<QStringView, WordPace> m_seen;

    /// The last short word met in each slot, copied beside its pace: a look here reads no hash
    /// and no far part of the text, and a book uses few words often.
    static constexpr qsizetype RECENT_UNITS = 16;
    struct RecentWord
    {
        std::array<char16_t, RECENT_UNITS> units;
        qsizetype length = 0; ///< 0 while the slot is empty
        WordPace pace;
    };
    std::vector<RecentWord> m_recent;
};

/// The counts of a word list made in pieces, joined into what count_pace_classes makes of the
/// whole list: each piece's words counted in order by a PaceCounter of its own (paragraph ends
/// left out: they come from the joined list). Made on one thread, then fill() of each piece may
/// run on several at once, then finish().
class PaceCountsJoin
{
public:
    /// pieces: the counts of the consecutive pieces of words, in order; kept until finish.
    PaceCountsJoin(std::vector<PaceCounts> &pieces, const WordList &words);
    /// Puts piece k's words into the joined counts; different pieces may be filled at once.
    void fill(std::size_t k);
    PaceCounts finish();

private:
    /// The running counts as they stand before a piece's first word.
    struct Running
    {
        std::array<std::uint32_t, PACE_CLASS_COUNT> parts{};
        std::array<double, PACE_CLASS_COUNT> long_word{};
        std::uint32_t paragraphs = 0;
    };

    std::vector<PaceCounts> &m_pieces;
    const WordList &m_words;
    std::vector<qsizetype> m_offsets;
    std::vector<Running> m_before;
    PaceCounts m_counts;
};

/// How many parts of the words after word index (index + 1 .. size - 1) fall into each class;
/// index is held to -1 .. size - 1. A word of one part counts once.
std::array<qsizetype, PACE_CLASS_COUNT> class_counts_after(const PaceCounts &counts,
                                                           qsizetype index);

/// The exact sum of the delays of what is still to be shown after part `part` (from 0) of word
/// index at the given class delays, in milliseconds: the rest of that word's parts and all
/// parts of the words after it.
long long time_left_ms(const PaceCounts &counts, qsizetype index, const ClassDelays &delays,
                       qsizetype part = 0);

/// A duration for the reader: under a minute "45 s" (seconds rounded up, so "0 s" only when
/// nothing is left), under an hour "14 min", else "2 h 05 min" (minutes rounded to the nearest,
/// an exact half up).
QString format_time_left(long long ms);

/// The share of the text read at word position (1-based) of count, in whole percent: rounded
/// to the nearest, an exact half up, but 100 only on the last word.
int progress_percent(qsizetype position, qsizetype count);

/// The progress readout: "1,234 / 5,644 · 22% · 14 min left", the numbers grouped as locale
/// groups digits.
QString progress_text(qsizetype position, qsizetype count, long long ms_left,
                      const QLocale &locale);

} // namespace zelvo

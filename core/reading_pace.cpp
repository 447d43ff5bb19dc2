#include "core/reading_pace.h"

#include <algorithm>
#include <cmath>

namespace zelvo {

namespace {

constexpr double MS_PER_MINUTE = 60000.0;
constexpr double MIN_WPM = 30;
constexpr double MAX_WPM = 1200;

// The base delay as word_delay_ms reads the speed.
double base_delay_ms(double speed_value)
{
    double wpm = std::trunc(speed_value);
    if (!(wpm >= MIN_WPM)) // also NaN
        wpm = MIN_WPM;
    wpm = std::min(wpm, MAX_WPM);
    return MS_PER_MINUTE / wpm;
}

qsizetype word_count(const PaceCounts &counts)
{
    return qsizetype(counts.classes.size());
}

// Paragraph ends among the words before index (0 .. size).
qsizetype paragraph_ends_before(const PaceCounts &counts, qsizetype index)
{
    const qsizetype block = index / PaceCounts::BLOCK;
    qsizetype before = counts.paragraph_block_starts[std::size_t(block)];
    for (qsizetype k = block * PaceCounts::BLOCK; k < index; ++k)
        before += counts.ends_paragraph(k) ? 1 : 0;
    return before;
}

// With long-word time: the moment word index (0 .. size) comes on screen, in milliseconds
// from the start of the document. Computed only this way, so that the moment a delay ends and
// the moment the time left starts from are the same number.
double word_start_ms(const PaceCounts &counts, const PaceTiming &timing, qsizetype index)
{
    const qsizetype block = index / PaceCounts::BLOCK;
    std::array<double, PACE_CLASS_COUNT> weight = counts.long_word_block_starts[std::size_t(block)];
    for (qsizetype k = block * PaceCounts::BLOCK; k < index; ++k)
        weight[counts.classes[std::size_t(k)]] += double(counts.long_word[std::size_t(k)]);
    double ms = 0;
    for (int c = 0; c < PACE_CLASS_COUNT; ++c)
        ms += weight[std::size_t(c)] * timing.class_ms[std::size_t(c)];
    if (timing.paragraph_exact_ms > 0)
        ms += double(paragraph_ends_before(counts, index)) * timing.paragraph_exact_ms;
    return ms;
}

// The start of part `part` of word index; the word's delay is shared by its parts.
double part_start_ms(const PaceCounts &counts, const PaceTiming &timing, qsizetype index,
                     qsizetype part)
{
    const double start = word_start_ms(counts, timing, index);
    if (part == 0)
        return start;
    const double delay = timing.class_ms[counts.classes[std::size_t(index)]] *
                         double(counts.long_word[std::size_t(index)]);
    return start + delay * double(part) / double(counts.parts_of(index));
}

// The moment the item leaves the screen.
double item_end_ms(const PaceCounts &counts, const PaceTiming &timing, const ShownItem &item)
{
    if (item.first == item.last && item.part + 1 < counts.parts_of(item.first))
        return part_start_ms(counts, timing, item.first, item.part + 1);
    return word_start_ms(counts, timing, item.last + 1);
}

long long rounded(double ms)
{
    return std::llround(ms);
}

// Whether the item is the last part of its words, where a paragraph end's pause falls.
bool at_last_part(const PaceCounts &counts, const ShownItem &item)
{
    return item.first != item.last || item.part + 1 >= counts.parts_of(item.first);
}

} // namespace

PaceTiming pace_timing(const PaceSettings &settings, const ReadingOptions &options,
                       const PaceCounts &counts)
{
    PaceTiming timing;
    timing.long_word_time = options.long_word_time;
    timing.delays = class_delays(settings);
    const double base = base_delay_ms(settings.speed_value);
    if (options.paragraph_pause) {
        timing.paragraph_ms = int(std::floor(base));
        timing.paragraph_exact_ms = base;
    }
    if (!options.long_word_time)
        return timing;
    // One scale for the document, so that its words' mean base delay is the speed's.
    double weight = 0;
    for (const double w : counts.long_word_totals)
        weight += w;
    const double scale = weight > 0 ? double(word_count(counts)) / weight : 1.0;
    const std::array<double, PACE_CLASS_COUNT> multipliers = class_multipliers(settings);
    for (int c = 0; c < PACE_CLASS_COUNT; ++c)
        timing.class_ms[std::size_t(c)] = base * scale * multipliers[std::size_t(c)];
    return timing;
}

long long shown_delay_ms(const PaceCounts &counts, const PaceTiming &timing, const ShownItem &item)
{
    if (timing.long_word_time) {
        const double start = part_start_ms(counts, timing, item.first, item.part);
        return rounded(item_end_ms(counts, timing, item)) - rounded(start);
    }
    long long ms = 0;
    for (qsizetype k = item.first; k <= item.last; ++k)
        ms += timing.delays[counts.classes[std::size_t(k)]];
    if (timing.paragraph_ms > 0 && at_last_part(counts, item))
        for (qsizetype k = item.first; k <= item.last; ++k)
            ms += counts.ends_paragraph(k) ? timing.paragraph_ms : 0;
    return ms;
}

long long document_ms(const PaceCounts &counts, const PaceTiming &timing)
{
    if (timing.long_word_time)
        return rounded(word_start_ms(counts, timing, word_count(counts)));
    return time_left_ms(counts, -1, timing.delays) +
           (long long)counts.paragraph_total * timing.paragraph_ms;
}

long long time_left_ms(const PaceCounts &counts, const PaceTiming &timing, const ShownItem &item)
{
    if (timing.long_word_time) {
        const double end = word_start_ms(counts, timing, word_count(counts));
        return rounded(end) - rounded(item_end_ms(counts, timing, item));
    }
    long long ms = time_left_ms(counts, item.last, timing.delays, item.part);
    if (timing.paragraph_ms > 0) {
        qsizetype pauses = counts.paragraph_total - paragraph_ends_before(counts, item.last + 1);
        if (!at_last_part(counts, item) && counts.ends_paragraph(item.last))
            ++pauses;
        ms += (long long)pauses * timing.paragraph_ms;
    }
    return ms;
}

} // namespace zelvo

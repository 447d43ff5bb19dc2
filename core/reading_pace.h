#pragma once

// The delays of what playback shows with the reading options that change pacing, and the exact
// time left: long-word factors and paragraph ends are counted like the pace classes, so a
// change of the controls costs a few multiplications and a query a bounded count of words.

#include "core/progress.h"
#include "core/reading_options.h"

namespace zelvo {

/// What the controls and the options make of one prepared document's counts.
struct PaceTiming
{
    /// Without long-word time each word keeps its whole-millisecond delay (word_delay_ms).
    /// With it, delays are real numbers and a shown item lasts from the rounded moment it
    /// starts to the rounded moment the next starts: the rounding never adds up.
    bool long_word_time = false;
    ClassDelays delays{};
    /// The extra of a word that ends a paragraph; 0 while that pause is off.
    int paragraph_ms = 0;
    /// With long-word time: per class, the delay of a word of factor 1 after the scaling.
    std::array<double, PACE_CLASS_COUNT> class_ms{};
    double paragraph_exact_ms = 0;
};

/// The timing for the controls and options over counts: a few multiplications.
PaceTiming pace_timing(const PaceSettings &settings, const ReadingOptions &options,
                       const PaceCounts &counts);

/// What is on screen: the words first .. last together, or, when first == last, part `part`
/// of that word.
struct ShownItem
{
    qsizetype first = 0;
    qsizetype last = 0;
    qsizetype part = 0;
};

/// How long the item stays on screen, in milliseconds.
long long shown_delay_ms(const PaceCounts &counts, const PaceTiming &timing, const ShownItem &item);

/// The sum of the delays of the whole document, shown from its start.
long long document_ms(const PaceCounts &counts, const PaceTiming &timing);

/// The exact sum of the delays of everything shown after the item.
long long time_left_ms(const PaceCounts &counts, const PaceTiming &timing, const ShownItem &item);

} // namespace zelvo

#pragma once

// The reading options beyond the pacing controls: each is off by default, so that a new reader
// gets the plain pacing.

#include "core/tokenizer.h"

#include <QString>
#include <QStringView>

namespace zelvo {

/// How many words a chunk may hold at most.
inline constexpr int WORDS_AT_ONCE_MAX = 3;
/// How many grapheme clusters (blanks between its words included) a chunk may hold at most.
inline constexpr qsizetype CHUNK_CLUSTERS_MAX = 16;
/// How many words Play after a pause goes back at most.
inline constexpr qsizetype STEP_BACK_WORDS = 5;

struct ReadingOptions
{
    /// Longer words stay longer, with the mean delay of the document kept.
    bool long_word_time = false;
    /// A word that ends a paragraph gets one base delay more.
    bool paragraph_pause = false;
    /// Words shown together, 1 .. WORDS_AT_ONCE_MAX.
    int words_at_once = 1;
    /// Play after a pause starts a few words back.
    bool step_back = false;

    friend bool operator==(const ReadingOptions &, const ReadingOptions &) = default;
};

/// The length that long-word time reads: the grapheme clusters of the token without the
/// punctuation at its ends (a token of only punctuation counts whole).
qsizetype long_word_length(QStringView token);

/// The factor long-word time gives a word of length clusters: max(0.8, (length / 5)^0.5).
double long_word_multiplier(qsizetype length);

/// Whether a chunk may go on after this token: it ends in no sentence or clause mark
/// (. ! ? ; : ,, also before closing quotes and brackets) and ends no paragraph.
bool chunk_may_continue(const WordList &words, qsizetype index);

/// The last word of the chunk that starts at first (which lies in the list): at most
/// words_at_once words and CHUNK_CLUSTERS_MAX clusters with one blank between words, never
/// past a word after which no chunk goes on. A word longer than the cap stands alone.
qsizetype chunk_last(const WordList &words, qsizetype first, int words_at_once);

/// The first word of the chunk that ends just before word index, built by the same rule from
/// the back; 0 when index is at most 0.
qsizetype chunk_first_before(const WordList &words, qsizetype index, int words_at_once);

/// The words first .. last as one piece of text: joined by single blanks, but for pieces of one
/// run of a script written without spaces, which touch as they do in the text.
QString chunk_text(const WordList &words, qsizetype first, qsizetype last);

/// Where Play after a pause starts with step back on: up to STEP_BACK_WORDS before index, never
/// before the start of the sentence that holds index.
qsizetype step_back_start(const WordList &words, qsizetype index);

} // namespace zelvo

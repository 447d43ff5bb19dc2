#pragma once

// What Prepare makes of a text, in one walk over it.

#include "core/progress.h"
#include "core/tokenizer.h"

#include <QString>

#include <vector>

namespace zelvo {

/// A text made ready for reading: its fingerprint, its word list and its words' pace counts.
struct PreparedText
{
    QString doc_fp;
    WordList words;
    PaceCounts counts;
};

/// _doc_text_fingerprint, tokenize and count_pace_classes of text, from one walk over it; the
/// tokens before the given offsets (in order) also end paragraphs (add_paragraph_ends). A large
/// text is hashed on one thread of the global pool while its pieces are walked on the others
/// (prepare_piece_count). May throw std::bad_alloc on a giant text.
PreparedText prepare_text(const QString &text, const std::vector<qsizetype> &paragraph_ends = {});

/// How many pieces prepare_text cuts a text of text_size units into, for the global pool's
/// threads as they are set now: 1 for a small text, which stays on the calling thread.
int prepare_piece_count(qsizetype text_size);

/// prepare_text with the text cut into the given number of pieces at white space (fewer when it
/// has too little of it: the rest stay empty), whatever its size; 1 is the one walk on the
/// calling thread. The result is the same for every count.
PreparedText prepare_text_in_pieces(const QString &text,
                                    const std::vector<qsizetype> &paragraph_ends, int pieces);

} // namespace zelvo

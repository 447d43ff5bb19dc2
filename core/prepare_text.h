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
/// tokens before the given offsets (in order) also end paragraphs (add_paragraph_ends).
/// May throw std::bad_alloc on a giant text.
PreparedText prepare_text(const QString &text, const std::vector<qsizetype> &paragraph_ends = {});

} // namespace zelvo

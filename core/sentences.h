#pragma once

#include "core/tokenizer.h"

namespace zelvo {

/// Whether a token ends a sentence: its last character is ".", "!" or "?".
bool ends_sentence(QStringView token) noexcept;

// Sentence starts are where ICU's sentence break iterator breaks, with its standard English
// abbreviation exceptions and a few more ("Dr.", "e.g.", "U.S." end no sentence), in the text
// with its line ends read as blanks. Only the text around the position is read, so a key press
// costs the same in a book as in a page.

/// The start of the sentence before position index in words: the greatest position below index
/// that is 0 or starts a sentence. From inside a sentence this is its own start; from a
/// sentence's first word, the start of the one before. 0 when index is at most 0, or when words
/// is empty.
qsizetype previous_sentence_start(const WordList &words, qsizetype index);

/// The start of the next sentence after position index: the least position above index that
/// starts a sentence. In the last sentence, the last position; 0 when words is empty.
qsizetype next_sentence_start(const WordList &words, qsizetype index);

} // namespace zelvo

#pragma once

#include "core/tokenizer.h"

namespace zelvo {

/// Whether a token ends a sentence: its last character is ".", "!" or "?".
bool ends_sentence(QStringView token) noexcept;

/// The start of the sentence before position index in words: the greatest position below index
/// that is 0 or follows a token that ends a sentence. From inside a sentence this is its own
/// start; from a sentence's first word, the start of the one before. 0 when index is at most 0,
/// or when words is empty.
qsizetype previous_sentence_start(const WordList &words, qsizetype index) noexcept;

/// The start of the next sentence after position index: the least position above index that
/// follows a token that ends a sentence. In the last sentence, the last position; 0 when words
/// is empty.
qsizetype next_sentence_start(const WordList &words, qsizetype index) noexcept;

} // namespace zelvo

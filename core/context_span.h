#pragma once

#include "core/tokenizer.h"

#include <QString>

#include <optional>

namespace zelvo {

/// Tokens shown on each side of the current token in the context text.
inline constexpr int CONTEXT_WORD_RADIUS = 48;

/// A token of more characters than this is shown in the context text cut to as many, with an
/// ellipsis after them: the panel shows a few lines, and laying out a token of megabytes would
/// hold the window for seconds.
inline constexpr qsizetype CONTEXT_TOKEN_SHOWN_MAX = 300;

/// The context text around one token: the tokens from index - 48 to index + 48 (fewer at
/// either end) joined by single blanks, each one cut to CONTEXT_TOKEN_SHOWN_MAX characters and
/// an ellipsis when it is longer, and where the current token lies in it.
struct ContextSpan
{
    QString text;
    qsizetype current_utf16 = 0;        ///< start of the current token in text, UTF-16 units
    qsizetype current_utf16_length = 0; ///< its length in UTF-16 units
    qsizetype current_start = 0;        ///< start of the current token in text, in characters
    qsizetype current_end = 0;          ///< end of the current token (excluded), in characters
};

/// The span around index, which is first held to 0 .. size - 1. An empty list gives an
/// empty span. With last beyond index, the current part runs on over the words up to last
/// (as far as the span shows them): a chunk of words on screen together.
ContextSpan context_span(const WordList &words, qsizetype index, qsizetype last = -1);

/// The word at a position (UTF-16 units, between characters) of the context text built for
/// index: the token that holds it or ends at it, so that a position on a blank belongs to the
/// token on its left and one just after it to the token on its right. No value for an empty
/// list or a position outside the text.
std::optional<qsizetype> context_word_at(const WordList &words, qsizetype index,
                                         qsizetype position);

} // namespace zelvo

#pragma once

// The word-level part of "Clean Up Text": what a person's eye skips on a page but a reader that
// shows one word at a time cannot, whatever the text came from.

#include <QString>
#include <QStringView>

#include <functional>
#include <vector>

namespace zelvo {

/// Answers whether a word (letters only, as written) is in the document's dictionary.
using WordCheck = std::function<bool(const QString &word)>;

/// The text with soft hyphens (U+00AD) removed, words broken at line ends joined, and tokens
/// made only of punctuation joined to their word.
///
/// A token ending in a letter and a hyphen, followed by a line break and a token starting with a
/// letter, is joined to it: without the hyphen when the joined letters are a word or the two
/// parts are not both words, with it otherwise ("self-" and "aware" give "self-aware"). Without a
/// dictionary (is_word empty) the hyphen goes only when the next part begins in lower case. A
/// soft hyphen before a line break always joins.
///
/// A token of opening punctuation only ("(", "«", "¿") joins the token after it; any other token
/// of joining punctuation only joins the token before it (or, first in the text, the one after
/// it). White space elsewhere is kept as it is.
///
/// Offsets into text given in places (ascending) are moved to where the same place is in the
/// cleaned text: to the start of the first token that begins at or after it there.
QString clean_up_words(QStringView text, const WordCheck &is_word,
                       std::vector<qsizetype> *places = nullptr);

/// Whether a token is made only of punctuation that clean_up_words joins to a word: any but
/// dashes and the marks that stand between words ("&", "/", "*", "@", "\\", daggers).
bool is_joining_punctuation(QStringView token);

} // namespace zelvo

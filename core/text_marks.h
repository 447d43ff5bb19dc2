#pragma once

// Places in a loaded text that the reader can go to: a book's chapters, a PDF's pages, and what
// the user types into "Go to" (a word number, a percentage or a page).

#include "core/tokenizer.h"

#include <QString>

#include <optional>
#include <vector>

namespace zelvo {

/// A chapter as a loader finds it: where its text starts, in UTF-16 units of the loaded text.
struct TextMark
{
    QString title;
    int level = 1; ///< its depth in the table of contents, from 1
    qsizetype offset = 0;
};

/// A chapter of the prepared words.
struct Chapter
{
    QString title;
    int level = 1;
    qsizetype first_word = 0;
};

/// The first word that starts at or after offset; words.size() when none does.
qsizetype first_word_from(const WordList &words, qsizetype offset);

/// The chapters of marks whose text holds a word, each at its first word, in the order given.
std::vector<Chapter> chapters_of(const std::vector<TextMark> &marks, const WordList &words);

/// The chapter that word index lies in: the last one starting at or before it; -1 before the
/// first.
qsizetype chapter_at(const std::vector<Chapter> &chapters, qsizetype index);

/// What "Go to" takes: "1234" (a word, from 1), "40%" (a share of the text, from 0 to 100) or,
/// when page_first_words is not empty, "p. 120" (a page, from 1). The word index to go to, or
/// no value with error set to a message for the user.
std::optional<qsizetype> go_to_target(const QString &input, qsizetype word_count,
                                      const std::vector<qsizetype> &page_first_words,
                                      QString &error);

} // namespace zelvo

#pragma once

// Page furniture: the running heads and feet and the page numbers that a printed page carries
// at its edges, which a reader's eye skips and a word-at-a-time reader must not show.

#include <QString>

#include <vector>

namespace zelvo {

/// A page's text as lines joined by line feeds: its first top lines are the lines highest on the
/// page and its last bottom lines the lowest, the rest in reading order between them.
struct PageLines
{
    QString text;
    int top = 0;
    int bottom = 0;
};

/// The pages' texts without their furniture, in order: separated by two line feeds, or by one
/// where a page ends in a word broken by a hyphen. A line at a page's edge is furniture when
/// it stands as it is at an edge of three pages or more (two in a document of at most four
/// pages), or when, with its numbers (arabic, or roman as in front matter) taken as blanks, it
/// stands at an edge of another page too and one of its numbers advances with the pages. So a
/// line that appears once is never dropped, nor a chapter heading that opens a page.
/// With page_starts, each page's start in the text is added to it.
QString join_without_furniture(const std::vector<PageLines> &pages,
                               std::vector<qsizetype> *page_starts = nullptr);

} // namespace zelvo

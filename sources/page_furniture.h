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
/// where a page ends in a word broken by a hyphen. An edge line is furniture when, with every
/// number in it (arabic, or roman as in front matter) taken as a blank, it stands at an edge
/// of other pages too: on three pages or more (two in a document of at most four pages) when it
/// holds no number, or on two pages or more whose numbers advance with the pages when it does.
/// So a line that appears once is never dropped, nor a chapter heading that opens a page.
QString join_without_furniture(const std::vector<PageLines> &pages);

} // namespace zelvo

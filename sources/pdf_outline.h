#pragma once

// A PDF's outline (its bookmarks) as chapters: poppler gives the entries' titles but not their
// pages, so the outline is read with qpdf.

#include <QByteArrayView>
#include <QString>

#include <vector>

namespace zelvo {

/// An outline entry that leads to a page of the document.
struct PdfOutlineEntry
{
    QString title;
    int level = 1; ///< its depth in the outline, from 1
    int page = 0;  ///< the page it goes to, from 0
};

/// The most entries read from one outline; the rest are left out.
inline constexpr int PDF_OUTLINE_MAX_ENTRIES = 20'000;

/// The entries of the outline of the PDF in pdf, in the outline's order, nested ones after
/// their parent. An entry goes to its page whether it names it directly, through a named
/// destination or through a GoTo action; an entry without a title, or whose page cannot be found
/// in the document, is left out (its children are not). A PDF without an outline, or one whose
/// outline cannot be read, gives none: this never throws, and never fails a load.
std::vector<PdfOutlineEntry> pdf_outline(QByteArrayView pdf);

} // namespace zelvo

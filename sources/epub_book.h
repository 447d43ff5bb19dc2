#pragma once

// An EPUB book (EPUB 2 or 3) read from its bytes held in memory: the text of its spine, and the
// title and author its package names. The zip container is read with libzip and the package,
// navigation and content documents with libxml2; nothing is written to disk.

#include "core/text_marks.h"

#include <QByteArrayView>
#include <QString>

#include <optional>
#include <vector>

namespace zelvo {

/// The most entries a book's zip may hold.
inline constexpr int EPUB_MAX_ENTRIES = 10'000;
/// An entry that inflates to more than this many times its compressed size is refused.
inline constexpr int EPUB_MAX_COMPRESSION_RATIO = 200;

/// The message for running out of memory while reading a book.
inline constexpr char EPUB_OUT_OF_MEMORY_MESSAGE[] =
    "There is not enough memory to read this book.";
/// The message for a book whose content is encrypted.
inline constexpr char EPUB_DRM_MESSAGE[] = "This book is protected by DRM and cannot be read.";

struct EpubBook
{
    /// The spine's content documents in spine order (those marked linear="no" last), each as
    /// html_to_text reads its body, separated by two line feeds.
    QString text;
    QString title;
    QString author;
    /// The table of contents (the EPUB 3 navigation document, else the EPUB 2 NCX, else one
    /// entry per spine document), each entry at the start of its document's text.
    std::vector<TextMark> chapters;
    /// Where the documents' blocks end in the text, in order (see LoadResult).
    std::vector<qsizetype> paragraph_ends;
};

/// The book in bytes; no value, with error set to a readable message, when it cannot be read.
std::optional<EpubBook> read_epub(QByteArrayView bytes, QString &error);

/// Whether bytes begin as a zip archive does.
bool has_zip_signature(QByteArrayView head) noexcept;

/// Whether bytes begin as an EPUB container does: a zip whose first entry is the stored
/// "mimetype" file that says "application/epub+zip".
bool has_epub_signature(QByteArrayView head) noexcept;

} // namespace zelvo

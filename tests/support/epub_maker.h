#pragma once
// EPUB books made by the tests themselves, zipped with libzip: a package document, a table of
// contents (EPUB 3 navigation document or EPUB 2 NCX, or none) and one XHTML document a chapter.

#include <QByteArray>
#include <QString>

#include <string>
#include <vector>

namespace zelvo::test {

struct ZipEntry
{
    std::string name;
    QByteArray data;
    /// Kept as it is rather than deflated (the mimetype entry must be).
    bool stored = false;
};

/// The zip archive of entries, in order.
QByteArray zip_bytes(const std::vector<ZipEntry> &entries);

struct EpubChapter
{
    std::string file; ///< its name beside the package document, "ch1.xhtml"
    std::string title;
    /// What the body holds, as XHTML.
    std::string body;
    /// Its depth in the table of contents, from 1.
    int level = 1;
    bool linear = true;
};

enum class EpubToc { nav, ncx, none };

struct EpubPlan
{
    std::string title = "A Made Book";
    std::string author = "Ann Author";
    std::vector<EpubChapter> chapters;
    EpubToc toc = EpubToc::nav;
    /// Entries added as they are, after the book's own.
    std::vector<ZipEntry> extra;
};

/// A whole XHTML content document with that title in its head and body as its body.
QByteArray chapter_document(const std::string &title, const std::string &body);

/// The entries of the book, the mimetype first; chapters' documents under "OEBPS/".
std::vector<ZipEntry> epub_entries(const EpubPlan &plan);

inline QByteArray epub_bytes(const EpubPlan &plan)
{
    return zip_bytes(epub_entries(plan));
}

/// The archive with the uncompressed size that the entry name declares (in its local header and
/// in the central directory) set to size.
QByteArray with_declared_size(QByteArray zip, const std::string &name, quint32 size);

} // namespace zelvo::test

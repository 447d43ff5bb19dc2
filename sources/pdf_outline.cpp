#include "sources/pdf_outline.h"

#include <qpdf/QPDF.hh>
#include <qpdf/QPDFNameTreeObjectHelper.hh>

#include <map>
#include <optional>
#include <set>
#include <utility>

namespace zelvo {

namespace {

/// A title is shown on one line of a menu.
constexpr qsizetype MAX_TITLE_UNITS = 1000;
/// Deeper than any book's contents; a deeper chain is a damaged or hostile file.
constexpr int MAX_LEVEL = 64;

// The outline is walked here rather than through qpdf's outline helpers: those follow a chain of
// entries that loops back on itself for ever (qpdf 11), and give no page for a named
// destination that is a dictionary holding it under /D, which pdfTeX writes.
class OutlineReader
{
public:
    explicit OutlineReader(QPDF &pdf) : m_root(pdf.getRoot())
    {
        const std::vector<QPDFObjectHandle> &pages = pdf.getAllPages();
        for (std::size_t i = 0; i < pages.size(); ++i)
            m_page_of.emplace(pages[i].getObjGen(), int(i));
        // Named destinations: the catalog's old dictionary of names, and its tree of strings.
        m_named = m_root.getKey("/Dests");
        QPDFObjectHandle names = m_root.getKey("/Names");
        if (names.isDictionary() && names.getKey("/Dests").isDictionary())
            m_tree.emplace(names.getKey("/Dests"), pdf);
    }

    /// Reads the chain of entries that starts at first, each with its children after it.
    void read(const QPDFObjectHandle &first, int level)
    {
        if (level > MAX_LEVEL)
            return;
        for (QPDFObjectHandle item = first; item.isDictionary(); item = item.getKey("/Next")) {
            // Every entry once: a chain or a child that leads back ends there.
            if (m_entries.size() >= std::size_t(PDF_OUTLINE_MAX_ENTRIES) ||
                !m_seen.insert(item.getObjGen()).second)
                return;
            // One broken entry costs that entry only.
            try {
                add(item, level);
            } catch (const std::exception &) {
            }
            read(item.getKey("/First"), level + 1);
        }
    }

    std::vector<PdfOutlineEntry> take() { return std::move(m_entries); }

private:
    void add(QPDFObjectHandle item, int level)
    {
        QPDFObjectHandle title_object = item.getKey("/Title");
        if (!title_object.isString())
            return;
        // An entry may hold line breaks and runs of blanks.
        const QString title =
            QString::fromStdString(title_object.getUTF8Value()).simplified().left(MAX_TITLE_UNITS);
        const int page = page_of(destination(item));
        if (!title.isEmpty() && page >= 0)
            m_entries.push_back(PdfOutlineEntry{title, level, page});
    }

    /// The entry's destination array: given directly or by a GoTo action, either one as it
    /// stands or by its name.
    QPDFObjectHandle destination(QPDFObjectHandle item)
    {
        QPDFObjectHandle dest = item.getKey("/Dest");
        if (dest.isNull()) {
            QPDFObjectHandle action = item.getKey("/A");
            if (action.isDictionary() && action.getKey("/S").isNameAndEquals("/GoTo"))
                dest = action.getKey("/D");
        }
        if (dest.isName() && m_named.isDictionary()) {
            dest = m_named.getKey(dest.getName());
        } else if (dest.isString()) {
            QPDFObjectHandle found;
            if (!m_tree || !m_tree->findObject(dest.getUTF8Value(), found))
                return QPDFObjectHandle::newNull();
            dest = found;
        }
        if (dest.isDictionary())
            dest = dest.getKey("/D");
        return dest;
    }

    /// The page (from 0) that a destination array's first item names, or -1.
    int page_of(QPDFObjectHandle dest) const
    {
        if (!dest.isArray() || dest.getArrayNItems() == 0)
            return -1;
        QPDFObjectHandle page = dest.getArrayItem(0);
        if (page.isIndirect()) {
            const auto found = m_page_of.find(page.getObjGen());
            return found == m_page_of.end() ? -1 : found->second;
        }
        // Some writers give the page's number, from 0, where a reference belongs.
        if (page.isInteger()) {
            const long long number = page.getIntValue();
            return number >= 0 && number < qsizetype(m_page_of.size()) ? int(number) : -1;
        }
        return -1;
    }

    QPDFObjectHandle m_root;
    QPDFObjectHandle m_named;
    std::optional<QPDFNameTreeObjectHelper> m_tree;
    std::map<QPDFObjGen, int> m_page_of;
    std::set<QPDFObjGen> m_seen;
    std::vector<PdfOutlineEntry> m_entries;
};

} // namespace

std::vector<PdfOutlineEntry> pdf_outline(QByteArrayView pdf)
{
    try {
        QPDF document;
        // Its warnings about a damaged file are no business of the reader's.
        document.setSuppressWarnings(true);
        document.processMemoryFile("PDF", pdf.data(), std::size_t(pdf.size()));
        QPDFObjectHandle outlines = document.getRoot().getKey("/Outlines");
        if (!outlines.isDictionary())
            return {};
        OutlineReader reader(document);
        reader.read(outlines.getKey("/First"), 1);
        return reader.take();
    } catch (...) {
        // Damage, encryption qpdf cannot open, or no memory left under the child's limit:
        // the text is read all the same, without chapters.
        return {};
    }
}

} // namespace zelvo

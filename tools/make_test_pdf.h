#pragma once

// A tiny writer of PDF documents for the tests and the benchmark, so that every PDF they
// read is made by the project itself. Not part of the program.

#include <string>
#include <vector>

namespace zelvo::test_pdf {

struct Page
{
    /// One text line each, in Helvetica; bytes are WinAnsi (Latin-1 for letters like é).
    std::vector<std::string> lines;
    /// Also draw a small grey picture, which carries no text.
    bool image = false;
    /// Lines in the top margin, above the text, and in the bottom margin, below it: a running
    /// head and foot. The foot is drawn first, so that only its place puts it at the bottom.
    std::vector<std::string> head = {};
    std::vector<std::string> foot = {};
};

/// A complete PDF 1.4 document with one page per entry, in order, and a correct cross-reference
/// table. An empty list gives a document whose page tree has no pages.
std::string make_test_pdf(const std::vector<Page> &pages);

/// An entry of a document's outline (its bookmarks).
struct OutlineEntry
{
    /// How the entry names its page: an explicit destination, a named destination (kept in the
    /// catalog's name tree) as an array or as a dictionary whose /D holds it (as pdfTeX writes
    /// them), or a GoTo action.
    enum class Link { direct, named, named_dictionary, go_to };
    std::string title; ///< bytes in PDFDocEncoding (Latin-1 for letters like é)
    int page = 0;      ///< from 0
    Link link = Link::direct;
    std::vector<OutlineEntry> kids = {};
};

/// The same with an outline of the given entries, nested ones below their parent.
std::string make_test_pdf(const std::vector<Page> &pages, const std::vector<OutlineEntry> &outline);

/// A book of five pages of three, three, four, two and three words with an outline: "Part One"
/// (page 1) holds "Chapter 1" (page 2, by a named destination) and "Chapter 2" (page 3, by a
/// GoTo action), which holds "Section 2.1" (page 4, by a named destination that is a
/// dictionary); then "Part Two: café" (page 5).
std::string make_outlined_book_pdf();

/// The ways make_broken_outline_pdf breaks a document's outline.
enum class BrokenOutline {
    missing_object,   ///< the catalog's outline is an object the file does not hold
    not_a_dictionary, ///< the outline's first entry is a number, its last a string
    looping_entries,  ///< entries that are each other's next, and one its own child
    bad_destinations, ///< a page that is not there, an undefined name, a link to a web page
    damaged_object,   ///< an entry's object is overwritten where the cross-reference points
};

/// A document of pages, as make_test_pdf makes it, whose outline is broken as how says; its
/// pages are whole.
std::string make_broken_outline_pdf(const std::vector<Page> &pages, BrokenOutline how);

/// A PDF made of the given objects (numbered from 1, the first one the catalog).
std::string assemble_pdf(const std::vector<std::string> &objects);

/// A hostile document: `pages` pages that each draw a form, each of `forms` forms drawing the
/// next one twice, so that reading a page takes 2 to the power `forms` steps.
std::string make_form_explosion_pdf(int forms, int pages = 1);

/// A hostile document: one page whose compressed content, a few kilobytes per MiB, unpacks to
/// `mebibytes` MiB of zero bytes.
std::string make_inflate_bomb_pdf(int mebibytes);

/// A hostile document: one page whose content is `mebibytes` MiB of "0 " operands, none used.
std::string make_zero_stream_pdf(int mebibytes);

/// A hostile document whose page tree lists itself among its kids.
std::string make_looping_page_tree_pdf();

} // namespace zelvo::test_pdf

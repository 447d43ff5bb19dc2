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

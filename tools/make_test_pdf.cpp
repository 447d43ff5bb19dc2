/*
 * Builds PDF files as strings, from plain page and outline descriptions down to single bytes. The
 * public makers each prepare a list of object bodies and hand it to assemble_pdf, which numbers
 * them by position and writes the cross-reference table. References between objects are plain
 * numbers worked out beforehand, so the order in which bodies are pushed must match those numbers.
 * Ordinary and outlined documents share document_objects, and outline objects follow the pages.
 * The remaining makers lay out their own small object lists for documents that loop, nest deeply
 * or unpack to a great size.
 */
#include "tools/make_test_pdf.h"

#include <cstdint>
#include <cstdio>

namespace zelvo::test_pdf {
namespace {

// A PDF literal string: parentheses and backslashes escaped, bytes outside ASCII as octal.
std::string literal(const std::string &text)
{
    // Three octal digits are written even for small codes, so a digit that follows in the text is
    // not read as part of the escape. The byte 0xE9 in "caf\xE9" becomes \351, giving (caf\351).
    std::string out = "(";
    // The unsigned type matters: as a signed char, 0xE9 would be negative and would print as a
    // much longer octal number.
    for (const unsigned char c : text) {
        if (c == '(' || c == ')' || c == '\\') {
            out += '\\';
            out += char(c);
        } else if (c < 0x20 || c >= 0x7F) {
            // Room for the backslash, three digits and the closing zero; the largest byte, 0xFF,
            // gives \377.
            char buf[5];
            std::snprintf(buf, sizeof buf, "\\%03o", unsigned(c));
            out += buf;
        } else {
            out += char(c);
        }
    }
    return out + ")";
}

// Writes the drawing operators in the order picture, foot, head, body. A part without content adds
// nothing, so a blank page gets an empty stream.
std::string page_content(const Page &page)
{
    std::string s;
    // The matrix stretches the picture's unit square to 200 by 200 points and centres it on the
    // 612 by 792 page: (612 - 200) / 2 = 206 and (792 - 200) / 2 = 296. The q and Q pair keeps
    // that scaling away from the text drawn afterwards.
    if (page.image)
        s += "q 200 0 0 200 206 296 cm /Im1 Do Q\n";
    // Here top is the baseline of the first line, in points from the bottom of the page. Td places
    // that line, and T* moves each later one down by the 12 points set with TL.
    const auto margin_lines = [&s](const std::vector<std::string> &lines, int top) {
        if (lines.empty())
            return;
        s += "BT /F1 9 Tf 12 TL 54 " + std::to_string(top) + " Td\n";
        for (std::size_t i = 0; i < lines.size(); ++i)
            s += (i ? "T* " : "") + literal(lines[i]) + " Tj\n";
        s += "ET\n";
    };
    margin_lines(page.foot, 40);
    margin_lines(page.head, 776);
    // Body lines start at 750 and step down by 14 points. Nothing wraps or starts a new page: the
    // 55th line would have its baseline at 750 - 54 * 14 = -6, below the page.
    if (!page.lines.empty()) {
        s += "BT /F1 11 Tf 14 TL 54 750 Td\n";
        for (std::size_t i = 0; i < page.lines.size(); ++i)
            s += (i ? "T* " : "") + literal(page.lines[i]) + " Tj\n";
        s += "ET\n";
    }
    return s;
}

// The /Length counts the data alone; the line break before endstream lies outside it. The data
// goes in unchanged, so it must already be encoded to suit any /Filter named in dict_entries.
std::string stream_object(const std::string &dict_entries, const std::string &data)
{
    return "<< " + dict_entries + " /Length " + std::to_string(data.size()) + " >>\nstream\n" +
           data + "\nendstream";
}

/// Bits of a deflate stream, first bit in the lowest place of each byte.
class BitWriter
{
public:
    // Plain numbers in deflate go out from their lowest bit, the reverse of Huffman codes: bits(1,
    // 2) writes 1, then 0.
    void bits(unsigned value, int count)
    {
        for (int i = 0; i < count; ++i)
            bit((value >> i) & 1u);
    }
    /// A Huffman code goes out from its highest bit.
    void code(unsigned value, int count)
    {
        // For example, code(0x30, 8) writes 0, 0, 1, 1, 0, 0, 0, 0.
        for (int i = count - 1; i >= 0; --i)
            bit((value >> i) & 1u);
    }
    // A last byte that is only partly filled needs no flushing, since its unused high bits are
    // already zero.
    std::string take() { return m_bytes; }

private:
    void bit(unsigned b)
    {
        // A zero here means that there is no byte yet or that the last one is full, so a fresh
        // byte is added before the bit is set.
        if (m_used == 0)
            m_bytes += '\0';
        m_bytes.back() = char(static_cast<unsigned char>(m_bytes.back()) | (b << m_used));
        m_used = (m_used + 1) % 8;
    }
    std::string m_bytes;
    // Places already taken in the last byte, from 0 to 7; it returns to 0 when the byte fills up.
    int m_used = 0;
};

/// A zlib stream of 1 + 258 * copies zero bytes, written by hand (no compressor needed): one
/// literal zero, then copies of the longest match one byte back, in deflate's fixed codes.
std::string zlib_zeros(std::int64_t copies)
{
    BitWriter out;
    out.bits(1, 1);    // the last block
    out.bits(1, 2);    // fixed Huffman codes
    out.code(0x30, 8); // the literal 0
    // Each turn spends 13 bits on 258 zero bytes, a ratio of about 159 to 1. Length code 285 and
    // distance code 0 carry no extra bits, so nothing follows either of them.
    for (std::int64_t i = 0; i < copies; ++i) {
        out.code(0xC5, 8); // length 258 (code 285)
        out.code(0, 5);    // distance 1
    }
    out.code(0, 7); // end of block
    const std::uint64_t size = 1 + 258 * std::uint64_t(copies);
    // Adler-32 keeps two sums modulo 65521. Zero bytes leave the low sum at its starting value 1,
    // and the high sum grows by that 1 for each byte, so it equals the size. One copy gives 259
    // bytes and the checksum 0x01030001.
    const std::uint32_t adler = std::uint32_t((size % 65521) << 16) | 1u;
    // The zlib header: deflate with a 32 KiB window, and a second byte that makes 0x7801 divisible
    // by 31, as the format demands.
    std::string stream = "\x78\x01" + out.take();
    // The checksum is stored with its highest byte first, unlike the bit order of the deflate data
    // before it.
    for (int shift = 24; shift >= 0; shift -= 8)
        stream += char((adler >> shift) & 0xFF);
    return stream;
}

/// One page whose content stream is given, and nothing else.
std::string one_page_pdf(const std::string &content_object)
{
    // The page names object 4 as its contents, so content_object has to stay fourth in this list.
    return assemble_pdf({"<< /Type /Catalog /Pages 2 0 R >>",
                         "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
                         "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Contents 4 0 R >>",
                         content_object});
}

/// "n 0 R", a reference to object n.
std::string ref(int number)
{
    return std::to_string(number) + " 0 R";
}

/// The objects of a document of pages, the catalog's extra entries given: 1 catalog, 2 page
/// tree, 3 font, 4 picture, then a page and its content per page.
std::vector<std::string> document_objects(const std::vector<Page> &pages,
                                          const std::string &catalog_extra)
{
    // Page i, counted from 0, is object 5 + 2i and its content is 6 + 2i. The outline code
    // computes the same numbers for itself, so a new object before the pages would mean changing
    // the 5 and 6 there too.
    std::vector<std::string> objects;
    objects.push_back("<< /Type /Catalog /Pages 2 0 R" + catalog_extra + " >>");
    std::string kids;
    for (std::size_t i = 0; i < pages.size(); ++i)
        kids += (i ? " " : "") + std::to_string(5 + 2 * i) + " 0 R";
    objects.push_back("<< /Type /Pages /Kids [" + kids + "] /Count " +
                      std::to_string(pages.size()) + " >>");
    objects.push_back("<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica "
                      "/Encoding /WinAnsiEncoding >>");
    // An 8 by 8 picture at one byte per pixel, its greys rising from 0x40 to 0xBE.
    std::string pixels;
    for (int i = 0; i < 64; ++i)
        pixels += char(0x40 + 2 * i);
    objects.push_back(stream_object("/Type /XObject /Subtype /Image /Width 8 /Height 8 "
                                    "/ColorSpace /DeviceGray /BitsPerComponent 8",
                                    pixels));
    // The page must be pushed before its content to keep the odd and even numbering. Each page
    // lists the font and the picture as resources, whether or not it draws them.
    for (std::size_t i = 0; i < pages.size(); ++i) {
        objects.push_back("<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] "
                          "/Resources << /Font << /F1 3 0 R >> /XObject << /Im1 4 0 R >> >> "
                          "/Contents " +
                          std::to_string(6 + 2 * i) + " 0 R >>");
        objects.push_back(stream_object("", page_content(pages[i])));
    }
    return objects;
}

/// The entries of an outline as objects numbered from after its root, each list's entries
/// together and before their children; named destinations gathered for the catalog's tree.
class OutlineWriter
{
public:
    // Where one list of entries ended up: the object numbers of its first and last entry, both 0
    // for an empty list.
    struct Placed
    {
        int first = 0;
        int last = 0;
        int count = 0; ///< every entry below, as an outline open all the way down counts them
    };

    explicit OutlineWriter(int root) : m_next(root + 1) {}

    // Claims a run of numbers for the whole list before going into any children, so siblings are
    // numbered one after another and /Prev and /Next are simple sums. The array grows by the same
    // amount in the same step, which keeps the object numbered root + 1 + k at index k.
    Placed add(const std::vector<OutlineEntry> &list, int parent)
    {
        Placed placed;
        if (list.empty())
            return placed;
        const int first = m_next;
        m_next += int(list.size());
        const auto at = objects.size();
        objects.resize(at + list.size());
        placed = {first, first + int(list.size()) - 1, int(list.size())};
        for (std::size_t i = 0; i < list.size(); ++i) {
            const OutlineEntry &entry = list[i];
            std::string d = "<< /Title " + literal(entry.title) + " /Parent " + ref(parent);
            if (i > 0)
                d += " /Prev " + ref(first + int(i) - 1);
            if (i + 1 < list.size())
                d += " /Next " + ref(first + int(i) + 1);
            // The page number is turned into the number of its page object: page 3 is object 11.
            // It is not checked against the number of pages. The three nulls leave the viewer's
            // position and zoom as they are.
            const std::string dest = "[" + ref(5 + 2 * entry.page) + " /XYZ null null null]";
            switch (entry.link) {
            case OutlineEntry::Link::direct:
                d += " /Dest " + dest;
                break;
            case OutlineEntry::Link::named:
            case OutlineEntry::Link::named_dictionary: {
                char name[16];
                // The brackets are part of the text, so the same PDF string serves in the name
                // tree and in /Dest. A name tree must be sorted; padding to four digits makes the
                // order of creation the sorted order, up to d9999.
                std::snprintf(name, sizeof name, "(d%04d)", ++m_names);
                names += std::string(names.empty() ? "" : " ") + name + " " +
                         (entry.link == OutlineEntry::Link::named ? dest : "<< /D " + dest + " >>");
                d += " /Dest " + std::string(name);
                break;
            }
            case OutlineEntry::Link::go_to:
                d += " /A << /S /GoTo /D " + dest + " >>";
                break;
            }
            // The number is drawn and the name added before this call, so names run parent first,
            // then its children, then the next sibling.
            const Placed kids = add(entry.kids, first + int(i));
            if (kids.count > 0) {
                d += " /First " + ref(kids.first) + " /Last " + ref(kids.last) + " /Count " +
                     std::to_string(kids.count);
                // Entries at every depth are added up on the way back, so the caller's count
                // covers grandchildren too.
                placed.count += kids.count;
            }
            // Stored by index after the recursion, because adding the children resizes the array
            // and would invalidate a reference taken earlier.
            objects[at + i] = d + " >>";
        }
        return placed;
    }

    std::vector<std::string> objects;
    std::string names; ///< the named destinations' tree's /Names array, in order
private:
    // The next object number not yet claimed by a list.
    int m_next;
    int m_names = 0;
};

} // namespace

std::string make_test_pdf(const std::vector<Page> &pages)
{
    return assemble_pdf(document_objects(pages, ""));
}

std::string make_test_pdf(const std::vector<Page> &pages, const std::vector<OutlineEntry> &outline)
{
    // Pages use the numbers up to 4 + 2n, so the outline's root takes the next one; with five
    // pages it is 15.
    const int root = int(5 + 2 * pages.size());
    OutlineWriter writer(root);
    // The entries are written before the other objects because the catalog, object 1, has to
    // contain the names gathered here.
    const OutlineWriter::Placed top = writer.add(outline, root);
    std::string catalog_extra = " /Outlines " + ref(root) + " /PageMode /UseOutlines";
    if (!writer.names.empty())
        catalog_extra += " /Names << /Dests << /Names [" + writer.names + "] >> >>";
    std::vector<std::string> objects = document_objects(pages, catalog_extra);
    // The root goes straight after the pages and the entries follow it, which gives them the
    // numbers the writer assumed.
    objects.push_back("<< /Type /Outlines /First " + ref(top.first) + " /Last " + ref(top.last) +
                      " /Count " + std::to_string(top.count) + " >>");
    for (std::string &object : writer.objects)
        objects.push_back(std::move(object));
    return assemble_pdf(objects);
}

// The outline's root is object 15, the two parts are 16 and 17, the chapters 18 and 19, and the
// section 20. The root's count is 5, and the named destinations are d0001 for Chapter 1 and d0002
// for Section 2.1.
std::string make_outlined_book_pdf()
{
    using Link = OutlineEntry::Link;
    return make_test_pdf(
        {{{"Part one begins"}},
         {{"Chapter one text"}},
         {{"Chapter two text", "more"}},
         {{"Section text"}},
         {{"Part two caf\xE9"}}},
        {{"Part One",
          0,
          Link::direct,
          {{"Chapter 1", 1, Link::named},
           {"Chapter 2", 2, Link::go_to, {{"Section 2.1", 3, Link::named_dictionary}}}}},
         {"Part Two: caf\xE9", 4, Link::go_to}});
}

std::string make_broken_outline_pdf(const std::vector<Page> &pages, BrokenOutline how)
{
    const int root = int(5 + 2 * pages.size());
    const std::string first_page = ref(5);
    // The first string becomes object root and the one at index k becomes root + k; the references
    // in the cases below depend on that.
    std::vector<std::string> outline;
    std::string catalog_extra = " /Outlines " + ref(root);
    switch (how) {
    case BrokenOutline::missing_object:
        // The number lies beyond the last object, and outline stays empty, so nothing is added
        // after the pages.
        catalog_extra = " /Outlines " + ref(root + 100);
        break;
    case BrokenOutline::not_a_dictionary:
        outline = {"<< /Type /Outlines /First 42 /Last (none) /Count -7 >>"};
        break;
    case BrokenOutline::looping_entries:
        // Each entry is the other's next, and the first is its own child.
        outline = {"<< /Type /Outlines /First " + ref(root + 1) + " /Last " + ref(root + 2) +
                       " /Count 2 >>",
                   "<< /Title (One) /Parent " + ref(root) + " /Next " + ref(root + 2) + " /First " +
                       ref(root + 1) + " /Last " + ref(root + 1) + " /Dest [" + first_page +
                       " /Fit] >>",
                   "<< /Title (Two) /Parent " + ref(root) + " /Next " + ref(root + 1) + " /Dest [" +
                       first_page + " /Fit] >>"};
        break;
    case BrokenOutline::bad_destinations:
        // A page that is not there, a name that is not defined, an action of another kind.
        outline = {"<< /Type /Outlines /First " + ref(root + 1) + " /Last " + ref(root + 3) +
                       " /Count 3 >>",
                   "<< /Title (Gone) /Parent " + ref(root) + " /Next " + ref(root + 2) +
                       " /Dest [" + ref(root + 50) + " /Fit] >>",
                   "<< /Title (Nameless) /Parent " + ref(root) + " /Prev " + ref(root + 1) +
                       " /Next " + ref(root + 3) + " /Dest (nowhere) >>",
                   "<< /Title (Elsewhere) /Parent " + ref(root) + " /Prev " + ref(root + 2) +
                       " /A << /S /URI /URI (https://example.org/) >> >>"};
        break;
    case BrokenOutline::damaged_object:
        // The outline built here is well formed; its damage is done to the finished bytes further
        // down.
        outline = {"<< /Type /Outlines /First " + ref(root + 1) + " /Last " + ref(root + 1) +
                       " /Count 1 >>",
                   "<< /Title (Damaged) /Parent " + ref(root) + " /Dest [" + first_page +
                       " /Fit] >>"};
        break;
    }
    std::vector<std::string> objects = document_objects(pages, catalog_extra);
    for (std::string &object : outline)
        objects.push_back(std::move(object));
    std::string pdf = assemble_pdf(objects);
    if (how == BrokenOutline::damaged_object) {
        // The outline's entry no longer starts where the cross-reference table says.
        const std::string head = std::to_string(root + 1) + " 0 obj\n<<";
        // Searching from the end finds the outline's entry, the last object, before any similar
        // text in the pages. For a one-page document the text sought is "8 0 obj", a line break
        // and "<<".
        const std::size_t at = pdf.rfind(head);
        // The replacement has the same length, so every other offset, the cross-reference table's
        // own included, stays right.
        if (at != std::string::npos)
            pdf.replace(at, head.size(), std::string(head.size(), '#'));
    }
    return pdf;
}

// Each string is only an object's body; the "n 0 obj" and "endobj" lines are added here, and the
// number comes from its place in the list.
std::string assemble_pdf(const std::vector<std::string> &objects)
{
    // The comment line of four bytes above 127 marks the file as binary for tools that would
    // otherwise treat it as text.
    std::string pdf = "%PDF-1.4\n%\xE2\xE3\xCF\xD3\n";
    std::vector<std::size_t> offsets;
    for (std::size_t i = 0; i < objects.size(); ++i) {
        // Taken before the object is written, so it points at the object's number. The header is
        // 15 bytes long, which makes the first offset 15.
        offsets.push_back(pdf.size());
        pdf += std::to_string(i + 1) + " 0 obj\n" + objects[i] + "\nendobj\n";
    }
    const std::size_t xref = pdf.size();
    // The table also has the free entry 0, hence one more than the number of objects here and in
    // /Size.
    pdf += "xref\n0 " + std::to_string(objects.size() + 1) + "\n0000000000 65535 f\r\n";
    for (const std::size_t offset : offsets) {
        // A table entry must be exactly 20 bytes, counting its two line-end characters, because
        // readers find entries by multiplication; the 21st place holds the closing zero.
        char entry[21];
        std::snprintf(entry, sizeof entry, "%010zu 00000 n\r\n", offset);
        pdf += entry;
    }
    pdf += "trailer\n<< /Size " + std::to_string(objects.size() + 1) +
           " /Root 1 0 R >>\nstartxref\n" + std::to_string(xref) + "\n%%EOF\n";
    return pdf;
}

// With three forms, objects 5 and 6 each draw the next one twice and object 7 shows the text, so
// one page shows it four times. The file itself grows only by one short object per form. At least
// one form is needed, since the pages draw object 5.
std::string make_form_explosion_pdf(int forms, int pages)
{
    // 1 catalog, 2 page tree, 3 the pages' content, 4 font, forms from 5 on, then the pages.
    const int first_page = 5 + forms;
    std::string kids;
    for (int p = 0; p < pages; ++p)
        kids += (p ? " " : "") + std::to_string(first_page + p) + " 0 R";
    std::vector<std::string> objects;
    objects.push_back("<< /Type /Catalog /Pages 2 0 R >>");
    objects.push_back("<< /Type /Pages /Kids [" + kids + "] /Count " + std::to_string(pages) +
                      " >>");
    // One content stream serves all the pages. It and the forms use the same name /X, which each
    // page or form resolves through its own resources.
    objects.push_back(stream_object("", "/X Do\n"));
    objects.push_back("<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>");
    for (int i = 0; i < forms; ++i) {
        const bool last = i + 1 == forms;
        // Form i is object 5 + i, so the next one is 6 + i; the last form has a font in place of a
        // further form, which ends the chain.
        const std::string resources =
            last ? "<< /Font << /F1 4 0 R >> >>"
                 : "<< /XObject << /X " + std::to_string(6 + i) + " 0 R >> >>";
        objects.push_back(
            stream_object("/Type /XObject /Subtype /Form /BBox [0 0 612 792] "
                          "/Resources " +
                              resources,
                          last ? "BT /F1 11 Tf 54 750 Td (deep) Tj ET\n" : "/X Do /X Do\n"));
    }
    for (int p = 0; p < pages; ++p)
        objects.push_back("<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] "
                          "/Resources << /XObject << /X 5 0 R >> >> /Contents 3 0 R >>");
    return assemble_pdf(objects);
}

std::string make_inflate_bomb_pdf(int mebibytes)
{
    // Widened to 64 bits before the shift, as 2048 MiB would overflow an int. One MiB gives 4064
    // copies, or 1,048,513 bytes unpacked, since the division rounds down.
    const std::string data = zlib_zeros((std::int64_t(mebibytes) << 20) / 258);
    return one_page_pdf(stream_object("/Filter /FlateDecode", data));
}

std::string make_zero_stream_pdf(int mebibytes)
{
    std::string data;
    // Each operand takes two bytes, so one MiB holds 524,288 of them. The data is not compressed,
    // and the whole document is held in memory at that size.
    for (std::int64_t i = 0; i < (std::int64_t(mebibytes) << 20) / 2; ++i)
        data += "0 ";
    return one_page_pdf(stream_object("", data));
}

std::string make_looping_page_tree_pdf()
{
    // The page tree's second kid is the tree itself.
    std::vector<std::string> objects;
    objects.push_back("<< /Type /Catalog /Pages 2 0 R >>");
    // The count claims two pages although only object 3 is one; following the second kid leads
    // back to this same list.
    objects.push_back("<< /Type /Pages /Kids [3 0 R 2 0 R] /Count 2 >>");
    objects.push_back("<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] "
                      "/Resources << /Font << /F1 5 0 R >> >> /Contents 4 0 R >>");
    objects.push_back(stream_object("", "BT /F1 11 Tf 54 750 Td (Looped tree) Tj ET\n"));
    objects.push_back("<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>");
    return assemble_pdf(objects);
}

} // namespace zelvo::test_pdf

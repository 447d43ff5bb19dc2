/*
 * Builds EPUB books in memory for tests. epub_entries turns a plan into the list of files a book
 * consists of, and zip_bytes packs such a list into an archive. with_declared_size then falsifies
 * the size recorded for one entry of a finished archive, without touching its data. Failures to
 * build or patch an archive are thrown as runtime_error.
 */
#include "tests/support/epub_maker.h"

#include <zip.h>

#include <cstring>
#include <stdexcept>

namespace zelvo::test {

// The entries must stay alive and unchanged during the call, as libzip reads their data when the
// archive is closed. A name given twice replaces the earlier entry instead of failing.
QByteArray zip_bytes(const std::vector<ZipEntry> &entries)
{
    // Written into a buffer source that outlives the archive, then read back.
    zip_error_t error;
    zip_error_init(&error);
    zip_source_t *buffer = zip_source_buffer_create(nullptr, 0, 0, &error);
    if (!buffer)
        throw std::runtime_error("zip buffer");
    // The archive takes over one reference to the buffer and drops it on closing. This extra one
    // keeps the buffer readable afterwards and is released by zip_source_free at the end.
    zip_source_keep(buffer);
    // The buffer is still empty and so no valid archive; ZIP_TRUNCATE starts a new one without
    // trying to read it.
    zip_t *zip = zip_open_from_source(buffer, ZIP_TRUNCATE, &error);
    if (!zip)
        throw std::runtime_error(zip_error_strerror(&error));
    // Iterating by reference matters: a copy would die at the end of each round and leave libzip
    // with a dangling pointer.
    for (const ZipEntry &entry : entries) {
        // libzip copies nothing: the data must live until the archive is written.
        zip_source_t *data =
            zip_source_buffer(zip, entry.data.constData(), zip_uint64_t(entry.data.size()), 0);
        const zip_int64_t index =
            zip_file_add(zip, entry.name.c_str(), data, ZIP_FL_ENC_UTF_8 | ZIP_FL_OVERWRITE);
        if (index < 0)
            throw std::runtime_error(zip_strerror(zip));
        zip_set_file_compression(zip, zip_uint64_t(index),
                                 entry.stored ? ZIP_CM_STORE : ZIP_CM_DEFLATE, 9);
    }
    // The compressing and writing happen here, so the buffer has no finished archive before this
    // succeeds.
    if (zip_close(zip) != 0)
        throw std::runtime_error("zip close");
    QByteArray bytes;
    zip_stat_t stat;
    zip_stat_init(&stat);
    if (zip_source_stat(buffer, &stat) == 0 && zip_source_open(buffer) == 0) {
        bytes.resize(qsizetype(stat.size));
        const zip_int64_t n = zip_source_read(buffer, bytes.data(), stat.size);
        // A failed read returns -1, which becomes an empty array; a short read trims the array to
        // what arrived.
        bytes.resize(qsizetype(std::max<zip_int64_t>(0, n)));
        zip_source_close(buffer);
    }
    zip_source_free(buffer);
    zip_error_fini(&error);
    return bytes;
}

// Title and body are inserted as they are, so both must already be valid XHTML, with an ampersand
// written as &amp;.
QByteArray chapter_document(const std::string &title, const std::string &body)
{
    return QByteArray::fromStdString(
        "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<!DOCTYPE html>\n"
        "<html xmlns=\"http://www.w3.org/1999/xhtml\" xmlns:epub=\"http://www.idpf.org/2007/ops\">"
        "\n<head><title>" +
        title + "</title></head>\n<body>" + body + "</body>\n</html>\n");
}

namespace {

// Turns the flat chapter list into nested lists. The position is shared by reference, so a nested
// call consumes its chapters and the caller goes on behind them. With levels 1, 2, 2, 1 the first
// chapter takes the next two as its sublist, the inner call stops at the final 1, and the outer
// loop adds that one. Levels start at 1.
std::string nav_list(const std::vector<EpubChapter> &chapters, std::size_t &at, int level)
{
    std::string list = "<ol>";
    while (at < chapters.size() && chapters[at].level >= level) {
        const EpubChapter &c = chapters[at++];
        list += "<li><a href=\"" + c.file + "\">" + c.title + "</a>";
        if (at < chapters.size() && chapters[at].level > level)
            list += nav_list(chapters, at, level + 1);
        list += "</li>";
    }
    return list + "</ol>";
}

// Walks the chapters as nav_list does, but also numbers them. The number is raised before
// descending, so levels 1, 2, 1 get the orders 1, 2, 3 in reading order, and the ids stay unique
// across depths.
std::string ncx_points(const std::vector<EpubChapter> &chapters, std::size_t &at, int level,
                       int &order)
{
    std::string points;
    while (at < chapters.size() && chapters[at].level >= level) {
        const EpubChapter &c = chapters[at++];
        points += "<navPoint id=\"p" + std::to_string(order) + "\" playOrder=\"" +
                  std::to_string(order) + "\"><navLabel><text>" + c.title +
                  "</text></navLabel><content src=\"" + c.file + "\"/>";
        ++order;
        if (at < chapters.size() && chapters[at].level > level)
            points += ncx_points(chapters, at, level + 1, order);
        points += "</navPoint>";
    }
    return points;
}

} // namespace

std::vector<ZipEntry> epub_entries(const EpubPlan &plan)
{
    std::vector<ZipEntry> entries;
    // The EPUB container format requires this entry to come first and uncompressed, so that the
    // file type can be recognised from the leading bytes.
    entries.push_back({"mimetype", "application/epub+zip", true});
    entries.push_back({"META-INF/container.xml",
                       "<?xml version=\"1.0\"?>\n<container version=\"1.0\" "
                       "xmlns=\"urn:oasis:names:tc:opendocument:xmlns:container\"><rootfiles>"
                       "<rootfile full-path=\"OEBPS/content.opf\" "
                       "media-type=\"application/oebps-package+xml\"/></rootfiles></container>\n"});
    std::string manifest;
    std::string spine;
    for (std::size_t i = 0; i < plan.chapters.size(); ++i) {
        const EpubChapter &c = plan.chapters[i];
        // The id comes from the position, since a file name may hold characters that an XML id
        // does not allow.
        const std::string id = "c" + std::to_string(i);
        manifest += "<item id=\"" + id + "\" href=\"" + c.file +
                    "\" media-type=\"application/xhtml+xml\"/>";
        spine += "<itemref idref=\"" + id + "\"" + (c.linear ? "" : " linear=\"no\"") + "/>";
    }
    std::string spine_toc;
    // With neither kind of contents chosen, the book gets no contents file and is still labelled
    // version 3.0.
    if (plan.toc == EpubToc::nav) {
        manifest += "<item id=\"nav\" href=\"nav.xhtml\" media-type=\"application/xhtml+xml\" "
                    "properties=\"nav\"/>";
        std::size_t at = 0;
        entries.push_back(
            {"OEBPS/nav.xhtml",
             chapter_document("Contents", "<nav epub:type=\"toc\"><h1>Contents</h1>" +
                                              nav_list(plan.chapters, at, 1) + "</nav>")});
    } else if (plan.toc == EpubToc::ncx) {
        manifest += "<item id=\"ncx\" href=\"toc.ncx\" media-type=\"application/x-dtbncx+xml\"/>";
        spine_toc = " toc=\"ncx\"";
        std::size_t at = 0;
        int order = 1;
        entries.push_back(
            {"OEBPS/toc.ncx",
             QByteArray::fromStdString(
                 "<?xml version=\"1.0\"?>\n<ncx xmlns=\"http://www.daisy.org/z3986/2005/ncx/\" "
                 "version=\"2005-1\"><docTitle><text>" +
                 plan.title + "</text></docTitle><navMap>" +
                 ncx_points(plan.chapters, at, 1, order) + "</navMap></ncx>\n")});
    }
    const std::string version = plan.toc == EpubToc::ncx ? "2.0" : "3.0";
    // The package file is written after the contents because that branch adds to the manifest and
    // may set the toc attribute. An empty author leaves the creator element out.
    entries.push_back(
        {"OEBPS/content.opf",
         QByteArray::fromStdString(
             "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<package "
             "xmlns=\"http://www.idpf.org/2007/opf\" version=\"" +
             version +
             "\" unique-identifier=\"id\"><metadata "
             "xmlns:dc=\"http://purl.org/dc/elements/1.1/\"><dc:identifier "
             "id=\"id\">made-by-test</dc:identifier><dc:title>" +
             plan.title + "</dc:title>" +
             (plan.author.empty() ? "" : "<dc:creator>" + plan.author + "</dc:creator>") +
             "<dc:language>en</dc:language></metadata><manifest>" + manifest + "</manifest><spine" +
             spine_toc + ">" + spine + "</spine></package>\n")});
    for (const EpubChapter &c : plan.chapters)
        entries.push_back({"OEBPS/" + c.file, chapter_document(c.title, c.body)});
    // Extra files come last and are not listed in the manifest. Because zip_bytes overwrites equal
    // names, an extra entry can replace a generated file.
    entries.insert(entries.end(), plan.extra.begin(), plan.extra.end());
    return entries;
}

// Works on its own copy of the archive and changes just the uncompressed size, in both places
// where the format stores it. The checksum, the compressed size and the data stay as they were.
QByteArray with_declared_size(QByteArray zip, const std::string &name, quint32 size)
{
    // ZIP numbers are little-endian: 0x01020304 is stored as 04 03 02 01.
    const auto put32 = [&zip](qsizetype at, quint32 value) {
        for (int i = 0; i < 4; ++i)
            zip[at + i] = char((value >> (8 * i)) & 0xFF);
    };
    const auto get = [&zip](qsizetype at, int bytes) {
        quint32 value = 0;
        // Going through unsigned char keeps a byte such as 0x80 from being sign-extended and
        // setting the higher bits of the result.
        for (int i = 0; i < bytes; ++i)
            value |= quint32(static_cast<unsigned char>(zip[at + i])) << (8 * i);
        return value;
    };
    // Looks for the signature of central directory records. The same four bytes could turn up in
    // packed data, which the comparison of the name then passes over.
    for (qsizetype at = zip.indexOf("PK\x01\x02"); at >= 0;
         at = zip.indexOf("PK\x01\x02", at + 4)) {
        // The length of the name is at offset 28 of the record, and the name itself follows the
        // fixed part of 46 bytes.
        const qsizetype name_length = qsizetype(get(at + 28, 2));
        if (zip.mid(at + 46, name_length).toStdString() != name)
            continue;
        put32(at + 24, size);
        // Offset 42 of the record tells where the entry's local header begins, and the size is at
        // offset 22 there. Both copies are changed so that they agree with each other.
        put32(qsizetype(get(at + 42, 4)) + 22, size);
        return zip;
    }
    throw std::runtime_error("no such entry: " + name);
}

} // namespace zelvo::test

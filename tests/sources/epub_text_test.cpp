// EPUB books made here with libzip, read as the parser child reads them: the spine's text in
// order, the metadata, and a clear message for each way a book can be broken or hostile.
#include "sources/epub_book.h"
#include "sources/open_source.h"
#include "tests/support/epub_maker.h"
#include "tests/support/print_qstring.h"
#include "tests/support/written_file.h"

#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <string>

namespace zelvo {
namespace {

using test::EpubChapter;
using test::EpubPlan;
using test::EpubToc;
using test::ZipEntry;

// The chapters' headings repeat their titles, which lets a test check that a chapter's offset
// points at its own heading. Levels 1, 2, 1 make the second chapter a child of the first, so a
// table of contents that loses its depth shows.
EpubPlan three_chapters(EpubToc toc)
{
    EpubPlan plan;
    plan.toc = toc;
    plan.chapters = {
        {"ch1.xhtml", "One", "<h1>One</h1><p>First words here.</p>", 1, true},
        {"ch2.xhtml", "Two", "<h1>Two</h1><p>Second part.</p>", 2, true},
        {"ch3.xhtml", "Three", "<h1>Three</h1><p>Third and last.</p>", 1, true},
    };
    return plan;
}

// What one reading gave: a refused book leaves book empty and its reason in error.
struct Read
{
    std::optional<EpubBook> book;
    QString error;
};

Read read(const QByteArray &bytes)
{
    Read r;
    r.book = read_epub(bytes, r.error);
    return r;
}

// The offsets in paragraph_ends count from the start of the joined text. "One" ends at 3, and
// "First words here." runs from 4 to 21. The two line feeds between documents take 21 and 22, so
// "Two" starts at 23 and ends at 26.
TEST(ReadEpub, SpineInOrder_BodiesOnly_ParagraphBreakBetweenDocuments)
{
    // The same text whatever the table of contents: it never adds words.
    for (const EpubToc toc : {EpubToc::nav, EpubToc::ncx, EpubToc::none}) {
        const Read r = read(test::epub_bytes(three_chapters(toc)));
        ASSERT_TRUE(r.book) << r.error.toStdString();
        // The head's title ("One") is not read before the body's heading.
        EXPECT_EQ(r.book->text, "One\nFirst words here.\n\nTwo\nSecond part.\n\nThree\nThird "
                                "and last.");
        // Each heading and paragraph ends one.
        EXPECT_EQ(r.book->paragraph_ends, (std::vector<qsizetype>{3, 21, 26, 39, 46, 62}));
        EXPECT_EQ(r.book->title, "A Made Book");
        EXPECT_EQ(r.book->author, "Ann Author");
    }
}

// With a table of contents "Two" has level 2; without one there is no depth to read, so it has
// level 1. The offsets are checked through the text: "Two" has to start at 23, just past the blank
// line that ends the first document.
TEST(ReadEpub, Chapters_FromTheNavigationDocumentElseTheNcxElseOneADocument)
{
    const struct
    {
        EpubToc toc;
        std::vector<std::pair<const char *, int>> chapters; // title, level
    } cases[] = {
        // The nested list of the navigation document keeps its depth; so does the NCX's.
        {EpubToc::nav, {{"One", 1}, {"Two", 2}, {"Three", 1}}},
        {EpubToc::ncx, {{"One", 1}, {"Two", 2}, {"Three", 1}}},
        // Without either, each document is one, named by its head's title.
        {EpubToc::none, {{"One", 1}, {"Two", 1}, {"Three", 1}}},
    };
    for (const auto &c : cases) {
        const Read r = read(test::epub_bytes(three_chapters(c.toc)));
        ASSERT_TRUE(r.book) << r.error.toStdString();
        // The loop below indexes both lists by the expected count, so a difference in size has to
        // end the test here.
        ASSERT_EQ(r.book->chapters.size(), c.chapters.size());
        for (std::size_t i = 0; i < c.chapters.size(); ++i) {
            const TextMark &mark = r.book->chapters[i];
            EXPECT_EQ(mark.title, QString::fromUtf8(c.chapters[i].first));
            EXPECT_EQ(mark.level, c.chapters[i].second);
            // Each starts where its document's text does: with its heading.
            EXPECT_TRUE(r.book->text.mid(mark.offset).startsWith(mark.title)) << i;
        }
    }
}

// The notes stand first in the plan but are marked as not linear, so their text has to move behind
// both linear chapters instead of keeping its place.
TEST(ReadEpub, NonLinearItemsComeLast_ManifestItemsOutsideTheSpineNever)
{
    EpubPlan plan;
    plan.toc = EpubToc::none;
    plan.chapters = {
        {"notes.xhtml", "Notes", "<p>Footnotes.</p>", 1, false},
        {"a.xhtml", "A", "<p>Alpha.</p>", 1, true},
        {"b.xhtml", "B", "<p>Beta.</p>", 1, true},
    };
    // In the zip and not even in the manifest: never read.
    plan.extra.push_back({"OEBPS/stray.xhtml", test::chapter_document("Stray", "<p>Stray.</p>")});
    const Read r = read(test::epub_bytes(plan));
    ASSERT_TRUE(r.book) << r.error.toStdString();
    EXPECT_EQ(r.book->text, "Alpha.\n\nBeta.\n\nFootnotes.");
}

TEST(ReadEpub, EntitiesScriptsStylesAndOtherEncodings)
{
    EpubPlan plan;
    plan.toc = EpubToc::none;
    plan.chapters = {{"e.xhtml", "E",
                      "<style>p { color: red }</style><script>var x = 1;</script>"
                      "<p>caf&eacute; &mdash; &#x263A; &amp; &lt;b&gt; na&iuml;ve</p>"
                      "<p><img src=\"pic.png\" alt=\"picture\"/>after</p>",
                      1, true}};
    // A Latin-1 document, as its XML declaration says.
    plan.extra.push_back({"OEBPS/latin.xhtml",
                          "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>\n<html "
                          "xmlns=\"http://www.w3.org/1999/xhtml\"><head><title>T</title></head>"
                          "<body><p>Gr\xFC\xDF Gott, gar\xE7on.</p></body></html>"});
    // An extra entry is just put in the zip. To be read, the Latin-1 document also needs a
    // manifest item and a spine reference to that item's id, so the package document is edited
    // before the entries are zipped.
    std::vector<ZipEntry> entries = test::epub_entries(plan);
    for (ZipEntry &entry : entries) {
        if (entry.name != "OEBPS/content.opf")
            continue;
        QByteArray &opf = entry.data;
        opf.replace("</manifest>", "<item id=\"l\" href=\"latin.xhtml\" "
                                   "media-type=\"application/xhtml+xml\"/></manifest>");
        opf.replace("</spine>", "<itemref idref=\"l\"/></spine>");
    }
    const Read r = read(test::zip_bytes(entries));
    ASSERT_TRUE(r.book) << r.error.toStdString();
    // Style, script and the picture's alt text add nothing, so the second paragraph is just
    // "after". The single bytes FC, DF and E7 are no valid UTF-8 here; they become ü, ß and ç
    // because the declared encoding is followed.
    EXPECT_EQ(r.book->text, QString::fromUtf8("café — ☺ & <b> naïve\nafter\n\nGrüß Gott, garçon."));
}

// An encryption.xml alone must not make a book count as protected. Here it names a font under the
// font embedding algorithm, and the book opens; in the refusals below it names a chapter under
// AES, and the book is refused.
TEST(ReadEpub, FontsOnlyObfuscated_StillRead)
{
    EpubPlan plan = three_chapters(EpubToc::nav);
    plan.extra.push_back({"OEBPS/font.otf", QByteArray(64, 'x')});
    plan.extra.push_back(
        {"META-INF/encryption.xml",
         "<encryption xmlns=\"urn:oasis:names:tc:opendocument:xmlns:container\" "
         "xmlns:enc=\"http://www.w3.org/2001/04/xmlenc#\"><enc:EncryptedData><enc:EncryptionMethod "
         "Algorithm=\"http://www.idpf.org/2008/embedding\"/><enc:CipherData><enc:CipherReference "
         "URI=\"OEBPS/font.otf\"/></enc:CipherData></enc:EncryptedData></encryption>"});
    const Read r = read(test::epub_bytes(plan));
    ASSERT_TRUE(r.book) << r.error.toStdString();
}

// The name has to be that of one entry: data is moved into the match, and a name that matches
// nothing gives the plan's book back unchanged.
QByteArray with_entry_replaced(const EpubPlan &plan, const std::string &name, QByteArray data)
{
    std::vector<ZipEntry> entries = test::epub_entries(plan);
    for (ZipEntry &entry : entries)
        if (entry.name == name)
            entry.data = std::move(data);
    return test::zip_bytes(entries);
}

// What refers to the entry stays as it was, so container.xml still names a package document that
// has been taken out.
QByteArray without_entry(const EpubPlan &plan, const std::string &name)
{
    std::vector<ZipEntry> entries = test::epub_entries(plan);
    std::erase_if(entries, [&](const ZipEntry &e) { return e.name == name; });
    return test::zip_bytes(entries);
}

// The book is a function, so it is built when its turn comes and not with the table. The message
// is searched for its part, since some messages go on after it.
struct Refusal
{
    const char *name;
    std::function<QByteArray()> book;
    const char *message_part;
};

TEST(ReadEpub, BrokenAndHostileBooks_EachRefusedWithItsOwnMessage)
{
    const EpubPlan good = three_chapters(EpubToc::nav);
    const std::vector<Refusal> cases = {
        {"truncated zip",
         [&] {
             // A zip keeps its central directory at the end, so the first half has entries but no
             // list of them.
             const QByteArray whole = test::epub_bytes(good);
             return whole.first(whole.size() / 2);
         },
         "its zip archive cannot be read"},
        {"no zip at all", [] { return QByteArray("just some text, no archive"); },
         "its zip archive cannot be read"},
        {"no container", [&] { return without_entry(good, "META-INF/container.xml"); },
         "This book has no package document: META-INF/container.xml is missing."},
        {"container names a missing package",
         [&] { return without_entry(good, "OEBPS/content.opf"); },
         "This book has no package document: OEBPS/content.opf is missing."},
        {"empty spine",
         [] {
             EpubPlan plan;
             plan.toc = EpubToc::none;
             return test::epub_bytes(plan);
         },
         "This book's spine is empty: it names no content documents."},
        {"images only",
         [] {
             EpubPlan plan;
             plan.toc = EpubToc::none;
             plan.chapters = {{"p1.xhtml", "Cover", "<div><img src=\"c.jpg\" alt=\"\"/></div>"},
                              {"p2.xhtml", "Page",
                               "<svg xmlns=\"http://www.w3.org/2000/svg\">"
                               "<image href=\"p.jpg\"/></svg>"}};
             return test::epub_bytes(plan);
         },
         "This book has no text to read: its pages are images."},
        {"content encrypted",
         [&] {
             // Both halves of a protected book are made: the notice that names ch2.xhtml, and
             // bytes in that entry which are no XHTML.
             EpubPlan plan = good;
             plan.extra.push_back(
                 {"META-INF/encryption.xml",
                  "<encryption xmlns=\"urn:oasis:names:tc:opendocument:xmlns:container\" "
                  "xmlns:enc=\"http://www.w3.org/2001/04/xmlenc#\"><enc:EncryptedData>"
                  "<enc:EncryptionMethod "
                  "Algorithm=\"http://www.w3.org/2001/04/xmlenc#aes128-cbc\"/><enc:CipherData>"
                  "<enc:CipherReference URI=\"OEBPS/ch2.xhtml\"/></enc:CipherData>"
                  "</enc:EncryptedData></encryption>"});
             return with_entry_replaced(plan, "OEBPS/ch2.xhtml", QByteArray(300, '\x9c'));
         },
         EPUB_DRM_MESSAGE},
        {"zip bomb",
         [&] {
             // 4 MiB of spaces is 4,194,304 bytes. At 200 to 1 that would take about 20,971 bytes,
             // and deflate packs one repeated character far tighter.
             return with_entry_replaced(
                 good, "OEBPS/ch2.xhtml",
                 test::chapter_document("Bomb", std::string(4 << 20, ' ') + "<p>x</p>"));
         },
         "The file OEBPS/ch2.xhtml in this book is compressed more than 200 to 1"},
        {"inflates past its declared size",
         [&] { return test::with_declared_size(test::epub_bytes(good), "OEBPS/ch3.xhtml", 40); },
         "The file OEBPS/ch3.xhtml in this book inflates to more than the size its archive "
         "declares"},
        {"10,001 entries",
         [&] {
             EpubPlan plan = good;
             // The plan's own entries are counted first so that the total is exact: with 8 of its
             // own, i runs from 8 to 10,000 and adds 9,993, which makes 10,001.
             const int own = int(test::epub_entries(plan).size());
             for (int i = own; i < EPUB_MAX_ENTRIES + 1; ++i)
                 plan.extra.push_back({"OEBPS/x/" + std::to_string(i), "x", true});
             return test::epub_bytes(plan);
         },
         "This book holds more than 10,000 files, so it is not read."},
    };
    for (const Refusal &c : cases) {
        SCOPED_TRACE(c.name);
        const Read r = read(c.book());
        EXPECT_FALSE(r.book);
        EXPECT_TRUE(r.error.contains(QString::fromUtf8(c.message_part))) << r.error.toStdString();
    }
}

// The other side of the limit: the loop stops one entry sooner than in the refusal above, so a
// book of exactly EPUB_MAX_ENTRIES files has to open.
TEST(ReadEpub, TenThousandEntries_StillRead)
{
    EpubPlan plan = three_chapters(EpubToc::nav);
    const int own = int(test::epub_entries(plan).size());
    for (int i = own; i < EPUB_MAX_ENTRIES; ++i)
        plan.extra.push_back({"OEBPS/x/" + std::to_string(i), "x", true});
    const Read r = read(test::epub_bytes(plan));
    EXPECT_TRUE(r.book) << r.error.toStdString();
}

// For a file, the content and the name both count. A book under another name is told by its
// content, and a cut one by its extension in either case. An extension does not outweigh a PDF's
// signature, and a file that is not there is no book. The 40 bytes kept of the cut book are a
// 30-byte zip header, the 8 letters of "mimetype" and at most 2 bytes more.
TEST(EpubSignature, MimetypeFirst_OrNamedEpub)
{
    const QByteArray book = test::epub_bytes(three_chapters(EpubToc::none));
    EXPECT_TRUE(has_epub_signature(book));
    EXPECT_FALSE(has_epub_signature(test::zip_bytes({{"a.txt", "hello", true}})));
    EXPECT_FALSE(has_epub_signature("%PDF-1.4"));

    const QTemporaryDir dir;
    EXPECT_TRUE(file_is_epub(test::write_file(dir, QStringLiteral("book.bin"), book)));
    // A damaged book is still told as one by its name, so that it gets the book's messages.
    EXPECT_TRUE(file_is_epub(test::write_file(dir, QStringLiteral("cut.EPUB"), book.first(40))));
    EXPECT_FALSE(file_is_epub(test::write_file(dir, QStringLiteral("notes.txt"), "words")));
    EXPECT_FALSE(file_is_epub(test::write_file(dir, QStringLiteral("paper.epub"), "%PDF-1.4")));
    EXPECT_FALSE(file_is_epub(dir.filePath(QStringLiteral("missing.epub"))));
}

} // namespace
} // namespace zelvo

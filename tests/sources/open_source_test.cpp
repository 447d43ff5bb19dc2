/*
 * Checks how the input of a load is sorted out before it is read: whether bytes or a file begin
 * with the PDF signature, and whether an argument means a web address or a local file. Tables of
 * inputs and expected answers drive the checks that need no disk. The file checks work on real
 * files, a named pipe and links to a device, made in a temporary folder that goes away with its
 * test.
 */
#include "../support/hostile_files.h"
#include "sources/open_source.h"
#include "tests/support/print_qstring.h"
#include "tests/support/written_file.h"
#include "tools/make_test_pdf.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace zelvo {
namespace {

// The match is strict in place, length and case: "%PDF" lacks the dash and fails, as does
// "%pdf-1.4", and a single space or a UTF-8 byte order mark in front is enough to make the answer
// no.
TEST(PdfSignature, OnlyAtTheVeryStart)
{
    const struct
    {
        QByteArrayView head;
        bool pdf;
    } cases[] = {
        {"%PDF-1.7\n", true}, {"%PDF-", true},       {"%PDF", false},
        {"%pdf-1.4", false},  {" %PDF-1.4", false},  {"\xEF\xBB\xBF%PDF-1.4", false},
        {"", false},          {"Plain text", false},
    };
    for (const auto &c : cases)
        EXPECT_EQ(has_pdf_signature(c.head), c.pdf) << c.head.toByteArray().toStdString();
}

TEST(PdfSignature, FilesAreJudgedByTheirContentNotTheirName)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const auto write = [&](const QString &name, const std::string &bytes) {
        return test::write_file(dir, name, bytes);
    };
    const std::string pdf = test_pdf::make_test_pdf({{{"Hello"}}});
    EXPECT_TRUE(file_has_pdf_signature(write(QStringLiteral("paper.pdf"), pdf)));
    EXPECT_TRUE(file_has_pdf_signature(write(QStringLiteral("no-extension"), pdf)));
    EXPECT_TRUE(file_has_pdf_signature(write(QStringLiteral("named.txt"), pdf)));
    EXPECT_FALSE(file_has_pdf_signature(write(QStringLiteral("notes.pdf"), "plain words")));
    // An empty file, a missing path and a folder all give a plain false, so a caller cannot tell
    // from this answer alone why a path is not a PDF.
    EXPECT_FALSE(file_has_pdf_signature(write(QStringLiteral("empty.pdf"), "")));
    EXPECT_FALSE(file_has_pdf_signature(dir.filePath(QStringLiteral("missing.pdf"))));
    EXPECT_FALSE(file_has_pdf_signature(dir.path())) << "a folder";
}

TEST(PdfSignature, PipesAndDevices_NeverWaitedOnNorRead)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    // Opening a FIFO for reading normally blocks until a writer comes, and none comes here; a
    // check that just opened the path would hang.
    const QString fifo = dir.filePath(QStringLiteral("pipe.pdf"));
    ASSERT_TRUE(test::make_fifo(fifo.toStdString()));
    const QString zero = dir.filePath(QStringLiteral("zero.pdf"));
    ASSERT_TRUE(QFile::link(QStringLiteral("/dev/zero"), zero));
    // The device is tried directly and through a link, so a check that looked only at the link
    // itself would not do.
    for (const QString &path : {fifo, zero, QStringLiteral("/dev/zero")})
        EXPECT_FALSE(test::without_hanging([&path] { return file_has_pdf_signature(path); },
                                           "the signature check"))
            << path.toStdString();
}

TEST(SourceForArgument, WebAddressesFileUrlsAndPaths)
{
    using Kind = SourceRef::Kind;
    // Only file URLs are decoded: "%20" in one becomes a space, while the plain path "100%25.txt"
    // keeps its characters. A colon inside a path does not make it a URL, and "example.org"
    // without a scheme is a file name.
    const struct
    {
        const char *argument;
        Kind kind;
        const char *where;
    } cases[] = {
        {"https://example.org/page", Kind::Url, "https://example.org/page"},
        {"HTTP://EXAMPLE.ORG/", Kind::Url, "HTTP://EXAMPLE.ORG/"},
        // Other schemes go to the web loader too, which refuses them in its own words.
        {"ftp://example.org/file.txt", Kind::Url, "ftp://example.org/file.txt"},
        {"file:///home/me/My%20Book.pdf", Kind::File, "/home/me/My Book.pdf"},
        {"FILE:///tmp/a.txt", Kind::File, "/tmp/a.txt"},
        {"file://localhost/tmp/a.txt", Kind::File, "/tmp/a.txt"},
        {"/home/me/My Book.pdf", Kind::File, "/home/me/My Book.pdf"},
        {"notes.txt", Kind::File, "notes.txt"},
        {"dir/with:colon.txt", Kind::File, "dir/with:colon.txt"},
        {"100%25.txt", Kind::File, "100%25.txt"},
        {"example.org", Kind::File, "example.org"},
    };
    for (const auto &c : cases) {
        const SourceRef ref = source_for_argument(QString::fromUtf8(c.argument));
        EXPECT_EQ(ref.kind, c.kind) << c.argument;
        EXPECT_EQ(ref.where, QString::fromUtf8(c.where)) << c.argument;
    }
}

} // namespace
} // namespace zelvo

/*
 * Loads small PDFs built by make_test_pdf and compares the outcome, which is either a text or an
 * error message. Files are written to the temporary folder of the test and read through
 * test::read_pdf, while bytes in memory go straight to pdf_to_text; both ways must give the same
 * text. The tests of encryption also need the qpdf program, which makes their input from a plain
 * PDF.
 */
#include "sources/loaders.h"
#include "tests/support/job_run.h"
#include "tests/support/print_qstring.h"
#include "tests/support/tool_runner.h"
#include "tests/support/written_file.h"
#include "tools/make_test_pdf.h"

#include <QDir>
#include <QFile>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cerrno>
#include <system_error>

namespace zelvo {
namespace {

using test_pdf::make_test_pdf;
using test_pdf::Page;

// The é is the single byte E9 here and UTF-8 in the expected text, so the comparison also covers
// the decoding of characters. Parentheses delimit strings inside a PDF, which makes them worth
// having in a line. The page in the middle is empty on purpose.
const std::vector<Page> THREE_PAGES = {
    {{"First page", "caf\xE9 (and more)"}},
    {},
    {{"Third page"}},
};
// Lines of a page are joined by one line feed and pages by two. The empty page still counts as a
// page, so two line feeds before it and two after it make the four in a row.
const char THREE_PAGES_TEXT[] = "First page\ncafé (and more)\n\n\n\nThird page";

class LoadPdf : public test::FolderTest
{
protected:
    /// A copy of source encrypted by qpdf with AES-256 and the given user password.
    QString encrypt(const QString &source, const QString &user_password)
    {
        // findExecutable gives an empty string when the program is not on the PATH.
        const QString qpdf = QStandardPaths::findExecutable(QStringLiteral("qpdf"));
        // EXPECT and not ASSERT, because a fatal assertion returns without a value and cannot
        // stand in a function that returns a QString. After a failure the test therefore goes on,
        // and the load fails as well.
        EXPECT_FALSE(qpdf.isEmpty()) << "qpdf is needed (tools/setup.sh installs it)";
        // The password is part of the name, so copies with different passwords do not overwrite
        // each other; an empty one gives "encrypted-.pdf".
        const QString target = dir.filePath(QStringLiteral("encrypted-%1.pdf").arg(user_password));
        // The order is fixed by qpdf: user password, owner password, key length in bits, then "--"
        // to end the encryption options before the input and output files.
        const test::ToolResult made =
            test::run_tool(qpdf,
                           {QStringLiteral("--encrypt"), user_password, QStringLiteral("owner"),
                            QStringLiteral("256"), QStringLiteral("--"), source, target},
                           QProcessEnvironment::systemEnvironment(), 30000);
        EXPECT_EQ(made.code, 0) << made.err.toStdString();
        return target;
    }
};

// Taken from the library at run time, so the expected messages do not depend on the wording of one
// system.
std::string system_message(int error_number)
{
    return std::generic_category().message(error_number);
}

TEST_F(LoadPdf, ThreePages_MiddleWithoutText_GivesFourLineFeedsBetween)
{
    const LoadResult r =
        test::read_pdf(write_file(QStringLiteral("three.pdf"), make_test_pdf(THREE_PAGES)));
    ASSERT_TRUE(r.ok()) << r.error.toStdString();
    EXPECT_EQ(*r.text, QString::fromUtf8(THREE_PAGES_TEXT));
}

TEST_F(LoadPdf, FromMemory_GivesTheSameTextAsFromFile)
{
    const std::string pdf = make_test_pdf(THREE_PAGES);
    // The view does not own the bytes, so pdf has to outlive the call. Passing the size explicitly
    // matters because PDF data may contain zero bytes.
    const LoadResult r = pdf_to_text(QByteArrayView(pdf.data(), qsizetype(pdf.size())));
    ASSERT_TRUE(r.ok()) << r.error.toStdString();
    EXPECT_EQ(*r.text, QString::fromUtf8(THREE_PAGES_TEXT));
}

TEST_F(LoadPdf, ImageOnlyPage_GivesTheEmptyText)
{
    const LoadResult alone = test::read_pdf(
        write_file(QStringLiteral("scan.pdf"), make_test_pdf({{{}, /*image=*/true}})));
    // A page without text is a success with an empty text, not a failure; ok() is what tells the
    // two apart.
    ASSERT_TRUE(alone.ok()) << alone.error.toStdString();
    EXPECT_EQ(*alone.text, QString());

    const LoadResult before_text = test::read_pdf(write_file(
        QStringLiteral("mixed.pdf"), make_test_pdf({{{}, true}, {{"After the picture"}, true}})));
    ASSERT_TRUE(before_text.ok()) << before_text.error.toStdString();
    // The picture page adds an empty text, and the separator of two line feeds still follows it.
    EXPECT_EQ(*before_text.text, QStringLiteral("\n\nAfter the picture"));
}

TEST_F(LoadPdf, DocumentWithoutPages_GivesTheEmptyText)
{
    const LoadResult r =
        test::read_pdf(write_file(QStringLiteral("pageless.pdf"), make_test_pdf({})));
    ASSERT_TRUE(r.ok()) << r.error.toStdString();
    EXPECT_EQ(*r.text, QString());
}

TEST_F(LoadPdf, DamagedFile_FailsWithAReadableMessage)
{
    const std::string whole = make_test_pdf(THREE_PAGES);
    // Both inputs begin with the PDF signature, so they get past the check that answers "This is
    // not a PDF document." and must fail later. The first loses the end of the file, where the
    // cross-reference table and trailer stand; the second has no objects at all.
    const std::pair<const char *, std::string> cases[] = {
        {"cut.pdf", whole.substr(0, whole.size() / 3)},
        {"header-only.pdf", "%PDF-1.4\n%\xE2\xE3\xCF\xD3\nnothing else\n"},
    };
    for (const auto &[name, bytes] : cases) {
        const LoadResult r = test::read_pdf(write_file(QString::fromLatin1(name), bytes));
        ASSERT_FALSE(r.ok()) << name;
        // Only the beginning is compared, which leaves room for details after it.
        EXPECT_TRUE(
            r.error.startsWith(QStringLiteral("The PDF document is damaged and cannot be read")))
            << name << ": " << r.error.toStdString();
    }
}

TEST_F(LoadPdf, DamagedButRepairable_IsRead)
{
    // A cross-reference table at the wrong place: poppler rebuilds it from the objects.
    std::string moved = make_test_pdf(THREE_PAGES);
    // "startxref\n" is 10 characters long, so start is the first digit of the offset. The search
    // runs from the back because the entry at the end of the file is the one that counts.
    const std::size_t start = moved.rfind("startxref\n") + 10;
    // Replaces just the digits up to the line end; 12 lies near the start of the file, where no
    // table is.
    moved.replace(start, moved.find('\n', start) - start, "12");
    const LoadResult r = test::read_pdf(write_file(QStringLiteral("moved-xref.pdf"), moved));
    ASSERT_TRUE(r.ok()) << r.error.toStdString();
    EXPECT_EQ(*r.text, QString::fromUtf8(THREE_PAGES_TEXT));
}

TEST_F(LoadPdf, FileThatIsNoPdf_Fails)
{
    // An empty file gets the same message as one with other content, not one about damage.
    for (const std::string &bytes : {std::string("Just some words.\n"), std::string()}) {
        const LoadResult r = test::read_pdf(write_file(QStringLiteral("words.pdf"), bytes));
        ASSERT_FALSE(r.ok());
        EXPECT_EQ(r.error, QStringLiteral("This is not a PDF document."));
    }
}

TEST_F(LoadPdf, EncryptedWithPassword_Fails)
{
    const QString plain = write_file(QStringLiteral("plain.pdf"), make_test_pdf(THREE_PAGES));
    // "secret" is the user password, the one needed for opening, and the loader is not given it.
    const LoadResult r = test::read_pdf(encrypt(plain, QStringLiteral("secret")));
    ASSERT_FALSE(r.ok());
    EXPECT_EQ(r.error, QStringLiteral("The PDF document is encrypted and cannot be opened "
                                      "without its password."));
}

TEST_F(LoadPdf, EncryptedWithoutUserPassword_IsRead)
{
    // Only an owner password: anyone may open it, as every PDF viewer does.
    const QString plain = write_file(QStringLiteral("plain.pdf"), make_test_pdf(THREE_PAGES));
    // The file is still encrypted, but with an empty user password, so it has to be decrypted
    // without asking for one.
    const LoadResult r = test::read_pdf(encrypt(plain, QString()));
    ASSERT_TRUE(r.ok()) << r.error.toStdString();
    EXPECT_EQ(*r.text, QString::fromUtf8(THREE_PAGES_TEXT));
}

TEST_F(LoadPdf, MissingFileOrFolder_FailsWithTheSystemsMessage)
{
    const QString missing = dir.filePath(QStringLiteral("gone.pdf"));
    const LoadResult gone = test::read_pdf(missing);
    ASSERT_FALSE(gone.ok());
    // The message is the path, a colon and a space, then the system's own words for the error.
    EXPECT_EQ(gone.error.toStdString(), missing.toStdString() + ": " + system_message(ENOENT));

    const LoadResult folder = test::read_pdf(dir.path());
    ASSERT_FALSE(folder.ok());
    EXPECT_EQ(folder.error.toStdString(), dir.path().toStdString() + ": " + system_message(EISDIR));
}

TEST_F(LoadPdf, Failures_PrintNothing)
{
    const std::string whole = make_test_pdf(THREE_PAGES);
    // The input files are all written before the capture starts, so only the loads can add to what
    // is captured.
    const QString cut = write_file(QStringLiteral("cut.pdf"), whole.substr(0, whole.size() / 2));
    const QString pageless = write_file(QStringLiteral("pageless.pdf"), make_test_pdf({}));
    ::testing::internal::CaptureStderr();
    ::testing::internal::CaptureStdout();
    // One failure from a file, one success without pages and one failure from memory. Google Test
    // captures by redirecting the file descriptors, so messages that a C or C++ library prints by
    // itself are caught too.
    EXPECT_FALSE(test::read_pdf(cut).ok());
    EXPECT_TRUE(test::read_pdf(pageless).ok());
    EXPECT_FALSE(pdf_to_text("Not a PDF").ok());
    // Both captures end before the comparisons, so that a failed comparison is reported on the
    // real output.
    const std::string out = ::testing::internal::GetCapturedStdout();
    const std::string err = ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(out, "");
    EXPECT_EQ(err, "");
}

} // namespace
} // namespace zelvo

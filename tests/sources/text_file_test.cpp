/*
 * Checks how the bytes of a text file become a QString, first in memory and then from files on
 * disk. The in-memory tests decode whole buffers with decode_text_file, and several repeat the
 * work through a TextFileDecoder fed in small pieces, because the result must not depend on where
 * the input is split. The tests on files run a TextFileJob to its end, directly or through
 * test::read_text, and look at the LoadResult. Ill-formed bytes count as readable text with U+FFFD
 * in it, while failures to open or read must carry the path and the system's message.
 */
#include "sources/loaders.h"
#include "sources/text_file_decoder.h"
#include "sources/text_file_job.h"
#include "tests/support/job_run.h"
#include "tests/support/print_qstring.h"
#include "tests/support/without_file_override.h"
#include "tests/support/written_file.h"

#include <QFile>
#include <QStringDecoder>
#include <QStringEncoder>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <system_error>
#include <unistd.h>

namespace zelvo {
namespace {

// The default size of -1 measures with strlen, which stops at the first zero byte. Input that
// holds zeros must therefore pass its length.
QString decoded(const char *bytes, qsizetype size = -1)
{
    return decode_text_file(QByteArrayView(bytes, size < 0 ? qsizetype(std::strlen(bytes)) : size));
}

TEST(DecodeTextFile, ByteOrderMark_DroppedOnlyAtTheVeryStart)
{
    // One mark at offset 0 is dropped. A second one right behind it, or one after a single blank,
    // is ordinary text and stays as U+FEFF.
    EXPECT_EQ(decoded("\xEF\xBB\xBFHello"), QStringLiteral("Hello"));
    EXPECT_EQ(decoded("\xEF\xBB\xBF"), QString());
    EXPECT_EQ(decoded("\xEF\xBB\xBF\xEF\xBB\xBFx"), QStringLiteral("\uFEFFx"));
    EXPECT_EQ(decoded("one\xEF\xBB\xBFtwo"), QStringLiteral("one\uFEFFtwo"));
    EXPECT_EQ(decoded(" \xEF\xBB\xBF"), QStringLiteral(" \uFEFF"));
}

TEST(DecodeTextFile, Latin1Cafe_GivesOneReplacementCharacter)
{
    // E9 opens a three-byte sequence in UTF-8, but the input ends there, so that one byte becomes
    // one U+FFFD and the text has 4 UTF-16 units.
    const QString text = decoded("caf\xE9");
    EXPECT_EQ(text, QStringLiteral("caf\uFFFD"));
    EXPECT_EQ(text.size(), 4);
}

// A maximal subpart is the longest run of bytes that could still begin a valid character. In the
// first case F1 80 80, E1 80 and C2 are three such runs and give three replacements before "b". In
// E0 80 AF the second byte is outside the range E0 allows, so the run ends after E0 and the two
// stray bytes are replaced one by one.
TEST(DecodeTextFile, IllFormedBytes_OneReplacementPerMaximalSubpart)
{
    struct Case
    {
        const char *bytes;
        const char16_t *text;
    };
    const Case cases[] = {
        // The Unicode Standard's own example (chapter 3, "U+FFFD Substitution of Maximal
        // Subparts").
        {"\x61\xF1\x80\x80\xE1\x80\xC2\x62\x80\x63\x80\xBF\x64",
         u"a\uFFFD\uFFFD\uFFFDb\uFFFDc\uFFFD\uFFFDd"},
        {"\xC0\xAF", u"\uFFFD\uFFFD"},                     // overlong lead bytes are never valid
        {"\xE0\x80\xAF", u"\uFFFD\uFFFD\uFFFD"},           // overlong three-byte form
        {"\xED\xA0\x80", u"\uFFFD\uFFFD\uFFFD"},           // an encoded surrogate
        {"\xF4\x90\x80\x80", u"\uFFFD\uFFFD\uFFFD\uFFFD"}, // beyond U+10FFFF
        {"\xF5\x80", u"\uFFFD\uFFFD"},
        {"\xFF", u"\uFFFD"},
        {"\xE2\x82", u"\uFFFD"},   // cut short at the end
        {"\xE2\x82x", u"\uFFFDx"}, // cut short by another character
        {"\xF0\x9F\x98", u"\uFFFD"},
        {"\xE2\x82\xAC \xF0\x9F\x98\x80 \xC3\xA9", u"\u20AC \U0001F600 \u00E9"}, // well formed
        {"\xEF\xBF\xBF\xF4\x8F\xBF\xBF", u"\uFFFF\U0010FFFF"},
    };
    // No case holds a zero byte, so both the strlen in decoded() and the terminator search in
    // fromUtf16 see the full strings.
    for (const Case &c : cases)
        EXPECT_EQ(decoded(c.bytes), QString::fromUtf16(c.text)) << c.bytes;
}

TEST(DecodeTextFile, LineEnds_CrLfAndLoneCrBecomeLf)
{
    EXPECT_EQ(decoded("a\r\nb\rc\nd\r\n\r\ne\r"), QStringLiteral("a\nb\nc\nd\n\ne\n"));
    // Read from the left this is a lone CR, a CR LF pair and a lone LF, so three line ends come
    // out, not four or two.
    EXPECT_EQ(decoded("\r\r\n\n"), QStringLiteral("\n\n\n"));
    // The CR cuts the sequence begun by E2 short. It must not be swallowed with it, or the pair
    // would no longer count as one line end.
    EXPECT_EQ(decoded("\xE2\r\n"), QStringLiteral("\uFFFD\n"));
}

TEST(DecodeTextFile, NulBytes_AreKept)
{
    EXPECT_EQ(decoded("a\0b", 3), QString::fromUtf16(u"a\0b", 3));
}

/// text in an encoding, with or without its byte-order mark.
QByteArray encoded(const QString &text, QStringConverter::Encoding encoding, bool mark)
{
    // The mark is written once, before the first character, so repeated text still has a single
    // mark at its start.
    QStringEncoder encoder(encoding, mark ? QStringConverter::Flag::WriteBom
                                          : QStringConverter::Flag::Default);
    return encoder.encode(text);
}

/// bytes decoded through a TextFileDecoder fed in pieces of size piece.
QString decoded_in_pieces(const QByteArray &bytes, qsizetype piece)
{
    // One decoder must serve the whole input, since a character, a code unit or a CR LF pair may
    // begin in one piece and end in the next.
    TextFileDecoder decoder;
    QString out;
    // The last piece may be shorter: 7 bytes in pieces of 3 are fed as 3, 3 and 1. Empty input
    // skips the loop and goes straight to finish.
    for (qsizetype at = 0; at < bytes.size(); at += piece)
        decoder.add(QByteArrayView(bytes).sliced(at, std::min(piece, bytes.size() - at)), out);
    // Only here does the decoder learn that no more bytes follow, so an incomplete character left
    // at the end can be settled as U+FFFD.
    decoder.finish(out);
    return out;
}

TEST(DecodeTextFile, Utf16AndUtf32_DecodedWholeAndInPiecesOfAnySize)
{
    // Line ends of every kind, a character beyond the BMP (a surrogate pair in UTF-16), and
    // a byte-order mark inside the text, which stays.
    const QString text = QStringLiteral(
        "one\r\ntwo\rthree\n caf\u00E9 \u20AC \U0001F600 \uFEFFx \r\r\n\u4E2D\u6587\r");
    // The "\r\r\n" near the end counts as two line ends. Copies join at "\r" followed by "one", so
    // no pair forms across the seam and repeating this string stays correct.
    const QString expected =
        QStringLiteral("one\ntwo\nthree\n caf\u00E9 \u20AC \U0001F600 \uFEFFx \n\n\u4E2D\u6587\n");
    const struct
    {
        const char *name;
        QStringConverter::Encoding encoding;
        bool mark;
    } cases[] = {
        {"UTF-16LE with a mark", QStringConverter::Utf16LE, true},
        {"UTF-16BE with a mark", QStringConverter::Utf16BE, true},
        {"UTF-16LE without a mark", QStringConverter::Utf16LE, false},
        {"UTF-16BE without a mark", QStringConverter::Utf16BE, false},
        {"UTF-32LE with a mark", QStringConverter::Utf32LE, true},
        {"UTF-32BE with a mark", QStringConverter::Utf32BE, true},
        {"UTF-8 with a mark", QStringConverter::Utf8, true},
        {"UTF-8 without a mark", QStringConverter::Utf8, false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // Short, and long enough that the encoding is told from the first 4 KiB alone.
        for (const int copies : {1, 300}) {
            // One copy is 35 UTF-16 units, or 70 bytes, well below 4 KiB; 300 copies make 21,000
            // bytes in UTF-16.
            const QByteArray bytes = encoded(text.repeated(copies), c.encoding, c.mark);
            const QString want = expected.repeated(copies);
            EXPECT_EQ(decode_text_file(bytes), want) << copies;
            // The small sizes split code units, surrogate pairs, the mark and CR LF at many
            // places. The sizes 4095 and 4097 put the boundary just before and just after the
            // first 4 KiB.
            for (const qsizetype piece : {1, 2, 3, 4, 5, 6, 7, 8, 9, 4095, 4097})
                EXPECT_EQ(decoded_in_pieces(bytes, piece), want) << copies << " piece " << piece;
        }
    }
}

TEST(DecodeTextFile, Utf16Cut_AUnitCutOffAtTheEndBecomesOneReplacement)
{
    QByteArray bytes = encoded(QStringLiteral("ab"), QStringConverter::Utf16LE, true);
    // The buffer is now 7 bytes: the mark, two whole units and half of a third. That half must
    // show up as U+FFFD instead of vanishing.
    bytes.append('c');
    EXPECT_EQ(decode_text_file(bytes), QStringLiteral("ab\uFFFD"));
    for (const qsizetype piece : {1, 2, 3})
        EXPECT_EQ(decoded_in_pieces(bytes, piece), QStringLiteral("ab\uFFFD")) << piece;
}

TEST(DecodeTextFile, LoneSurrogates_BecomeReplacements_PairsStayWhole)
{
    struct Case
    {
        const char *name;
        QByteArray bytes;
        QString text;
    };
    const QString pair = QString::fromUtf16(u"\U0001F600");
    // The lengths are given because the bytes contain zeros. In the first case 3D D8 is the high
    // surrogate D83D, and the unit 0061 after it is no low surrogate, so the first is replaced and
    // the letter survives. Some literals are split because a letter such as "a" would otherwise be
    // read as a further digit of the hex escape before it.
    const std::vector<Case> cases{
        {"UTF-16 LE: a high surrogate, then a letter",
         QByteArray("\xFF\xFE\x3D\xD8"
                    "a\0",
                    6),
         QStringLiteral("\uFFFDa")},
        {"UTF-16 BE: a low surrogate alone", QByteArray("\xFE\xFF\xDE\x00\0a", 6),
         QStringLiteral("\uFFFDa")},
        {"UTF-16 LE: a high surrogate at the end",
         QByteArray("\xFF\xFE"
                    "a\0\x3D\xD8",
                    6),
         QStringLiteral("a\uFFFD")},
        {"UTF-16 LE: a pair", QByteArray("\xFF\xFE\x3D\xD8\x00\xDE", 6), pair},
        {"UTF-32 BE: a surrogate named by a unit",
         QByteArray("\0\0\xFE\xFF\0\0\xD8\x3D\0\0\0a", 12), QStringLiteral("\uFFFDa")},
        {"UTF-32 BE: beyond Unicode", QByteArray("\0\0\xFE\xFF\x2F\x63\x66\xE9\0\0\0a", 12),
         QStringLiteral("\uFFFDa")},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(decode_text_file(c.bytes), c.text) << c.name;
        // Sizes 1 and 3 part the two halves of a unit, and 2 parts the surrogates of a pair, so a
        // high surrogate has to wait for the next piece before it is judged.
        for (const qsizetype piece : {1, 2, 3, 5})
            EXPECT_EQ(decoded_in_pieces(c.bytes, piece), c.text)
                << c.name << ", pieces of " << piece;
    }
}

TEST(DecodeTextFile, FewZeroBytes_StillUtf8)
{
    // A zero here and there is no sign of UTF-16.
    EXPECT_EQ(decoded("a\0b", 3), QString::fromUtf16(u"a\0b", 3));
    // The length is even, but the single zero sits at offset 2 among letters, which is too little
    // to suggest UTF-16.
    EXPECT_EQ(decoded("ab\0c", 4), QString::fromUtf16(u"ab\0c", 4));
    EXPECT_EQ(decoded("a\0b\0c", 5), QString::fromUtf16(u"a\0b\0c", 5)) << "odd: no UTF-16";
    // Here the length is even and both odd offsets are zero, so the bytes are taken for UTF-16LE
    // without a mark. One more byte, as in the case above, keeps them UTF-8.
    EXPECT_EQ(decoded("a\0b\0", 4), QStringLiteral("ab")) << "every other byte zero";
}

using ReadTextFile = test::FolderTest;

// The expected text is built from the error number instead of being spelled out, so it follows the
// wording of the system's library.
std::string failure(const QString &path, int error_number)
{
    return path.toStdString() + ": " + std::generic_category().message(error_number);
}

TEST_F(ReadTextFile, Utf8WithByteOrderMark_ReadsTheTextAfterIt)
{
    const LoadResult r = test::read_text(
        write_file(QStringLiteral("bom.txt"), "\xEF\xBB\xBFŽelva\xEF\xBB\xBF plave."));
    // The check is fatal because the next line dereferences r.text, which a failed load does not
    // provide.
    ASSERT_TRUE(r.ok()) << r.error.toStdString();
    EXPECT_EQ(*r.text, QStringLiteral("Želva\uFEFF plave."));
}

TEST_F(ReadTextFile, Utf16AndUtf32_ReadInPiecesAsWhole)
{
    // One copy is 27 UTF-16 units, so 200 copies take 10,800 bytes in UTF-16 and the 4096-byte
    // pieces need several reads.
    const QString text = QStringLiteral("Wide \U0001F600 text\r\nof two lines ").repeated(200);
    const QString expected = QStringLiteral("Wide \U0001F600 text\nof two lines ").repeated(200);
    for (const auto encoding : {QStringConverter::Utf16LE, QStringConverter::Utf16BE,
                                QStringConverter::Utf32LE, QStringConverter::Utf32BE}) {
        for (const bool mark : {true, false}) {
            // UTF-32 is tried with its mark only, which leaves six of the eight combinations.
            if (!mark &&
                (encoding == QStringConverter::Utf32LE || encoding == QStringConverter::Utf32BE))
                continue;
            const QString path =
                write_file(QStringLiteral("wide.txt"), encoded(text, encoding, mark));
            for (const qsizetype piece : {1, 3, 5, 4096, 1 << 20}) {
                // A job is run once, so each piece size gets a new one, and the size is set before
                // the run starts. At 1 << 20 the whole file fits in one piece.
                TextFileJob job(path);
                job.set_piece_bytes(piece);
                const LoadResult r = test::run_to_end(job);
                ASSERT_TRUE(r.ok()) << r.error.toStdString();
                EXPECT_EQ(*r.text, expected) << int(encoding) << mark << " piece " << piece;
            }
        }
    }
}

TEST_F(ReadTextFile, Latin1Cafe_IsReadWithAReplacementCharacter)
{
    const LoadResult r = test::read_text(write_file(QStringLiteral("latin1.txt"), "caf\xE9"));
    ASSERT_TRUE(r.ok()) << r.error.toStdString();
    EXPECT_EQ(*r.text, QStringLiteral("caf\uFFFD"));
}

TEST_F(ReadTextFile, CrLfAndLf_GiveTheSameText)
{
    const LoadResult crlf =
        test::read_text(write_file(QStringLiteral("crlf.txt"), "One line.\r\nTwo lines.\r\n"));
    const LoadResult lf =
        test::read_text(write_file(QStringLiteral("lf.txt"), "One line.\nTwo lines.\n"));
    ASSERT_TRUE(crlf.ok() && lf.ok());
    EXPECT_EQ(*crlf.text, *lf.text);
    EXPECT_EQ(*lf.text, QStringLiteral("One line.\nTwo lines.\n"));
}

TEST_F(ReadTextFile, EmptyFile_GivesTheEmptyText)
{
    const LoadResult r = test::read_text(write_file(QStringLiteral("empty.txt"), ""));
    ASSERT_TRUE(r.ok()) << r.error.toStdString();
    // An empty file is a success with an empty text, not an error. QString comparison treats a
    // null and an empty string as equal.
    EXPECT_EQ(*r.text, QString());
}

TEST_F(ReadTextFile, LargeFile_IsReadWhole)
{
    QByteArray bytes;
    // This makes about 2.5 MB of ASCII, so the expected text can be derived from the same bytes
    // through Latin-1.
    for (int i = 0; i < 200000; ++i)
        bytes += "line " + QByteArray::number(i) + "\r\n";
    const LoadResult r = test::read_text(write_file(QStringLiteral("large.txt"), bytes));
    ASSERT_TRUE(r.ok()) << r.error.toStdString();
    EXPECT_EQ(*r.text,
              QString::fromLatin1(bytes).replace(QStringLiteral("\r\n"), QStringLiteral("\n")));
}

TEST_F(ReadTextFile, MissingFile_FailsWithTheSystemsMessage)
{
    const QString path = dir.filePath(QStringLiteral("deleted.txt"));
    const LoadResult r = test::read_text(path);
    ASSERT_FALSE(r.ok());
    EXPECT_EQ(r.error.toStdString(), failure(path, ENOENT));
}

TEST_F(ReadTextFile, Folder_FailsWithTheSystemsMessage)
{
    const LoadResult r = test::read_text(dir.path());
    ASSERT_FALSE(r.ok());
    EXPECT_EQ(r.error.toStdString(), failure(dir.path(), EISDIR));
}

TEST_F(ReadTextFile, DeniedAccess_FailsWithTheSystemsMessage)
{
    const QString path = write_file(QStringLiteral("private.txt"), "secret");
    // With no permission bits left, opening fails with EACCES for a user who is bound by them.
    ASSERT_TRUE(QFile::setPermissions(path, QFile::Permissions()));
    const std::string expected = failure(path, EACCES);
    // Run where permissions count, also when the tests run as root.
    EXPECT_TRUE(test::without_file_override([&] {
        const LoadResult r = test::read_text(path);
        const bool ok = !r.ok() && r.error.toStdString() == expected;
        // The lambda hands back just a bool, so the message that was really received is printed
        // here.
        if (!ok)
            std::fprintf(stderr, "got: %s\n", qPrintable(r.error));
        return ok;
    })) << "expected the message: "
        << expected;
}

#ifdef __linux__
// Unlike a missing file, this one fails after a successful open, which exercises the error path of
// the read itself. It needs the proc file system, hence the Linux guard.
TEST_F(ReadTextFile, ReadError_FailsWithTheSystemsMessage)
{
    // Opening a process's memory succeeds; reading it from address 0, which is never mapped,
    // fails with an input/output error, for root as well.
    const QString path = QStringLiteral("/proc/self/mem");
    const LoadResult r = test::read_text(path);
    ASSERT_FALSE(r.ok());
    EXPECT_EQ(r.error.toStdString(), failure(path, EIO));
}
#endif

} // namespace
} // namespace zelvo

// The real program from a shell: `zelvo-reader --words` prints the word list that Prepare makes
// of a source, read through the window's loaders, with no display at all. The expected words
// and messages come from the same loaders and the tokenizer, run here.
#include "core/tokenizer.h"
#include "sources/epub_book.h"
#include "sources/loaders.h"
#include "sources/url_job.h"
#include "tests/support/epub_maker.h"
#include "tests/support/job_run.h"
#include "tests/support/test_server.h"
#include "tests/support/tool_runner.h"
#include "tests/support/written_file.h"
#include "tools/make_test_pdf.h"

#include <QCoreApplication>
#include <QProcessEnvironment>

#include <gtest/gtest.h>

#include <sys/stat.h>

namespace {

using zelvo::test::ToolResult;

/// Long enough for a loaded machine to start the program and its PDF readers.
constexpr int RUN_TIMEOUT_MS = 60000;

/// The word list of text as the command prints it: one word a line, in UTF-8.
QByteArray lines_of(const QString &text)
{
    // The newline follows each word, the last one too, so a text without words gives empty output
    // and not one blank line.
    const zelvo::WordList words = zelvo::tokenize(text);
    QByteArray lines;
    for (qsizetype i = 0; i < words.size(); ++i)
        lines += words[i].toUtf8() + '\n';
    return lines;
}

// Each test works in the folder of its fixture: the sources are written there, and run() puts the
// program's home and settings there as well. Results are compared as whole byte strings, so a
// stray line or a different order fails.
class WordsCommand : public zelvo::test::FolderTest
{
protected:
    /// Runs the program with arguments where no display could be reached.
    ToolResult run(const QStringList &arguments)
    {
        // Starts from the caller's environment, so that things such as PATH stay as they are, and
        // takes out the variables that name a display or a Qt platform. A program that tried to
        // open a window would then fail here even on a developer's desktop.
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        for (const char *name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"})
            env.remove(QLatin1String(name));
        // Home and settings point into the test's folder, so that the user's own preferences
        // neither change the result nor get changed by it.
        env.insert(QStringLiteral("HOME"), dir.path());
        env.insert(QStringLiteral("XDG_CONFIG_HOME"), dir.filePath(QStringLiteral("config")));
        return zelvo::test::run_tool(QStringLiteral(ZELVO_READER_PATH), arguments, env,
                                     RUN_TIMEOUT_MS);
    }
};

// Loads each source twice: once here through the loader functions, once in the program, and
// compares the printed words. The same PDF bytes serve as a local file and as an online one, so
// both cases share one expected text.
TEST_F(WordsCommand, EverySourceKind_PrintsTheWordListOfPrepare)
{
    const std::string pdf =
        zelvo::test_pdf::make_test_pdf({{{"A PDF made by the project."}}, {{"Second page."}}});
    const std::string page = "<html><head><title>Loopback</title></head><body><p>Words from a "
                             "<b>loopback</b> page.</p><script>no words()</script></body></html>";
    // The handlers hold page and pdf by reference. Both are declared before the server and so
    // outlive it; keep that order when adding a source.
    zelvo::test::TestServer server(std::make_unique<httplib::Server>());
    server.server().Get("/page", [&](const httplib::Request &, httplib::Response &response) {
        response.set_content(page, "text/html");
    });
    server.server().Get("/paper", [&](const httplib::Request &, httplib::Response &response) {
        response.set_content(pdf, "application/pdf");
    });
    // Both routes are registered before the server starts to answer.
    server.start();

    zelvo::test::EpubPlan book;
    book.chapters = {{"a.xhtml", "A", "<h1>A</h1><p>Book words, first.</p>"},
                     {"b.xhtml", "B", "<p>And then more.</p>"}};
    const QByteArray epub = zelvo::test::epub_bytes(book);
    QString epub_error;
    const std::optional<zelvo::EpubBook> epub_text = zelvo::read_epub(epub, epub_error);
    // The expected texts are checked first: a loader that fails here stops the test with its own
    // message, before an empty optional is read below.
    ASSERT_TRUE(epub_text) << epub_error.toStdString();
    const zelvo::LoadResult pdf_text = zelvo::pdf_to_text(QByteArray::fromStdString(pdf));
    const zelvo::LoadResult page_text = zelvo::html_to_text(QByteArrayView(page));
    ASSERT_TRUE(pdf_text.ok() && page_text.ok());
    // Begins with the UTF-8 byte order mark and mixes CR LF, a tab and a bare LF, so that decoding
    // and splitting at white space are tested together.
    const QByteArray notes =
        "\xEF\xBB\xBFPlain notes,\r\n\tin two lines: \xE6\x88\x91\xE4\xBB\xAC\xE6\x98\x8E"
        "\xE5\xA4\xA9\xE5\x8E\xBB\xE5\x8C\x97\xE4\xBA\xAC\xE3\x80\x82 caf\xC3\xA9.\n";
    const struct
    {
        const char *what;
        QString argument;
        QString text;
    } cases[] = {
        {"text file", write_file(QStringLiteral("notes.txt"), notes),
         zelvo::decode_text_file(notes)},
        {"PDF file, named as no PDF", write_file(QStringLiteral("paper.txt"), pdf), *pdf_text.text},
        {"web page", QString::fromStdString(server.url("/page")), *page_text.text},
        {"online PDF", QString::fromStdString(server.url("/paper")), *pdf_text.text},
        {"EPUB book", write_file(QStringLiteral("book.epub"), epub), epub_text->text},
    };
    for (const auto &c : cases) {
        // The argument alone tells the program what it gets: no option names the kind. The PDF
        // saved as paper.txt must therefore be known by something other than its name.
        const ToolResult result = run({QStringLiteral("--words"), c.argument});
        EXPECT_EQ(result.code, 0) << c.what << ": " << result.err.toStdString();
        EXPECT_EQ(result.out, lines_of(c.text)) << c.what;
        EXPECT_TRUE(result.err.isEmpty()) << c.what << ": " << result.err.toStdString();
    }
    // The text written without spaces is cut into its words.
    EXPECT_TRUE(lines_of(zelvo::decode_text_file(notes))
                    .contains("\n\xE6\x88\x91\xE4\xBB\xAC\n\xE6\x98\x8E\xE5\xA4\xA9\n"));
    // One request for the page and one for the paper: the program fetches each address once, and
    // the three local files cause no request.
    EXPECT_EQ(server.requests().size(), 2u);
}

// Compares the program's --clean output with the cleaned text made here, and that text with
// literal sentences. Without the literals, a cleaning step that went wrong in the same way on both
// sides would pass unseen.
TEST_F(WordsCommand, Clean_PdfAndPageFromALoopbackServer_GiveTheirCleanedWords)
{
    std::vector<zelvo::test_pdf::Page> pages;
    // Each body line differs: a line repeated at the edges of pages is furniture.
    const char *const ordinals[] = {"first", "second", "third", "fourth"};
    // For i = 0 the page reads "A Running Head", "The first words were devel-", "oped in the first
    // place .", "- 1 -". Cleaned, it must be "The first words were developed in the first place.":
    // head and page number gone, the broken word joined, the space before the full stop closed.
    for (int i = 0; i < 4; ++i) {
        zelvo::test_pdf::Page page;
        page.head = {"A Running Head"};
        page.lines = {std::string("The ") + ordinals[i] + " words were devel-",
                      std::string("oped in the ") + ordinals[i] + " place ."};
        page.foot = {"- " + std::to_string(i + 1) + " -"};
        pages.push_back(page);
    }
    const std::string pdf = zelvo::test_pdf::make_test_pdf(pages);
    const std::string page =
        "<html><head><title>Loopback</title></head><body><nav><ul><li><a href=\"/\">Home</a></li>"
        "<li><a href=\"/more\">More</a></li></ul></nav><article><p>Words from a <code>loopback"
        "</code> page, with a comma, another one, and a third.</p><p>A second paragraph, as long "
        "as the first, so that the article stands out.</p></article><footer>Site footer</footer>"
        "</body></html>";
    zelvo::test::TestServer server(std::make_unique<httplib::Server>());
    server.server().Get("/page", [&](const httplib::Request &, httplib::Response &response) {
        response.set_content(page, "text/html");
    });
    server.start();

    // The PDF takes two steps, lines first and clean_up_text after, while html_to_clean_text gives
    // the page's final text in one.
    const zelvo::LoadResult pdf_lines = zelvo::pdf_to_text(QByteArray::fromStdString(pdf), true);
    const zelvo::LoadResult article = zelvo::html_to_clean_text(QByteArrayView(page));
    ASSERT_TRUE(pdf_lines.ok() && article.ok());
    const QString pdf_text = zelvo::clean_up_text(*pdf_lines.text);
    EXPECT_EQ(pdf_text, "The first words were developed in the first place.\n\nThe second words "
                        "were developed in the second place.\n\nThe third words were developed "
                        "in the third place.\n\nThe fourth words were developed in the fourth "
                        "place.");
    // The title stays as the first line, and the word inside the code element stays in its
    // sentence. The links of the nav element and the footer must be gone.
    EXPECT_EQ(*article.text, "Loopback\nWords from a loopback page, with a comma, another one, "
                             "and a third.\nA second paragraph, as long as the first, so that "
                             "the article stands out.");
    const struct
    {
        const char *what;
        QString argument;
        QString text;
    } cases[] = {
        {"PDF file", write_file(QStringLiteral("book.pdf"), pdf), pdf_text},
        {"web page", QString::fromStdString(server.url("/page")), *article.text},
    };
    for (const auto &c : cases) {
        const ToolResult result =
            run({QStringLiteral("--words"), QStringLiteral("--clean"), c.argument});
        EXPECT_EQ(result.code, 0) << c.what << ": " << result.err.toStdString();
        EXPECT_EQ(result.out, lines_of(c.text)) << c.what;
        EXPECT_TRUE(result.err.isEmpty()) << c.what << ": " << result.err.toStdString();
    }
}

// A line holds the number of the chapter's first word, its level and its title, with tabs between.
// Words count from 1 through the whole book: "Opening" has three words, so the next chapter starts
// at 4; that one has two, so "Close" starts at 6.
TEST_F(WordsCommand, Chapters_OneLineEach_FirstWordLevelAndTitle)
{
    zelvo::test::EpubPlan book;
    // The trailing 2 puts the middle chapter one level down; the others print as level 1. Its
    // title is written with an entity and must come out as a plain "&".
    book.chapters = {{"a.xhtml", "Opening", "<p>one two three</p>"},
                     {"b.xhtml", "Inner &amp; more", "<p>four five</p>", 2},
                     {"c.xhtml", "Close", "<p>six</p>"}};
    const QString epub = write_file(QStringLiteral("book.epub"), zelvo::test::epub_bytes(book));
    ToolResult result = run({QStringLiteral("--chapters"), epub});
    EXPECT_EQ(result.code, 0) << result.err.toStdString();
    EXPECT_EQ(result.out, "1\t1\tOpening\n4\t2\tInner & more\n6\t1\tClose\n");
    // A text file has none: nothing printed, and no failure.
    result = run({QStringLiteral("--chapters"), write_file(QStringLiteral("t.txt"), "a b")});
    EXPECT_EQ(result.code, 0);
    EXPECT_TRUE(result.out.isEmpty());
}

// A PDF's outline: each entry at the first word of its page, nested entries one level down;
// a PDF without one, or with a broken one, prints nothing and does not fail.
TEST_F(WordsCommand, Chapters_OfAPdfOutline)
{
    const QString book =
        write_file(QStringLiteral("book.pdf"),
                   QByteArray::fromStdString(zelvo::test_pdf::make_outlined_book_pdf()));
    ToolResult result = run({QStringLiteral("--chapters"), book});
    EXPECT_EQ(result.code, 0) << result.err.toStdString();
    // Word numbers run on across pages and levels: "Chapter 1" at 4 means that three words come
    // before its page. The level goes from 3 straight back to 1 for "Part Two", whose title must
    // print as UTF-8.
    EXPECT_EQ(result.out, "1\t1\tPart One\n4\t2\tChapter 1\n7\t2\tChapter 2\n11\t3\tSection "
                          "2.1\n13\t1\tPart Two: caf\xC3\xA9\n");
    const std::vector<zelvo::test_pdf::Page> pages = {{{"plain words"}}};
    for (const std::string &pdf : {zelvo::test_pdf::make_test_pdf(pages),
                                   zelvo::test_pdf::make_broken_outline_pdf(
                                       pages, zelvo::test_pdf::BrokenOutline::not_a_dictionary)}) {
        result = run({QStringLiteral("--chapters"),
                      write_file(QStringLiteral("plain.pdf"), QByteArray::fromStdString(pdf))});
        EXPECT_EQ(result.code, 0) << result.err.toStdString();
        EXPECT_TRUE(result.out.isEmpty()) << result.out.toStdString();
    }
}

// The expected messages come from reading the same sources in this process, so their wording may
// change without a change here. What is fixed is the form: exit code 1, nothing on standard
// output, and the message with one newline on standard error.
TEST_F(WordsCommand, UnreadableSource_TheLoadersMessageAndAFailure)
{
    const QString fifo = dir.filePath(QStringLiteral("pipe"));
    // Mode 0600 lets the owner read and write the pipe, so a refusal comes from its kind and not
    // from missing permission.
    ASSERT_EQ(::mkfifo(fifo.toLocal8Bit().constData(), 0600), 0);
    zelvo::test::TestServer server(std::make_unique<httplib::Server>());
    server.start(); // every path answers 404
    const QString missing_page = QString::fromStdString(server.url("/gone"));
    zelvo::UrlJob missing_page_job(missing_page);

    const struct
    {
        const char *what;
        QString argument;
        QString message;
    } cases[] = {
        {"missing file", dir.filePath(QStringLiteral("gone.txt")),
         zelvo::test::read_text(dir.filePath(QStringLiteral("gone.txt"))).error},
        // A named pipe is refused without waiting for a writer.
        {"named pipe", fifo, zelvo::test::read_text(fifo).error},
        {"folder", dir.path(), zelvo::test::read_text(dir.path()).error},
        {"web page not found", missing_page, zelvo::test::run_to_end(missing_page_job).error},
    };
    for (const auto &c : cases) {
        // An empty message would mean that the source could be read here, and the comparison below
        // would then expect no more than a newline.
        ASSERT_FALSE(c.message.isEmpty()) << c.what;
        const ToolResult result = run({QStringLiteral("--words"), c.argument});
        EXPECT_EQ(result.code, 1) << c.what << ": " << result.err.toStdString();
        EXPECT_TRUE(result.out.isEmpty()) << c.what;
        EXPECT_EQ(QString::fromUtf8(result.err), c.message + u'\n') << c.what;
    }
}

// Each name would mean something else without the dashes before it: "--version" alone prints the
// version. The third is the separator itself, which counts as a path when it comes second. Each
// file's text holds its own name, which shows that the right file was read.
TEST_F(WordsCommand, AfterTwoDashes_APathThatLooksLikeAnOptionIsAPath)
{
    for (const QString &name :
         {QStringLiteral("-notes.txt"), QStringLiteral("--version"), QStringLiteral("--")}) {
        const QString text = QStringLiteral("Read from %1 itself.").arg(name);
        write_file(name, text.toUtf8());
        // Run from the folder, so that the path is the bare name.
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        // The shell takes the word after the script as $0, so the folder is $1, the program $2 and
        // the name $3. The quotes keep each one whole. With exec the program replaces the shell,
        // so the exit code and output are its own. As cd comes first, a relative program path
        // would be looked up from the test's folder.
        const ToolResult result = zelvo::test::run_tool(
            QStringLiteral("/bin/sh"),
            {QStringLiteral("-c"), QStringLiteral("cd \"$1\" && exec \"$2\" --words -- \"$3\""),
             QStringLiteral("sh"), dir.path(), QStringLiteral(ZELVO_READER_PATH), name},
            env, RUN_TIMEOUT_MS);
        EXPECT_EQ(result.code, 0) << name.toStdString() << ": " << result.err.toStdString();
        EXPECT_EQ(result.out, lines_of(text)) << name.toStdString();
    }
}

TEST_F(WordsCommand, WordsAtOnce_PrintsTheChunksShownTogether)
{
    const QString notes =
        write_file(QStringLiteral("notes.txt"), QByteArray("one two three four, five\n\nsix seven "
                                                           "abcdefghijklmnopq eight"));
    // With 2 at once, "three four," ends at its comma, and "five" stands alone because the
    // paragraph ends there. The word of 17 letters shares its line with neither neighbour, which
    // leaves "eight" alone too. With 3, the first three words fill a line and "four," is left by
    // itself.
    const struct
    {
        const char *at_once;
        QByteArray lines;
    } cases[] = {
        {"1", "one\ntwo\nthree\nfour,\nfive\nsix\nseven\nabcdefghijklmnopq\neight\n"},
        {"2", "one two\nthree four,\nfive\nsix seven\nabcdefghijklmnopq\neight\n"},
        {"3", "one two three\nfour,\nfive\nsix seven\nabcdefghijklmnopq\neight\n"},
    };
    for (const auto &c : cases) {
        const ToolResult result =
            run({QStringLiteral("--words"), QStringLiteral("--words-at-once=") + c.at_once, notes});
        EXPECT_EQ(result.code, 0) << c.at_once << ": " << result.err.toStdString();
        EXPECT_EQ(result.out, c.lines) << c.at_once;
    }
    // The first case has a good number and a good file but lacks --words. A number out of range
    // and a word in place of a number get the same message.
    const struct
    {
        QStringList arguments;
        const char *message;
    } wrong[] = {
        {{QStringLiteral("--words-at-once"), QStringLiteral("2"), notes},
         "--words-at-once goes with --words.\n"},
        {{QStringLiteral("--words"), QStringLiteral("--words-at-once=4"), notes},
         "--words-at-once takes 1, 2 or 3.\n"},
        {{QStringLiteral("--words"), QStringLiteral("--words-at-once=two"), notes},
         "--words-at-once takes 1, 2 or 3.\n"},
    };
    for (const auto &w : wrong) {
        const ToolResult result = run(w.arguments);
        // Code 2 stands for a wrong command line, unlike the 1 for a source that cannot be read.
        EXPECT_EQ(result.code, 2) << w.message;
        EXPECT_TRUE(result.out.isEmpty()) << w.message;
        // Compared whole, so no usage text or Qt warning may come along with the message.
        EXPECT_EQ(result.err, QByteArray(w.message));
    }
}

TEST_F(WordsCommand, HelpVersionAndWrongUse)
{
    const ToolResult help = run({QStringLiteral("--help")});
    EXPECT_EQ(help.code, 0);
    // Help is checked only for the names a user must find in it, so its wording and layout can
    // change freely.
    EXPECT_TRUE(help.out.contains("--words")) << help.out.toStdString();
    EXPECT_TRUE(help.out.contains("--clean")) << help.out.toStdString();
    EXPECT_TRUE(help.out.contains("FILE-OR-URL")) << help.out.toStdString();

    const ToolResult version = run({QStringLiteral("--version")});
    EXPECT_EQ(version.code, 0);
    // ZELVO_VERSION is a string literal that the compiler joins with its neighbours, so the output
    // is the name, a space, the version and a newline.
    EXPECT_EQ(version.out, QByteArray("zelvo-reader " ZELVO_VERSION "\n"));

    // Covers no source, two sources and an unknown option. None of the named files is written, yet
    // no message speaks of a missing file: the command line is judged before a source is opened.
    const struct
    {
        QStringList arguments;
        const char *message;
    } wrong[] = {
        {{QStringLiteral("--words")}, "--words needs one file or web address.\n"},
        {{QStringLiteral("--words"), QStringLiteral("a.txt"), QStringLiteral("b.pdf")},
         "Zelvo-Reader opens one file or web address at a time, but was given 2:\na.txt\nb.pdf\n"},
        {{QStringLiteral("--words"), QStringLiteral("--bogus"), QStringLiteral("a.txt")},
         "Unknown option 'bogus'.\n"},
    };
    for (const auto &w : wrong) {
        const ToolResult result = run(w.arguments);
        EXPECT_EQ(result.code, 2) << w.message;
        EXPECT_TRUE(result.out.isEmpty()) << w.message;
        EXPECT_EQ(result.err, QByteArray(w.message));
    }
}

} // namespace

int main(int argc, char **argv)
{
    // The loaders and the URL job also run in this process and need a Qt application object, but
    // no window, so the tests themselves run without a display too.
    QCoreApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}

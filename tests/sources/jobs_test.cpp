// The loads behind the one job interface: results and messages as the parsing functions give
// them, progress while they run, a loop that keeps turning, cancels that end them at once,
// results that come too late dropped, and children that are stopped by their limits.
#include "../support/hostile_files.h"
#include "core/address_sanitizer.h"
#include "sources/epub_book.h"
#include "sources/fetch_setup.h"
#include "sources/parse_job.h"
#include "sources/text_file_job.h"
#include "sources/url_job.h"
#include "tests/support/crash_quietly.h"
#include "tests/support/epub_maker.h"
#include "tests/support/job_run.h"
#include "tests/support/parse_helper.h"
#include "tests/support/print_qstring.h"
#include "tests/support/pulse.h"
#include "tests/support/test_server.h"
#include "tests/support/written_file.h"
#include "tools/make_test_pdf.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QLocale>
#include <QProcess>
#include <QProcessEnvironment>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QThreadPool>

#include <gtest/gtest.h>

#include <cerrno>
#include <csignal>
#include <functional>
#include <memory>
#include <optional>
#include <system_error>
#include <thread>

namespace zelvo {
namespace {

using namespace std::chrono_literals;
using test::JobProgress;
using test::JobWatch;
using test::Pulse;
using test::spin_for;
using test::spin_until;
using test::TestServer;

// Signal 0 is not delivered; the call just checks that the id can be signalled. A child that has
// ended but has not been waited for still holds its id, so false for a child means that it was
// reaped too, which is what the cancel tests wait for.
bool process_exists(qint64 pid)
{
    return ::kill(pid_t(pid), 0) == 0;
}

// The paragraphs carry their own numbers, so a piece that gets lost, doubled or swapped on the way
// changes the text. The body grows with the count, which lets a test choose between a page of a
// few hundred bytes and one that takes several pieces to send.
std::string page_html(int paragraphs)
{
    std::string html = "<html><head><title>Drip</title></head><body>";
    for (int i = 0; i < paragraphs; ++i)
        html += "<p>Paragraph number " + std::to_string(i) + " of the dripping page.</p>";
    return html + "</body></html>";
}

// Page numbers in the text start at 1 while i starts at 0. The second member of Page is true where
// i % 7 is 3: of 23 pages that is i = 3, 10 and 17, so pages 4, 11 and 18 differ in kind from
// their neighbours and end up in different readers' shares.
std::vector<test_pdf::Page> numbered_pages(int count)
{
    std::vector<test_pdf::Page> pages;
    for (int i = 0; i < count; ++i)
        pages.push_back(
            {{"Page " + std::to_string(i + 1) + " first line", "and its second line"}, i % 7 == 3});
    return pages;
}

// Takes the wording for the error number from the standard library, not from a literal, so the
// expected message follows the platform the test runs on. The path comes first, then a colon and a
// space.
std::string system_failure(const QString &path, int error_number)
{
    return path.toStdString() + ": " + std::generic_category().message(error_number);
}

/// The progress reports counted in unit, in order.
std::vector<JobProgress> counted_in(const JobWatch &watch, ProgressUnit unit)
{
    // A web PDF reports in two units during one run, bytes while it arrives and pages while it is
    // read, so comparing neighbouring reports makes sense just within one unit.
    std::vector<JobProgress> picked;
    for (const JobProgress &p : watch.progress)
        if (p.unit == unit)
            picked.push_back(p);
    return picked;
}

using JobsTest = test::FolderTest;

// ---- UrlJob ---------------------------------------------------------------------------------

TEST_F(JobsTest, Url_GivesTheTextOfThePageOrPdf)
{
    // The server takes its routes before start() is called, so no request can meet a route that is
    // not there yet.
    TestServer server(std::make_unique<httplib::Server>());
    const std::string html = page_html(20);
    const std::string pdf = test_pdf::make_test_pdf({{{"Web PDF"}}, {{}}, {{"Third"}}});
    server.server().Get("/page", [&](const httplib::Request &, httplib::Response &r) {
        r.set_content(html, "text/html");
    });
    // Neither the content type nor the path says PDF here; just the query ends in ".pdf". The case
    // expects the text of the pages all the same.
    server.server().Get("/paper", [&](const httplib::Request &, httplib::Response &r) {
        r.set_content(pdf, "application/octet-stream");
    });
    // The expected text is that of the plain page, so the body must be decompressed before it is
    // parsed.
    server.server().Get("/zipped", [&](const httplib::Request &, httplib::Response &r) {
        r.set_header("Content-Encoding", "gzip");
        r.set_content(test::gzip(html), "text/html");
    });
    // The body "no" must not become the text of the load: the status alone makes this a failure,
    // with the message listed in the cases below.
    server.server().Get("/gone", [](const httplib::Request &, httplib::Response &r) {
        r.status = 404;
        r.set_content("no", "text/plain");
    });
    server.start();
    // The expected results come from the parsing functions called directly in this process. The
    // test thus checks that the job changes nothing on the way, and stays right when the parsers'
    // output changes.
    const LoadResult page = html_to_text(QByteArray::fromStdString(html));
    const LoadResult paper = pdf_to_text(QByteArray::fromStdString(pdf));
    const struct
    {
        const char *path;
        LoadResult expected;
        bool pages;
    } cases[] = {
        {"/page", page, false},
        {"/paper?x=1.pdf", paper, true},
        {"/zipped", page, false},
        {"/gone", LoadResult::failure(QStringLiteral("The requested URL returned error: 404")),
         false},
    };
    for (const auto &c : cases) {
        UrlJob job(QString::fromStdString(server.url(c.path)));
        // The watch is attached before start(), so that it sees the run from its first report.
        JobWatch watch(job);
        job.start();
        ASSERT_TRUE(spin_until([&] { return watch.finished(); })) << c.path;
        EXPECT_EQ(watch.result().text, c.expected.text) << c.path;
        EXPECT_EQ(watch.result().error, c.expected.error) << c.path;
        EXPECT_FALSE(job.running());
        // Byte reports are asked for just where the load succeeds; the 404 case may end without
        // one.
        if (c.expected.ok()) {
            EXPECT_FALSE(counted_in(watch, ProgressUnit::bytes).empty()) << c.path;
        }
        if (c.pages) {
            const std::vector<JobProgress> pages = counted_in(watch, ProgressUnit::pages);
            ASSERT_FALSE(pages.empty());
            // The PDF has three pages and the middle one holds no lines; it still counts, so the
            // last report is 3 of 3.
            EXPECT_EQ(pages.back(), (JobProgress{3, 3, ProgressUnit::pages}));
            EXPECT_EQ(watch.progress.back().unit, ProgressUnit::pages) << "the body came first";
        }
        // The loop turns a little longer after the result, so that a second delivery of the same
        // run would be caught by the count below.
        spin_for(20);
        EXPECT_EQ(watch.results.size(), 1u) << c.path;
    }
}

TEST_F(JobsTest, Url_RefusedAddress_NothingSentFailsFromTheLoop)
{
    // One address has no scheme, the other has a scheme that is refused. Both are turned down
    // before a connection is made, so no server is needed here.
    for (const QString &url : {QStringLiteral("example.com/page"), QStringLiteral("ftp://x/y")}) {
        UrlJob job(url);
        JobWatch watch(job);
        job.start();
        // The work is already over when start() returns, but the result still has to come through
        // the loop. A job can therefore be not running and not finished at once; the tests for
        // results on their way at the end build on this state.
        EXPECT_FALSE(job.running());
        EXPECT_FALSE(watch.finished()) << "never from inside start()";
        ASSERT_TRUE(spin_until([&] { return watch.finished(); }));
        EXPECT_EQ(watch.result().error, URL_REJECTED_MESSAGE);
        // Nothing was fetched, so there was nothing to count.
        EXPECT_TRUE(watch.progress.empty());
    }
}

TEST_F(JobsTest, Url_SlowDrip_ProgressAdvancesWhileTheLoopTurns)
{
    const std::string body = page_html(200);
    // Eight pieces with a pause of 60 ms before each make the transfer last about 480 ms, long
    // enough for several reports and many turns of the loop.
    const std::size_t pieces = 8;
    TestServer server(std::make_unique<httplib::Server>());
    server.server().Get("/drip", [&](const httplib::Request &, httplib::Response &r) {
        r.set_content_provider(
            body.size(), "text/html",
            [&body, pieces](std::size_t offset, std::size_t, httplib::DataSink &sink) {
                // The pause is taken on the server's side, not on the thread that runs the job's
                // loop, so it slows the transfer without holding up the pulse.
                std::this_thread::sleep_for(60ms);
                // Rounded up, so that eight calls cover the body whatever its size. A body of 1001
                // bytes gives pieces of (1001 + 7) / 8 = 126 bytes: seven of them make 882, and
                // the last call sends the remaining 119.
                const std::size_t piece = (body.size() + pieces - 1) / pieces;
                // The smaller of the two sizes keeps the last piece from reaching past the end of
                // the body.
                sink.write(body.data() + offset, std::min(piece, body.size() - offset));
                return true;
            });
    });
    server.start();
    Pulse pulse;
    UrlJob job(QString::fromStdString(server.url("/drip")));
    JobWatch watch(job);
    job.start();
    ASSERT_TRUE(spin_until([&] { return watch.finished(); }));
    EXPECT_EQ(watch.result().text, html_to_text(QByteArray::fromStdString(body)).text);
    const std::vector<JobProgress> bytes = counted_in(watch, ProgressUnit::bytes);
    // Half the number of pieces is enough, since pieces that arrive close together may be told in
    // one report.
    ASSERT_GE(bytes.size(), 4u) << "several reports while the body arrives";
    for (std::size_t i = 1; i < bytes.size(); ++i)
        EXPECT_GT(bytes[i].done, bytes[i - 1].done);
    // The last report has to cover the whole body, so a reader of the progress sees it reach its
    // end and not stop at the last but one piece.
    EXPECT_EQ(bytes.back().done, qint64(body.size()));
    EXPECT_EQ(bytes.back().total, qint64(body.size())) << "the length the server said";
    EXPECT_TRUE(counted_in(watch, ProgressUnit::pages).empty()) << "a page has no pages";
    EXPECT_GE(pulse.ticks, 20) << "the loop kept turning for the ~480 ms of the drip";
}

TEST_F(JobsTest, Url_StalledServer_LoopTurnsAndCancelEndsAtOnce)
{
    // This server answers nothing, so the fetch can end here just by the cancel.
    test::SilentServer silent;
    Pulse pulse;
    UrlJob job(QStringLiteral("http://127.0.0.1:%1/").arg(silent.port()));
    JobWatch watch(job);
    job.start();
    // However busy the machine, the loop keeps turning while the server stays silent.
    EXPECT_TRUE(spin_until([&] { return pulse.ticks >= 15; }, 30000));
    // Proves that the silence has not already ended the job, so that the cancel below meets a
    // fetch still under way.
    EXPECT_TRUE(job.running());
    job.cancel();
    // Checked before the loop turns again: cancel() itself has to end the run, not some later
    // event.
    EXPECT_FALSE(job.running());
    // Gives a result that slipped past the cancel the time to show itself.
    spin_for(100);
    EXPECT_FALSE(watch.finished()) << "a cancelled fetch reports nothing";
}

TEST_F(JobsTest, Url_CancelWhileTheBodyIsRead_EndsTheChildAndDeliversNothing)
{
    // A PDF whose pages never finish: the body has arrived and a child reads it.
    const std::string pdf = test_pdf::make_form_explosion_pdf(40);
    TestServer server(std::make_unique<httplib::Server>());
    server.server().Get("/forms.pdf", [&](const httplib::Request &, httplib::Response &r) {
        r.set_content(pdf, "application/pdf");
    });
    server.start();
    UrlJob job(QString::fromStdString(server.url("/forms.pdf")));
    JobWatch watch(job);
    job.start();
    // The list of ids is empty while the body is still being fetched, and an entry can be 0 when
    // no process stands behind it. Waiting for an id above 0 makes sure that the cancel hits the
    // reading and not the transfer.
    ASSERT_TRUE(spin_until([&] {
        const QList<qint64> pids = job.worker_pids();
        return !pids.isEmpty() && pids[0] > 0;
    }));
    // Kept before the cancel, because the job's own list is empty afterwards and the process could
    // no longer be looked up.
    const qint64 pid = job.worker_pids()[0];
    job.cancel();
    EXPECT_FALSE(job.running());
    EXPECT_TRUE(job.worker_pids().isEmpty());
    EXPECT_TRUE(spin_until([&] { return !process_exists(pid); }, 3000)) << "ended and reaped";
    spin_for(100);
    EXPECT_FALSE(watch.finished());
}

TEST_F(JobsTest, Url_BodyBeyondTheBound_RefusedWithAMessage)
{
    TestServer server(std::make_unique<httplib::Server>());
    // One body that announces its excess, one that never ends, one that is small on the wire
    // but inflates past the bound.
    server.server().Get("/announced", [](const httplib::Request &, httplib::Response &r) {
        // One byte more than the bound is the smallest size that has to be refused.
        r.set_content_provider(std::size_t(MAX_INPUT_BYTES) + 1, "application/octet-stream",
                               [](std::size_t, std::size_t, httplib::DataSink &sink) {
                                   // Static, so the 64 KiB block is built once and outlives the
                                   // single call. Its contents do not matter, as the size is what
                                   // gets the body refused.
                                   static const std::string chunk(1 << 16, 'x');
                                   sink.write(chunk.data(), chunk.size());
                                   return true;
                               });
    });
    server.server().Get("/endless", [](const httplib::Request &, httplib::Response &r) {
        // Not a text type, which the server would compress itself.
        r.set_chunked_content_provider("application/octet-stream",
                                       [](std::size_t, httplib::DataSink &sink) {
                                           static const std::string piece(1 << 20, 'a');
                                           // Handing back the result of the write is what ends
                                           // this route: once the client has hung up the write
                                           // fails, the provider returns false and the server
                                           // stops calling it. With a plain true here it would
                                           // have no end.
                                           return sink.write(piece.data(), piece.size());
                                       });
    });
    server.server().Get("/inflates", [](const httplib::Request &, httplib::Response &r) {
        // 300 << 20 is 314,572,800 bytes, 44 MiB above the bound of 256 MiB. A run of zeros
        // compresses to a small fraction of that, so the size on the wire stays far below the
        // bound and just counting the decompressed bytes can find the excess.
        static const std::string bomb = test::gzip_of_zeros(std::size_t(300) << 20);
        r.set_content(bomb, "application/octet-stream");
        r.set_header("Content-Encoding", "gzip");
    });
    // A busy machine may keep the reader from reading for longer than the server's usual five
    // seconds; the server hanging up then would end the transfer before the bound does.
    server.server().set_write_timeout(300, 0);
    server.start();
    // The first two share a message, whether the excess was announced or met on the way; the third
    // names decompression, since the transfer itself was small.
    const struct
    {
        const char *path;
        const char *message;
    } cases[] = {
        {"/announced", "The page is larger than 256 MiB, so it is not loaded."},
        {"/endless", "The page is larger than 256 MiB, so it is not loaded."},
        {"/inflates", "The page is larger than 256 MiB once decompressed, so it is not loaded."},
    };
    for (const auto &c : cases) {
        UrlJob job(QString::fromStdString(server.url(c.path)));
        EXPECT_EQ(test::run_to_end(job).error, c.message) << c.path;
    }
}

// ---- ParseJob -------------------------------------------------------------------------------

TEST_F(JobsTest, Parse_PdfSplitOverWorkers_SameTextAsInProcess)
{
    // Chosen for uneven shares: 23 pages divide evenly neither by 2 nor by 5, one page is fewer
    // than the workers, and no pages at all must still give a result. The last document has two
    // pages without lines between two with text, so the joins around empty pages are compared too.
    const struct
    {
        const char *name;
        std::vector<test_pdf::Page> pages;
    } documents[] = {
        {"many.pdf", numbered_pages(23)},
        {"one.pdf", {{{"Only page"}}}},
        {"none.pdf", {}},
        {"gaps.pdf", {{{"First"}}, {{}, true}, {{}}, {{"Fourth caf\xE9"}}}},
    };
    for (const auto &d : documents) {
        const QByteArray bytes = QByteArray::fromStdString(test_pdf::make_test_pdf(d.pages));
        const QString path = write_file(QString::fromLatin1(d.name), bytes);
        // The undivided reading in this process is the measure: however many readers share the
        // pages, the joined text has to be the same to the character.
        const LoadResult expected = pdf_to_text(bytes);
        ASSERT_TRUE(expected.ok()) << d.name;
        for (const int workers : {1, 2, 5}) {
            for (const bool from_file : {true, false}) {
                // From memory once: the bytes of a fetched PDF go through the child's input.
                if (!from_file && workers != 2)
                    continue;
                ParseJob job;
                job.set_worker_count(workers);
                JobWatch parsed(job);
                if (from_file)
                    job.set_pdf_file(path);
                else
                    job.set_body(ParseKind::pdf, bytes);
                job.start();
                ASSERT_TRUE(spin_until([&] { return parsed.finished(); }));
                EXPECT_EQ(parsed.result().text, expected.text)
                    << d.name << " workers " << workers << (from_file ? " file" : " bytes");
                EXPECT_FALSE(job.running());
                // A document without pages has nothing to count, so no report is asked of it.
                if (!d.pages.empty()) {
                    ASSERT_FALSE(parsed.progress.empty());
                    // Progress is told for the document and not for one reader's share: "many.pdf"
                    // has to end at 23 of 23 with one worker as well as with five.
                    EXPECT_EQ(parsed.progress.back(),
                              (JobProgress{qint64(d.pages.size()), qint64(d.pages.size()),
                                           ProgressUnit::pages}));
                }
            }
        }
    }
}

// The outline comes from the first child alone, each entry at where its page's text starts,
// from a file and from the bytes of a fetched PDF alike.
TEST_F(JobsTest, Parse_PdfOutline_ChaptersStartWhereTheirPagesStart)
{
    const QByteArray bytes = QByteArray::fromStdString(test_pdf::make_outlined_book_pdf());
    const QString path = write_file(QStringLiteral("book.pdf"), bytes);
    const struct
    {
        const char *title;
        int level;
        // An index into page_starts, so it counts from 0: "Chapter 2" with page 2 has to start at
        // page_starts[2], where the third page begins.
        int page;
    } expected[] = {{"Part One", 1, 0},
                    {"Chapter 1", 2, 1},
                    {"Chapter 2", 2, 2},
                    {"Section 2.1", 3, 3},
                    {"Part Two: caf\u00e9", 1, 4}};
    // Cleaned text too: its pages start where their first words went.
    for (const bool clean : {false, true}) {
        // With more than one worker, later pages are read by other children than the one that
        // gives the outline. Where those pages start in the joined text depends on the length of
        // what comes before them, so a mark set too early would be off in the runs with 2 and 5
        // workers.
        for (const int workers : {1, 2, 5}) {
            for (const bool from_file : {true, false}) {
                ParseJob job;
                job.set_worker_count(workers);
                // Cleaning up changes the length of the text, so page starts and chapter marks
                // have to move together; comparing the one with the other shows a mark that stayed
                // behind.
                job.set_clean_up(clean);
                if (from_file)
                    job.set_pdf_file(path);
                else
                    job.set_body(ParseKind::pdf, bytes);
                const LoadResult parsed = test::run_to_end(job);
                ASSERT_TRUE(parsed.ok()) << parsed.error.toStdString();
                ASSERT_EQ(parsed.page_starts.size(), 5u);
                // Asserted before the loop, as the loop indexes chapters by the expected entries
                // and would read past the end if some were missing.
                ASSERT_EQ(parsed.chapters.size(), std::size(expected)) << workers;
                for (std::size_t i = 0; i < std::size(expected); ++i) {
                    const TextMark &mark = parsed.chapters[i];
                    EXPECT_EQ(mark.title, QString::fromUtf8(expected[i].title)) << workers;
                    EXPECT_EQ(mark.level, expected[i].level);
                    EXPECT_EQ(mark.offset, parsed.page_starts[std::size_t(expected[i].page)])
                        << expected[i].title << ", " << workers << " workers"
                        << (from_file ? " file" : " bytes") << (clean ? ", cleaned" : "");
                }
            }
        }
    }
}

TEST_F(JobsTest, Parse_BrokenOutline_LoadsTheTextAllTheSame)
{
    // The same two pages are written once without an outline and once for each kind of damage, so
    // a difference in the text can come just from the outline.
    const std::vector<test_pdf::Page> pages = {{{"First page words"}}, {{"Second page"}}};
    const QByteArray plain = QByteArray::fromStdString(test_pdf::make_test_pdf(pages));
    const LoadResult expected = pdf_to_text(plain);
    ASSERT_TRUE(expected.ok());
    for (const auto how :
         {test_pdf::BrokenOutline::missing_object, test_pdf::BrokenOutline::not_a_dictionary,
          test_pdf::BrokenOutline::looping_entries, test_pdf::BrokenOutline::bad_destinations,
          test_pdf::BrokenOutline::damaged_object}) {
        ParseJob job;
        job.set_pdf_file(
            write_file(QStringLiteral("broken.pdf"),
                       QByteArray::fromStdString(test_pdf::make_broken_outline_pdf(pages, how))));
        const LoadResult parsed = test::run_to_end(job);
        ASSERT_TRUE(parsed.ok()) << int(how) << ": " << parsed.error.toStdString();
        // How many chapters survive is left open: none at all is fine, but one that is given has
        // to point to offset 0.
        EXPECT_EQ(parsed.text, expected.text) << int(how);
        for (const TextMark &mark : parsed.chapters)
            EXPECT_EQ(mark.offset, 0) << int(how) << ": every entry there leads to page 1";
    }
}

TEST_F(JobsTest, Parse_Failures_SameMessagesAsInProcess)
{
    // The two byte arrays are kept, not just written to files, because the expected messages are
    // made from the same bytes in this process.
    const QByteArray not_pdf_bytes = "plain words, no PDF";
    const QByteArray damaged_bytes = "%PDF-1.4\nbroken\n";
    const QString not_pdf = write_file(QStringLiteral("notes.pdf"), not_pdf_bytes);
    const QString damaged = write_file(QStringLiteral("damaged.pdf"), damaged_bytes);
    // This file is not created at any point, so the attempt to open it fails with ENOENT.
    const QString missing = dir.filePath(QStringLiteral("missing.pdf"));
    const QString folder = dir.filePath(QStringLiteral("folder.pdf"));
    // A folder whose name ends like a PDF's: the name must not be enough to have it read.
    ASSERT_TRUE(QDir().mkpath(folder));
    // A named pipe nobody writes to: refused at once, never waited on.
    const QString fifo = dir.filePath(QStringLiteral("pipe.pdf"));
    ASSERT_TRUE(test::make_fifo(fifo.toStdString()));
    const struct
    {
        QString path;
        std::string message;
    } cases[] = {
        {not_pdf, pdf_to_text(not_pdf_bytes).error.toStdString()},
        {damaged, pdf_to_text(damaged_bytes).error.toStdString()},
        {missing, system_failure(missing, ENOENT)},
        {folder, system_failure(folder, EISDIR)},
        {fifo, fifo.toStdString() +
                   ": This is a named pipe (FIFO), not a regular file, so it is not read."},
    };
    for (const auto &c : cases) {
        ParseJob job;
        // With two readers on a broken file both may fail; the load must still end with a single
        // message.
        job.set_worker_count(2);
        job.set_pdf_file(c.path);
        const LoadResult parsed = test::run_to_end(job);
        ASSERT_FALSE(parsed.ok()) << c.path.toStdString();
        // Guards the comparison below: if the parser gave no message, two empty strings would
        // match and the case would prove nothing.
        EXPECT_FALSE(c.message.empty());
        EXPECT_EQ(parsed.error.toStdString(), c.message);
    }
}

TEST_F(JobsTest, Parse_Html_SameAsHtmlToText)
{
    // A long page, one with a character of two bytes in UTF-8, and an empty body. What the empty
    // body gives is not written down here: text and error are both compared with html_to_text,
    // whichever of them it sets.
    for (const std::string &html :
         {page_html(50), std::string("<p>caf\xC3\xA9</p>"), std::string()}) {
        ParseJob job;
        JobWatch parsed(job);
        job.set_body(ParseKind::html, QByteArray::fromStdString(html));
        job.start();
        ASSERT_TRUE(spin_until([&] { return parsed.finished(); }));
        const LoadResult expected = html_to_text(QByteArray::fromStdString(html));
        EXPECT_EQ(parsed.result().text, expected.text);
        EXPECT_EQ(parsed.result().error, expected.error);
        EXPECT_TRUE(parsed.progress.empty()) << "a page has no pages";
    }
}

TEST_F(JobsTest, Parse_Epub_SameAsInProcess_WithTitleAndAuthor)
{
    test::EpubPlan book;
    book.title = "Child Book";
    book.author = "Kid Writer";
    book.chapters = {{"a.xhtml", "A", "<p>Read in a child.</p>"},
                     {"b.xhtml", "B", "<p>caf&eacute; second.</p>"}};
    const QByteArray good = test::epub_bytes(book);
    // A ZIP archive ends with the record that locates its directory, at least 22 bytes long.
    // Taking 30 bytes off the end destroys it, so the chapters are still there but the book can no
    // longer be opened.
    const QByteArray cut = good.first(good.size() - 30);
    for (const QByteArray &bytes : {good, cut}) {
        QString error;
        const std::optional<EpubBook> expected = read_epub(bytes, error);
        ParseJob job;
        job.set_epub_file(write_file(QStringLiteral("book.epub"), bytes));
        const LoadResult parsed = test::run_to_end(job);
        EXPECT_FALSE(job.running());
        // Reading in this process decides which way the case goes: where it gives no book, the job
        // has to fail with the same words, and those may not be empty.
        if (!expected) {
            EXPECT_FALSE(parsed.ok());
            EXPECT_EQ(parsed.error, error);
            EXPECT_FALSE(error.isEmpty());
            continue;
        }
        // Has to hold before the text is taken out of its optional below.
        ASSERT_TRUE(parsed.ok()) << parsed.error.toStdString();
        EXPECT_EQ(*parsed.text, expected->text);
        EXPECT_EQ(parsed.paragraph_ends, expected->paragraph_ends);
        EXPECT_EQ(parsed.title, "Child Book");
        EXPECT_EQ(parsed.author, "Kid Writer");
    }
}

TEST_F(JobsTest, Parse_LoopingPageTree_SameAsInProcess)
{
    // Whether such a tree gives text or a message is not fixed here. The child must come to an
    // end, and with the same outcome as the reading in this process.
    const QByteArray bytes = QByteArray::fromStdString(test_pdf::make_looping_page_tree_pdf());
    const QString path = write_file(QStringLiteral("loop.pdf"), bytes);
    const LoadResult parsed = test::read_pdf(path);
    const LoadResult expected = pdf_to_text(bytes);
    EXPECT_EQ(parsed.text, expected.text);
    EXPECT_EQ(parsed.error, expected.error);
}

TEST_F(JobsTest, Parse_FormExplosion_StoppedByTheProcessorTimeLimit)
{
    const QString path =
        write_file(QStringLiteral("forms.pdf"),
                   QByteArray::fromStdString(test_pdf::make_form_explosion_pdf(40)));
    Pulse pulse;
    ParseJob job;
    // The first value is the memory in bytes, 1 GiB here, the second the processor time in
    // seconds. The memory is ample, so the second of processor time is what runs out.
    job.set_limits({qint64(1) << 30, 1});
    job.set_pdf_file(path);
    JobWatch parsed(job);
    job.start();
    // The limit counts processor time, not time on the clock. On a busy machine one second of it
    // can take many seconds to use up, hence the long wait.
    ASSERT_TRUE(spin_until([&] { return parsed.finished(); }, 30000));
    EXPECT_FALSE(parsed.result().ok());
    EXPECT_EQ(parsed.result().error,
              "The PDF could not be read: reading it took more than 1 seconds of processor time.");
    EXPECT_GE(pulse.ticks, 30) << "the loop turned while the child spun";
}

TEST_F(JobsTest, Parse_BeyondTheMemoryLimit_SaysSo)
{
#ifdef ZELVO_ADDRESS_SANITIZER
    GTEST_SKIP() << "the address sanitizer reserves the address space that the limit bounds";
#endif
    // The 3000 pages make sure that the document cannot be held within the small limit set below.
    const QString path =
        write_file(QStringLiteral("big.pdf"),
                   QByteArray::fromStdString(test_pdf::make_test_pdf(numbered_pages(3000))));
    ParseJob job;
    job.set_worker_count(1);
    // 1 << 20 bytes is the 1 MiB that the message names. The 60 seconds keep the processor time
    // limit from striking first and giving the other message.
    job.set_limits({qint64(1) << 20, 60});
    job.set_pdf_file(path);
    EXPECT_EQ(test::run_to_end(job).error,
              "The PDF could not be read: it needs more than 1 MiB of memory.");
}

TEST_F(JobsTest, Parse_ChildKilled_ClearMessage)
{
    const QString path =
        write_file(QStringLiteral("forms.pdf"),
                   QByteArray::fromStdString(test_pdf::make_form_explosion_pdf(40)));
    test::let_children_crash_quietly();
    // SIGKILL leaves the child no chance to say anything, and SIGSEGV is how a crash inside the
    // parser would end it. The user gets the same sentence for both.
    for (const int signal : {SIGKILL, SIGSEGV}) {
        ParseJob job;
        job.set_pdf_file(path);
        JobWatch parsed(job);
        job.start();
        ASSERT_TRUE(
            spin_until([&] { return !job.worker_pids().isEmpty() && job.worker_pids()[0] > 0; }));
        // Lets the child get from its start into the reading, so that the signal ends it at work.
        spin_for(100);
        ::kill(pid_t(job.worker_pids()[0]), signal);
        ASSERT_TRUE(spin_until([&] { return parsed.finished(); }));
        // A death by signal has to be told apart from the limits: neither memory nor processor
        // time may be named as the cause.
        EXPECT_EQ(parsed.result().error,
                  "The PDF could not be read: its reader stopped unexpectedly.");
    }
}

TEST_F(JobsTest, Parse_Cancel_EndsTheChildrenAtOnce)
{
    // Two pages that never finish, one for each reader.
    const QString path =
        write_file(QStringLiteral("forms.pdf"),
                   QByteArray::fromStdString(test_pdf::make_form_explosion_pdf(40, 2)));
    ParseJob job;
    job.set_worker_count(2);
    job.set_pdf_file(path);
    JobWatch parsed(job);
    job.start();
    // An id above 0 in both places means that both readers have been started; a cancel before that
    // would test just one of them.
    ASSERT_TRUE(spin_until([&] {
        const QList<qint64> pids = job.worker_pids();
        return pids.size() == 2 && pids[0] > 0 && pids[1] > 0;
    }));
    spin_for(100);
    // A copy taken before the cancel, since the job's own list is empty after it.
    const QList<qint64> pids = job.worker_pids();
    for (const qint64 pid : pids)
        ASSERT_TRUE(pid > 0 && process_exists(pid)) << "both readers at work";
    job.cancel();
    EXPECT_FALSE(job.running());
    // Killed at once; a loaded machine may take a moment to deliver the signal and reap.
    QDeadlineTimer reaped(3000);
    for (const qint64 pid : pids) {
        while (process_exists(pid) && !reaped.hasExpired())
            spin_for(10);
        EXPECT_FALSE(process_exists(pid)) << "ended and reaped";
    }
    EXPECT_TRUE(job.worker_pids().isEmpty());
    spin_for(100);
    EXPECT_FALSE(parsed.finished());
}

TEST_F(JobsTest, Parse_ProgramKilled_ItsReadersEndWithIt)
{
    // A second copy of this test program holds a PDF load whose page never finishes and says
    // its readers' ids; it is then killed outright, with no chance to end them itself.
    const QString path =
        write_file(QStringLiteral("forms.pdf"),
                   QByteArray::fromStdString(test_pdf::make_form_explosion_pdf(40, 2)));
    QProcess holder;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("ZELVO_TEST_HOLD_PDF"), path);
    holder.setProcessEnvironment(environment);
    holder.start(QCoreApplication::applicationFilePath(), {});
    // Waits for a whole line and not just for some bytes, so that the second id cannot be cut off
    // in the middle. The copy has to start up first, hence the 30 seconds.
    ASSERT_TRUE(spin_until([&] { return holder.canReadLine(); }, 30000));
    // A line such as "4711 4712" loses its line end and falls into two parts, one for each reader.
    const QList<QByteArray> said = holder.readLine().trimmed().split(' ');
    ASSERT_EQ(said.size(), 2) << "two readers";
    QList<qint64> pids;
    for (const QByteArray &pid : said) {
        // toLongLong() gives 0 for something that is no number, and the check below turns that
        // down. It also keeps 0 and negative values from kill(), which would take them for groups
        // of processes.
        pids << pid.toLongLong();
        ASSERT_TRUE(pids.back() > 0 && process_exists(pids.back())) << "reading";
    }
    ::kill(pid_t(holder.processId()), SIGKILL);
    ASSERT_TRUE(holder.waitForFinished(10000));
    // These are children of the killed copy, not of this process, so nothing here can end or reap
    // them. They have to notice by themselves that their parent has gone.
    for (const qint64 pid : pids)
        EXPECT_TRUE(spin_until([&] { return !process_exists(pid); }, 10000))
            << "a reader outlived the program";
}

TEST_F(JobsTest, Parse_StoppedReader_EndsWithItsOwnMessage)
{
    const QString path =
        write_file(QStringLiteral("forms.pdf"),
                   QByteArray::fromStdString(test_pdf::make_form_explosion_pdf(40)));
    test::let_children_crash_quietly();
    ParseJob job;
    // The values are memory, processor seconds in all, processor seconds for a page, and the
    // seconds a reader may go without progress. A stopped process uses no processor time, so the
    // two limits of 120 would not end it; just the last one, at 1 second, can.
    job.set_limits({qint64(1) << 30, 120, 120, 1});
    job.set_pdf_file(path);
    JobWatch parsed(job);
    job.start();
    ASSERT_TRUE(
        spin_until([&] { return !job.worker_pids().isEmpty() && job.worker_pids()[0] > 0; }));
    // Kept for the check at the end, when the job no longer lists it. SIGSTOP cannot be caught or
    // ignored, so the child stands still from then on without having ended.
    const qint64 pid = job.worker_pids()[0];
    ::kill(pid_t(pid), SIGSTOP);
    ASSERT_TRUE(spin_until([&] { return parsed.finished(); }, 30000));
    EXPECT_EQ(parsed.result().error,
              "The PDF could not be read: its reader stopped making progress.");
    EXPECT_TRUE(spin_until([&] { return !process_exists(pid); }, 3000)) << "ended and reaped";
}

TEST_F(JobsTest, Parse_OnePageThatNeverEnds_StoppedByTheTimePerPage)
{
    const QString path =
        write_file(QStringLiteral("forms.pdf"),
                   QByteArray::fromStdString(test_pdf::make_form_explosion_pdf(40)));
    ParseJob job;
    // The mirror image of the stopped reader: 120 seconds in all and 600 without progress are far
    // off, and the single second for one page is what strikes. The message names the limit that
    // was hit, so it says 1 and not 120.
    job.set_limits({qint64(1) << 30, 120, 1, 600});
    job.set_pdf_file(path);
    EXPECT_EQ(test::run_to_end(job).error,
              "The PDF could not be read: reading it took more than 1 seconds of processor time.");
}

TEST_F(JobsTest, Parse_ChildSendsWhatTheDocumentCannotHold_ClearMessage)
{
    // A stand-in child that writes the given bytes (printf escapes) and exits with the status.
    struct Case
    {
        const char *name;
        // Becomes the format of the shell's printf between single quotes. A new case may therefore
        // hold neither a single quote nor a percent sign, or the script would write something else
        // than what is listed.
        const char *bytes;
        int status;
        std::string error; ///< empty: the load gives text
    };
    const std::string stopped = "The PDF could not be read: its reader stopped unexpectedly.";
    // Raw strings keep the backslashes as they are, so that the shell and not the C++ compiler
    // turns the escapes into bytes. Zero bytes could not be passed through a const char pointer
    // otherwise, as the first one would end the string.
    const std::vector<Case> cases = {
        {"a whole page", R"(N\004\0\0\0\001\0\0\0P\006\0\0\0\0\0\0\0hiD\0\0\0\0)", 0, ""},
        {"2^31 pages", R"(N\004\0\0\0\0\0\0\200D\0\0\0\0)", 0, stopped},
        {"2^30 pages in a small file", R"(N\004\0\0\0\0\0\0\100D\0\0\0\0)", 0, stopped},
        {"a page beyond the count", R"(N\004\0\0\0\001\0\0\0P\005\0\0\0\005\0\0\0xD\0\0\0\0)", 0,
         stopped},
        {"a page before the count", R"(P\005\0\0\0\0\0\0\0x)", 0, stopped},
        {"two counts", R"(N\004\0\0\0\001\0\0\0N\004\0\0\0\002\0\0\0)", 0, stopped},
        {"a record longer than its payload", R"(E\144\0\0\0abc)", 0, stopped},
        {"a chapter at its page",
         R"(N\004\0\0\0\001\0\0\0C\012\0\0\0\001\0\0\0\0\0\0\0OnP\006\0\0\0\0\0\0\0hiD\0\0\0\0)", 0,
         ""},
        {"a chapter beyond the pages", R"(N\004\0\0\0\001\0\0\0C\012\0\0\0\001\0\0\0\001\0\0\0On)",
         0, stopped},
        {"a chapter before the count", R"(C\012\0\0\0\001\0\0\0\0\0\0\0On)", 0, stopped},
        {"out of memory told by the status", "", 87,
         "The PDF could not be read: it needs more than 1 MiB of memory."},
    };
    // A sound PDF of one page, so that the file itself gives no reason to fail and the outcome
    // rests on what the child sends.
    const QString pdf = write_file(QStringLiteral("small.pdf"),
                                   QByteArray::fromStdString(test_pdf::make_test_pdf({{{"A"}}})));
    for (const Case &c : cases) {
        const QString child = write_file(QStringLiteral("child.sh"),
                                         QByteArray("#!/bin/sh\nprintf '") + c.bytes + "'\nexit " +
                                             QByteArray::number(c.status) + "\n");
        // The script is started as a program, which needs the owner's right to execute it.
        QFile::setPermissions(child, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        // The setting holds for the whole process, not for one job. It is put back straight after
        // the run and before the checks.
        set_parse_worker_program(child);
        ParseJob job;
        job.set_worker_count(1);
        // The case that reports being out of memory quotes this limit, 1 MiB, in its message.
        job.set_limits({qint64(1) << 20, 60});
        job.set_pdf_file(pdf);
        const LoadResult result = test::run_to_end(job);
        set_parse_worker_program(test::parse_helper());
        if (c.error.empty())
            EXPECT_EQ(result.text, QStringLiteral("hi")) << c.name;
        else
            EXPECT_EQ(result.error.toStdString(), c.error) << c.name;
    }
}

TEST(ParseWorkerMode, EnteredOnlyThroughTheEnvironment)
{
    // The first word takes the place of the program's name; the rest is a full set of arguments
    // for a worker, so that the missing environment variable is the one reason to refuse it.
    std::vector<std::string> words = {
        "zelvo-reader", PARSE_WORKER_SWITCH, "pdf", "-", "0", "1", "1048576", "1", "1", "plain"};
    // The entry point takes writable pointers as main() does. They point into the strings of
    // words, which must not grow or change from here on.
    std::vector<char *> argv;
    for (std::string &word : words)
        argv.push_back(word.data());
    // The whole test rests on the variable not being set at its start; set from outside, the next
    // call would take the other way.
    ASSERT_TRUE(qgetenv(PARSE_WORKER_ENVIRONMENT).isEmpty());
    // No value means that this is not a worker and the program goes on as usual; a value is the
    // exit status to end with.
    EXPECT_EQ(run_parse_worker_if_asked(int(argv.size()), argv.data()), std::nullopt)
        << "arguments alone, as a user may give them, open files";
    qputenv(PARSE_WORKER_ENVIRONMENT, "1");
    // The count of 2 hides the other words although they are still in the array. Status 2 stands
    // for the missing arguments; the stand-alone reader below gives 1 when it is told of another
    // parent.
    EXPECT_EQ(run_parse_worker_if_asked(2, argv.data()), 2) << "a child with too few arguments";
    // The variable is taken out of the environment by the call, so programs started later by this
    // process do not inherit it and take themselves for workers.
    EXPECT_TRUE(qgetenv(PARSE_WORKER_ENVIRONMENT).isEmpty()) << "not handed on";
}

TEST_F(JobsTest, Parse_DocumentReaderMissing_EveryKindSaysSo)
{
    const QString pdf = write_file(QStringLiteral("one.pdf"),
                                   QByteArray::fromStdString(test_pdf::make_test_pdf({{{"One"}}})));
    const QString epub = write_file(QStringLiteral("one.epub"), test::epub_bytes({}));
    // This test program has no document reader beside it, as an install that lost it.
    set_parse_worker_program(QString());
    EXPECT_TRUE(parse_worker_program().isEmpty());
    struct Case
    {
        // Put in place of %1 in the expected message, so that a book is not called a PDF when it
        // cannot be read.
        const char *noun;
        // Gives the job its input. The three differ in kind and in source, two files and one body
        // in memory, but all need the reader.
        std::function<void(ParseJob &)> set;
    };
    const std::vector<Case> cases = {
        {"PDF", [&](ParseJob &job) { job.set_pdf_file(pdf); }},
        {"book", [&](ParseJob &job) { job.set_epub_file(epub); }},
        {"page", [](ParseJob &job) { job.set_body(ParseKind::html, "<p>One</p>"); }},
    };
    for (const Case &c : cases) {
        ParseJob job;
        c.set(job);
        const LoadResult result = test::run_to_end(job);
        EXPECT_EQ(result.error, QStringLiteral("The %1 could not be read: the document reader "
                                               "(zelvo-parse) is not installed beside the program.")
                                    .arg(QString::fromLatin1(c.noun)));
    }
    // Puts the real reader back for the tests that run after this one in the same process.
    set_parse_worker_program(test::parse_helper());
}

TEST(DocumentReader, StartedByAnyoneButItsParent_ReadsNothing)
{
    struct Case
    {
        const char *name;
        const char *parent; ///< the environment's parent id; null: not set
        // The exit status tells the two refusals apart: 2 without the variable, 1 when the
        // variable names a process that is not the parent.
        int status;
    };
    const QString own_pid = QString::number(QCoreApplication::applicationPid());
    const std::vector<Case> cases = {
        {"from a shell", nullptr, 2},
        {"told of another parent", "1", 1},
    };
    for (const Case &c : cases) {
        QProcess helper;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        // Taken out first, so that the case without a parent id holds even if this process was
        // started with the variable set.
        environment.remove(QString::fromLatin1(PARSE_WORKER_ENVIRONMENT));
        if (c.parent)
            environment.insert(QString::fromLatin1(PARSE_WORKER_ENVIRONMENT),
                               QString::fromLatin1(c.parent));
        helper.setProcessEnvironment(environment);
        // The arguments are complete, so a refusal cannot come from them.
        helper.start(test::parse_helper(),
                     {QString::fromLatin1(PARSE_WORKER_SWITCH), QStringLiteral("html"),
                      QStringLiteral("-"), QStringLiteral("0"), QStringLiteral("1"),
                      QStringLiteral("1048576"), QStringLiteral("1"), QStringLiteral("1"),
                      QStringLiteral("plain")});
        helper.write("<p>secret</p>");
        // The end of the input follows at once: a reader that did accept the page would go on to
        // parse it and write its text, where the check for empty output would see it, instead of
        // waiting for more.
        helper.closeWriteChannel();
        ASSERT_TRUE(helper.waitForFinished(20000)) << c.name;
        // Checked along with the status because an exit code means something just for a process
        // that ended by itself; after a crash it would not be a refusal.
        EXPECT_EQ(helper.exitStatus(), QProcess::NormalExit) << c.name;
        EXPECT_EQ(helper.exitCode(), c.status) << c.name;
        EXPECT_TRUE(helper.readAllStandardOutput().isEmpty()) << c.name;
    }
}

#ifdef __linux__
TEST(DocumentReader, LinksNoWindowNorNetworkLibrary)
{
    const QString readelf = QStandardPaths::findExecutable(QStringLiteral("readelf"));
    if (readelf.isEmpty())
        GTEST_SKIP() << "needs readelf (binutils)";
    QProcess tool;
    // With -d readelf lists the dynamic section, which names the libraries the program was linked
    // against directly. What those libraries load in turn does not show there.
    tool.start(readelf, {QStringLiteral("-d"), test::parse_helper()});
    ASSERT_TRUE(tool.waitForFinished(20000));
    const QByteArray dynamic = tool.readAllStandardOutput();
    // Shows that the listing is a real one. Without this an empty output would pass the checks for
    // absent libraries below.
    ASSERT_TRUE(dynamic.contains("libQt6Core")) << dynamic.toStdString();
    for (const char *library : {"libQt6Gui", "libQt6Widgets", "libcurl", "libssl"})
        EXPECT_FALSE(dynamic.contains(library)) << library;
}
#endif

TEST_F(JobsTest, Url_DrippingServer_EndsWithTheSlowTransferMessage)
{
    TestServer server(std::make_unique<httplib::Server>());
    server.server().Get("/drip", [](const httplib::Request &, httplib::Response &r) {
        // A thousand bytes are promised and one is sent every 500 ms: 2 bytes a second, so the
        // whole body would take more than eight minutes.
        r.set_content_provider(1000, "text/html",
                               [](std::size_t, std::size_t, httplib::DataSink &sink) {
                                   std::this_thread::sleep_for(500ms);
                                   return sink.write("x", 1);
                               });
    });
    server.start();
    // Asks for at least 100 bytes a second and gives up after 2 seconds below that. The drip stays
    // far under it, although it does not stop, so a limit on silence alone would not end it.
    set_slow_transfer({100, 2});
    UrlJob job(QString::fromStdString(server.url("/drip")));
    const LoadResult result = test::run_to_end(job);
    // The setting is shared by the whole process, so the default values go back in before the
    // checks and before other tests fetch something.
    set_slow_transfer({});
    // Just the start is compared word by word, as the rest comes from the library and may read
    // differently from one version to another.
    EXPECT_TRUE(result.error.startsWith(
        QStringLiteral("The page arrived too slowly, so it is not loaded: ")))
        << result.error.toStdString();
    EXPECT_TRUE(result.error.contains(QStringLiteral("100"))) << "libcurl's own words";
}

// ---- TextFileJob ----------------------------------------------------------------------------

TEST_F(JobsTest, TextFile_InPieces_SameAsDecodedWhole)
{
    // Byte-order marks, line ends and sequences of every length, broken ones too, so that
    // every piece size cuts through some of them.
    const QByteArray tricky = QByteArrayLiteral(
        "\xEF\xBB\xBFone\r\ntwo\rthree\n\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80 caf\xE9 \xE2\x82 "
        "\xEF\xBB\xBF\r\r\n\xF0\x9F\x98\x80\xF0\x9F\x98\x80\xC3\xA9\xC3\xA9\r");
    // Five copies of 55 bytes make 275. The copies also put the byte-order mark in the middle of
    // the text, right after the line end that closes the copy before it, so a mark at the start
    // and marks further on are both covered.
    const QString path = write_file(QStringLiteral("tricky.txt"), tricky.repeated(5));
    const QString expected = decode_text_file(tricky.repeated(5));
    // Size 1 cuts between any two bytes, 64 leaves a short last piece (four full ones and 19
    // bytes), and 1 << 20 takes the whole file at once. The text may not depend on which it is, so
    // a character or line end that is cut in two has to be carried over to the next piece.
    for (const qsizetype piece : {1, 2, 3, 4, 5, 7, 64, 1 << 20}) {
        TextFileJob job(path);
        job.set_piece_bytes(piece);
        JobWatch read(job);
        job.start();
        ASSERT_TRUE(spin_until([&] { return read.finished(); }));
        EXPECT_EQ(read.result().text, expected) << "piece " << piece;
        ASSERT_FALSE(read.progress.empty());
        // Progress counts the bytes of the file and not the characters they decode to, so it ends
        // at the file's size in spite of the marks and sequences of several bytes.
        EXPECT_EQ(read.progress.back(),
                  (JobProgress{qint64(tricky.size() * 5), qint64(tricky.size() * 5),
                               ProgressUnit::bytes}));
    }
}

TEST_F(JobsTest, TextFile_Failures_RefusedBeforeAByteIsRead)
{
    const QString folder = dir.filePath(QStringLiteral("folder"));
    ASSERT_TRUE(QDir().mkpath(folder));
    // Neither blocked on nor read without end: a named pipe nobody writes to, a link to an
    // endless device, and a file beyond the bound (sparse, so it costs no disk).
    const QString fifo = dir.filePath(QStringLiteral("pipe.txt"));
    ASSERT_TRUE(test::make_fifo(fifo.toStdString()));
    const QString zero = dir.filePath(QStringLiteral("zero.txt"));
    // The link has an ordinary name in an ordinary folder. What counts is the thing it leads to,
    // which has no end.
    ASSERT_TRUE(QFile::link(QStringLiteral("/dev/zero"), zero));
    const QString huge = dir.filePath(QStringLiteral("huge.txt"));
    {
        QFile file(huge);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        // One byte beyond the bound, the smallest size that has to be refused. The file is closed
        // at the end of the block, before a job looks at it.
        ASSERT_TRUE(file.resize(MAX_INPUT_BYTES + 1));
    }
    const QString missing = dir.filePath(QStringLiteral("missing.txt"));
    const struct
    {
        QString path;
        std::string message;
    } cases[] = {
        {missing, system_failure(missing, ENOENT)},
        {folder, system_failure(folder, EISDIR)},
        {fifo, fifo.toStdString() +
                   ": This is a named pipe (FIFO), not a regular file, so it is not read."},
        {zero, zero.toStdString() + ": This is a device, not a regular file, so it is not read."},
        {huge, huge.toStdString() + ": The file is larger than 256 MiB (it holds " +
                   QLocale::c().toString(MAX_INPUT_BYTES + 1).toStdString() +
                   " bytes), so it is not read."},
    };
    for (const auto &c : cases) {
        TextFileJob job(c.path);
        JobWatch read(job);
        job.start();
        ASSERT_TRUE(spin_until([&] { return read.finished(); }));
        EXPECT_EQ(read.result().error.toStdString(), c.message);
        EXPECT_TRUE(read.progress.empty()) << "refused before a byte is read";
    }
}

TEST_F(JobsTest, TextFile_Cancel_StopsAndReportsNothing)
{
    // Far more pieces than one 5 ms turn of the test's event loop reads on a fast machine.
    const QString path = write_file(QStringLiteral("long.txt"), QByteArray(16 << 20, 'a'));
    TextFileJob job(path);
    // 16 MiB in pieces of 1024 bytes are 16,384 pieces, so the cancel has plenty of room to come
    // in the middle.
    job.set_piece_bytes(1024);
    JobWatch read(job);
    job.start();
    ASSERT_TRUE(spin_until([&] { return read.progress.size() >= 3; }));
    job.cancel();
    EXPECT_FALSE(job.running());
    // Counted after the cancel: reports up to that point are allowed, and one more after it is
    // not.
    const std::size_t reports = read.progress.size();
    spin_for(50);
    EXPECT_FALSE(read.finished());
    EXPECT_EQ(read.progress.size(), reports);
    // Shows that the cancel did come in the middle. Had the file been read to its end by then, the
    // checks above would say little about stopping.
    EXPECT_LT(read.progress.back().done, read.progress.back().total);
}

// ---- every kind: results that come too late -------------------------------------------------

/// One job of each kind, made afresh for each case.
struct Kind
{
    const char *name;
    // Makes a new job at each call, so that no case inherits the state that an earlier one left
    // behind.
    std::function<std::unique_ptr<LoadJob>()> make;
};

/// Jobs whose work succeeds with the text "One page": a page, a PDF file, a text file.
std::vector<Kind> working_kinds(const TestServer &server, const QString &dir)
{
    // The server is captured by reference and has to outlive the list, as its address is asked for
    // just when a job is made. The folder's path is captured as a copy.
    return {
        {"url",
         [&server] {
             return std::make_unique<UrlJob>(QString::fromStdString(server.url("/page")));
         }},
        {"pdf",
         [dir] {
             auto job = std::make_unique<ParseJob>();
             job->set_pdf_file(dir + QStringLiteral("/one.pdf"));
             return job;
         }},
        {"text", [dir] { return std::make_unique<TextFileJob>(dir + QStringLiteral("/one.txt")); }},
    };
}

/// Jobs that fail before they do any work: a refused address, a reader that cannot be started,
/// a missing file.
std::vector<Kind> failing_at_once_kinds(const QString &dir)
{
    return {
        {"url", [] { return std::make_unique<UrlJob>(QStringLiteral("ftp://x/y")); }},
        {"pdf",
         [dir] {
             auto job = std::make_unique<ParseJob>();
             job->set_pdf_file(dir + QStringLiteral("/missing.pdf"));
             return job;
         }},
        {"text",
         [dir] { return std::make_unique<TextFileJob>(dir + QStringLiteral("/missing.txt")); }},
    };
}

/// Runs the loop one pass at a time until job has ended its work: its result is then on its
/// way, handed over by a later pass. (processEvents with a time runs passes until the loop is
/// idle, which would hand it over at once.)
bool until_result_on_its_way(const LoadJob &job)
{
    // Checked between passes, so that a job that goes on sending events cannot keep the loop here
    // for longer than about 20 seconds.
    QDeadlineTimer deadline(20000);
    while (job.running() && !deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    // True means that the work has ended, not that the result was delivered. The callers check
    // that separately before they cancel or start again.
    return !job.running();
}

TEST_F(JobsTest, TextFile_ResultKeptByTheReceiver_StaysWholeAfterTheJobLetsGo)
{
    // The job lets go of its result on a worker: what the receiver kept must not go with it,
    // nor a result that came too late leave anything behind.
    QByteArray bytes;
    // 8 MiB of text, so that letting go of it is real work for the worker and overlaps with the
    // receiver's use of it.
    for (int i = 0; bytes.size() < (8 << 20); ++i)
        bytes += "line " + QByteArray::number(i) + " of a long file\n";
    const QString path = write_file(QStringLiteral("long.txt"), bytes);
    // The lines are plain ASCII, for which Latin-1 and the decoding of the file give the same
    // text.
    const QString expected = QString::fromLatin1(bytes);
    TextFileJob job(path);
    std::optional<QString> kept;
    QObject::connect(&job, &LoadJob::finished,
                     [&kept](const LoadResult &result) { kept = result.text; });
    job.start();
    ASSERT_TRUE(spin_until([&] { return kept.has_value(); }));
    // The comparison waits until the workers are done, so that the job's side of the shared text
    // has been released by then.
    QThreadPool::globalInstance()->waitForDone();
    EXPECT_EQ(*kept, expected);

    // Emptied, so that a value found at the end can come just from the second run.
    kept.reset();
    job.start();
    ASSERT_TRUE(until_result_on_its_way(job));
    job.cancel(); // the result on its way is dropped
    spin_for(50);
    QThreadPool::globalInstance()->waitForDone();
    EXPECT_FALSE(kept.has_value());
}

TEST_F(JobsTest, TextFile_CleanUpOnAWorker_CancelOrNewStartDropsIt)
{
    QByteArray bytes;
    // The broken word and the blanks around brackets and before commas give the clean-up something
    // to change in each line, and 4 MiB of them keep it busy for a while.
    for (int i = 0; bytes.size() < (4 << 20); ++i)
        bytes += "Words devel-\noped ( here ) , line " + QByteArray::number(i) + " .\n";
    const QString path = write_file(QStringLiteral("notes.txt"), bytes);
    const QString expected = clean_up_text(decode_text_file(bytes));
    TextFileJob job(path);
    job.set_clean_up(true);
    JobWatch watch(job);
    // Reading is over when the last report has reached its total. The result is not there yet,
    // because the clean-up comes after the reading and reports nothing of its own here.
    const auto all_read = [&watch] {
        return !watch.progress.empty() && watch.progress.back().done == watch.progress.back().total;
    };
    // Cancelled once the whole file is read: while the text is cleaned up, or after.
    job.start();
    ASSERT_TRUE(spin_until(all_read));
    job.cancel();
    EXPECT_FALSE(job.running());
    // The order matters: first the worker ends, and with it whatever it hands to the loop, then
    // the loop turns and could deliver it. The other way round a late result might come after the
    // check.
    QThreadPool::globalInstance()->waitForDone();
    spin_for(50);
    EXPECT_FALSE(watch.finished());
    // Started again once the first run has read the file: only the second run's text arrives.
    watch.progress.clear();
    // The reports of the cancelled run were cleared just above. Left in place, their last one
    // would satisfy all_read at once, before this run has read anything.
    job.start();
    ASSERT_TRUE(spin_until(all_read));
    // No cancel() in between: start() itself has to make the earlier run's result void.
    job.start();
    ASSERT_TRUE(spin_until([&] { return watch.finished(); }));
    QThreadPool::globalInstance()->waitForDone();
    spin_for(50);
    ASSERT_EQ(watch.results.size(), 1u);
    EXPECT_EQ(watch.result().text, expected);
}

TEST_F(JobsTest, Pdf_CleanUpOnAWorker_CancelOrNewStartDropsIt)
{
    // Large enough that joining and cleaning up its pages takes a good tenth of a second.
    std::vector<test_pdf::Page> pages;
    // 800 pages of 20 lines make 16,000 lines. Each one ends in a hyphen, so the clean-up has a
    // possible word break to look at on every line.
    for (int p = 0; p < 800; ++p) {
        test_pdf::Page page;
        for (int line = 0; line < 20; ++line)
            page.lines.push_back("Line " + std::to_string(line + 1) + " of page " +
                                 std::to_string(p + 1) + ", with words that run on and on-");
        pages.push_back(std::move(page));
    }
    const QString path = write_file(QStringLiteral("book.pdf"),
                                    QByteArray::fromStdString(test_pdf::make_test_pdf(pages)));
    // The expected text comes from an undisturbed run of the same kind of job, so the test is
    // about which run's result arrives and not about what the clean-up does to the words.
    ParseJob reference;
    reference.set_pdf_file(path);
    reference.set_clean_up(true);
    const LoadResult expected = test::run_to_end(reference);
    ASSERT_TRUE(expected.ok()) << expected.error.toStdString();

    ParseJob job;
    job.set_pdf_file(path);
    job.set_clean_up(true);
    job.set_worker_count(2);
    JobWatch watch(job);
    // The children have ended and the job still runs: the pages are being cleaned up.
    const auto cleaning_up = [&job] {
        // An entry goes to 0 when its child has ended, so all of them at 0 with the job still
        // running means that the work goes on in this process. The wait also ends if the job is
        // done already; the assertion after it then says that the moment was missed, instead of
        // the wait running out.
        const QList<qint64> pids = job.worker_pids();
        return !job.running() ||
               std::all_of(pids.begin(), pids.end(), [](qint64 pid) { return pid == 0; });
    };
    job.start();
    ASSERT_TRUE(spin_until(cleaning_up));
    ASSERT_TRUE(job.running()) << "the clean-up ended before it was seen";
    job.cancel();
    EXPECT_FALSE(job.running());
    QThreadPool::globalInstance()->waitForDone();
    spin_for(50);
    EXPECT_FALSE(watch.finished());
    // Started again while the first run cleans up: only the second run's text arrives.
    job.start();
    ASSERT_TRUE(spin_until(cleaning_up));
    ASSERT_TRUE(job.running()) << "the clean-up ended before it was seen";
    // Started over the clean-up of the run before, without a cancel. The earlier worker cannot be
    // stopped from giving a text, but that text must not reach the receiver.
    job.start();
    ASSERT_TRUE(spin_until([&] { return watch.finished(); }));
    QThreadPool::globalInstance()->waitForDone();
    spin_for(50);
    ASSERT_EQ(watch.results.size(), 1u);
    EXPECT_EQ(watch.result().text, expected.text);
    // The clean-up moves the starts of the pages, so they have to belong to the same run as the
    // text.
    EXPECT_EQ(watch.result().page_starts, expected.page_starts);
}

// Serves the same words in the three forms the jobs can load, a web page, a PDF and a text file,
// so that one loop can put the jobs through the same sequence of calls and expect the same text.
// The names written here are the ones that working_kinds() opens.
class EveryKind : public JobsTest
{
protected:
    void SetUp() override
    {
        JobsTest::SetUp();
        server.server().Get("/page", [](const httplib::Request &, httplib::Response &r) {
            r.set_content("<p>One page</p>", "text/html");
        });
        server.start();
        write_file(QStringLiteral("one.pdf"),
                   QByteArray::fromStdString(test_pdf::make_test_pdf({{{"One page"}}})));
        write_file(QStringLiteral("one.txt"), "One page");
    }
    // Runs after a failed assertion as well, which leaves the test's body early. Without it a test
    // that set the unusable reader would leave it in place for the tests that follow.
    void TearDown() override { set_parse_worker_program(test::parse_helper()); }

    /// A reader program that cannot be started, so that a parse fails without a child.
    static void without_reader()
    {
        set_parse_worker_program(QStringLiteral("/nonexistent/reader"));
    }

    // A member, so each test gets a server of its own, which lives as long as the jobs that fetch
    // from it.
    TestServer server{std::make_unique<httplib::Server>()};
};

TEST_F(EveryKind, StartedAgainWhileRunning_OnlyTheLastRunsResultArrives)
{
    for (const Kind &kind : working_kinds(server, dir.path())) {
        const std::unique_ptr<LoadJob> job = kind.make();
        JobWatch watch(*job);
        job->start();
        ASSERT_TRUE(job->running()) << kind.name;
        // The first run has had no turn of the loop yet, so it is replaced at its very beginning.
        // The caller does not have to cancel first.
        job->start();
        ASSERT_TRUE(spin_until([&] { return watch.finished(); })) << kind.name;
        // Time for the first run's result to arrive late, which the count of one below would show.
        spin_for(200);
        ASSERT_EQ(watch.results.size(), 1u) << kind.name;
        EXPECT_EQ(watch.result().text, QStringLiteral("One page")) << kind.name;
        EXPECT_FALSE(job->running());
    }
}

TEST_F(EveryKind, StartedAgainWithAResultOnItsWay_OnlyTheLastRunsResultArrives)
{
    // Has to come before the jobs start: the PDF job then fails for want of a reader, without a
    // child that would take time to end.
    without_reader();
    for (const Kind &kind : failing_at_once_kinds(dir.path())) {
        const std::unique_ptr<LoadJob> job = kind.make();
        JobWatch watch(*job);
        job->start();
        ASSERT_TRUE(until_result_on_its_way(*job)) << kind.name;
        // Makes sure that the test is in the gap it is about: the work has ended and the result
        // has not been delivered. Without this check a delivery that came early would go unnoticed
        // as the cause of a failure further down.
        ASSERT_FALSE(watch.finished()) << kind.name;
        // The job counts as not running here, yet a result is still queued. The new start has to
        // drop it, or the receiver would get two.
        job->start();
        spin_for(100);
        ASSERT_EQ(watch.results.size(), 1u) << kind.name;
        EXPECT_FALSE(watch.result().ok()) << kind.name;
    }
}

TEST_F(EveryKind, CancelledWithAResultOnItsWay_DeliversNothing)
{
    without_reader();
    for (const Kind &kind : failing_at_once_kinds(dir.path())) {
        const std::unique_ptr<LoadJob> job = kind.make();
        JobWatch watch(*job);
        job->start();
        ASSERT_TRUE(until_result_on_its_way(*job)) << kind.name;
        ASSERT_FALSE(watch.finished()) << kind.name;
        // Cancelling must not be skipped because the job is no longer running: the queued result
        // is exactly what has to go.
        job->cancel();
        spin_for(100);
        EXPECT_FALSE(watch.finished()) << kind.name;
    }
}

TEST_F(EveryKind, CancelledWhileRunning_NothingMoreIsReported)
{
    for (const Kind &kind : working_kinds(server, dir.path())) {
        const std::unique_ptr<LoadJob> job = kind.make();
        JobWatch watch(*job);
        job->start();
        // Directly after start(), with no pass of the loop between them, so the cancel meets work
        // that has been set up but has hardly begun.
        job->cancel();
        EXPECT_FALSE(job->running()) << kind.name;
        EXPECT_TRUE(job->worker_pids().isEmpty()) << kind.name;
        // Reports made inside start() itself are allowed; what counts is that the number stays the
        // same from here on.
        const std::size_t reports = watch.progress.size();
        spin_for(300);
        EXPECT_FALSE(watch.finished()) << kind.name;
        EXPECT_EQ(watch.progress.size(), reports) << kind.name;
    }
}

TEST_F(EveryKind, DeletedWithAResultOnItsWay_NothingHappens)
{
    without_reader();
    for (const Kind &kind : failing_at_once_kinds(dir.path())) {
        // Lives outside the inner block, so that the handler would still have something valid to
        // write to if a delivery came after the job was gone.
        bool delivered = false;
        {
            const std::unique_ptr<LoadJob> job = kind.make();
            QObject::connect(job.get(), &LoadJob::finished, [&delivered] { delivered = true; });
            job->start();
            ASSERT_TRUE(until_result_on_its_way(*job)) << kind.name;
        }
        // The job was destroyed at the end of the block with its result still queued. Just now
        // does the loop turn again, which is when a delivery to the deleted job would happen.
        spin_for(50);
        EXPECT_FALSE(delivered) << kind.name;
    }
}

} // namespace
} // namespace zelvo

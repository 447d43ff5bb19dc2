// The loads that run on the event loop against their blocking counterparts: the same results and
// messages, progress while they run, a loop that keeps turning, cancels that end them at once,
// and children that are stopped by their limits.
#include "../support/hostile_files.h"
#include "core/address_sanitizer.h"
#include "sources/async_fetch.h"
#include "sources/fetch_setup.h"
#include "sources/parse_job.h"
#include "sources/text_file_job.h"
#include "tests/support/crash_quietly.h"
#include "tests/support/print_qstring.h"
#include "tests/support/pulse.h"
#include "tests/support/test_server.h"
#include "tests/support/written_file.h"
#include "tools/make_test_pdf.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTimer>

#include <gtest/gtest.h>

#include <csignal>
#include <memory>
#include <optional>
#include <thread>

namespace zelvo {
namespace {

using namespace std::chrono_literals;
using test::Pulse;
using test::TestServer;

/// Runs the event loop until condition holds or timeout_ms pass; whether it came to hold.
template<typename Condition> bool spin_until(Condition condition, int timeout_ms = 20000)
{
    QDeadlineTimer deadline(timeout_ms);
    while (!condition()) {
        if (deadline.hasExpired())
            return false;
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 5);
    }
    return true;
}

void spin_for(int ms)
{
    spin_until([] { return false; }, ms);
}

bool process_exists(qint64 pid)
{
    return ::kill(pid_t(pid), 0) == 0;
}

std::string page_html(int paragraphs)
{
    std::string html = "<html><head><title>Drip</title></head><body>";
    for (int i = 0; i < paragraphs; ++i)
        html += "<p>Paragraph number " + std::to_string(i) + " of the dripping page.</p>";
    return html + "</body></html>";
}

std::vector<test_pdf::Page> numbered_pages(int count)
{
    std::vector<test_pdf::Page> pages;
    for (int i = 0; i < count; ++i)
        pages.push_back(
            {{"Page " + std::to_string(i + 1) + " first line", "and its second line"}, i % 7 == 3});
    return pages;
}

using JobsTest = test::FolderTest;

// ---- AsyncFetch -----------------------------------------------------------------------------

/// A finished fetch, read as load_url reads its body.
struct Fetched
{
    std::optional<LoadResult> result;
    std::vector<std::pair<qint64, qint64>> progress;
};

void fetch_into(AsyncFetch &fetch, Fetched &out, const QString &url)
{
    QObject::connect(&fetch, &AsyncFetch::progress, [&out](qint64 done, qint64 total) {
        out.progress.push_back({done, total});
    });
    QObject::connect(&fetch, &AsyncFetch::finished, [&out, url](const FetchResult &r) {
        if (!r.ok())
            out.result = LoadResult::failure(r.error);
        else
            out.result = body_is_pdf(r.content_type.constData(), url) ? pdf_to_text(r.body)
                                                                      : html_to_text(r.body);
    });
}

TEST_F(JobsTest, Fetch_GivesWhatLoadUrlGives)
{
    TestServer server(std::make_unique<httplib::Server>());
    const std::string html = page_html(20);
    const std::string pdf = test_pdf::make_test_pdf({{{"Web PDF"}}, {{}}, {{"Third"}}});
    server.server().Get("/page", [&](const httplib::Request &, httplib::Response &r) {
        r.set_content(html, "text/html");
    });
    server.server().Get("/paper", [&](const httplib::Request &, httplib::Response &r) {
        r.set_content(pdf, "application/octet-stream");
    });
    server.server().Get("/zipped", [&](const httplib::Request &, httplib::Response &r) {
        r.set_header("Content-Encoding", "gzip");
        r.set_content(test::gzip(html), "text/html");
    });
    server.server().Get("/gone", [](const httplib::Request &, httplib::Response &r) {
        r.status = 404;
        r.set_content("no", "text/plain");
    });
    server.start();
    for (const char *path : {"/page", "/paper?x=1.pdf", "/zipped", "/gone"}) {
        const QString url = QString::fromStdString(server.url(path));
        AsyncFetch fetch;
        Fetched fetched;
        fetch_into(fetch, fetched, url);
        ASSERT_TRUE(fetch.start(url).isEmpty()) << path;
        ASSERT_TRUE(spin_until([&] { return fetched.result.has_value(); })) << path;
        const LoadResult expected = load_url(url);
        EXPECT_EQ(fetched.result->text, expected.text) << path;
        EXPECT_EQ(fetched.result->error, expected.error) << path;
        EXPECT_FALSE(fetch.running());
    }
}

TEST_F(JobsTest, Fetch_RefusedAddress_NothingSentNothingFinishes)
{
    for (const QString &url : {QStringLiteral("example.com/page"), QStringLiteral("ftp://x/y")}) {
        AsyncFetch fetch;
        Fetched fetched;
        fetch_into(fetch, fetched, url);
        EXPECT_EQ(fetch.start(url), URL_REJECTED_MESSAGE);
        EXPECT_FALSE(fetch.running());
        spin_for(50);
        EXPECT_FALSE(fetched.result);
    }
}

TEST_F(JobsTest, Fetch_SlowDrip_ProgressAdvancesWhileTheLoopTurns)
{
    const std::string body = page_html(200);
    const std::size_t pieces = 8;
    TestServer server(std::make_unique<httplib::Server>());
    server.server().Get("/drip", [&](const httplib::Request &, httplib::Response &r) {
        r.set_content_provider(
            body.size(), "text/html",
            [&body, pieces](std::size_t offset, std::size_t, httplib::DataSink &sink) {
                std::this_thread::sleep_for(60ms);
                const std::size_t piece = (body.size() + pieces - 1) / pieces;
                sink.write(body.data() + offset, std::min(piece, body.size() - offset));
                return true;
            });
    });
    server.start();
    const QString url = QString::fromStdString(server.url("/drip"));
    Pulse pulse;
    AsyncFetch fetch;
    Fetched fetched;
    fetch_into(fetch, fetched, url);
    ASSERT_TRUE(fetch.start(url).isEmpty());
    ASSERT_TRUE(spin_until([&] { return fetched.result.has_value(); }));
    EXPECT_EQ(fetched.result->text, html_to_text(body).text);
    ASSERT_GE(fetched.progress.size(), 4u) << "several reports while the body arrives";
    for (std::size_t i = 1; i < fetched.progress.size(); ++i)
        EXPECT_GT(fetched.progress[i].first, fetched.progress[i - 1].first);
    EXPECT_EQ(fetched.progress.back().first, qint64(body.size()));
    EXPECT_EQ(fetched.progress.back().second, qint64(body.size())) << "the length the server said";
    EXPECT_GE(pulse.ticks, 20) << "the loop kept turning for the ~480 ms of the drip";
}

TEST_F(JobsTest, Fetch_StalledServer_LoopTurnsAndCancelEndsAtOnce)
{
    test::SilentServer silent;
    const QString url = QStringLiteral("http://127.0.0.1:%1/").arg(silent.port());
    Pulse pulse;
    AsyncFetch fetch;
    Fetched fetched;
    fetch_into(fetch, fetched, url);
    ASSERT_TRUE(fetch.start(url).isEmpty());
    spin_for(300);
    EXPECT_TRUE(fetch.running());
    EXPECT_GE(pulse.ticks, 15);
    fetch.cancel();
    EXPECT_FALSE(fetch.running());
    spin_for(100);
    EXPECT_FALSE(fetched.result) << "a cancelled fetch reports nothing";
}

TEST_F(JobsTest, Fetch_BodyBeyondTheBound_RefusedAsTheBlockingLoaderRefusesIt)
{
    TestServer server(std::make_unique<httplib::Server>());
    // One body that announces its excess, one that never ends, one that is small on the wire
    // but inflates past the bound.
    server.server().Get("/announced", [](const httplib::Request &, httplib::Response &r) {
        r.set_content_provider(std::size_t(MAX_INPUT_BYTES) + 1, "application/octet-stream",
                               [](std::size_t, std::size_t, httplib::DataSink &sink) {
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
                                           return sink.write(piece.data(), piece.size());
                                       });
    });
    server.server().Get("/inflates", [](const httplib::Request &, httplib::Response &r) {
        static const std::string bomb = test::gzip_of_zeros(std::size_t(300) << 20);
        r.set_content(bomb, "application/octet-stream");
        r.set_header("Content-Encoding", "gzip");
    });
    server.start();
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
        const QString url = QString::fromStdString(server.url(c.path));
        AsyncFetch fetch;
        Fetched fetched;
        fetch_into(fetch, fetched, url);
        ASSERT_TRUE(fetch.start(url).isEmpty());
        ASSERT_TRUE(spin_until([&] { return fetched.result.has_value(); }, 60000)) << c.path;
        EXPECT_EQ(fetched.result->error, c.message) << c.path;
        EXPECT_EQ(load_url(url).error, c.message) << c.path;
    }
}

// ---- ParseJob -------------------------------------------------------------------------------

struct Parsed
{
    std::optional<LoadResult> result;
    std::vector<std::pair<int, int>> progress;
};

void parse_into(ParseJob &job, Parsed &out)
{
    QObject::connect(&job, &ParseJob::progress, [&out](int done, int total) {
        out.progress.push_back({done, total});
    });
    QObject::connect(&job, &ParseJob::finished, [&out](const LoadResult &r) { out.result = r; });
}

TEST_F(JobsTest, Parse_PdfSplitOverWorkers_SameTextAsLoadPdf)
{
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
        const LoadResult expected = load_pdf(path);
        ASSERT_TRUE(expected.ok()) << d.name;
        for (const int workers : {1, 2, 5}) {
            for (const bool from_file : {true, false}) {
                // From memory once: the bytes of a fetched PDF go through the child's input.
                if (!from_file && workers != 2)
                    continue;
                ParseJob job;
                job.set_worker_count(workers);
                Parsed parsed;
                parse_into(job, parsed);
                if (from_file)
                    job.start_pdf_file(path);
                else
                    job.start_body(ParseKind::pdf, bytes);
                ASSERT_TRUE(spin_until([&] { return parsed.result.has_value(); }));
                EXPECT_EQ(parsed.result->text, expected.text)
                    << d.name << " workers " << workers << (from_file ? " file" : " bytes");
                EXPECT_FALSE(job.running());
                if (!d.pages.empty()) {
                    ASSERT_FALSE(parsed.progress.empty());
                    EXPECT_EQ(parsed.progress.back(),
                              std::make_pair(int(d.pages.size()), int(d.pages.size())));
                }
            }
        }
    }
}

TEST_F(JobsTest, Parse_Failures_SameMessagesAsInProcess)
{
    const QString not_pdf = write_file(QStringLiteral("notes.pdf"), "plain words, no PDF");
    const QString damaged = write_file(QStringLiteral("damaged.pdf"), "%PDF-1.4\nbroken\n");
    const QString missing = dir.filePath(QStringLiteral("missing.pdf"));
    const QString folder = dir.filePath(QStringLiteral("folder.pdf"));
    ASSERT_TRUE(QDir().mkpath(folder));
    // A named pipe nobody writes to: refused at once, never waited on.
    const QString fifo = dir.filePath(QStringLiteral("pipe.pdf"));
    ASSERT_TRUE(test::make_fifo(fifo.toStdString()));
    for (const QString &path : {not_pdf, damaged, missing, folder, fifo}) {
        ParseJob job;
        job.set_worker_count(2);
        Parsed parsed;
        parse_into(job, parsed);
        job.start_pdf_file(path);
        ASSERT_TRUE(spin_until([&] { return parsed.result.has_value(); }));
        const LoadResult expected = load_pdf(path);
        ASSERT_FALSE(expected.ok());
        EXPECT_EQ(parsed.result->error, expected.error) << path.toStdString();
    }
}

TEST_F(JobsTest, Parse_Html_SameAsHtmlToText)
{
    for (const std::string &html :
         {page_html(50), std::string("<p>caf\xC3\xA9</p>"), std::string()}) {
        ParseJob job;
        Parsed parsed;
        parse_into(job, parsed);
        job.start_body(ParseKind::html, QByteArray::fromStdString(html));
        ASSERT_TRUE(spin_until([&] { return parsed.result.has_value(); }));
        const LoadResult expected = html_to_text(QByteArray::fromStdString(html));
        EXPECT_EQ(parsed.result->text, expected.text);
        EXPECT_EQ(parsed.result->error, expected.error);
    }
}

TEST_F(JobsTest, Parse_LoopingPageTree_SameAsInProcess)
{
    const QString path =
        write_file(QStringLiteral("loop.pdf"),
                   QByteArray::fromStdString(test_pdf::make_looping_page_tree_pdf()));
    ParseJob job;
    Parsed parsed;
    parse_into(job, parsed);
    job.start_pdf_file(path);
    ASSERT_TRUE(spin_until([&] { return parsed.result.has_value(); }));
    const LoadResult expected = load_pdf(path);
    EXPECT_EQ(parsed.result->text, expected.text);
    EXPECT_EQ(parsed.result->error, expected.error);
}

TEST_F(JobsTest, Parse_FormExplosion_StoppedByTheProcessorTimeLimit)
{
    const QString path =
        write_file(QStringLiteral("forms.pdf"),
                   QByteArray::fromStdString(test_pdf::make_form_explosion_pdf(40)));
    Pulse pulse;
    ParseJob job;
    job.set_limits({qint64(1) << 30, 1});
    Parsed parsed;
    parse_into(job, parsed);
    job.start_pdf_file(path);
    ASSERT_TRUE(spin_until([&] { return parsed.result.has_value(); }, 30000));
    EXPECT_FALSE(parsed.result->ok());
    EXPECT_EQ(parsed.result->error,
              "The PDF could not be read: reading it took more than 1 seconds of processor time.");
    EXPECT_GE(pulse.ticks, 30) << "the loop turned while the child spun";
}

TEST_F(JobsTest, Parse_BeyondTheMemoryLimit_SaysSo)
{
#ifdef ZELVO_ADDRESS_SANITIZER
    GTEST_SKIP() << "the address sanitizer reserves the address space that the limit bounds";
#endif
    const QString path =
        write_file(QStringLiteral("big.pdf"),
                   QByteArray::fromStdString(test_pdf::make_test_pdf(numbered_pages(3000))));
    ParseJob job;
    job.set_worker_count(1);
    job.set_limits({qint64(1) << 20, 60});
    Parsed parsed;
    parse_into(job, parsed);
    job.start_pdf_file(path);
    ASSERT_TRUE(spin_until([&] { return parsed.result.has_value(); }));
    EXPECT_EQ(parsed.result->error,
              "The PDF could not be read: it needs more than 1 MiB of memory.");
}

TEST_F(JobsTest, Parse_ChildKilled_ClearMessage)
{
    const QString path =
        write_file(QStringLiteral("forms.pdf"),
                   QByteArray::fromStdString(test_pdf::make_form_explosion_pdf(40)));
    test::let_children_crash_quietly();
    for (const int signal : {SIGKILL, SIGSEGV}) {
        ParseJob job;
        Parsed parsed;
        parse_into(job, parsed);
        job.start_pdf_file(path);
        ASSERT_TRUE(
            spin_until([&] { return !job.worker_pids().isEmpty() && job.worker_pids()[0] > 0; }));
        spin_for(100);
        ::kill(pid_t(job.worker_pids()[0]), signal);
        ASSERT_TRUE(spin_until([&] { return parsed.result.has_value(); }));
        EXPECT_EQ(parsed.result->error,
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
    Parsed parsed;
    parse_into(job, parsed);
    job.start_pdf_file(path);
    ASSERT_TRUE(spin_until([&] {
        const QList<qint64> pids = job.worker_pids();
        return pids.size() == 2 && pids[0] > 0 && pids[1] > 0;
    }));
    spin_for(100);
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
    spin_for(100);
    EXPECT_FALSE(parsed.result);
}

// ---- TextFileJob ----------------------------------------------------------------------------

struct ReadText
{
    std::optional<LoadResult> result;
    std::vector<std::pair<qint64, qint64>> progress;
};

void read_into(TextFileJob &job, ReadText &out)
{
    QObject::connect(&job, &TextFileJob::progress, [&out](qint64 done, qint64 total) {
        out.progress.push_back({done, total});
    });
    QObject::connect(&job, &TextFileJob::finished, [&out](const LoadResult &r) { out.result = r; });
}

TEST_F(JobsTest, TextFile_InPieces_SameAsReadTextFile)
{
    // Byte-order marks, line ends and sequences of every length, broken ones too, so that
    // every piece size cuts through some of them.
    const QByteArray tricky = QByteArrayLiteral(
        "\xEF\xBB\xBFone\r\ntwo\rthree\n\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80 caf\xE9 \xE2\x82 "
        "\xEF\xBB\xBF\r\r\n\xF0\x9F\x98\x80\xF0\x9F\x98\x80\xC3\xA9\xC3\xA9\r");
    const QString path = write_file(QStringLiteral("tricky.txt"), tricky.repeated(5));
    const LoadResult expected = read_text_file(path);
    ASSERT_TRUE(expected.ok());
    for (const qsizetype piece : {1, 2, 3, 4, 5, 7, 64, 1 << 20}) {
        TextFileJob job;
        job.set_piece_bytes(piece);
        ReadText read;
        read_into(job, read);
        job.start(path);
        ASSERT_TRUE(spin_until([&] { return read.result.has_value(); }));
        EXPECT_EQ(read.result->text, expected.text) << "piece " << piece;
        ASSERT_FALSE(read.progress.empty());
        EXPECT_EQ(read.progress.back(),
                  std::make_pair(qint64(tricky.size() * 5), qint64(tricky.size() * 5)));
    }
}

TEST_F(JobsTest, TextFile_Failures_SameMessagesAsReadTextFile)
{
    const QString folder = dir.filePath(QStringLiteral("folder"));
    ASSERT_TRUE(QDir().mkpath(folder));
    // Neither blocked on nor read without end: a named pipe nobody writes to, a link to an
    // endless device, and a file beyond the bound (sparse, so it costs no disk).
    const QString fifo = dir.filePath(QStringLiteral("pipe.txt"));
    ASSERT_TRUE(test::make_fifo(fifo.toStdString()));
    const QString zero = dir.filePath(QStringLiteral("zero.txt"));
    ASSERT_TRUE(QFile::link(QStringLiteral("/dev/zero"), zero));
    const QString huge = dir.filePath(QStringLiteral("huge.txt"));
    {
        QFile file(huge);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        ASSERT_TRUE(file.resize(MAX_INPUT_BYTES + 1));
    }
    for (const QString &path :
         {dir.filePath(QStringLiteral("missing.txt")), folder, fifo, zero, huge}) {
        TextFileJob job;
        ReadText read;
        read_into(job, read);
        job.start(path);
        ASSERT_TRUE(spin_until([&] { return read.result.has_value(); }));
        EXPECT_EQ(read.result->error, read_text_file(path).error) << path.toStdString();
        EXPECT_FALSE(read.result->error.isEmpty());
        EXPECT_TRUE(read.progress.empty()) << "refused before a byte is read";
    }
}

TEST_F(JobsTest, TextFile_Cancel_StopsAndReportsNothing)
{
    const QString path = write_file(QStringLiteral("long.txt"), QByteArray(1 << 20, 'a'));
    TextFileJob job;
    job.set_piece_bytes(1024);
    ReadText read;
    read_into(job, read);
    job.start(path);
    ASSERT_TRUE(spin_until([&] { return read.progress.size() >= 3; }));
    job.cancel();
    EXPECT_FALSE(job.running());
    const std::size_t reports = read.progress.size();
    spin_for(50);
    EXPECT_FALSE(read.result);
    EXPECT_EQ(read.progress.size(), reports);
    EXPECT_LT(read.progress.back().first, read.progress.back().second);
}

} // namespace
} // namespace zelvo

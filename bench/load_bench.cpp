// Benchmarks of loads on the event loop, in the real main window under the offscreen platform;
// prints "name: value" lines and asserts nothing.
//
// load_event_gap_ms_max: the longest gap between two ticks of a 10 ms repeating timer on the
// window's thread while a load runs (a 1,000-page PDF, a 5 MB web page, a 200 MB text file read,
// a stalled fetch cancelled after 2 s) and while Prepare makes a 10 MB text ready.
// load_event_gap_ms_pdf_1000_pages_clean: the same for the PDF with Clean Up Text on, apart.
// cancel_latency_ms: Esc pressed to "Loading cancelled." on the status line.
// pdf_load_ratio_vs_pdftotext: the 1,000-page PDF loaded into the window (until Prepare has
// reported) against `pdftotext` on the same file, in the same run.
// parse_child_start_ms: a parse job of a one-paragraph page, the document reader started and
// ended, against a program that does nothing started the same way in the same run.
#include "app/rsvp_app.h"
#include "bench_timing.h"
#include "sources/file_bytes.h"
#include "sources/loaders.h"
#include "sources/parse_job.h"
#include "sources/text_file_job.h"
#include "tests/support/job_run.h"
#include "tests/support/parse_helper.h"
#include "tests/support/test_server.h"
#include "tests/support/window_peer.h"
#include "tools/make_test_pdf.h"
#include "ui/dialogs.h"

#include <QAction>
#include <QApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProcess>
#include <QPushButton>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <deque>
#include <memory>
#include <optional>
#include <string>
#include <utility>

namespace {

using clock_type = std::chrono::steady_clock;

double ms_since(clock_type::time_point start)
{
    return std::chrono::duration<double, std::milli>(clock_type::now() - start).count();
}

void print(const char *name, double value, int decimals = 1)
{
    std::printf("%s: %.*f\n", name, decimals, value);
    std::fflush(stdout);
}

/// Answers every file dialog with the next queued path; every box is only counted.
class BenchDialogs : public zelvo::Dialogs
{
public:
    std::deque<QString> paths;
    int boxes = 0;

    void information(QWidget *, const QString &, const QString &) override { ++boxes; }
    void error(QWidget *, const QString &, const QString &) override { ++boxes; }
    std::optional<QString> open_file(QWidget *, const QString &, const QStringList &) override
    {
        if (paths.empty())
            return std::nullopt;
        QString path = paths.front();
        paths.pop_front();
        return path;
    }
    std::optional<QString> text_prompt(QWidget *, const QString &, const QString &,
                                       const QString &) override
    {
        return std::nullopt;
    }
};

/// The longest gap between the ticks of a 10 ms repeating timer, counted while running() holds.
class GapMeter
{
public:
    template<typename Running> double longest_gap_while(Running running)
    {
        QTimer timer;
        timer.setInterval(10);
        timer.setTimerType(Qt::PreciseTimer);
        auto last = clock_type::now();
        double longest = 0;
        bool was_running = running();
        QObject::connect(&timer, &QTimer::timeout, [&] {
            const auto now = clock_type::now();
            // A gap counts when it began during the load, so that the step that ends the load
            // (the paste area, Prepare) is counted too.
            if (was_running) {
                const double gap = std::chrono::duration<double, std::milli>(now - last).count();
                longest = std::max(longest, gap);
            }
            was_running = running();
            last = now;
        });
        timer.start();
        // Waits for each event rather than polling: with a time limit processEvents never
        // sleeps, and a busy loop here would take a core from the load on a small machine.
        // The timer wakes it at least every 10 ms.
        while (running())
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
        // The tick that ends the gap in which the load finished.
        while (was_running)
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
        return longest;
    }
};

void spin_for(int ms)
{
    QDeadlineTimer deadline(ms);
    while (!deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 5);
}

std::string book_pdf(int pages)
{
    std::vector<zelvo::test_pdf::Page> list;
    for (int p = 0; p < pages; ++p) {
        zelvo::test_pdf::Page page;
        for (int line = 0; line < 40; ++line)
            page.lines.push_back("Page " + std::to_string(p + 1) + ", line " +
                                 std::to_string(line + 1) +
                                 ": the quick brown fox jumps over the lazy dog again.");
        list.push_back(std::move(page));
    }
    return zelvo::test_pdf::make_test_pdf(list);
}

// About `bytes` of English prose with numbers, punctuation, a few other scripts and blank
// lines: every kind of word Prepare classifies.
std::string prepare_text_bytes(std::size_t bytes)
{
    const char *words[] = {"the",
                           "reader",
                           "of",
                           "a",
                           "book",
                           "and",
                           "words",
                           "that",
                           "moves",
                           "1,500",
                           "2024",
                           "caf\xC3\xA9",
                           "\xD0\xB6\xD0\xB8\xD0\xB7\xD0\xBD\xD1\x8C",
                           "\xE2\x80\x9Cquoted\xE2\x80\x9D"};
    const char *ends[] = {"", "", "", "", ",", ".", ";", "?"};
    std::string text;
    text.reserve(bytes + 64);
    for (unsigned i = 0; text.size() < bytes; ++i) {
        const unsigned r = i * 2654435761u;
        text += words[(r >> 8) % std::size(words)];
        text += ends[(r >> 16) % std::size(ends)];
        text += (r >> 24) % 40 == 0 ? "\n\n" : " ";
    }
    return text;
}

QString write_file(const QTemporaryDir &dir, const QString &name, const QByteArray &bytes)
{
    const QString path = dir.filePath(name);
    QFile file(path);
    if (file.open(QIODevice::WriteOnly))
        file.write(bytes);
    return path;
}

/// The median time of a program started and run to its end by QProcess, in milliseconds.
double median_run_ms(const QString &program, const QStringList &arguments)
{
    return zelvo::bench::median_ms(21, [&] {
        QProcess process;
        process.start(program, arguments);
        process.waitForFinished(30000);
    });
}

/// What it costs to start the document reader: a whole parse job of a tiny page, the reader
/// refusing a start from a shell, and, for reference, programs started the same way.
void print_child_start()
{
    const double job_ms = zelvo::bench::median_ms(21, [] {
        zelvo::ParseJob job;
        job.set_body(zelvo::ParseKind::html, QByteArrayLiteral("<p>One paragraph.</p>"));
        if (!zelvo::test::run_to_end(job).ok())
            std::fprintf(stderr, "the tiny page did not load\n");
    });
    const QString helper = zelvo::test::parse_helper();
    const QString reader = QFileInfo(helper).dir().filePath(QStringLiteral("zelvo-reader"));
    const QString true_program = QStandardPaths::findExecutable(QStringLiteral("true"));
    print("parse_child_start_ms", job_ms, 2);
    print("parse_child_refusal_ms", median_run_ms(helper, {}), 2);
    if (!true_program.isEmpty()) {
        const double true_ms = median_run_ms(true_program, {});
        print("true_start_ms", true_ms, 2);
        print("parse_child_start_ratio_vs_true", job_ms / true_ms, 2);
    }
    // The whole program with its window's libraries, as the parser child was before.
    print("reader_version_start_ms", median_run_ms(reader, {QStringLiteral("--version")}), 2);
}

} // namespace

int main(int argc, char *argv[])
{
    zelvo::set_parse_worker_program(zelvo::test::parse_helper());
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QTemporaryDir home;
    qputenv("HOME", home.path().toUtf8());
    qputenv("XDG_CONFIG_HOME", home.filePath(QStringLiteral("config")).toUtf8());
    QApplication app(argc, argv);
    print_child_start();

    BenchDialogs dialogs;
    zelvo::RSVPApp window(&dialogs);
    window.show();
    spin_for(200);
    auto running = [&window] { return zelvo::RSVPAppPeer::load_running(window); };
    double gap_max = 0;

    // A 1,000-page PDF, into the window and by pdftotext.
    const QString pdf =
        write_file(home, QStringLiteral("book.pdf"), QByteArray::fromStdString(book_pdf(1000)));
    dialogs.paths.push_back(pdf);
    // When the text reaches the paste area: the read is over, Prepare follows.
    double handed_over_ms = 0;
    auto start = clock_type::now();
    const QMetaObject::Connection handover =
        QObject::connect(window.findChild<QPlainTextEdit *>(QStringLiteral("text_in")),
                         &QPlainTextEdit::textChanged, [&] { handed_over_ms = ms_since(start); });
    window.findChild<QPushButton *>(QStringLiteral("open_pdf_button"))->click();
    const double pdf_gap = GapMeter().longest_gap_while(running);
    const double pdf_ms = ms_since(start);
    QObject::disconnect(handover);
    print("load_event_gap_ms_pdf_1000_pages", pdf_gap);
    print("pdf_read_ms_1000_pages", handed_over_ms);
    print("pdf_load_ms_1000_pages", pdf_ms);
    gap_max = std::max(gap_max, pdf_gap);
    const QString pdftotext = QStandardPaths::findExecutable(QStringLiteral("pdftotext"));
    if (!pdftotext.isEmpty()) {
        QProcess process;
        start = clock_type::now();
        process.start(pdftotext, {pdf, QStringLiteral("-")});
        process.waitForFinished(600000);
        (void)process.readAllStandardOutput();
        const double tool_ms = ms_since(start);
        print("pdftotext_ms_1000_pages", tool_ms);
        print("pdf_load_ratio_vs_pdftotext", pdf_ms / tool_ms, 2);
        print("pdf_read_ratio_vs_pdftotext", handed_over_ms / tool_ms, 2);
        // The same reading in this process, on one core, for reference: the file's bytes and
        // the text a child makes of them.
        start = clock_type::now();
        QString error;
        if (const std::optional<QByteArray> bytes = zelvo::read_file_bytes(pdf, error))
            (void)zelvo::pdf_to_text(*bytes);
        print("pdf_in_process_ms_1000_pages", ms_since(start));
    }

    // The same book with Clean Up Text on: its pages are joined and cleaned up on a worker.
    if (auto *clean = window.findChild<QAction *>(QStringLiteral("clean_up_action"))) {
        clean->setChecked(true);
        dialogs.paths.push_back(pdf);
        start = clock_type::now();
        window.findChild<QPushButton *>(QStringLiteral("open_pdf_button"))->click();
        print("load_event_gap_ms_pdf_1000_pages_clean", GapMeter().longest_gap_while(running));
        print("pdf_load_ms_1000_pages_clean", ms_since(start));
        clean->setChecked(false);
    }

    // A 5 MB web page from a loopback server, sent compressed as servers do (the test server
    // would otherwise compress it on the spot, far more slowly than the load itself).
    std::string page = "<html><head><title>Big page</title></head><body>";
    for (int i = 0; page.size() < 5u * 1000 * 1000; ++i)
        page += "<p>Paragraph " + std::to_string(i) +
                " of the big page, with some <b>bold</b> words and a <a href=\"#\">link</a>.</p>\n";
    page += "</body></html>";
    const std::string zipped = zelvo::test::gzip(page);
    zelvo::test::TestServer server(std::make_unique<httplib::Server>());
    server.server().Get("/big", [&zipped](const httplib::Request &, httplib::Response &r) {
        r.set_header("Content-Encoding", "gzip");
        r.set_content(zipped, "text/html");
    });
    server.start();
    window.findChild<QLineEdit *>(QStringLiteral("url_var"))
        ->setText(QString::fromStdString(server.url("/big")));
    start = clock_type::now();
    window.findChild<QPushButton *>(QStringLiteral("load_url_button"))->click();
    const double web_gap = GapMeter().longest_gap_while(running);
    print("load_event_gap_ms_web_5mb", web_gap);
    print("web_load_ms_5mb", ms_since(start));
    gap_max = std::max(gap_max, web_gap);

    // A 200 MB text file, read by the loader the window uses (the paste area is not filled:
    // a text of that size is beyond what the paste area is meant for).
    {
        QByteArray line =
            "The quick brown fox jumps over the lazy dog, caf\xC3\xA9 na\xC3\xAFve.\n";
        QByteArray text;
        text.reserve(200 * 1000 * 1000 + line.size());
        while (text.size() < 200 * 1000 * 1000)
            text += line;
        const QString path = write_file(home, QStringLiteral("big.txt"), text);
        text = QByteArray();
        zelvo::TextFileJob job(path);
        bool done = false;
        QObject::connect(&job, &zelvo::LoadJob::finished,
                         [&done](const zelvo::LoadResult &) { done = true; });
        start = clock_type::now();
        job.start();
        const double text_gap = GapMeter().longest_gap_while([&done] { return !done; });
        print("load_event_gap_ms_text_200mb", text_gap);
        print("text_read_ms_200mb", ms_since(start));
        gap_max = std::max(gap_max, text_gap);
        QFile::remove(path);
    }

    // A fetch from a server that never answers, cancelled with Esc after 2 s.
    zelvo::test::SilentServer silent;
    window.findChild<QLineEdit *>(QStringLiteral("url_var"))
        ->setText(QStringLiteral("http://127.0.0.1:%1/").arg(silent.port()));
    window.findChild<QPushButton *>(QStringLiteral("load_url_button"))->click();
    QTimer::singleShot(2000, [&window] { QTest::keyClick(&window, Qt::Key_Escape); });
    const double stalled_gap = GapMeter().longest_gap_while(running);
    print("load_event_gap_ms_stalled_fetch", stalled_gap);
    gap_max = std::max(gap_max, stalled_gap);

    // Prepare of a 10 MB text: a text file loaded into the window, then Prepare pressed again,
    // which reads the loaded text itself.
    {
        const QString path = write_file(home, QStringLiteral("book.txt"),
                                        QByteArray::fromStdString(prepare_text_bytes(10'000'000)));
        dialogs.paths.push_back(path);
        window.findChild<QPushButton *>(QStringLiteral("open_text_button"))->click();
        while (running())
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 10);
        spin_for(200);
        start = clock_type::now();
        window.findChild<QPushButton *>(QStringLiteral("prepare_button"))->click();
        const double prepare_gap = GapMeter().longest_gap_while(
            [&window] { return zelvo::RSVPAppPeer::preparing(window); });
        print("load_event_gap_ms_prepare_10mb", prepare_gap);
        print("prepare_in_window_ms_10mb", ms_since(start));
        gap_max = std::max(gap_max, prepare_gap);
    }
    print("load_event_gap_ms_max", gap_max);

    // Esc to "Loading cancelled.": a stalled fetch, and a PDF being read by its children.
    double cancel_max = 0;
    for (const bool pdf_load : {false, true}) {
        if (pdf_load) {
            dialogs.paths.push_back(pdf);
            window.findChild<QPushButton *>(QStringLiteral("open_pdf_button"))->click();
        } else {
            window.findChild<QPushButton *>(QStringLiteral("load_url_button"))->click();
        }
        // The stalled fetch waits for ever; the book may be read within a tenth of a second,
        // so Esc goes while its children are at work.
        spin_for(pdf_load ? 30 : 500);
        if (!running()) {
            std::fprintf(stderr, "the load ended before Esc\n");
            continue;
        }
        start = clock_type::now();
        QTest::keyClick(&window, Qt::Key_Escape);
        const QDeadlineTimer give_up(10000);
        while (window.findChild<QLabel *>(QStringLiteral("status"))->text() !=
                   QStringLiteral("Loading cancelled.") &&
               !give_up.hasExpired())
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 1);
        const double latency = ms_since(start);
        print(pdf_load ? "cancel_latency_ms_pdf" : "cancel_latency_ms_fetch", latency, 2);
        cancel_max = std::max(cancel_max, latency);
    }
    print("cancel_latency_ms", cancel_max, 2);

    // Hostile PDFs under the real limits: the longest wait for their message.
    const std::pair<const char *, std::string> hostile[] = {
        {"forms.pdf", zelvo::test_pdf::make_form_explosion_pdf(40)},
        {"bomb.pdf", zelvo::test_pdf::make_inflate_bomb_pdf(1024)},
        {"zeros.pdf", zelvo::test_pdf::make_zero_stream_pdf(64)},
    };
    double hostile_max = 0;
    for (const auto &[name, bytes] : hostile) {
        dialogs.paths.push_back(
            write_file(home, QString::fromLatin1(name), QByteArray::fromStdString(bytes)));
        start = clock_type::now();
        window.findChild<QPushButton *>(QStringLiteral("open_pdf_button"))->click();
        while (running())
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 10);
        hostile_max = std::max(hostile_max, ms_since(start) / 1000);
    }
    print("hostile_pdf_message_s_max", hostile_max, 1);
    return 0;
}

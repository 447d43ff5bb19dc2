// Hostile and giant input: peak memory of a fetch whose body never ends, peak memory of a
// 256 MiB text file taken from "Open Text…" to Ready in the real window, peak memory of the
// window with a 1,000-page PDF loaded and prepared (its document readers not counted) against
// its bound of three times the text's UTF-16 size and 150 MB, and the time a text of one 10 MB
// token takes from "Open Text…" to Ready with its first paint. Prints "name: value" lines and
// asserts nothing. Each figure is measured in a child process of its own, so that each peak is
// that figure's alone.
#include "app/rsvp_app.h"
#include "sources/parse_job.h"
#include "sources/url_job.h"
#include "tests/support/window_peer.h"
#include "tools/make_test_pdf.h"
#include "ui/dialogs.h"

#include <QApplication>
#include <QCoreApplication>
#include <QEventLoop>
#include <QFile>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTemporaryDir>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <optional>
#include <random>
#include <string>
#include <thread>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace zelvo;

namespace {

/// Answers the file dialog with one path; any other dialog is noted on stderr.
class AnsweringDialogs : public Dialogs
{
public:
    explicit AnsweringDialogs(QString path) : m_path(std::move(path)) {}
    void information(QWidget *, const QString &, const QString &text) override
    {
        std::fprintf(stderr, "information: %s\n", qPrintable(text));
    }
    void error(QWidget *, const QString &, const QString &text) override
    {
        std::fprintf(stderr, "error: %s\n", qPrintable(text));
    }
    std::optional<QString> open_file(QWidget *, const QString &, const QStringList &) override
    {
        return m_path;
    }
    std::optional<QString> text_prompt(QWidget *, const QString &, const QString &,
                                       const QString &) override
    {
        return std::nullopt;
    }

private:
    QString m_path;
};

/// Runs work in a child process; its peak resident memory in MB, or -1 when it failed.
/// work's return value is written into the child's exit status (0: success).
double child_peak_rss_mb(const std::function<int()> &work)
{
    std::fflush(stdout);
    const pid_t child = ::fork();
    if (child == 0)
        ::_exit(work());
    int status = 0;
    rusage usage{};
    if (child < 0 || ::wait4(child, &status, 0, &usage) != child || !WIFEXITED(status) ||
        WEXITSTATUS(status) != 0)
        return -1;
    return double(usage.ru_maxrss) / 1024.0; // kilobytes on Linux
}

/// A server on 127.0.0.1 that answers its one connection with a body that never ends.
class EndlessServer
{
public:
    EndlessServer()
    {
        m_socket = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        ::bind(m_socket, reinterpret_cast<sockaddr *>(&address), sizeof address);
        ::listen(m_socket, 1);
        socklen_t length = sizeof address;
        ::getsockname(m_socket, reinterpret_cast<sockaddr *>(&address), &length);
        m_port = ntohs(address.sin_port);
    }
    ~EndlessServer()
    {
        ::shutdown(m_socket, SHUT_RDWR);
        ::close(m_socket);
        if (m_thread.joinable())
            m_thread.join();
    }
    int port() const { return m_port; }
    void serve_once()
    {
        m_thread = std::thread([this] {
            const int connection = ::accept(m_socket, nullptr, nullptr);
            if (connection < 0)
                return;
            char request[4096];
            (void)::recv(connection, request, sizeof request, 0);
            const std::string head = "HTTP/1.1 200 OK\r\nContent-Type: text/html\r\n"
                                     "Connection: close\r\n\r\n";
            (void)::send(connection, head.data(), head.size(), MSG_NOSIGNAL);
            const std::string piece(1 << 20, 'a');
            while (::send(connection, piece.data(), piece.size(), MSG_NOSIGNAL) > 0) {
            }
            ::close(connection);
        });
    }

private:
    int m_socket = -1;
    int m_port = 0;
    std::thread m_thread;
};

/// A text of about bytes bytes: words of 1 to 9 letters, a line break now and then.
void write_text_file(const QString &path, qint64 bytes)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        std::abort();
    std::mt19937 rng(2026);
    QByteArray chunk;
    while (file.size() < bytes) {
        chunk.clear();
        while (chunk.size() < (1 << 20)) {
            const int length = 1 + int(rng() % 9);
            for (int i = 0; i < length; ++i)
                chunk += char('a' + rng() % 26);
            chunk += (rng() % 12 == 0) ? '\n' : ' ';
        }
        file.write(chunk.left(qsizetype(std::min<qint64>(chunk.size(), bytes - file.size()))));
    }
}

/// "Open Text…" on path in a real window under the offscreen platform, until Ready is shown
/// and painted; 0 when Prepare reported Ready.
int open_text_to_ready(const QString &path, double *elapsed_ms = nullptr)
{
    int argc = 1;
    char name[] = "input_bounds_bench";
    char *argv[] = {name, nullptr};
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    AnsweringDialogs dialogs(path);
    RSVPApp window(&dialogs);
    window.show();
    QApplication::processEvents();
    const auto start = std::chrono::steady_clock::now();
    window.findChild<QPushButton *>(QStringLiteral("open_text_button"))->click();
    // The file is read on the event loop; Prepare follows once it has all arrived.
    while (RSVPAppPeer::load_running(window))
        QApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
    QApplication::processEvents();
    if (elapsed_ms)
        *elapsed_ms =
            std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
                .count();
    return window.findChild<QLabel *>(QStringLiteral("status"))
                   ->text()
                   .startsWith(QStringLiteral("Ready:"))
               ? 0
               : 1;
}

/// A book of pages pages of 40 lines each.
std::string book_pdf(int pages)
{
    std::vector<test_pdf::Page> list;
    for (int p = 0; p < pages; ++p) {
        test_pdf::Page page;
        for (int line = 0; line < 40; ++line)
            page.lines.push_back("Page " + std::to_string(p + 1) + ", line " +
                                 std::to_string(line + 1) +
                                 ": the quick brown fox jumps over the lazy dog again.");
        list.push_back(std::move(page));
    }
    return test_pdf::make_test_pdf(list);
}

/// What a window that loaded a PDF tells about its memory.
struct PdfPeak
{
    double self_mb = -1;    ///< the window's process alone
    double readers_mb = -1; ///< the largest of its document readers
    double text_units = -1; ///< the loaded text's length in UTF-16 units
};

/// "Open PDF…" on path in a real window under the offscreen platform, until Prepare has
/// reported; writes a PdfPeak to report. 0 when Prepare reported Ready.
int open_pdf_to_ready(const QString &path, int report)
{
    int argc = 1;
    char name[] = "input_bounds_bench";
    char *argv[] = {name, nullptr};
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    set_parse_worker_program(QStringLiteral(ZELVO_PARSE_HELPER));
    AnsweringDialogs dialogs(path);
    RSVPApp window(&dialogs);
    window.show();
    QApplication::processEvents();
    window.findChild<QPushButton *>(QStringLiteral("open_pdf_button"))->click();
    while (RSVPAppPeer::load_running(window))
        QApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
    QApplication::processEvents();
    rusage self{};
    rusage readers{};
    getrusage(RUSAGE_SELF, &self);
    getrusage(RUSAGE_CHILDREN, &readers);
    const PdfPeak peak{double(self.ru_maxrss) / 1024.0, double(readers.ru_maxrss) / 1024.0,
                       double(window.findChild<QPlainTextEdit *>(QStringLiteral("text_in"))
                                  ->document()
                                  ->characterCount())};
    (void)::write(report, &peak, sizeof peak);
    return window.findChild<QLabel *>(QStringLiteral("status"))
                   ->text()
                   .startsWith(QStringLiteral("Ready:"))
               ? 0
               : 1;
}

} // namespace

int main()
{
    QTemporaryDir dir;
    if (!dir.isValid())
        return 1;
    qputenv("HOME", dir.path().toUtf8());
    qputenv("XDG_CONFIG_HOME", dir.filePath(QStringLiteral("config")).toUtf8());

    {
        EndlessServer server;
        const QString url = QStringLiteral("http://127.0.0.1:%1/endless").arg(server.port());
        server.serve_once();
        const double mb = child_peak_rss_mb([&] {
            // The fetch as the window runs it, on the event loop of the child.
            int argc = 1;
            char name[] = "input_bounds_bench";
            char *argv[] = {name, nullptr};
            QCoreApplication application(argc, argv);
            UrlJob job(url);
            std::optional<LoadResult> result;
            QObject::connect(&job, &LoadJob::finished, [&result](const LoadResult &r) {
                result = r;
                QCoreApplication::quit();
            });
            job.start();
            QCoreApplication::exec();
            return result && !result->ok() && result->error.contains(QStringLiteral("larger than"))
                       ? 0
                       : 1;
        });
        std::printf("endless_body_peak_rss_mb: %.0f\n", mb);
        std::fflush(stdout);
    }
    {
        const QString path = dir.filePath(QStringLiteral("text_256mb.txt"));
        write_text_file(path, MAX_INPUT_BYTES);
        const double mb = child_peak_rss_mb([&] { return open_text_to_ready(path); });
        QFile::remove(path);
        std::printf("text_256mb_peak_rss_mb: %.0f\n", mb);
        std::fflush(stdout);
    }
    {
        const QString path = dir.filePath(QStringLiteral("book_1000_pages.pdf"));
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly))
            return 1;
        file.write(QByteArray::fromStdString(book_pdf(1000)));
        file.close();
        int pipe_ends[2];
        if (::pipe(pipe_ends) != 0)
            return 1;
        // The fork's own peak is of no use here: it would take in its readers' peaks.
        PdfPeak peak;
        if (child_peak_rss_mb([&] { return open_pdf_to_ready(path, pipe_ends[1]); }) < 0 ||
            ::read(pipe_ends[0], &peak, sizeof peak) != sizeof peak)
            peak = PdfPeak{};
        ::close(pipe_ends[0]);
        ::close(pipe_ends[1]);
        std::printf("pdf1000_peak_rss_mb: %.0f\n", peak.self_mb);
        std::printf("pdf1000_peak_rss_bound_mb: %.0f\n",
                    3 * peak.text_units * 2 / (1024.0 * 1024.0) + 150);
        std::printf("pdf1000_text_utf16_mb: %.1f\n", peak.text_units * 2 / (1024.0 * 1024.0));
        std::printf("pdf1000_reader_peak_rss_mb: %.0f\n", peak.readers_mb);
        std::fflush(stdout);
    }
    {
        const QString path = dir.filePath(QStringLiteral("token_10mb.txt"));
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly))
            return 1;
        file.write(QByteArray(10 * 1000 * 1000, 'x'));
        file.close();
        // The median of three runs, each in a fresh process.
        std::vector<double> runs;
        for (int i = 0; i < 3; ++i) {
            int pipe_ends[2];
            if (::pipe(pipe_ends) != 0)
                return 1;
            const double mb = child_peak_rss_mb([&] {
                double ms = -1;
                const int status = open_text_to_ready(path, &ms);
                (void)::write(pipe_ends[1], &ms, sizeof ms);
                return status;
            });
            double ms = -1;
            if (mb < 0 || ::read(pipe_ends[0], &ms, sizeof ms) != sizeof ms)
                ms = -1;
            ::close(pipe_ends[0]);
            ::close(pipe_ends[1]);
            runs.push_back(ms);
        }
        std::sort(runs.begin(), runs.end());
        std::printf("single_token_10mb_to_ready_ms: %.0f\n", runs[1]);
    }
    return 0;
}

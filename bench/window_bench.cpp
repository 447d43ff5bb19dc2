// Benchmarks of the real main window; prints "name: value" lines and asserts nothing.
//
// Runs under the offscreen platform; when Xvfb is installed it then starts its own server
// and runs again in a child under the xcb platform, whose lines end in "_xvfb".
// Options: --no-xvfb skips the second run; ZELVO_BENCH_UPDATES_ONLY=1 stops after the word
// updates (no 35-second playback, no start-up runs).
#include "app/rsvp_app.h"
#include "bench_timing.h"
#include "core/tick_timer.h"
#include "persistence/prefs_store.h"
#include "tests/support/window_peer.h"
#include "ui/bookmark_list.h"
#include "ui/dialogs.h"
#include "ui/disclosure_label.h"
#include "ui/real_slider.h"
#include "ui/theme.h"

#include <QAction>
#include <QApplication>
#include <QDeadlineTimer>
#include <QEventLoop>
#include <QFontMetricsF>
#include <QLabel>
#include <QPlainTextEdit>
#include <QProcess>
#include <QPushButton>
#include <QScreen>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>
#include <QWindow>

#include <fstream>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <vector>

namespace {

using zelvo::RSVPApp;
using zelvo::RSVPAppPeer;

using clock_type = std::chrono::steady_clock;

using zelvo::bench::micros_since;
using zelvo::bench::percentile;

QString g_suffix; // "" under offscreen, "_xvfb" in the Xvfb child

void print(const char *name, double value, int decimals = 1)
{
    std::printf("%s%s: %.*f\n", name, qPrintable(g_suffix), decimals, value);
    std::fflush(stdout);
}

// A reproducible text of `words` words: lengths 1 to 9, some punctuation and numbers.
QString make_text(int words)
{
    QString text;
    text.reserve(qsizetype(words) * 7);
    std::uint32_t state = 12345;
    auto next = [&state] {
        state = state * 1664525u + 1013904223u;
        return state >> 8;
    };
    for (int i = 0; i < words; ++i) {
        if (i > 0)
            text.append(next() % 23 == 0 ? QLatin1Char('\n') : QLatin1Char(' '));
        const std::uint32_t kind = next() % 50;
        if (kind == 0) {
            text.append(QString::number(next() % 100000));
            continue;
        }
        const int length = 1 + int(next() % 9);
        for (int k = 0; k < length; ++k)
            text.append(QChar(u'a' + char16_t(next() % 26)));
        if (kind < 4)
            text.append(QLatin1Char('.'));
        else if (kind < 8)
            text.append(QLatin1Char(','));
    }
    return text;
}

// Runs the idle callbacks that the last update queued (the centring), and nothing else.
void run_idle_callbacks()
{
    QCoreApplication::sendPostedEvents(nullptr, QEvent::MetaCall);
}

/// The window's widget or timer of that object name.
template<typename T> T *named(RSVPApp &app, const char *name)
{
    return app.findChild<T *>(QLatin1String(name));
}

void click(RSVPApp &app, const char *button)
{
    named<QPushButton>(app, button)->click();
}

/// Goes to the word at index as a drag of the position slider does.
void seek(RSVPApp &app, qsizetype index)
{
    named<zelvo::RealSlider>(app, "progress_scale")->set_value(double(index + 1));
}

/// Times the word updates of playback from the word at index `from`: each of `count` ticks
/// shows the next word and arms the next tick, whose timer event is then sent at once rather
/// than after the word's delay.
std::vector<double> time_updates(RSVPApp &app, qsizetype from, int count)
{
    seek(app, from);
    click(app, "play_button");
    QCoreApplication::processEvents(); // the layout and paint that Play starts
    auto *tick = named<zelvo::TickTimer>(app, "tick_timer");
    std::vector<double> times;
    times.reserve(std::size_t(count));
    for (int k = 0; k < count && tick->is_active(); ++k) {
        const auto start = clock_type::now();
        tick->fire_now();
        run_idle_callbacks();
        times.push_back(micros_since(start));
    }
    click(app, "pause_button");
    return times;
}

/// Turns the event loop until a long text, made ready on a worker, is in the window.
void wait_prepared(const RSVPApp &app)
{
    while (RSVPAppPeer::preparing(app))
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 5);
}

void prepare_text(RSVPApp &app, const QString &text)
{
    named<QPlainTextEdit>(app, "text_in")->setPlainText(text);
    click(app, "prepare_button");
    wait_prepared(app);
    run_idle_callbacks();
}

void bench_word_updates_and_prepare(RSVPApp &app)
{
    constexpr int BIG = 1'700'000;
    constexpr int SAMPLES = 400;
    const QString big = make_text(BIG);
    named<QPlainTextEdit>(app, "text_in")->setPlainText(big);
    QCoreApplication::processEvents();

    if (std::getenv("ZELVO_BENCH_UPDATES_ONLY"))
        std::printf("(updates only)\n");
    const auto start = clock_type::now();
    click(app, "prepare_button");
    wait_prepared(app);
    const double prepare_ms = micros_since(start) / 1000.0;
    const bool ready = named<QLabel>(app, "status")->text().startsWith(QLatin1String("Ready:"));
    run_idle_callbacks();
    print("prepare_10mb_bytes", double(big.toUtf8().size()), 0);
    print("prepare_10mb_ms", ready ? prepare_ms : -1);

    // No position is written in the middle of the timed ticks.
    RSVPAppPeer::set_position_save_interval(app, std::numeric_limits<qint64>::max());
    const qsizetype n = RSVPAppPeer::words(app).size();
    std::vector<double> big_times;
    const struct
    {
        const char *name;
        qsizetype from; // the ticks show the words after it
    } regions[] = {{"word_update_us_p99_start", 0},
                   {"word_update_us_p99_middle", n / 2 - 1},
                   {"word_update_us_p99_end", n - SAMPLES - 1}};
    for (const auto &region : regions) {
        const auto part = time_updates(app, region.from, SAMPLES);
        print(region.name, percentile(part, 99));
        big_times.insert(big_times.end(), part.begin(), part.end());
    }
    const double big_median = percentile(big_times, 50);
    print("word_update_words", double(n), 0);
    print("word_update_us_median", big_median);
    print("word_update_us_p99", percentile(big_times, 99));

    // The progress readout alone (its part of every word update above), at positions spread
    // over the whole document.
    std::vector<double> readout_times;
    for (int k = 0; k < 3 * SAMPLES; ++k) {
        seek(app, qsizetype(k) * (n - 1) / (3 * SAMPLES - 1));
        const auto start = clock_type::now();
        RSVPAppPeer::update_progress_readout(app);
        readout_times.push_back(micros_since(start));
    }
    print("progress_update_us_median", percentile(readout_times, 50), 2);
    // A speed change: the delays of the six pace classes and the readout worked out anew.
    seek(app, n / 3);
    auto *speed = named<zelvo::RealSlider>(app, "wpm_scale");
    std::vector<double> recompute_times;
    for (int k = 0; k < 101; ++k) {
        const auto start = clock_type::now();
        speed->set_value(k % 2 ? 450 : 300);
        recompute_times.push_back(micros_since(start) / 1000.0);
    }
    print("time_left_recompute_ms", percentile(recompute_times, 50), 4);

    prepare_text(app, make_text(100));
    std::vector<double> small_times;
    for (int round = 0; round < 3 * SAMPLES / 100; ++round) {
        // Words 2 to 100: a tick on the last word would end the text instead.
        const auto part = time_updates(app, 0, 99);
        small_times.insert(small_times.end(), part.begin(), part.end());
    }
    const double small_median = percentile(small_times, 50);
    print("word_update_us_median_100_words", small_median);
    print("word_update_growth", big_median / small_median, 3);

    // Near its ends a 100-word document shows fewer than 97 context tokens; its middle four
    // words show all 97, as nearly every word of the large document does.
    std::vector<double> full_span_times;
    for (int round = 0; round < 3 * SAMPLES / 4; ++round) {
        const auto part = time_updates(app, 47, 4);
        full_span_times.insert(full_span_times.end(), part.begin(), part.end());
    }
    const double full_span_median = percentile(full_span_times, 50);
    print("word_update_us_median_100_words_full_span", full_span_median);
    print("word_update_growth_full_span", big_median / full_span_median, 3);
    RSVPAppPeer::set_position_save_interval(app, zelvo::POSITION_SAVE_WHILE_PLAYING_MS);
}

// Times real playback: for each tick, how far from its ideal time it fired. The ideal times are
// the first tick's deadline and then the sum of the delays armed since, so that a tick that
// waits for its delay from when it was armed, not from when it was due, counts as late.
class TickRecorder : public QObject
{
public:
    explicit TickRecorder(RSVPApp &app) : m_tick(named<zelvo::TickTimer>(app, "tick_timer"))
    {
        // Connected after the window's own connection: runs once the tick has re-armed.
        connect(m_tick, &zelvo::TickTimer::timeout, this, [this] { fired(); });
    }

    /// Play has armed the first tick: the schedule starts there.
    void started() { m_ideal = m_tick->deadline(); }

    std::vector<double> errors_ms;
    /// The last tick's lateness against the schedule, with its sign.
    double drift_ms = 0;

private:
    void fired()
    {
        drift_ms = std::chrono::duration<double, std::milli>(m_tick->fired_at() - m_ideal).count();
        errors_ms.push_back(std::abs(drift_ms));
        if (m_tick->is_active())
            m_ideal += std::chrono::milliseconds(m_tick->interval());
    }

    zelvo::TickTimer *m_tick;
    clock_type::time_point m_ideal;
};

void bench_tick_error(RSVPApp &app)
{
    QStringList words;
    for (int i = 0; i < 500; ++i)
        words << QStringLiteral("word%1").arg(QChar(u'a' + i % 26));
    prepare_text(app, words.join(QLatin1Char(' ')));
    named<zelvo::RealSlider>(app, "wpm_scale")->set_value(900);
    QCoreApplication::processEvents();

    TickRecorder recorder(app);
    click(app, "play_button");
    recorder.started();
    QEventLoop loop;
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, &loop, [&] {
        if (!RSVPAppPeer::playing(app))
            loop.quit();
    });
    poll.start(50);
    loop.exec();
    print("tick_count", double(recorder.errors_ms.size()), 0);
    print("tick_error_ms_median", percentile(recorder.errors_ms, 50), 3);
    print("tick_error_ms_p99", percentile(recorder.errors_ms, 99), 3);
    print("tick_drift_ms_500_words", recorder.drift_ms, 3);
}

// --- start-up: a child process that shows the window and reports once it is exposed ---

/// The lowest contrast, over every theme on this desktop and on a dark one, of the word, the
/// pivot letter, the context text and its current word, and the window's text.
void bench_theme_contrast()
{
    QPalette dark(QColor(0x35, 0x35, 0x35), QColor(0x30, 0x30, 0x30));
    dark.setColor(QPalette::WindowText, QColor(0xf0, 0xf0, 0xf0));
    double lowest = 21;
    for (const QPalette &desktop : {zelvo::desktop_palette(), dark}) {
        for (zelvo::ThemeName name : {zelvo::ThemeName::System, zelvo::ThemeName::Light,
                                      zelvo::ThemeName::Dark, zelvo::ThemeName::Sepia}) {
            const zelvo::ThemeColours c = zelvo::theme_colours(name, desktop);
            for (const auto &[fore, back] :
                 {std::pair{c.display_text, c.display_background},
                  {c.pivot, c.display_background},
                  {c.context_text, c.context_background},
                  {c.context_current, c.context_background},
                  {c.window.color(QPalette::WindowText), c.window.color(QPalette::Window)}})
                lowest = std::min(lowest, zelvo::contrast_ratio(fore, back));
        }
    }
    print("theme_min_contrast_ratio", lowest, 2);
}

/// The largest move of the word display on screen over the first Play (which closes the source
/// panel), a load with its Cancel button, its cancel, the panels opened and closed, and after a
/// new window size the source panel opened and Play and Pause again, at the sizes people use.
void bench_word_shift(RSVPApp &app)
{
    // A socket that queues the connection and never answers: the load runs until cancelled.
    const int silent = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    if (silent < 0 || ::bind(silent, reinterpret_cast<sockaddr *>(&address), length) != 0 ||
        ::listen(silent, 8) != 0 ||
        ::getsockname(silent, reinterpret_cast<sockaddr *>(&address), &length) != 0) {
        std::printf("word_shift_px_max: no loopback socket, skipped\n");
        return;
    }
    const int port = ntohs(address.sin_port);
    int largest = 0;
    for (const QSize size : {QSize(900, 640), QSize(720, 520), QSize(1200, 1000), QSize(1280, 800),
                             QSize(1366, 768), QSize(1440, 900), QSize(1920, 1080)}) {
        app.resize(size);
        QCoreApplication::processEvents();
        prepare_text(app, make_text(2000));
        named<zelvo::RealSlider>(app, "progress_scale")->set_value(1);
        const auto where = [&app] {
            for (int i = 0; i < 5; ++i)
                QCoreApplication::processEvents();
            return named<QWidget>(app, "word_text")->mapToGlobal(QPoint());
        };
        QPoint before = where();
        const auto measure = [&] {
            const QPoint moved = where() - before;
            largest = std::max({largest, std::abs(moved.x()), std::abs(moved.y())});
        };
        click(app, "play_button");
        measure();
        click(app, "pause_button");
        measure();
        named<QWidget>(app, "url_var")
            ->setProperty("text", QStringLiteral("http://127.0.0.1:%1/").arg(port));
        Q_EMIT named<zelvo::DisclosureLabel>(app, "source_disclosure")->clicked();
        measure();
        click(app, "load_url_button");
        measure();
        click(app, "cancel_load_button");
        measure();
        for (const char *triangle :
             {"context_disclosure", "context_disclosure", "source_disclosure"}) {
            Q_EMIT named<zelvo::DisclosureLabel>(app, triangle)->clicked();
            measure();
        }
        // A new size places everything anew; from there on the word stays again.
        app.resize(size + QSize(10, 0));
        before = where();
        Q_EMIT named<zelvo::DisclosureLabel>(app, "source_disclosure")->clicked();
        measure();
        click(app, "play_button");
        measure();
        click(app, "pause_button");
        measure();
    }
    ::close(silent);
    print("word_shift_px_max", largest, 0);
}

/// A cell's width with the window full screen on a 1920 px wide screen (where there is one).
void bench_full_screen_cell(RSVPApp &app)
{
    const QScreen *screen = app.screen();
    if (!screen || screen->geometry().width() != 1920)
        return;
    named<QAction>(app, "full_screen_action")->trigger();
    QDeadlineTimer deadline(5000);
    while (!deadline.hasExpired() && app.geometry() != screen->geometry())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    for (int i = 0; i < 10; ++i)
        QCoreApplication::processEvents();
    if (app.geometry() == screen->geometry()) {
        const auto *display = named<QWidget>(app, "word_text");
        print("fullscreen_word_cell_px_1920",
              QFontMetricsF(display->font()).horizontalAdvance(QLatin1Char('0')), 1);
    }
    named<QAction>(app, "full_screen_action")->trigger();
    QCoreApplication::processEvents();
}

int startup_child(int argc, char **argv)
{
    QApplication application(argc, argv);
    zelvo::RSVPApp window;
    window.winId(); // creates the native window, so its expose event can be watched
    struct ExposeWatch : QObject
    {
        bool eventFilter(QObject *watched, QEvent *event) override
        {
            if (event->type() == QEvent::Expose && static_cast<QWindow *>(watched)->isExposed()) {
                // Reported after the repaint that this expose event starts.
                QTimer::singleShot(0, [] {
                    std::printf("shown\n");
                    std::fflush(stdout);
                    QCoreApplication::exit(0);
                });
            }
            return false;
        }
    } watch;
    window.windowHandle()->installEventFilter(&watch);
    window.show();
    return application.exec();
}

void bench_startup(const QString &self)
{
    std::vector<double> times;
    for (int run = 0; run < 5; ++run) {
        QProcess child;
        const auto start = clock_type::now();
        child.start(self, {QStringLiteral("--startup-child")});
        QDeadlineTimer deadline(20000);
        QByteArray out;
        while (!out.contains("shown") && !deadline.hasExpired() &&
               (child.state() != QProcess::NotRunning || child.bytesAvailable() > 0)) {
            child.waitForReadyRead(50);
            out += child.readAllStandardOutput();
        }
        if (out.contains("shown"))
            times.push_back(micros_since(start) / 1000.0);
        child.kill();
        child.waitForFinished(5000);
    }
    print("startup_ms", times.empty() ? -1 : percentile(times, 50));
}

// Answers every dialog at once: the bookmark prompt with a fixed label.
class AnsweringDialogs : public zelvo::Dialogs
{
public:
    void information(QWidget *, const QString &, const QString &) override {}
    void error(QWidget *, const QString &, const QString &) override {}
    std::optional<QString> open_file(QWidget *, const QString &, const QStringList &) override
    {
        return std::nullopt;
    }
    std::optional<QString> text_prompt(QWidget *, const QString &, const QString &,
                                       const QString &) override
    {
        return QStringLiteral("bench");
    }
};

/// The window's thread with a million bookmarks for one document: the Prepare that lists
/// them, and a bookmark added, gone to and removed (each until the window is idle again).
void bench_million_bookmarks()
{
    constexpr int MARKS = 1'000'000;
    constexpr int WORDS = 5000;
    const QString text = make_text(WORDS);
    {
        std::ofstream out(zelvo::prefs_path(), std::ios::binary | std::ios::trunc);
        out << R"({"doc_bookmarks": {")" << zelvo::_doc_text_fingerprint(text).toStdString()
            << R"(": [)";
        for (int i = 0; i < MARKS; ++i)
            out << (i ? "," : "") << R"({"index": )" << i % WORDS << R"(, "label": "mark )" << i
                << R"("})";
        out << "]}}\n";
    }
    AnsweringDialogs dialogs;
    RSVPApp window(&dialogs);
    window.show();
    QCoreApplication::processEvents();
    named<QPlainTextEdit>(window, "text_in")->setPlainText(text);
    QCoreApplication::processEvents();
    const auto timed_ms = [](auto &&step) {
        const auto start = clock_type::now();
        step();
        QCoreApplication::processEvents();
        return micros_since(start) / 1000.0;
    };
    print("bookmarks_1e6_prepare_ms", timed_ms([&] {
              click(window, "prepare_button");
              wait_prepared(window);
          }));
    // The list is read on a worker: the window's longest step until it shows.
    auto *list = named<zelvo::BookmarkList>(window, "bookmark_listbox");
    const auto listing = clock_type::now();
    double longest = 0;
    while (list->count() == 0 && micros_since(listing) < 60e6) {
        longest = std::max(longest, timed_ms([] {}));
        QThread::msleep(1);
    }
    print("bookmarks_1e6_listed_ms", micros_since(listing) / 1000.0);
    print("bookmarks_1e6_event_gap_ms_max", longest);
    print("bookmarks_1e6_listed", list->count(), 0);
    print("bookmarks_1e6_add_ms", timed_ms([&] { click(window, "mark_button"); }));
    list->set_current_row(MARKS / 2);
    print("bookmarks_1e6_go_ms", timed_ms([&] { click(window, "go_button"); }));
    print("bookmarks_1e6_remove_ms", timed_ms([&] { click(window, "remove_button"); }));
}

int run_benchmarks(int argc, char **argv)
{
    QApplication application(argc, argv);
    {
        zelvo::RSVPApp window;
        window.show();
        QCoreApplication::processEvents();
        bench_word_updates_and_prepare(window);
        if (std::getenv("ZELVO_BENCH_UPDATES_ONLY"))
            return 0;
        bench_tick_error(window);
        bench_word_shift(window);
        bench_full_screen_cell(window);
    }
    bench_theme_contrast();
    bench_million_bookmarks();
    bench_startup(QCoreApplication::applicationFilePath());
    return 0;
}

// Starts Xvfb on a display it picks itself and runs the benchmarks again under xcb.
void run_under_xvfb(const QString &self)
{
    const QString xvfb = QStandardPaths::findExecutable(QStringLiteral("Xvfb"));
    if (xvfb.isEmpty()) {
        std::printf("xvfb: not installed, skipped\n");
        return;
    }
    QProcess server;
    server.start(xvfb,
                 {QStringLiteral("-displayfd"), QStringLiteral("1"), QStringLiteral("-screen"),
                  QStringLiteral("0"), QStringLiteral("1920x1080x24"), QStringLiteral("-nolisten"),
                  QStringLiteral("tcp")});
    QByteArray number;
    QDeadlineTimer deadline(10000);
    while (!number.contains('\n') && !deadline.hasExpired() &&
           server.state() != QProcess::NotRunning) {
        server.waitForReadyRead(200);
        number += server.readAllStandardOutput();
    }
    if (!number.contains('\n')) {
        std::printf("xvfb: did not start, skipped\n");
        server.kill();
        server.waitForFinished(3000);
        return;
    }
    QProcess child;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("DISPLAY"),
               QStringLiteral(":") + QString::fromLatin1(number.trimmed()));
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    child.setProcessEnvironment(env);
    child.setProcessChannelMode(QProcess::ForwardedChannels);
    child.start(self, {QStringLiteral("--xvfb-child")});
    child.waitForFinished(600000);
    server.terminate();
    if (!server.waitForFinished(3000))
        server.kill();
}

} // namespace

int main(int argc, char **argv)
{
    const QByteArray mode = argc > 1 ? QByteArray(argv[1]) : QByteArray();
    // The window reads (and may write) its preferences file: keep it in a temporary home.
    QTemporaryDir home;
    if (qEnvironmentVariableIsEmpty("ZELVO_BENCH_HOME")) {
        qputenv("ZELVO_BENCH_HOME", home.path().toUtf8());
        qputenv("HOME", home.path().toUtf8());
        qputenv("XDG_CONFIG_HOME", (home.path() + QStringLiteral("/config")).toUtf8());
    }
    qInstallMessageHandler([](QtMsgType, const QMessageLogContext &, const QString &) {});

    if (mode == "--startup-child")
        return startup_child(argc, argv);
    if (mode == "--xvfb-child") {
        g_suffix = QStringLiteral("_xvfb");
        return run_benchmarks(argc, argv);
    }
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    const int status = run_benchmarks(argc, argv);
    if (mode != "--no-xvfb") {
        // Under the offscreen platform still, for the path of this program.
        QCoreApplication app(argc, argv);
        run_under_xvfb(QCoreApplication::applicationFilePath());
    }
    return status;
}

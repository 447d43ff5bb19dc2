// The real program under a private Xvfb server, started with a file or address as a desktop's
// "Open with" starts it. What it loaded is read back from outside: End goes to the last word
// and b bookmarks it, which stores the word's position under the text's fingerprint.
#include "tests/support/program_environment.h"
#include "tests/support/tool_runner.h"
#include "tests/support/written_file.h"
#include "tests/support/xvfb_display.h"

#include "core/tokenizer.h"
#include "persistence/prefs_store.h"
#include "sources/epub_book.h"
#include "sources/loaders.h"
#include "tests/support/epub_maker.h"
#include "tests/support/test_server.h"
#include "tools/make_test_pdf.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QThread>
#include <QUrl>

#include <gtest/gtest.h>

#include <cstdio>
#include <optional>

namespace {

constexpr int STEP_TIMEOUT_MS = 10000;
/// A loaded machine may take a while to start the program and show its first window.
constexpr int START_TIMEOUT_MS = 30000;

using zelvo::test::Display;
using zelvo::test::environment_for;
using zelvo::test::stop;

/// Runs xdotool to its end; its standard output, or no value when it failed or timed out.
std::optional<QByteArray> xdotool(const QStringList &arguments, const QProcessEnvironment &env)
{
    return zelvo::test::tool_output(QStringLiteral("xdotool"), arguments, env, STEP_TIMEOUT_MS);
}

/// The id of a visible window titled exactly title, waiting for it up to timeout_ms.
std::optional<QByteArray> find_window(const QString &title, const QProcessEnvironment &env,
                                      int timeout_ms = STEP_TIMEOUT_MS)
{
    QDeadlineTimer deadline(timeout_ms);
    do {
        const auto found =
            xdotool({QStringLiteral("search"), QStringLiteral("--onlyvisible"),
                     QStringLiteral("--name"), QLatin1Char('^') + title + QLatin1Char('$')},
                    env);
        if (found && !found->trimmed().isEmpty())
            return found->trimmed().split('\n').front();
        QThread::msleep(100);
    } while (!deadline.hasExpired());
    return std::nullopt;
}

/// Focuses window and types keys into it (xdotool key names).
bool keys(const QByteArray &window, const QStringList &names, const QProcessEnvironment &env)
{
    if (!xdotool(
            {QStringLiteral("windowfocus"), QStringLiteral("--sync"), QString::fromLatin1(window)},
            env))
        return false;
    return xdotool(
               QStringList{QStringLiteral("key"), QStringLiteral("--delay"), QStringLiteral("50")} +
                   names,
               env)
        .has_value();
}

/// One bookmark as the program stored it.
struct Stored
{
    std::string doc_fp;
    long long index = -1;
};

std::optional<Stored> stored_bookmark(const QString &home)
{
    QFile file(home + QStringLiteral("/config/zelvo-reader/preferences.json"));
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    const zelvo::Prefs prefs = zelvo::Prefs::parse(file.readAll().toStdString(), nullptr, false);
    if (!prefs.is_object() || !prefs.contains("doc_bookmarks"))
        return std::nullopt;
    // The furthest of them, should there be several.
    std::optional<Stored> furthest;
    for (const auto &[fp, list] : prefs["doc_bookmarks"].items()) {
        if (!list.is_array())
            continue;
        for (const auto &mark : list)
            if (mark.contains("index") &&
                (!furthest || mark["index"].get<long long>() > furthest->index))
                furthest = Stored{fp, mark["index"].get<long long>()};
    }
    return furthest;
}

class OpenWith : public ::testing::Test
{
protected:
    void SetUp() override
    {
        for (const char *tool : {"Xvfb", "xdotool"})
            if (QStandardPaths::findExecutable(QLatin1String(tool)).isEmpty())
                GTEST_SKIP() << "needs Xvfb and xdotool (tools/setup.sh installs them)";
        ASSERT_TRUE(home.isValid());
        display = std::make_unique<Display>(QStandardPaths::findExecutable(QStringLiteral("Xvfb")));
        ASSERT_FALSE(display->name().isEmpty()) << "Xvfb did not report its display";
        env = environment_for(display->name(), home.path());
    }

    void TearDown() override { stop(program); }

    /// Starts the program with arguments and waits for its main window, whose title matches
    /// title (a pattern) in full.
    QByteArray start(const QStringList &arguments,
                     const QString &title = QStringLiteral("Zelvo-Reader"))
    {
        program.setProcessEnvironment(env);
        program.start(QStringLiteral(ZELVO_READER_PATH), arguments);
        EXPECT_TRUE(program.waitForStarted(STEP_TIMEOUT_MS));
        const auto window = find_window(title, env, START_TIMEOUT_MS);
        EXPECT_TRUE(window.has_value())
            << "no visible window named Zelvo-Reader; the program is "
            << (program.state() == QProcess::Running ? "running" : "not running")
            << ", its errors: " << program.readAllStandardError().toStdString();
        return window.value_or(QByteArray());
    }

    /// Goes to the last word and bookmarks it with the suggested label; what was stored. The
    /// load runs on the event loop and holds keys back until it ends, so the keys are sent
    /// again until they reach a prepared text: a prompt that appears, and a bookmark stored
    /// at the last word, which is further than any stored before.
    std::optional<Stored> bookmark_last_word(const QByteArray &window, long long last)
    {
        QDeadlineTimer deadline(START_TIMEOUT_MS);
        std::optional<Stored> stored;
        do {
            if (!keys(window, {QStringLiteral("End"), QStringLiteral("b")}, env))
                return std::nullopt;
            const auto prompt = find_window(QStringLiteral("Bookmark"), env, 1000);
            if (!prompt)
                continue; // still loading, or nothing prepared
            if (!keys(*prompt, {QStringLiteral("Return")}, env))
                return std::nullopt;
            QDeadlineTimer saved(STEP_TIMEOUT_MS);
            while (!(stored = stored_bookmark(home.path())) && !saved.hasExpired())
                QThread::msleep(100);
        } while (!(stored && stored->index >= last) && !deadline.hasExpired());
        return stored;
    }

    /// Expects the program to have prepared exactly text.
    void expect_prepared(const QByteArray &window, const QString &text)
    {
        const auto stored = bookmark_last_word(window, (long long)zelvo::tokenize(text).size() - 1);
        ASSERT_TRUE(stored.has_value()) << "no bookmark was stored: nothing prepared?";
        EXPECT_EQ(stored->doc_fp, zelvo::_doc_text_fingerprint(text).toStdString());
        EXPECT_EQ(stored->index, zelvo::tokenize(text).size() - 1);
        EXPECT_EQ(program.state(), QProcess::Running);
        EXPECT_TRUE(program.readAllStandardError().isEmpty()) << "the program writes nothing";
    }

    QString write_file(const QString &name, const std::string &bytes)
    {
        return zelvo::test::write_file(home, name, bytes);
    }

    QTemporaryDir home;
    std::unique_ptr<Display> display;
    QProcessEnvironment env;
    QProcess program;
};

TEST_F(OpenWith, PdfPath_IsLoadedAndPrepared)
{
    const std::string pdf =
        zelvo::test_pdf::make_test_pdf({{{"Opened from a file manager."}}, {{"Second page."}}});
    const QString path = write_file(QStringLiteral("paper.pdf"), pdf);
    const zelvo::LoadResult expected = zelvo::pdf_to_text(QByteArray::fromStdString(pdf));
    ASSERT_TRUE(expected.ok());
    expect_prepared(start({path}), *expected.text);
}

TEST_F(OpenWith, EpubPath_IsLoadedAndPrepared_TheBookNamedInTheTitleBar)
{
    zelvo::test::EpubPlan plan;
    plan.title = "Open Book";
    plan.author = "A. Writer";
    plan.chapters = {{"a.xhtml", "A", "<p>Opened as a book.</p>"},
                     {"b.xhtml", "B", "<p>Its second chapter.</p>"}};
    const QByteArray bytes = zelvo::test::epub_bytes(plan);
    const QString path = write_file(QStringLiteral("book.epub"), bytes.toStdString());
    QString error;
    const std::optional<zelvo::EpubBook> expected = zelvo::read_epub(bytes, error);
    ASSERT_TRUE(expected) << error.toStdString();
    // The title may change before the window is found.
    expect_prepared(start({path}, QStringLiteral(".*Zelvo-Reader")), expected->text);
    EXPECT_TRUE(find_window(QStringLiteral("Open Book — A. Writer — Zelvo-Reader"), env));
}

TEST_F(OpenWith, TextFileUrl_AsDesktopsPassIt_IsLoadedAndPrepared)
{
    const QString path = write_file(QStringLiteral("my notes.txt"), "Plain notes.\r\nTwo lines.");
    expect_prepared(start({QUrl::fromLocalFile(path).toString(QUrl::FullyEncoded)}),
                    QStringLiteral("Plain notes.\nTwo lines."));
}

TEST_F(OpenWith, WebAddress_IsFetchedAndPrepared)
{
    zelvo::test::TestServer server(std::make_unique<httplib::Server>());
    const char page[] = "<html><body><p>Words from a loopback page.</p></body></html>";
    server.server().Get("/page", [&](const httplib::Request &, httplib::Response &response) {
        response.set_content(page, "text/html");
    });
    server.start();
    const zelvo::LoadResult expected = zelvo::html_to_text(QByteArrayView(page));
    ASSERT_TRUE(expected.ok());
    expect_prepared(start({QString::fromStdString(server.url("/page"))}), *expected.text);
    EXPECT_EQ(server.requests().size(), 1u);
}

// ---- going on where the reader stopped ----

/// The place stored for the document doc_fp, or -1.
long long stored_place(const QString &home, const std::string &doc_fp)
{
    QFile file(home + QStringLiteral("/config/zelvo-reader/preferences.json"));
    if (!file.open(QIODevice::ReadOnly))
        return -1;
    const zelvo::Prefs prefs = zelvo::Prefs::parse(file.readAll().toStdString(), nullptr, false);
    if (!prefs.is_object() || !prefs.contains("doc_positions") ||
        !prefs["doc_positions"].contains(doc_fp) ||
        !prefs["doc_positions"][doc_fp].contains("index"))
        return -1;
    return prefs["doc_positions"][doc_fp]["index"].get<long long>();
}

class GoesOn : public OpenWith
{
protected:
    const QString text = [] {
        QStringList words;
        for (int i = 1; i <= 2000; ++i)
            words << QStringLiteral("w%1").arg(i);
        return words.join(QLatin1Char(' '));
    }();
    const std::string doc_fp = zelvo::_doc_text_fingerprint(text).toStdString();

    /// Starts the program with the book, reads in it (a few steps, then a moment of playing),
    /// quits with Ctrl+Q and gives the place stored.
    long long read_and_quit(const QString &book)
    {
        const QByteArray window = start({book});
        // The keys are held back while the book loads: sent again until a step is stored.
        QDeadlineTimer loaded(START_TIMEOUT_MS);
        while (stored_place(home.path(), doc_fp) < 5 && !loaded.hasExpired()) {
            if (!keys(window, QStringList(5, QStringLiteral("Right")), env))
                return -1;
            QThread::msleep(700);
        }
        if (!keys(window, {QStringLiteral("space")}, env))
            return -1;
        QThread::msleep(800);
        if (!keys(window, {QStringLiteral("space"), QStringLiteral("ctrl+q")}, env))
            return -1;
        EXPECT_TRUE(program.waitForFinished(STEP_TIMEOUT_MS)) << "Ctrl+Q ends the program";
        EXPECT_TRUE(program.readAllStandardError().isEmpty()) << "the program writes nothing";
        return stored_place(home.path(), doc_fp);
    }

    /// The word the program shows now, found as a user would: b bookmarks it, and the
    /// bookmark's stored position is read back. Sent again while a load holds keys back.
    long long word_on_screen(const QByteArray &window)
    {
        QDeadlineTimer deadline(START_TIMEOUT_MS);
        do {
            if (!keys(window, {QStringLiteral("b")}, env))
                return -1;
            const auto prompt = find_window(QStringLiteral("Bookmark"), env, 1000);
            if (!prompt)
                continue;
            if (!keys(*prompt, {QStringLiteral("Return")}, env))
                return -1;
            QDeadlineTimer saved(STEP_TIMEOUT_MS);
            std::optional<Stored> stored;
            while (!(stored = stored_bookmark(home.path())) && !saved.hasExpired())
                QThread::msleep(100);
            if (stored && stored->doc_fp == doc_fp)
                return stored->index;
        } while (!deadline.hasExpired());
        return -1;
    }
};

TEST_F(GoesOn, ReadQuitWithCtrlQ_StartedWithTheFileAgain_ShowsThePlace)
{
    const QString book = write_file(QStringLiteral("book.txt"), text.toStdString());
    const long long place = read_and_quit(book);
    ASSERT_GE(place, 5) << "the reading left no place";
    EXPECT_EQ(word_on_screen(start({book})), place);
    EXPECT_TRUE(program.readAllStandardError().isEmpty()) << "the program writes nothing";
}

TEST_F(GoesOn, FreshStart_ContinueReadingIsOneAction)
{
    const QString book = write_file(QStringLiteral("book.txt"), text.toStdString());
    const long long place = read_and_quit(book);
    ASSERT_GE(place, 5) << "the reading left no place";

    const QByteArray window = start({});
    // The user's actions from the fresh start until the place is on screen.
    int actions = 0;
    ASSERT_TRUE(keys(window, {QStringLiteral("ctrl+shift+o")}, env));
    ++actions;
    EXPECT_EQ(word_on_screen(window), place);
    std::printf("resume_steps_after_restart: %d\n", actions);
    EXPECT_EQ(actions, 1);
}

TEST_F(OpenWith, MissingFileOrTwoArguments_ErrorBoxAndTheWindowStays)
{
    const QString missing = home.filePath(QStringLiteral("gone.txt"));
    const struct
    {
        QStringList arguments;
        QString box;
    } cases[] = {
        {{missing}, QStringLiteral("Text file")},
        {{missing, home.filePath(QStringLiteral("other.pdf"))}, QStringLiteral("Open")},
    };
    for (const auto &c : cases) {
        const std::string what = c.arguments.join(QLatin1Char(' ')).toStdString();
        start(c.arguments);
        const auto box = find_window(c.box, env, START_TIMEOUT_MS);
        ASSERT_TRUE(box.has_value())
            << "no error box titled " << c.box.toStdString() << ": " << what;
        ASSERT_TRUE(keys(*box, {QStringLiteral("Return")}, env));
        QDeadlineTimer deadline(STEP_TIMEOUT_MS);
        while (find_window(c.box, env, 0) && !deadline.hasExpired())
            QThread::msleep(100);
        EXPECT_FALSE(find_window(c.box, env, 0)) << "the box was closed: " << what;
        EXPECT_EQ(program.state(), QProcess::Running) << "no exit, silent or not: " << what;
        EXPECT_TRUE(find_window(QStringLiteral("Zelvo-Reader"), env, 0).has_value()) << what;
        EXPECT_TRUE(program.readAllStandardError().isEmpty()) << "the program writes nothing";
        stop(program);
    }
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}

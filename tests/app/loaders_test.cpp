// The three loaders of the main window, against a real HTTP server on 127.0.0.1 and real files.
#include "hooked_dialogs.h"

#include "../support/hostile_files.h"
#include "core/context_span.h"
#include "sources/loaders.h"
#include "sources/parse_job.h"
#include "tests/support/crash_quietly.h"
#include "tests/support/job_run.h"
#include "tests/support/print_qstring.h"
#include "tests/support/pulse.h"
#include "tests/support/test_server.h"
#include "tools/make_test_pdf.h"
#include "ui/bookmark_list.h"
#include "ui/paste_fill.h"

#include <QAction>
#include <QDir>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QElapsedTimer>
#include <QFileOpenEvent>
#include <QLineEdit>
#include <QLocale>
#include <QMenu>
#include <QMenuBar>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QPointer>
#include <QRegularExpression>
#include <QTextDocument>
#include <QTimer>
#include <QUrl>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <csignal>
#include <functional>
#include <limits>
#include <memory>
#include <string>
#include <thread>

namespace zelvo {
namespace {

using Peer = RSVPAppPeer;
using test::Pulse;
using test::TestServer;

// This is the status text after a load that succeeded but brought no words. The empty web page,
// the empty PDFs and the empty text file all compare against it, which sets them apart from the
// "load failed" texts.
const QString NO_WORDS =
    QStringLiteral("No words found. Paste text or load URL / PDF / text file.");
// Compared whole and in order with what the dialog was given, so a reordered or renamed entry
// fails the cancel test as much as a missing one does.
const QStringList PDF_FILTERS = {QStringLiteral("PDF files (*.pdf)"),
                                 QStringLiteral("All files (*)")};
const QStringList TEXT_FILTERS = {QStringLiteral("Text files (*.txt)"),
                                  QStringLiteral("Markdown (*.md)"), QStringLiteral("CSV (*.csv)"),
                                  QStringLiteral("All files (*)")};

// Title, heading and paragraph carry the words that must come through. Script, style and noscript
// each hold some text too, and that text must not appear in the paste area.
const char PAGE_HTML[] = "<html><head><title>Zelvo page</title><script>var x = 1;</script>"
                         "<style>p{}</style></head><body><h1>Heading</h1>"
                         "<noscript>Enable scripts</noscript><p>One two three.</p></body></html>";
// What the page must become, one line per block: "Zelvo", "page", "Heading", "One", "two" and
// "three." make the 6 words that the status line reports in the tests using this page.
const char PAGE_TEXT[] = "Zelvo page\nHeading\nOne two three.";

/// A loader test: a window whose dialogs also note the status line while they are open.
class LoaderTest : public HookedAppTest
{
protected:
    // Every call sets the dialog hook again, so a test that wants a hook of its own has to install
    // it after open(), as LoadRunning_FromTheStatusUntilTheFailureBoxIsClosed does.
    RSVPApp &open()
    {
        RSVPApp &w = open_hooked_window();
        hooked.on_open = [this](const QString &) { status_while_open << status_text(); };
        return w;
    }

    /// Clicks the named load button and lets the load run to its end.
    void load(const char *button_name)
    {
        // The click only starts the load, which then runs on the event loop. Without finish_load()
        // the checks that follow would look at a window still loading.
        click(button_name);
        finish_load();
    }

    /// Answers the next file dialog with path and loads through the named button.
    void choose(const QString &path, const char *button_name)
    {
        // The answer is queued before the click because the dialog is asked for during it. With
        // nothing queued the dialog counts as cancelled, which the _Cancelled_ tests rely on.
        hooked.file_answers.push_back(path);
        load(button_name);
    }

    // Expects exactly one dialog since the list was last cleared, so tests that loop have to clear
    // hooked.shown after each round.
    void expect_one_dialog(const QString &kind, const QString &title, const QString &text)
    {
        // An ASSERT leaves only this helper and not the calling test, but it does keep shown[0]
        // from being read on an empty list.
        ASSERT_EQ(hooked.shown.size(), 1u);
        EXPECT_EQ(hooked.shown[0].kind, kind);
        EXPECT_EQ(hooked.shown[0].title, title);
        EXPECT_EQ(hooked.shown[0].text, text);
    }

    // This is the widget's text, which can differ from the loaded text. Characters the area cannot
    // hold, and very long lines, have to be checked through Peer::words and Peer::doc_fp instead.
    QString paste_text() const { return paste_area()->toPlainText(); }
    QLineEdit *url_field() const { return child<QLineEdit>("url_var"); }
    QLabel *status_label() const { return child<QLabel>("status"); }
    QPushButton *cancel_button() const { return button("cancel_load_button"); }
    BookmarkList *bookmark_list() const { return child<BookmarkList>("bookmark_listbox"); }
    void set_url(const QString &url) { url_field()->setText(url); }

    /// A preferences file whose Open Recent holds one source of kind ("text", "url", ...).
    void write_recent_source(const char *kind, const QString &source)
    {
        // The source goes into the JSON as it stands, so it must hold no quote or backslash. Both
        // values are passed to one arg() call, so a percent sign in an address is not taken for
        // another placeholder. Call this before open(), since the window under test has to find
        // the file when it starts.
        write_prefs(QStringLiteral(R"({"recent_sources": [{"kind": "%1",
            "fingerprint": "", "source": "%2"}]})")
                        .arg(QLatin1StringView(kind), source)
                        .toUtf8());
    }

    /// A window with a prepared text, which every failed load must leave alone.
    RSVPApp &open_with_prepared_text()
    {
        // The result is always the same starting point: 4 words, with the position on index 2, the
        // third word. A load that wrongly prepared something or reset the position would therefore
        // show, because a fresh text starts at index 0.
        RSVPApp &w = open();
        prepare(QStringLiteral("kept text of four"));
        // An earlier window may have left the same text's place stored: start from word 1.
        seek_to(0);
        // Two steps forward from index 0 give index 2, a place that neither a reset to the start
        // nor a jump to the end (index 3) would leave behind.
        click("forward_button");
        click("forward_button");
        EXPECT_EQ(Peer::index(w), 2);
        return w;
    }

    // Checks the visible text, the word list, the position and the fingerprint separately, since a
    // half-done load could change one of them and leave the others. It holds only while nobody has
    // moved off index 2, so steps that test further input come after it.
    void expect_prepared_text_kept(RSVPApp &w)
    {
        EXPECT_EQ(paste_text(), "kept text of four");
        EXPECT_EQ(Peer::words(w).size(), 4);
        EXPECT_EQ(Peer::index(w), 2);
        EXPECT_EQ(Peer::doc_fp(w), _doc_text_fingerprint(QStringLiteral("kept text of four")));
    }

    // Gets one entry per dialog, in the order they open, the file dialog included. It is not
    // emptied by open(), so tests that compare the whole list clear it first, while others look at
    // last() only.
    QStringList status_while_open;
};

// Starts a server that answers one path. The caller must keep the returned pointer for as long as
// loads may reach the server.
std::unique_ptr<TestServer> serve(const std::string &path, std::string body,
                                  const std::string &content_type, int status = 200)
{
    auto server = std::make_unique<TestServer>(std::make_unique<httplib::Server>());
    // The handler owns its body and content type, as it runs after serve() has returned and its
    // parameters are gone. It is registered before start(), so no request can arrive ahead of it.
    server->server().Get(path, [body = std::move(body), content_type,
                                status](const httplib::Request &, httplib::Response &response) {
        response.status = status;
        response.set_content(body, content_type);
    });
    server->start();
    return server;
}

// ---- Load URL ---------------------------------------------------------------------------

TEST_F(LoaderTest, LoadUrl_EmptyOrBlankField_AsksForAUrlAndChangesNothing)
{
    // A null field and one with only blanks and a tab must be treated alike: the field is trimmed
    // before it is judged empty.
    for (const QString &field : {QString(), QStringLiteral("  \t ")}) {
        RSVPApp &w = open();
        set_url(field);
        paste_area()->setPlainText(QStringLiteral("untouched"));
        load("load_url_button");
        expect_one_dialog(QStringLiteral("information"), QStringLiteral("Load URL"),
                          QStringLiteral("Enter a URL first."));
        // The status keeps its starting text and the word list stays empty although the paste area
        // holds "untouched". The refused click neither starts a load nor prepares what happens to
        // be there.
        EXPECT_EQ(status_text(), "Load or paste text, then Prepare.");
        EXPECT_EQ(paste_text(), "untouched");
        EXPECT_TRUE(Peer::words(w).empty());
        // The next round expects exactly one dialog again, so this round's box has to go.
        hooked.shown.clear();
    }
}

TEST_F(LoaderTest, LoadUrl_Page_FillsThePasteAreaAndPrepares)
{
    const auto server = serve("/page", PAGE_HTML, "text/html; charset=utf-8");
    RSVPApp &w = open();
    // Has to exist before the load begins, as the "Loading URL…" text is replaced by the end of it
    // and could not be found afterwards.
    PaintedTexts painted(status_label());
    paste_area()->setPlainText(QStringLiteral("old text that goes away"));
    // Blanks in front and a blank with a tab behind: the request must go out for the trimmed
    // address, while the field itself is left as typed.
    const QString field =
        QStringLiteral("  ") + QString::fromStdString(server->url("/page")) + QStringLiteral(" \t");
    set_url(field);
    // The focus starts in the URL field so that finding it on the main window afterwards proves
    // that the load moved it.
    url_field()->setFocus();

    load("load_url_button");

    EXPECT_TRUE(hooked.shown.empty());
    EXPECT_EQ(paste_text(), PAGE_TEXT);
    EXPECT_EQ(status_text(), "Ready: 6 words. Press Play.");
    EXPECT_EQ(Peer::words(w).size(), 6);
    EXPECT_EQ(Peer::doc_fp(w), _doc_text_fingerprint(QString::fromUtf8(PAGE_TEXT)));
    EXPECT_EQ(url_field()->text(), field) << "the URL field keeps what the user typed";
    EXPECT_TRUE(main_window_has_focus()) << "Prepare takes the focus to the main window";
    EXPECT_TRUE(painted.texts.contains(QStringLiteral("Loading URL…")))
        << "the status is drawn before the fetch blocks the loop";
    // The ASSERT guards the index below and also shows that the page is fetched once, with no
    // trial request before it.
    ASSERT_EQ(server->requests().size(), 1u);
    EXPECT_EQ(server->requests()[0].path, "/page") << "fetched without the blanks";
}

TEST_F(LoaderTest, LoadUrl_PdfOnTheWeb_PreparesItsPages)
{
    // Neither the path, which has no .pdf ending, nor the mixed case of the content type may keep
    // this body from being read as a PDF.
    const std::string pdf = test_pdf::make_test_pdf({{{"First page"}}, {{}}, {{"Third page"}}});
    const auto server = serve("/paper", pdf, "Application/PDF");
    open();
    set_url(QString::fromStdString(server->url("/paper")));
    load("load_url_button");
    // Pages are joined by a blank line. "First page", an empty page and "Third page" give two line
    // breaks on each side of nothing, hence the four in a row. An empty page keeps its place
    // instead of vanishing.
    EXPECT_EQ(paste_text(), "First page\n\n\n\nThird page");
    EXPECT_EQ(status_text(), "Ready: 4 words. Press Play.");
}

// A page whose only text sits in script and noscript is a load that succeeded with an empty
// result. It replaces the old text and says that no words were found, where a failed load would
// have left "something" in place.
TEST_F(LoaderTest, LoadUrl_PageWithoutText_EmptiesThePasteArea)
{
    const auto server =
        serve("/hidden",
              "<html><head><script>a()</script></head><body><noscript>x</noscript></body></html>",
              "text/html");
    RSVPApp &w = open();
    paste_area()->setPlainText(QStringLiteral("something"));
    set_url(QString::fromStdString(server->url("/hidden")));
    load("load_url_button");
    EXPECT_TRUE(paste_text().isEmpty());
    EXPECT_EQ(status_text(), NO_WORDS);
    EXPECT_TRUE(Peer::words(w).empty());
}

TEST_F(LoaderTest, LoadUrl_Failures_ErrorBoxThenFailureStatus)
{
    // The server is made first because one of the addresses below needs its port.
    const auto server = serve("/missing", "gone", "text/plain", 404);
    const struct
    {
        QString url;
        QString message_part; ///< empty: the whole message is the rejection
    } cases[] = {
        {QStringLiteral("example.com/page"), {}},
        {QStringLiteral("ftp://example.com/file.txt"), {}},
        {QStringLiteral("http:/no-host"), {}},
        // No scheme but a port, and a blank in the host: the parser's own texts never show.
        {QStringLiteral("127.0.0.1:%1/page").arg(server->port()), {}},
        {QStringLiteral("http://exa mple.com/"), {}},
        {QStringLiteral("exa mple.com"), {}},
        {QString::fromStdString(server->url("/missing")), QStringLiteral("404")},
    };
    // Each round opens a window with the kept text, so that damage done by one address cannot hide
    // behind the damage of an earlier one.
    for (const auto &c : cases) {
        RSVPApp &w = open_with_prepared_text();
        set_url(c.url);
        // The list is compared whole further down, so entries left by the round before would make
        // it fail.
        status_while_open.clear();
        load("load_url_button");
        ASSERT_EQ(hooked.shown.size(), 1u) << c.url.toStdString();
        EXPECT_EQ(hooked.shown[0].kind, "error");
        EXPECT_EQ(hooked.shown[0].title, "Load URL");
        // Rejected addresses share one fixed sentence that tells the user what to type. For the
        // 404 only the number is checked, as the rest of that message is not what this test is
        // about.
        if (c.message_part.isEmpty())
            EXPECT_EQ(hooked.shown[0].text,
                      "Please enter a full URL starting with http:// or https://");
        else
            EXPECT_TRUE(hooked.shown[0].text.contains(c.message_part))
                << hooked.shown[0].text.toStdString();
        EXPECT_EQ(status_while_open, QStringList{QStringLiteral("Loading URL…")})
            << "the failure status comes only after the box is closed";
        EXPECT_EQ(status_text(), "URL load failed.");
        expect_prepared_text_kept(w);
        hooked.shown.clear();
    }
    EXPECT_EQ(server->requests().size(), 1u) << "rejected addresses are never fetched";
}

TEST_F(LoaderTest, LoadUrl_DuringPlayback_FailureLeavesItPlayingSuccessPauses)
{
    const auto server = serve("/page", PAGE_HTML, "text/html");
    RSVPApp &w = open();
    // With 200 words playback has plenty left to show while the first load fails, so it does not
    // end by itself before the check.
    prepare(numbered_words(200));
    click("play_button");
    ASSERT_TRUE(Peer::playing(w));

    set_url(QStringLiteral("nonsense"));
    load("load_url_button");
    EXPECT_EQ(status_text(), "URL load failed.");
    EXPECT_TRUE(Peer::playing(w)) << "a failed load does not stop playback";
    // The flag and the timer are checked separately: playback that claims to run without an armed
    // tick would never move on to the next word.
    EXPECT_TRUE(Peer::tick_armed(w));

    set_url(QString::fromStdString(server->url("/page")));
    load("load_url_button");
    EXPECT_FALSE(Peer::playing(w));
    EXPECT_FALSE(Peer::tick_armed(w));
    // A load that succeeds replaces the text being played, so playback stops, its tick is disarmed
    // and the position returns to the first word of the new text.
    EXPECT_EQ(Peer::index(w), 0);
    EXPECT_EQ(status_text(), "Ready: 6 words. Press Play.");
}

// ---- Open PDF… ---------------------------------------------------------------------------

TEST_F(LoaderTest, LoadPdf_Cancelled_ChangesNothing)
{
    RSVPApp &w = open_with_prepared_text();
    // Taken from the window instead of written out, since the status after preparing and stepping
    // is not what this test is about. It only has to be the same afterwards.
    const QString status_before = status_text();
    // No answer is queued, so the dialog comes back as cancelled. No load begins, which is why a
    // plain click without finish_load() is enough.
    click("open_pdf_button");
    ASSERT_EQ(hooked.shown.size(), 1u);
    EXPECT_EQ(hooked.shown[0].kind, "open_file");
    EXPECT_EQ(hooked.shown[0].title, "Choose PDF");
    EXPECT_EQ(hooked.shown[0].extra, PDF_FILTERS);
    EXPECT_EQ(status_text(), status_before);
    expect_prepared_text_kept(w);
}

// The local counterpart of LoadUrl_PdfOnTheWeb_PreparesItsPages. The same joining rule applies:
// the empty middle page leaves four line breaks between "Alpha beta" and "Gamma", and 2 + 0 + 1
// words make 3.
TEST_F(LoaderTest, LoadPdf_ThreePagesMiddleEmpty_FillsAndPrepares)
{
    open();
    PaintedTexts painted(status_label());
    const QString path = write_file(
        QStringLiteral("three.pdf"),
        QByteArray::fromStdString(test_pdf::make_test_pdf({{{"Alpha beta"}}, {{}}, {{"Gamma"}}})));
    // The paste area gets the focus first, so that the later check on the main window shows a real
    // change.
    paste_area()->setFocus();
    choose(path, "open_pdf_button");
    EXPECT_EQ(hooked.shown.size(), 1u) << "only the file dialog";
    EXPECT_EQ(paste_text(), "Alpha beta\n\n\n\nGamma");
    EXPECT_EQ(status_text(), "Ready: 3 words. Press Play.");
    EXPECT_TRUE(main_window_has_focus());
    EXPECT_TRUE(painted.texts.contains(QStringLiteral("Reading PDF…")));
}

TEST_F(LoaderTest, LoadPdf_WithoutText_NoWordsFound)
{
    // A document with no pages gives an empty text. Two pages without any text lines give two
    // empty strings joined by "\n\n". Neither has a word in it, so both end with the same status
    // although their paste texts differ.
    const struct
    {
        const char *name;
        std::vector<test_pdf::Page> pages;
        const char *text;
    } cases[] = {
        {"empty.pdf", {}, ""},
        {"scan.pdf", {{{}, true}, {{}, true}}, "\n\n"},
    };
    for (const auto &c : cases) {
        RSVPApp &w = open();
        paste_area()->setPlainText(QStringLiteral("words before"));
        choose(write_file(QString::fromLatin1(c.name),
                          QByteArray::fromStdString(test_pdf::make_test_pdf(c.pages))),
               "open_pdf_button");
        EXPECT_EQ(paste_text(), c.text) << c.name;
        EXPECT_EQ(status_text(), NO_WORDS) << c.name;
        EXPECT_TRUE(Peer::words(w).empty());
        // The text has been replaced in both rounds even though nothing readable came in: a PDF
        // without words is a success, not a failure that keeps "words before".
        hooked.shown.clear();
    }
}

TEST_F(LoaderTest, LoadPdf_Failures_ErrorBoxThenFailureStatus)
{
    // One file exists but is no PDF, the other does not exist. They fail at different stages of
    // the load and must still look the same to the user, apart from the message.
    const QString not_a_pdf =
        write_file(QStringLiteral("notes.txt"), QByteArrayLiteral("just some text, no PDF"));
    const QString missing = home.filePath(QStringLiteral("missing.pdf"));
    for (const QString &path : {not_a_pdf, missing}) {
        RSVPApp &w = open_with_prepared_text();
        status_while_open.clear();
        choose(path, "open_pdf_button");
        // Entry 0 is the file dialog and entry 1 the error box. The ASSERT has to come before
        // shown[1] is read.
        ASSERT_EQ(hooked.shown.size(), 2u);
        EXPECT_EQ(hooked.shown[1].kind, "error");
        EXPECT_EQ(hooked.shown[1].title, "PDF");
        // Only a message that is not blank is asked for, since the two causes have different
        // wordings.
        EXPECT_FALSE(hooked.shown[1].text.trimmed().isEmpty());
        // last() is the status under the error box. The entry before it was noted under the file
        // dialog, when the load had not begun and the old status was still showing.
        EXPECT_EQ(status_while_open.last(), "Reading PDF…");
        EXPECT_EQ(status_text(), "PDF load failed.");
        expect_prepared_text_kept(w);
        hooked.shown.clear();
    }
}

TEST_F(LoaderTest, LoadPdf_DocumentReaderMissing_ErrorBoxSaysSo)
{
    // This test program has no document reader beside it, as an install that lost it.
    set_parse_worker_program(QString());
    const QString pdf = write_file(QStringLiteral("one.pdf"),
                                   QByteArray::fromStdString(test_pdf::make_test_pdf({{{"One"}}})));
    // The file is a good PDF, so the failure can only come from the reader that is not there. The
    // load must report this by name and must not fall back to some other way of reading the file.
    RSVPApp &w = open_with_prepared_text();
    choose(pdf, "open_pdf_button");
    ASSERT_EQ(hooked.shown.size(), 2u);
    EXPECT_EQ(hooked.shown[1].kind, "error");
    EXPECT_EQ(hooked.shown[1].title, "PDF");
    EXPECT_EQ(hooked.shown[1].text, "The PDF could not be read: the document reader (zelvo-parse) "
                                    "is not installed beside the program.");
    EXPECT_EQ(status_text(), "PDF load failed.");
    expect_prepared_text_kept(w);
}

// ---- "All files" -----------------------------------------------------------------------

/// The patterns of a filter entry such as "Text files (*.txt *.md)".
QStringList filter_patterns(const QString &filter)
{
    // The last pair of brackets is taken, so brackets inside the name do no harm: "Notes (old)
    // (*.txt *.md)" gives "*.txt" and "*.md". An entry with no brackets, or with the closing one
    // first, gives an empty list, which then matches no name.
    const qsizetype open = filter.lastIndexOf(QLatin1Char('('));
    const qsizetype close = filter.lastIndexOf(QLatin1Char(')'));
    if (open < 0 || close < open)
        return {};
    return filter.mid(open + 1, close - open - 1).split(QLatin1Char(' '), Qt::SkipEmptyParts);
}

// A name matches when one of the entry's patterns does. fromWildcard() anchors the pattern to the
// whole name, so "*.txt" takes "notes.txt" but not "notes.txt.bak".
bool filter_matches(const QString &filter, const QString &name)
{
    const QStringList patterns = filter_patterns(filter);
    return std::any_of(patterns.begin(), patterns.end(), [&](const QString &pattern) {
        return QRegularExpression::fromWildcard(pattern, Qt::CaseInsensitive)
            .match(name)
            .hasMatch();
    });
}

TEST_F(LoaderTest, OpenDialogs_AllFilesFilter_ListsNamesWithoutADot)
{
    // A licence folder's names: "GPL-3" and "BSD" have no dot and must be listed too.
    const QStringList names = {QStringLiteral("GPL-3"),     QStringLiteral("BSD"),
                               QStringLiteral("COPYING"),   QStringLiteral("notes.txt"),
                               QStringLiteral("paper.pdf"), QStringLiteral("archive.tar.gz")};
    RSVPApp &w = open();
    // The PDF button, the text button and the menu's open action each build their own list of
    // filters, so each is opened in turn. No answers are queued: all three dialogs end as
    // cancelled and the one window serves for all.
    const std::function<void()> openers[] = {
        [this] { click("open_pdf_button"); }, [this] { click("open_text_button"); },
        [&w] { w.findChild<QAction *>(QStringLiteral("open_action"))->trigger(); }};
    for (const auto &open_dialog : openers) {
        // Cleared before the dialog opens, so that shown[0] belongs to the opener of this round.
        hooked.shown.clear();
        open_dialog();
        ASSERT_EQ(hooked.shown.size(), 1u);
        const QStringList filters = hooked.shown[0].extra;
        ASSERT_FALSE(filters.isEmpty());
        EXPECT_EQ(filters.last(), "All files (*)") << hooked.shown[0].title.toStdString();
        for (const QString &name : names)
            EXPECT_TRUE(filter_matches(filters.last(), name))
                << name.toStdString() << " " << hooked.shown[0].title.toStdString();
        // The check itself tells the old pattern apart.
        EXPECT_FALSE(filter_matches(QStringLiteral("All files (*.*)"), QStringLiteral("GPL-3")));
    }
}

// ---- Open Text… --------------------------------------------------------------------------

TEST_F(LoaderTest, LoadText_Cancelled_ChangesNothing)
{
    RSVPApp &w = open_with_prepared_text();
    // As with the PDF button, the status has to be the same before and after, whatever it says.
    const QString status_before = status_text();
    click("open_text_button");
    ASSERT_EQ(hooked.shown.size(), 1u);
    EXPECT_EQ(hooked.shown[0].kind, "open_file");
    EXPECT_EQ(hooked.shown[0].title, "Choose text file");
    EXPECT_EQ(hooked.shown[0].extra, TEXT_FILTERS);
    EXPECT_EQ(status_text(), status_before);
    expect_prepared_text_kept(w);
}

TEST_F(LoaderTest, LoadText_Decodes)
{
    // A byte order mark at the very start is dropped, while one inside the text is a character
    // like others and stays. The lone byte E9 is Latin-1 and incomplete as UTF-8, so it turns into
    // one U+FFFD instead of failing the load. Both "\r\n" and a single "\r" become "\n".
    const struct
    {
        const char *name;
        QByteArray bytes;
        QString text;
    } cases[] = {
        {"bom.txt", QByteArrayLiteral("\xEF\xBB\xBFHello world"), QStringLiteral("Hello world")},
        {"inner_bom.txt", QByteArrayLiteral("a \xEF\xBB\xBF b"), QStringLiteral("a \uFEFF b")},
        {"latin1.txt", QByteArrayLiteral("caf\xE9"), QStringLiteral("caf\uFFFD")},
        {"crlf.md", QByteArrayLiteral("one\r\ntwo\rthree\n"), QStringLiteral("one\ntwo\nthree\n")},
    };
    for (const auto &c : cases) {
        open();
        choose(write_file(QString::fromLatin1(c.name), c.bytes), "open_text_button");
        EXPECT_EQ(paste_text(), c.text) << c.name;
        // The one dialog is the file dialog. A second entry would be an error box.
        EXPECT_EQ(hooked.shown.size(), 1u) << "decoding never fails";
        hooked.shown.clear();
    }
}

TEST_F(LoaderTest, LoadText_CrLfAndLf_SameDocumentSameBookmarks)
{
    RSVPApp &w = open();
    PaintedTexts painted(status_label());
    // The first file sets the reference: its fingerprint is kept, and a bookmark is stored under
    // it at index 2.
    choose(write_file(QStringLiteral("lf.txt"), QByteArrayLiteral("alpha beta\ngamma delta\n")),
           "open_text_button");
    EXPECT_EQ(status_text(), "Ready: 4 words. Press Play.");
    EXPECT_TRUE(painted.texts.contains(QStringLiteral("Reading text file…")));
    const QString lf_fingerprint = Peer::doc_fp(w);
    click("forward_button");
    click("forward_button");
    // The label has to be queued before the click, which asks for it in a prompt.
    hooked.prompt_answers.push_back(QStringLiteral("Here"));
    click("mark_button");
    ASSERT_EQ(Peer::bookmarks(w).size(), 1u);

    choose(
        write_file(QStringLiteral("crlf.txt"), QByteArrayLiteral("alpha beta\r\ngamma delta\r\n")),
        "open_text_button");
    // Line ends are unified before the fingerprint is taken. If they were not, the second file
    // would count as another document and its bookmark list would come up empty.
    EXPECT_EQ(Peer::doc_fp(w), lf_fingerprint);
    ASSERT_EQ(bookmark_list()->count(), 1);
    // The row counts from 1 while the position counts from 0, so the bookmark at index 2 reads
    // "word 3 / 4".
    EXPECT_EQ(bookmark_list()->row_text(0), "Here  (word 3 / 4)");
}

// The text button means text, whatever the file holds, in contrast to the open action, which looks
// at the content. The result is compared with decode_text_file() on the same bytes, as nobody
// could usefully write out the expected characters by hand.
TEST_F(LoaderTest, LoadText_PdfUnderAllFiles_ReadAsText)
{
    RSVPApp &w = open();
    const QByteArray pdf = QByteArray::fromStdString(test_pdf::make_test_pdf({{{"Inside"}}}));
    choose(write_file(QStringLiteral("paper.pdf"), pdf), "open_text_button");
    EXPECT_EQ(hooked.shown.size(), 1u) << "no failure";
    EXPECT_EQ(paste_text(), decode_text_file(pdf));
    EXPECT_FALSE(Peer::words(w).empty());
}

// A file of zero bytes is read successfully: it empties the paste area and reports no words, with
// no error box.
TEST_F(LoaderTest, LoadText_EmptyFile_NoWordsFound)
{
    RSVPApp &w = open();
    paste_area()->setPlainText(QStringLiteral("something"));
    choose(write_file(QStringLiteral("empty.txt"), QByteArray()), "open_text_button");
    EXPECT_TRUE(paste_text().isEmpty());
    EXPECT_EQ(status_text(), NO_WORDS);
    EXPECT_TRUE(Peer::words(w).empty());
}

TEST_F(LoaderTest, LoadText_Failures_SystemMessageThenFailureStatus)
{
    // A folder can be named in a dialog's answer just as a file can. It exists, so its message
    // must differ from that of the file that is gone.
    const QString folder = home.filePath(QStringLiteral("a_folder"));
    ASSERT_TRUE(QDir().mkpath(folder));
    const struct
    {
        QString path;
        QString system_words;
    } cases[] = {
        {home.filePath(QStringLiteral("deleted.txt")), QStringLiteral("No such file or directory")},
        {folder, QStringLiteral("Is a directory")},
    };
    for (const auto &c : cases) {
        RSVPApp &w = open_with_prepared_text();
        status_while_open.clear();
        choose(c.path, "open_text_button");
        ASSERT_EQ(hooked.shown.size(), 2u);
        EXPECT_EQ(hooked.shown[1].kind, "error");
        EXPECT_EQ(hooked.shown[1].title, "Text file");
        EXPECT_TRUE(hooked.shown[1].text.contains(c.system_words))
            << hooked.shown[1].text.toStdString();
        // The entry under the error box, not the one under the file dialog that came first. It
        // shows that the reading status stays until the box is closed.
        EXPECT_EQ(status_while_open.last(), "Reading text file…");
        EXPECT_EQ(status_text(), "Text file load failed.");
        expect_prepared_text_kept(w);
        hooked.shown.clear();
    }
}

// ---- Loads on the event loop: alive, progress, cancel, isolation --------------------------

/// Every text the status line showed, sampled every 2 ms.
struct StatusTrail
{
    // The slot keeps a pointer to this object and to the label, so the object must stay where it
    // was made and the label must outlive it. A text shown for less than the sampling time can be
    // missed, so tests ask for a minimum of progress texts and not for an exact list.
    explicit StatusTrail(QLabel *status)
    {
        clock.start();
        timer.setInterval(2);
        QObject::connect(&timer, &QTimer::timeout, [this, status] {
            // A text is noted only when it differs from the one before, so the list holds changes
            // and not samples. seen_ms grows in the same step, which keeps index k of both lists
            // about the same text.
            if (texts.isEmpty() || texts.last() != status->text()) {
                texts << status->text();
                seen_ms << clock.elapsed();
            }
        });
        timer.start();
    }
    /// The shortest time between two texts that start with prefix but the last of them.
    qint64 shortest_gap_ms(const QString &prefix) const
    {
        // Each gap is measured one text late, so the final one is never counted: the last count
        // may follow closely on the one before. Texts seen at 0, 100, 200 and 210 ms give 100, not
        // 10. With fewer than three matching texts nothing is measured and the largest possible
        // value comes back, which passes a lower bound, so tests check the number of texts as
        // well.
        qint64 shortest = std::numeric_limits<qint64>::max();
        qsizetype last = -1, before_last = -1;
        for (qsizetype k = 0; k < texts.size(); ++k) {
            // A text equal to the prefix is the plain status without a count, so it is no
            // progress.
            if (!texts[k].startsWith(prefix) || texts[k] == prefix)
                continue;
            if (before_last >= 0)
                shortest = std::min(shortest, seen_ms[last] - seen_ms[before_last]);
            before_last = last;
            last = k;
        }
        return shortest;
    }
    QElapsedTimer clock;
    // The time at which each entry of texts was first seen, in milliseconds since the trail began.
    QList<qint64> seen_ms;
    QStringList starting_with(const QString &prefix) const
    {
        QStringList found;
        for (const QString &t : texts)
            if (t.startsWith(prefix) && t != prefix)
                found << t;
        return found;
    }
    QTimer timer;
    QStringList texts;
};

// Signal 0 delivers nothing and only asks whether the process can be signalled. One that has ended
// but has not been reaped still counts as existing. The pid must be above 0, because 0 addresses
// the caller's own process group and would always succeed.
bool process_exists(qint64 pid)
{
    return ::kill(pid_t(pid), 0) == 0;
}

class LiveLoadTest : public LoaderTest
{
protected:
    /// A window with a prepared text, its position and one bookmark, all of which a failed or
    /// cancelled load must leave alone.
    RSVPApp &open_with_marked_text()
    {
        // The bookmark "Spot" lands on index 2, where the prepared text was left.
        RSVPApp &w = open_with_prepared_text();
        hooked.prompt_answers.push_back(QStringLiteral("Spot"));
        click("mark_button");
        EXPECT_EQ(Peer::bookmarks(w).size(), 1u);
        EXPECT_EQ(Peer::index(w), 2);
        // Dialogs are counted from here on, so that the first entry a test sees is its own file
        // dialog or error box.
        hooked.shown.clear();
        return w;
    }

    // Goes beyond the text and the position: the bookmark must survive both in the data and in the
    // visible list, and the window must have left its loading state, with the cancel button hidden
    // again.
    void expect_everything_kept(RSVPApp &w)
    {
        expect_prepared_text_kept(w);
        ASSERT_EQ(Peer::bookmarks(w).size(), 1u);
        EXPECT_EQ(Peer::bookmarks(w)[0].label, "Spot");
        EXPECT_EQ(bookmark_list()->count(), 1);
        EXPECT_FALSE(Peer::load_running(w));
        EXPECT_FALSE(cancel_button()->isVisible());
    }

    /// Two pages that never finish, so that each of two readers has one.
    QString forms_pdf()
    {
        return write_file(QStringLiteral("forms.pdf"),
                          QByteArray::fromStdString(test_pdf::make_form_explosion_pdf(40, 2)));
    }

    /// A killed reader is gone at once; a loaded machine may take a moment to reap it.
    static void expect_ended(const QList<qint64> &pids)
    {
        // An empty list checks nothing, so callers that depend on readers wait for their pids
        // first. The check for a pid above 0 is needed because process_exists(0) stays true for as
        // long as the test runs.
        for (const qint64 pid : pids) {
            EXPECT_GT(pid, 0);
            EXPECT_TRUE(wait_until([pid] { return !process_exists(pid); }, 3000))
                << "reader " << pid << " ended";
        }
    }
};

TEST_F(LiveLoadTest, StalledServer_WindowAliveInputHeldBackEscCancels)
{
    test::SilentServer silent;
    RSVPApp &w = open_with_marked_text();
    EXPECT_FALSE(cancel_button()->isVisible()) << "shown only while a load runs";
    set_url(QStringLiteral("http://127.0.0.1:%1/slow").arg(silent.port()));
    // Counts turns of the event loop. It is started before the click so that a fetch blocking the
    // loop would leave the count standing still.
    Pulse pulse;
    click("load_url_button");
    // Checked straight after the click with no waiting: the load is marked as running, and the
    // cancel button shown, before control returns to the event loop.
    ASSERT_TRUE(Peer::load_running(w));
    EXPECT_TRUE(cancel_button()->isVisible());
    EXPECT_EQ(status_text(), "Loading URL…");
    // However busy the machine, the event loop keeps turning while the server stays silent.
    EXPECT_TRUE(wait_until([&] { return pulse.ticks >= 15; }, 30000))
        << "the event loop keeps turning during the fetch";
    // The load must still be running here, or the input below would meet an idle window and prove
    // nothing about being held back.
    ASSERT_TRUE(Peer::load_running(w));

    // Nothing the user does reaches the window while the load runs.
    paste_area()->setFocus();
    // Typing, the buttons and the keys would each leave a trace: a changed paste text, a new word
    // list or a position other than 2. expect_everything_kept() looks for these after the cancel.
    QTest::keyClicks(paste_area(), QStringLiteral("typed"));
    QTest::mouseClick(button("prepare_button"), Qt::LeftButton);
    QTest::mouseClick(button("forward_button"), Qt::LeftButton);
    w.setFocus();
    QTest::keyClick(&w, Qt::Key_Space);
    QTest::keyClick(&w, Qt::Key_Right);
    click("open_pdf_button"); // another load is refused before its dialog
    EXPECT_TRUE(hooked.shown.empty());
    EXPECT_FALSE(Peer::playing(w));
    EXPECT_TRUE(Peer::load_running(w));
    EXPECT_EQ(status_text(), "Loading URL…");

    // Escape is the one key that gets through during a load. It goes to the main window, which was
    // given the focus above.
    QTest::keyClick(&w, Qt::Key_Escape);
    // The cancel has happened by the time the key press is handled: no waiting.
    EXPECT_EQ(status_text(), "Loading cancelled.");
    expect_everything_kept(w);
    EXPECT_TRUE(hooked.shown.empty()) << "a cancel shows no box";

    // Afterwards the window takes input again.
    QTest::keyClick(&w, Qt::Key_Right);
    // One step from index 2 gives 3. This shows that the hold on input ended with the load, and
    // also that the earlier Right key was dropped and not saved up for later.
    EXPECT_EQ(Peer::index(w), 3);
}

TEST_F(LiveLoadTest, SlowDrip_ProgressOnTheStatusLineThenPrepared)
{
    // Built to a size of 5916 bytes: 400 paragraphs with two words each, which is where the 800
    // words at the end come from. The server's handlers refer to this string, so it is declared
    // before the server and outlives it.
    std::string body = "<html><body>";
    for (int i = 0; i < 400; ++i)
        body += "<p>drip " + std::to_string(i) + "</p>";
    body += "</body></html>";
    auto server = std::make_unique<TestServer>(std::make_unique<httplib::Server>());
    server->server().Get("/drip", [&body](const httplib::Request &, httplib::Response &r) {
        // The full size is announced up front, which is what lets the status line say "of" a
        // total. The provider is then called again with a growing offset until that size has been
        // sent.
        r.set_content_provider(body.size(), "text/html",
                               [&body](std::size_t offset, std::size_t, httplib::DataSink &sink) {
                                   std::this_thread::sleep_for(std::chrono::milliseconds(60));
                                   // 5916 / 6 + 1 is 987, so five full pieces reach 4935 and the
                                   // sixth carries the remaining 981 bytes. At 60 ms each the body
                                   // takes about a third of a second, long enough for several
                                   // progress texts.
                                   const std::size_t piece = body.size() / 6 + 1;
                                   // Cut to what is left, so that the last piece does not read
                                   // past the end of the body.
                                   sink.write(body.data() + offset,
                                              std::min(piece, body.size() - offset));
                                   return true;
                               });
    });
    server->start();
    open();
    set_url(QString::fromStdString(server->url("/drip")));
    // The trail and the pulse both have to be running before the load starts, as they see only
    // what happens from then on.
    StatusTrail trail(status_label());
    Pulse pulse;
    load("load_url_button");
    // The prefix ends in a blank, so the plain "Loading URL…" shown at the start does not count as
    // progress.
    const QStringList progress = trail.starting_with(QStringLiteral("Loading URL… "));
    EXPECT_GE(progress.size(), 3) << trail.texts.join(QLatin1Char('|')).toStdString();
    // The total is formatted with the C locale here, so the expected text does not change with the
    // language of the machine.
    for (const QString &p : progress)
        EXPECT_TRUE(p.endsWith(QStringLiteral(" of ") +
                               QLocale::c().formattedDataSize(qint64(body.size()), 1,
                                                              QLocale::DataSizeTraditionalFormat)))
            << p.toStdString();
    EXPECT_GE(pulse.ticks, 20);
    EXPECT_EQ(status_text(), "Ready: 800 words. Press Play.");
    // Ten texts a second at most: the status line is read, not watched.
    EXPECT_GE(trail.shortest_gap_ms(QStringLiteral("Loading URL… ")), 80);
}

TEST_F(LiveLoadTest, ProgressThenAStall_TheNewestProgressShowsWhileTheFetchWaits)
{
    // Two pieces close together, then a wait: the second piece's count comes too soon after
    // the first to show at once, and must show during the wait.
    const std::string body =
        "<html><body><p>" + std::string(3000, 'x') + " stalled</p></body></html>";
    // Offset 0 sends up to byte 1000. Offset 1000 waits 20 ms and sends up to 2000. Offset 2000
    // waits 600 ms and sends the rest of the 3041 bytes. The count for byte 2000 is thus held back
    // at first and has more than half a second in which to appear.
    const std::size_t first = 1000, second = 2000;
    auto server = std::make_unique<TestServer>(std::make_unique<httplib::Server>());
    server->server().Get("/stall", [&](const httplib::Request &, httplib::Response &r) {
        r.set_content_provider(body.size(), "text/html",
                               [&](std::size_t offset, std::size_t, httplib::DataSink &sink) {
                                   const std::size_t end = offset < first    ? first
                                                           : offset < second ? second
                                                                             : body.size();
                                   if (offset == first)
                                       std::this_thread::sleep_for(std::chrono::milliseconds(20));
                                   // This wait is the heart of the test: no further data arrives
                                   // during it, so a status line refreshed only when bytes come in
                                   // would go on showing the first count.
                                   if (offset == second)
                                       std::this_thread::sleep_for(std::chrono::milliseconds(600));
                                   sink.write(body.data() + offset, end - offset);
                                   return true;
                               });
    });
    server->start();
    open();
    set_url(QString::fromStdString(server->url("/stall")));
    StatusTrail trail(status_label());
    load("load_url_button");
    const QString total =
        QLocale::c().formattedDataSize(qint64(body.size()), 1, QLocale::DataSizeTraditionalFormat);
    // Formatted in the same way as the status line, so rounding cannot make the two differ: 2000 /
    // 1024 is 1.95 and reads as 2.0.
    const QString at_second = QStringLiteral("Loading URL… %1 of %2")
                                  .arg(QLocale::c().formattedDataSize(
                                           qint64(second), 1, QLocale::DataSizeTraditionalFormat),
                                       total);
    EXPECT_TRUE(trail.texts.contains(at_second))
        << trail.texts.join(QLatin1Char('|')).toStdString();
    // The long run of x is one word and "stalled" is the other.
    EXPECT_EQ(status_text(), "Ready: 2 words. Press Play.");
}

TEST_F(LiveLoadTest, LargePdf_PagesProgressAndTheSameText)
{
    std::vector<test_pdf::Page> pages;
    // Five words on each of 400 pages make the 2000 words expected below. The page number in each
    // line makes pages put together in the wrong order visible.
    for (int i = 0; i < 400; ++i)
        pages.push_back({{"Page " + std::to_string(i + 1) + " holds these words"}});
    const QString path = write_file(QStringLiteral("book.pdf"),
                                    QByteArray::fromStdString(test_pdf::make_test_pdf(pages)));
    RSVPApp &w = open();
    // Two readers share the pages, so their parts have to be joined in page order. The comparison
    // with the text that test::read_pdf() gets from the same file checks this.
    Peer::set_worker_limits(w, WorkerLimits(), 2);
    StatusTrail trail(status_label());
    choose(path, "open_pdf_button");
    EXPECT_EQ(paste_text(), *test::read_pdf(path).text);
    EXPECT_EQ(status_text(), "Ready: 2000 words. Press Play.");
    const QStringList progress = trail.starting_with(QStringLiteral("Reading PDF… page "));
    ASSERT_FALSE(progress.isEmpty()) << trail.texts.join(QLatin1Char('|')).toStdString();
    // Progress counts pages against the whole document and not against one reader's share, which
    // would be fewer than 400.
    EXPECT_TRUE(progress.last().endsWith(QStringLiteral(" of 400")));
}

TEST_F(LiveLoadTest, HostilePdfs_ClearMessageOrSameTextAndTheWindowSurvives)
{
    RSVPApp &w = open_with_marked_text();
    WorkerLimits one_second;
    // One second of processor time, so that a PDF that never finishes fails quickly. The limit
    // also appears in the message, which names the number in force.
    one_second.cpu_seconds = 1;
    Peer::set_worker_limits(w, one_second);
    status_while_open.clear();
    choose(forms_pdf(), "open_pdf_button");
    ASSERT_EQ(hooked.shown.size(), 2u);
    EXPECT_EQ(hooked.shown[1].title, "PDF");
    EXPECT_EQ(hooked.shown[1].text,
              "The PDF could not be read: reading it took more than 1 seconds of processor time.");
    EXPECT_EQ(status_while_open.last(), "Reading PDF…");
    EXPECT_EQ(status_text(), "PDF load failed.");
    // The reader was stopped, not the window: text, position and bookmark are all as before.
    expect_everything_kept(w);

    const QString loop =
        write_file(QStringLiteral("loop.pdf"),
                   QByteArray::fromStdString(test_pdf::make_looping_page_tree_pdf()));
    // The expected result is worked out here from the same bytes, since whether a looping page
    // tree gives text or an error depends on the PDF library. Reading through the separate reader
    // has to give the same outcome either way.
    const LoadResult in_process =
        pdf_to_text(QByteArray::fromStdString(test_pdf::make_looping_page_tree_pdf()));
    // The first PDF's dialogs are dropped, so that back() below is the box of this load, if it
    // shows one.
    hooked.shown.clear();
    choose(loop, "open_pdf_button");
    if (in_process.ok())
        EXPECT_EQ(paste_text(), *in_process.text);
    else
        EXPECT_EQ(hooked.shown.back().text, in_process.error);
}

TEST_F(LiveLoadTest, PdfReaderDies_ClearMessage)
{
    test::let_children_crash_quietly();
    RSVPApp &w = open_with_marked_text();
    hooked.file_answers.push_back(forms_pdf());
    click("open_pdf_button");
    ASSERT_TRUE(Peer::load_running(w));
    // Readers start in the background, and their pids can be missing or 0 at first. Waiting for a
    // real one matters here: a signal sent to pid 0 would hit the test's own process group.
    ASSERT_TRUE(wait_until([&] {
        const QList<qint64> pids = Peer::load_worker_pids(w);
        return !pids.isEmpty() && pids[0] > 0;
    }));
    ::kill(pid_t(Peer::load_worker_pids(w)[0]), SIGSEGV);
    // The death of the reader has to end the load by itself. Nobody presses cancel, so a window
    // that waited for an answer forever would run into the time limit of this wait.
    ASSERT_TRUE(wait_until([&] { return !Peer::load_running(w); }));
    ASSERT_EQ(hooked.shown.size(), 2u);
    EXPECT_EQ(hooked.shown[1].text, "The PDF could not be read: its reader stopped unexpectedly.");
    EXPECT_EQ(status_text(), "PDF load failed.");
    expect_everything_kept(w);
}

TEST_F(LiveLoadTest, CancelButton_EndsThePdfReadersAtOnce)
{
    RSVPApp &w = open_with_marked_text();
    Peer::set_worker_limits(w, WorkerLimits(), 2);
    hooked.file_answers.push_back(forms_pdf());
    click("open_pdf_button");
    ASSERT_TRUE(Peer::load_running(w));
    // Both readers must be up before the cancel, or the test would pass with one of them never
    // started. Each has a page that does not finish, so neither ends by itself in the meantime.
    ASSERT_TRUE(wait_until([&] {
        const QList<qint64> pids = Peer::load_worker_pids(w);
        return pids.size() == 2 && pids[0] > 0 && pids[1] > 0;
    }));
    // Copied before the cancel, because afterwards the window has no readers left to ask about.
    const QList<qint64> pids = Peer::load_worker_pids(w);
    QTest::mouseClick(cancel_button(), Qt::LeftButton);
    EXPECT_EQ(status_text(), "Loading cancelled.");
    expect_ended(pids);
    expect_everything_kept(w);
}

// Destroys the window in the middle of a load, with no cancel and no closing first. The readers
// are separate processes and would live on if the window did not end them.
TEST_F(LiveLoadTest, WindowClosedDuringALoad_ReadersEnd)
{
    open_with_marked_text();
    hooked.file_answers.push_back(forms_pdf());
    click("open_pdf_button");
    ASSERT_TRUE(Peer::load_running(*app));
    ASSERT_TRUE(wait_until([&] {
        const QList<qint64> pids = Peer::load_worker_pids(*app);
        return !pids.isEmpty() && pids[0] > 0;
    }));
    // The pids are read while the window still exists. After app.reset() there is nothing left to
    // ask, which is also why this test works through *app and keeps no reference.
    const QList<qint64> pids = Peer::load_worker_pids(*app);
    app.reset();
    expect_ended(pids);
}

TEST_F(LiveLoadTest, LargeTextFile_BytesProgressThenPrepared)
{
    QByteArray text;
    // Writes at least 12 MiB of numbered words, 12 to a line: word 11, word 23 and so on are
    // followed by a line break and the others by a blank. A file this size takes several reads, so
    // progress has time to show.
    for (int i = 0; text.size() < (12 << 20); ++i)
        text += "word" + QByteArray::number(i) + (i % 12 == 11 ? "\n" : " ");
    const QString path = write_file(QStringLiteral("long.txt"), text);
    RSVPApp &w = open();
    StatusTrail trail(status_label());
    choose(path, "open_text_button");
    // The expected count comes from splitting the same bytes here, independently of the window's
    // own way of finding words.
    EXPECT_EQ(Peer::words(w).size(),
              QString::fromLatin1(text)
                  .split(QRegularExpression(QStringLiteral("\\s+")), Qt::SkipEmptyParts)
                  .size());
    const QStringList progress = trail.starting_with(QStringLiteral("Reading text file… "));
    EXPECT_FALSE(progress.isEmpty()) << trail.texts.join(QLatin1Char('|')).toStdString();
}

TEST_F(LiveLoadTest, TextArrived_FillsThePasteAreaInTurnsAndCanNoLongerBeCancelled)
{
    QByteArray text;
    for (int i = 0; i < 4000; ++i)
        text += "line " + QByteArray::number(i) + " of the notes\n";
    const QString path = write_file(QStringLiteral("notes.txt"), text);
    RSVPApp &w = open_with_marked_text();
    hooked.file_answers.push_back(path);
    click("open_text_button");
    ASSERT_TRUE(Peer::load_running(w));
    // The load has only just begun and the event loop has not turned since the click, so the
    // settings made here apply to the very first turn of the fill.
    PasteAreaFill &fill = *Peer::load_paste_fill(w);
    // A small slice and a budget of 1 ms force the fill to stop and go on many times. With larger
    // values the text might go in at one stroke, with no moment in between at which to press Esc.
    fill.set_slice(1024);
    fill.set_turn_budget_ms(1);
    // After the first turn of the fill, with the paste area half written, Esc and Cancel do
    // nothing.
    bool pressed = false;
    // writing(false) marks the end of a turn, when other events get their chance. The slot refers
    // to local variables, which holds because the test waits for the load to end before it
    // returns.
    QObject::connect(&fill, &PasteAreaFill::writing, &w, [&](bool on) {
        if (on || pressed)
            return;
        // Set before the keys are sent, so that the slot acts once even if handling them leads to
        // another turn.
        pressed = true;
        EXPECT_TRUE(Peer::load_handing_over(w));
        EXPECT_FALSE(cancel_button()->isVisible());
        QTest::keyClick(&w, Qt::Key_Escape);
        // The button is hidden by now and a real mouse could not reach it, so click() is called
        // directly to show that the cancel itself is refused.
        cancel_button()->click();
        EXPECT_TRUE(Peer::load_running(w)) << "the text goes in whole";
        EXPECT_NE(status_text(), "Loading cancelled.");
    });
    ASSERT_TRUE(wait_until([&] { return !Peer::load_running(w); }, 30000));
    // The whole text has to arrive, in order, although it was written in pieces and interrupted
    // after the first turn.
    EXPECT_EQ(paste_text(), QString::fromLatin1(text));
    EXPECT_EQ(status_text(), "Ready: 20000 words. Press Play.");
    // Without this the test could pass with the slot never run, having tried no cancel at all.
    EXPECT_TRUE(pressed);
    EXPECT_EQ(hooked.shown.size(), 1u) << "the file dialog alone";
}

// ---- Enter in the URL field, the one open dialog, the program's arguments -----------------

TEST_F(LoaderTest, EnterInTheUrlField_LoadsIt)
{
    const auto server = serve("/page", PAGE_HTML, "text/html; charset=utf-8");
    // The main Enter key and the one on the keypad are different key codes in Qt, and the second
    // comes with the keypad modifier. The field has to react to both.
    for (const Qt::Key key : {Qt::Key_Return, Qt::Key_Enter}) {
        open();
        url_field()->setFocus();
        QTest::keyClicks(url_field(), QString::fromStdString(server->url("/page")));
        QTest::keyClick(url_field(), key,
                        key == Qt::Key_Enter ? Qt::KeypadModifier : Qt::NoModifier);
        finish_load();
        EXPECT_TRUE(hooked.shown.empty());
        EXPECT_EQ(paste_text(), PAGE_TEXT);
        EXPECT_EQ(status_text(), "Ready: 6 words. Press Play.");
        EXPECT_TRUE(main_window_has_focus());
    }
    // One request for each key: Enter must not start the load twice, for example once through the
    // field and once through a default button.
    EXPECT_EQ(server->requests().size(), 2u);

    // An empty field answers as the button does.
    open();
    url_field()->setFocus();
    // No load starts for an empty field, so there is nothing to finish and the box is there as
    // soon as the key is handled.
    QTest::keyClick(url_field(), Qt::Key_Return);
    expect_one_dialog(QStringLiteral("information"), QStringLiteral("Load URL"),
                      QStringLiteral("Enter a URL first."));
}

TEST_F(LoaderTest, OpenDialog_TellsPdfFromTextByContent)
{
    const std::string pdf = test_pdf::make_test_pdf({{{"Portable words"}}});
    // Name and content are set against each other: a PDF with the right name, with no extension
    // and named .txt, then plain text named .pdf and .md. The expected text follows the content in
    // each case. The last one also shows that text opened this way gets its line ends unified.
    const struct
    {
        QString name;
        QByteArray bytes;
        QString paste;
    } cases[] = {
        {QStringLiteral("paper.pdf"), QByteArray::fromStdString(pdf),
         QStringLiteral("Portable words")},
        {QStringLiteral("paper-without-extension"), QByteArray::fromStdString(pdf),
         QStringLiteral("Portable words")},
        {QStringLiteral("misnamed.txt"), QByteArray::fromStdString(pdf),
         QStringLiteral("Portable words")},
        {QStringLiteral("notes.pdf"), QByteArray("Plain notes, not a PDF."),
         QStringLiteral("Plain notes, not a PDF.")},
        {QStringLiteral("notes.md"), QByteArray("# Heading\r\nbody"),
         QStringLiteral("# Heading\nbody")},
    };
    for (const auto &c : cases) {
        open();
        hooked.file_answers.push_back(write_file(c.name, c.bytes));
        child<QAction>("open_action")->trigger();
        finish_load();
        ASSERT_EQ(hooked.shown.size(), 1u) << c.name.toStdString();
        EXPECT_EQ(hooked.shown[0].title, "Choose file");
        // Trimmed, as this test is about which loader was chosen and not about blank space at the
        // ends.
        EXPECT_EQ(paste_text().trimmed(), c.paste) << c.name.toStdString();
        EXPECT_TRUE(status_text().startsWith(QStringLiteral("Ready: "))) << c.name.toStdString();
        hooked.shown.clear();
    }

    // Cancelled: nothing changes.
    RSVPApp &w = open_with_prepared_text();
    // The dialogs of the cases above are cleared, so the count of 1 means the cancelled file
    // dialog and nothing else.
    hooked.shown.clear();
    child<QAction>("open_action")->trigger();
    EXPECT_EQ(hooked.shown.size(), 1u);
    expect_prepared_text_kept(w);
}

TEST_F(LoaderTest, Arguments_OneSourceOpensThroughItsLoader)
{
    const std::string pdf = test_pdf::make_test_pdf({{{"Argument PDF words"}}});
    const auto server = serve("/article", "<p>Words from the web</p>", "text/html");
    // The name has a blank and no extension. As a fully encoded file address it reads
    // "My%20Paper", so the second case fails if the address is not decoded back into a path.
    const QString pdf_path = write_file(QStringLiteral("My Paper"), QByteArray::fromStdString(pdf));
    const QString text_path = write_file(QStringLiteral("notes.txt"), "Text file words");
    const QString url = QString::fromStdString(server->url("/article"));
    const struct
    {
        QString argument;
        QString paste;
        QString url_field;
    } cases[] = {
        {pdf_path, QStringLiteral("Argument PDF words"), {}},
        {QUrl::fromLocalFile(pdf_path).toString(QUrl::FullyEncoded),
         QStringLiteral("Argument PDF words"),
         {}},
        {text_path, QStringLiteral("Text file words"), {}},
        {url, QStringLiteral("Words from the web"), url},
    };
    for (const auto &c : cases) {
        RSVPApp &w = open();
        Peer::open_arguments(w, {c.argument});
        finish_load();
        EXPECT_TRUE(hooked.shown.empty()) << c.argument.toStdString();
        EXPECT_EQ(paste_text().trimmed(), c.paste) << c.argument.toStdString();
        EXPECT_EQ(url_field()->text(), c.url_field);
        // The words are counted from the expected text, so "Argument PDF words" gives 3 and "Words
        // from the web" gives 4.
        EXPECT_EQ(status_text(), QStringLiteral("Ready: %1 words. Press Play.")
                                     .arg(c.paste.split(QLatin1Char(' ')).size()));
    }

    // No argument: the window stays as it started.
    RSVPApp &w = open();
    Peer::open_arguments(w, {});
    EXPECT_TRUE(hooked.shown.empty());
    EXPECT_EQ(status_text(), "Load or paste text, then Prepare.");
    EXPECT_TRUE(paste_text().isEmpty());
}

TEST_F(LoaderTest, Arguments_UnreadableOrSeveral_ErrorBoxAndAnEmptyWindow)
{
    const QString missing = home.filePath(QStringLiteral("missing.pdf"));
    // Starts like a PDF and is therefore sent to the PDF loader, which then fails on the rest.
    const QString damaged =
        write_file(QStringLiteral("damaged.pdf"), "%PDF-1.4\nnothing else of a PDF");
    const struct
    {
        QStringList arguments;
        QString title;
        QString message_part;
        QString status;
    } cases[] = {
        {{missing},
         QStringLiteral("Text file"),
         QStringLiteral("No such file or directory"),
         QStringLiteral("Text file load failed.")},
        {{damaged}, QStringLiteral("PDF"), {}, QStringLiteral("PDF load failed.")},
        {{QStringLiteral("ftp://example.org/a.txt")},
         QStringLiteral("Load URL"),
         QStringLiteral("Please enter a full URL starting with http:// or https://"),
         QStringLiteral("URL load failed.")},
        {{home.filePath(QStringLiteral("a.txt")), home.filePath(QStringLiteral("b.txt"))},
         QStringLiteral("Open"),
         QStringLiteral("one file or web address at a time"),
         QStringLiteral("Load or paste text, then Prepare.")},
    };
    for (const auto &c : cases) {
        RSVPApp &w = open();
        Peer::open_arguments(w, c.arguments);
        finish_load();
        ASSERT_EQ(hooked.shown.size(), 1u) << c.arguments.join(' ').toStdString();
        EXPECT_EQ(hooked.shown[0].kind, "error");
        EXPECT_EQ(hooked.shown[0].title, c.title);
        EXPECT_TRUE(hooked.shown[0].text.contains(c.message_part))
            << hooked.shown[0].text.toStdString();
        // The damaged PDF has an empty message part, and every text contains the empty string.
        // This line makes sure that its box says something at all.
        EXPECT_FALSE(hooked.shown[0].text.isEmpty());
        EXPECT_EQ(status_text(), c.status);
        EXPECT_TRUE(paste_text().isEmpty());
        EXPECT_TRUE(Peer::words(w).empty());
        EXPECT_TRUE(w.isVisible()) << "the window stays";
        EXPECT_FALSE(Peer::load_running(w));
        hooked.shown.clear();
    }
}

TEST_F(LoaderTest, LoadRunning_FromTheStatusUntilTheFailureBoxIsClosed)
{
    RSVPApp &w = open();
    std::vector<bool> running_while_open;
    // Replaces the hook that open() installed, so status_while_open gets no entries in this test.
    hooked.on_open = [&](const QString &) { running_while_open.push_back(Peer::load_running(w)); };
    EXPECT_FALSE(Peer::load_running(w));
    Peer::open_arguments(w, {home.filePath(QStringLiteral("missing.txt"))});
    finish_load();
    set_url(QStringLiteral("not a url"));
    load("load_url_button");
    hooked.file_answers.push_back(home.filePath(QStringLiteral("missing.pdf")));
    load("open_pdf_button");
    // In order: the box for the missing text file, the box for the bad address, the PDF file
    // dialog and the box for the missing PDF. Only the file dialog finds no load running. A load
    // counts as running until its error box is closed, so another one cannot begin behind the box.
    EXPECT_EQ(running_while_open, (std::vector<bool>{true, true, false, true}))
        << "the file dialog comes before the load";
    EXPECT_FALSE(Peer::load_running(w));
}

// ---- hostile input -----------------------------------------------------------------------

TEST_F(LoaderTest, HostileFiles_ErrorBoxAtOnce_NothingChanges)
{
    namespace fs = std::filesystem;
    const fs::path dir = home.path().toStdString();
    // Opening a pipe that nobody writes to can block forever, and /dev/zero never reaches an end.
    // Either would freeze a loader that simply opened and read what it was given.
    ASSERT_TRUE(test::make_fifo(dir / "pipe"));
    fs::create_symlink("/dev/zero", dir / "zero-link");
    {
        // Sparse: 2 GiB on paper, nothing on the disk.
        QFile huge(home.filePath(QStringLiteral("huge")));
        ASSERT_TRUE(huge.open(QIODevice::WriteOnly));
        // The cast makes this a 64-bit product. 2 * 1024 * 1024 * 1024 is 2147483648, one more
        // than the largest 32-bit int.
        ASSERT_TRUE(huge.resize(qint64(2) * 1024 * 1024 * 1024));
    }
    const struct
    {
        const char *name;
        const char *words;
    } files[] = {{"pipe", "named pipe"}, {"zero-link", "device"}, {"huge", "larger than 256 MiB"}};
    const struct
    {
        const char *button;
        const char *title;
        const char *failed;
    } loaders[] = {{"open_text_button", "Text file", "Text file load failed."},
                   {"open_pdf_button", "PDF", "PDF load failed."}};
    // Both buttons are tried with all three files, six rounds in all, each with a window and a
    // prepared text of its own. The trace names the pair, since a failure line alone would not
    // tell them apart.
    for (const auto &loader : loaders) {
        for (const auto &file : files) {
            SCOPED_TRACE(std::string(loader.title) + " " + file.name);
            RSVPApp &w = open_with_prepared_text();
            {
                // The watch covers only the load and ends with this block, so a loader that hangs
                // is caught by it and the checks below are not timed.
                const test::HangWatch watch("a loader on a hostile file");
                choose(home.filePath(QString::fromLatin1(file.name)), loader.button);
            }
            ASSERT_EQ(hooked.shown.size(), 2u);
            EXPECT_EQ(hooked.shown[1].kind, "error");
            EXPECT_EQ(hooked.shown[1].title, loader.title);
            EXPECT_TRUE(hooked.shown[1].text.contains(QLatin1StringView(file.words)))
                << hooked.shown[1].text.toStdString();
            EXPECT_EQ(status_text(), loader.failed);
            expect_prepared_text_kept(w);
            hooked.shown.clear();
        }
    }
}

TEST_F(LoaderTest, LoadUrl_EndlessBody_ErrorBoxSaysItIsTooLarge)
{
    auto server = std::make_unique<TestServer>(std::make_unique<httplib::Server>());
    server->server().Get("/endless", [](const httplib::Request &, httplib::Response &res) {
        // Sent in chunks with no length given, so the size cannot be refused from a header. The
        // bound has to come from counting what arrives: pieces of 1 MiB reach 256 MiB after 256 of
        // them.
        res.set_chunked_content_provider("application/octet-stream",
                                         [](std::size_t, httplib::DataSink &sink) {
                                             static const std::string piece(1 << 20, 'a');
                                             // The result of write() is handed back, so the
                                             // endless body stops once the client has gone.
                                             return sink.write(piece.data(), piece.size());
                                         });
    });
    // A busy machine may keep the reader from reading for longer than the server's usual five
    // seconds; the server hanging up then would end the transfer before the bound does.
    server->server().set_write_timeout(300, 0);
    server->start();
    RSVPApp &w = open_with_prepared_text();
    set_url(QString::fromStdString(server->url("/endless")));
    load("load_url_button");
    // One box only, and it gives the size as the reason. A broken transfer would have brought
    // another message, which is why the exact text matters here.
    expect_one_dialog(QStringLiteral("error"), QStringLiteral("Load URL"),
                      QStringLiteral("The page is larger than 256 MiB, so it is not loaded."));
    EXPECT_EQ(status_text(), "URL load failed.");
    expect_prepared_text_kept(w);
}

TEST_F(LoaderTest, LoadedTextReachesTheWordListExactly)
{
    // Carriage returns, U+2029 and U+FDD0/U+FDD1 cannot live in the paste area (each becomes a
    // paragraph break there), yet they are the page's text and its fingerprint.
    const char page[] = "<p>alpha beta\r\ngamma\xE2\x80\xA9"
                        "delta\xEF\xB7\x90"
                        "epsilon\xEF\xB7\x91"
                        "zeta</p>";
    // The web page's text keeps its "\r\n", which a text file would lose on loading. U+2029
    // separates words, while U+FDD0 and U+FDD1 do not, so the words are "alpha", "beta", "gamma"
    // and one long last token.
    const QString page_text =
        QStringLiteral("alpha beta\r\ngamma\u2029delta\uFDD0epsilon\uFDD1zeta");
    const auto server = serve("/crlf", page, "text/html");
    // Worked out from the exact text before the window opens, because the stored bookmark needs it
    // as its key.
    const QString page_fp = _doc_text_fingerprint(page_text);
    // A bookmark stored under the page's own fingerprint, as in a migrated older file.
    write_prefs(QByteArray::fromStdString(R"({"doc_bookmarks": {")" + page_fp.toStdString() +
                                          R"(": [{"index": 3, "label": "Stored"}]}})"));

    RSVPApp &w = open();
    set_url(QString::fromStdString(server->url("/crlf")));
    load("load_url_button");
    EXPECT_TRUE(hooked.shown.empty());
    // Had the fingerprint been taken from the paste area, the changed characters would have given
    // another value and the stored bookmark would not have been found.
    EXPECT_EQ(Peer::doc_fp(w), page_fp);
    ASSERT_EQ(Peer::words(w).size(), 4);
    EXPECT_EQ(Peer::words(w)[3], QStringLiteral("delta\uFDD0epsilon\uFDD1zeta"))
        << "one token, not three";
    ASSERT_EQ(bookmark_list()->count(), 1);
    EXPECT_EQ(bookmark_list()->row_text(0), "Stored  (word 4 / 4)");

    // Prepare again without an edit: the same document.
    click("prepare_button");
    // The area no longer holds the exact characters, so preparing from it would give another
    // document. The loaded text therefore stays the one that counts until somebody edits the area.
    EXPECT_EQ(Peer::doc_fp(w), page_fp);
    EXPECT_EQ(Peer::words(w).size(), 4);

    // An edit by the user makes the area's own text the one to prepare.
    paste_area()->setFocus();
    // The text is typed as key presses, as a real user would, and not set from code: it is an edit
    // by the user that has to switch over to the area's own text.
    QTest::keyClick(paste_area(), Qt::Key_End, Qt::ControlModifier);
    QTest::keyClicks(paste_area(), QStringLiteral(" eta"));
    click("prepare_button");
    EXPECT_NE(Peer::doc_fp(w), page_fp);
    // The former last token now falls apart into "delta", "epsilon" and "zeta". With "alpha",
    // "beta", "gamma" and the typed "eta" that makes 7.
    EXPECT_EQ(Peer::words(w).size(), 7) << "the area's paragraph breaks now separate the words";
    // toRawText() gives the characters as the document holds them, with U+2029 between paragraphs.
    // Replacing that by "\n" gives the form in which the window takes over the area's text.
    EXPECT_EQ(Peer::words(w).text(), paste_area()->document()->toRawText().replace(
                                         QChar::ParagraphSeparator, QLatin1Char('\n')));
}

TEST_F(LoaderTest, LoadText_SpecialCharactersKept_LineEndsUnified)
{
    RSVPApp &w = open();
    // The literal is split after \x90 because the "f" of "four" is a hex digit and would otherwise
    // be read as part of the escape.
    choose(write_file(QStringLiteral("special.txt"),
                      QByteArrayLiteral("one\r\ntwo\xE2\x80\xA9three\xEF\xB7\x90"
                                        "four")),
           "open_text_button");
    // Only the "\r\n" is changed. U+2029 and U+FDD0 are kept, so the fingerprint differs from that
    // of the text the paste area can show.
    EXPECT_EQ(Peer::doc_fp(w),
              _doc_text_fingerprint(QStringLiteral("one\ntwo\u2029three\uFDD0four")));
    ASSERT_EQ(Peer::words(w).size(), 3);
    // U+FDD0 does not separate words, so "three" and "four" stay together as the third of 3 words.
    EXPECT_EQ(Peer::words(w)[2], QStringLiteral("three\uFDD0four"));
}

TEST_F(LoaderTest, LoadText_TenMegabyteToken_ReadyAndDrawnInPart)
{
    RSVPApp &w = open();
    // A single word of ten million letters, without a blank anywhere that could be used to cut it.
    const QByteArray token(10 * 1000 * 1000, 'x');
    choose(write_file(QStringLiteral("token.txt"), token), "open_text_button");
    EXPECT_EQ(status_text(), "Ready: 1 words. Press Play.");
    ASSERT_EQ(Peer::words(w).size(), 1);
    // The word list and the fingerprint cover the token at its full length. Only what is drawn
    // below is cut down.
    EXPECT_EQ(Peer::words(w)[0].size(), token.size());
    EXPECT_EQ(Peer::doc_fp(w), _doc_text_fingerprint(QString::fromLatin1(token)));
    // Shown in 333,334 parts of 29 or 30 letters and a hyphen, each on the display whole.
    EXPECT_EQ(word_line(), pivot_for_word(QString(29, u'x') + u'-').line);
    // One character more than the longest piece of a token that the context line shows, which
    // stands for what was left out.
    EXPECT_EQ(context_line().size(), CONTEXT_TOKEN_SHOWN_MAX + 1);
    EXPECT_LT(paste_text().size(), 20000) << "the area shows the start of the line";
    QApplication::processEvents(); // the centring and the first paint, which must not crash
    EXPECT_EQ(status_text(), "Ready: 1 words. Press Play.");
}

TEST_F(LoaderTest, Arguments_FileNamedAsTheParseSwitch_OpensAsAFile)
{
    // Relative, as a launcher in the file's folder gives it: a file, whatever its name.
    const QString name = QString::fromLatin1(PARSE_WORKER_SWITCH);
    write_file(name, "Words of an oddly named file");
    // The current folder belongs to the whole process, so it is noted here and put back for the
    // tests that follow.
    const QString before = QDir::currentPath();
    ASSERT_TRUE(QDir::setCurrent(home.path()));
    RSVPApp &w = open();
    Peer::open_arguments(w, {name});
    // The load has to finish before the folder is changed back, since a relative name is looked up
    // in whatever folder is current when the file is opened.
    finish_load();
    QDir::setCurrent(before);
    EXPECT_TRUE(hooked.shown.empty());
    EXPECT_EQ(paste_text().trimmed(), "Words of an oddly named file");
    EXPECT_EQ(status_text(), "Ready: 6 words. Press Play.");
}

// ---- every way a file or an address arrives -------------------------------------------------

/// Drops data on the paste area's viewport as another program's drag does.
bool drop_on(QWidget *target, const QList<QUrl> &urls)
{
    // The data and the events live on the stack. That works because sendEvent() handles each event
    // before it returns.
    QMimeData data;
    data.setUrls(urls);
    const QPoint pos = target->rect().center();
    const Qt::DropActions actions = Qt::CopyAction | Qt::MoveAction | Qt::LinkAction;
    // Enter, move and drop are sent in the order of a real drag, as a target may decide on the
    // first two whether it wants the drop at all.
    QDragEnterEvent enter(pos, actions, &data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(target, &enter);
    QDragMoveEvent move(pos, actions, &data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(target, &move);
    QDropEvent drop(QPointF(pos), actions, &data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(target, &drop);
    // Tells whether the target took the drop, not whether the load that follows succeeds.
    return drop.isAccepted();
}

TEST_F(LoaderTest, HostileFiles_EveryDoor_RefusedPromptlyWindowUsable)
{
    namespace fs = std::filesystem;
    const fs::path dir = home.path().toStdString();
    ASSERT_TRUE(test::make_fifo(dir / "pipe"));
    fs::create_symlink("/dev/zero", dir / "zero-link");
    const struct
    {
        const char *name;
        const char *words;
    } files[] = {{"pipe", "named pipe"}, {"zero-link", "device"}};
    // Seven ways for a path to get in, each with its own code up to the loader. A check made in
    // only some of them would leave the others blocked on the pipe or reading the device without
    // end.
    enum class Door { argument, file_url, localhost_url, open_dialog, drop, recent, file_open };
    const struct
    {
        Door door;
        const char *name;
    } doors[] = {{Door::argument, "argument"},
                 {Door::file_url, "file:// argument"},
                 {Door::localhost_url, "file://localhost/ argument"},
                 {Door::open_dialog, "Ctrl+O dialog"},
                 {Door::drop, "drop"},
                 {Door::recent, "Open Recent"},
                 {Door::file_open, "FileOpen event"}};
    for (const auto &door : doors) {
        for (const auto &file : files) {
            SCOPED_TRACE(std::string(door.name) + " " + file.name);
            const QString path = home.filePath(QString::fromLatin1(file.name));
            // Open Recent reads its entry from the preferences, so the file has to be written
            // before the window is opened.
            if (door.door == Door::recent)
                write_recent_source("text", path);
            RSVPApp &w = open_with_prepared_text();
            hooked.shown.clear();
            {
                const test::HangWatch watch("a hostile file through one of the doors");
                switch (door.door) {
                case Door::argument:
                    Peer::open_arguments(w, {path});
                    break;
                case Door::file_url:
                    Peer::open_arguments(w, {QUrl::fromLocalFile(path).toString()});
                    break;
                case Door::localhost_url:
                    Peer::open_arguments(w, {QStringLiteral("file://localhost") + path});
                    break;
                case Door::open_dialog:
                    hooked.file_answers.push_back(path);
                    QTest::keyClick(&w, Qt::Key_O, Qt::ControlModifier);
                    break;
                case Door::drop:
                    ASSERT_TRUE(drop_on(paste_area()->viewport(), {QUrl::fromLocalFile(path)}));
                    break;
                case Door::recent: {
                    auto *recent = child<QMenu>("recent_menu");
                    // The signal is sent by hand because the menu gets its entries when it is
                    // about to show. This fills it without opening a popup.
                    Q_EMIT recent->aboutToShow();
                    ASSERT_EQ(recent->actions().size(), 1);
                    recent->actions().front()->trigger();
                    break;
                }
                case Door::file_open: {
                    QFileOpenEvent request(QUrl::fromLocalFile(path));
                    // Sent to the application object and not to the window, as the system does
                    // when it asks a running program to open a file.
                    QCoreApplication::sendEvent(QCoreApplication::instance(), &request);
                    break;
                }
                }
                // Not every door need have started its load by the time the call above returns.
                // Waiting for the error box first keeps finish_load() from finding nothing to
                // finish.
                ASSERT_TRUE(wait_until(
                    [&] { return !hooked.shown.empty() && hooked.shown.back().kind == "error"; }));
                finish_load();
            }
            // The last box, because the Ctrl+O door has its file dialog in the list as well.
            const auto &box = hooked.shown.back();
            EXPECT_EQ(box.title, "Text file");
            EXPECT_EQ(box.text, path + QStringLiteral(": ") +
                                    (file.name == std::string("pipe")
                                         ? QStringLiteral("This is a named pipe (FIFO), not a "
                                                          "regular file, so it is not read.")
                                         : QStringLiteral("This is a device, not a regular "
                                                          "file, so it is not read.")));
            EXPECT_TRUE(box.text.contains(QLatin1StringView(file.words)));
            EXPECT_EQ(status_text(), "Text file load failed.");
            expect_prepared_text_kept(w);
            // Usable afterwards.
            w.setFocus();
            QTest::keyClick(&w, Qt::Key_Right);
            // One step on from index 2. The kept text is checked before this, as the step moves
            // the position that the check expects.
            EXPECT_EQ(Peer::index(w), 3);
            hooked.shown.clear();
        }
    }
}

TEST_F(LiveLoadTest, QuitDuringALoad_CancelsItThenClosesAndSaves)
{
    // Four ways to end the program, each tried during a web load and during a PDF load. The quit
    // action is triggered from code and also clicked with the mouse, since only the mouse way
    // passes through whatever holds back input during a load.
    enum class Way { ctrl_q, quit_item, quit_by_mouse, close };
    // Opens the File menu with the mouse and clicks one of its items, as the user does.
    const auto click_file_item = [](RSVPApp &w, const char *name) {
        auto *bar = w.findChild<QMenuBar *>(QStringLiteral("menu_bar"));
        auto *file = w.findChild<QMenu *>(QStringLiteral("file_menu"));
        QTest::mouseClick(bar, Qt::LeftButton, {},
                          bar->actionGeometry(file->menuAction()).center());
        EXPECT_TRUE(wait_until([file] { return file->isVisible(); })) << "the menu opens";
        const QRect item = file->actionGeometry(w.findChild<QAction *>(QLatin1StringView(name)));
        QTest::mouseClick(file, Qt::LeftButton, {}, item.center());
    };
    for (const Way way : {Way::ctrl_q, Way::quit_item, Way::quit_by_mouse, Way::close}) {
        for (const bool pdf : {false, true}) {
            SCOPED_TRACE(std::to_string(int(way)) + (pdf ? " pdf" : " url"));
            // Removed for each round, so the preferences found at the end can only come from this
            // round.
            QFile::remove(prefs_file());
            test::SilentServer silent;
            RSVPApp &w = open_with_marked_text();
            if (pdf) {
                hooked.file_answers.push_back(forms_pdf());
                click("open_pdf_button");
                ASSERT_TRUE(wait_until([&] {
                    const QList<qint64> pids = Peer::load_worker_pids(w);
                    return !pids.isEmpty() && pids[0] > 0;
                }));
            } else {
                set_url(QStringLiteral("http://127.0.0.1:%1/slow").arg(silent.port()));
                click("load_url_button");
            }
            ASSERT_TRUE(Peer::load_running(w));
            // Read while the load runs, as the window is gone by the time they are checked. For a
            // load without readers there is nothing to wait for.
            const QList<qint64> pids = Peer::load_worker_pids(w);
            // The window deletes itself when it closes, so the fixture gives up ownership first,
            // or it would be deleted twice. The QPointer turns null at that moment, which is what
            // the wait below looks for. The reference w must not be used after that.
            QPointer<RSVPApp> window(app.release());
            switch (way) {
            case Way::ctrl_q:
                w.setFocus();
                QTest::keyClick(&w, Qt::Key_Q, Qt::ControlModifier);
                break;
            case Way::quit_item:
                w.findChild<QAction *>(QStringLiteral("quit_action"))->trigger();
                break;
            case Way::quit_by_mouse: {
                int asked = 0;
                hooked.on_open = [&asked](const QString &) { ++asked; };
                // A menu item that would open a file dialog. If the click got through, the hook
                // would count it.
                click_file_item(w, "open_text_action");
                QTest::qWait(50);
                EXPECT_EQ(asked, 0) << "every item but Quit is held back";
                EXPECT_TRUE(Peer::load_running(w));
                // The hook refers to a counter of this block, so it is removed before the block
                // ends.
                hooked.on_open = nullptr;
                // The menu may still be open after the click that was held back, and a second
                // click on the menu bar would then close it instead of opening it.
                if (QWidget *open = QApplication::activePopupWidget())
                    open->close();
                click_file_item(w, "quit_action");
                break;
            }
            case Way::close:
                w.close();
                break;
            }
            // One request to quit has to be enough: the load is cancelled and the window closes
            // without being asked again.
            ASSERT_TRUE(wait_until([&] { return window.isNull(); }));
            expect_ended(pids);
            const Prefs prefs = read_prefs();
            // Two keys that a normal close writes. They show that quitting in the middle of a load
            // still saves the settings.
            EXPECT_TRUE(prefs.contains("geometry"));
            EXPECT_TRUE(prefs.contains("context_lines"));
        }
    }
}

TEST_F(LoaderTest, LongUrl_RefusedWithAMessage_NothingFetched)
{
    // Counted on the server's thread and read on the test's, hence atomic. It is declared before
    // the server so that it outlives the handler that refers to it.
    std::atomic<int> requests = 0;
    auto server = std::make_unique<TestServer>(std::make_unique<httplib::Server>());
    // The pattern takes every path, so a request for a shortened address would be counted too.
    server->server().Get(".*", [&requests](const httplib::Request &, httplib::Response &r) {
        ++requests;
        r.set_content("<p>fetched</p>", "text/html");
    });
    server->start();
    // 40000 letters after the server's own address put it above the limit of 32767, whatever the
    // port. The message gives the full length, so it is worked out from the address itself.
    const QString url = QString::fromStdString(server->url("/")) + QString(40000, QLatin1Char('a'));
    const QString message =
        QStringLiteral("This address is too long: it has %1 characters, and at most 32767 are "
                       "taken.")
            .arg(url.size());
    for (const bool recent : {false, true}) {
        SCOPED_TRACE(recent ? "Open Recent" : "argument");
        // As with the other Open Recent case, the entry is in place before the window opens.
        if (recent)
            write_recent_source("url", url);
        RSVPApp &w = open_with_prepared_text();
        hooked.shown.clear();
        if (recent) {
            auto *menu = child<QMenu>("recent_menu");
            Q_EMIT menu->aboutToShow();
            ASSERT_EQ(menu->actions().size(), 1);
            menu->actions().front()->trigger();
        } else {
            Peer::open_arguments(w, {url});
        }
        finish_load();
        expect_one_dialog(QStringLiteral("error"), QStringLiteral("Load URL"), message);
        // The refusal goes the way of a failed load, with the loading status under the box, even
        // though no request is made.
        EXPECT_EQ(status_while_open, QStringList{QStringLiteral("Loading URL…")});
        EXPECT_EQ(status_text(), "URL load failed.");
        EXPECT_EQ(requests.load(), 0);
        expect_prepared_text_kept(w);
        // The next round compares the whole list again, so it has to start empty.
        status_while_open.clear();
    }
}

} // namespace
} // namespace zelvo

// The File menu and its recent sources: a loopback server, project-made PDFs and text files.
#include "hooked_dialogs.h"

#include "tests/support/test_server.h"
#include "tools/make_test_pdf.h"

#include <QAction>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPointer>

#include <memory>
#include <mutex>
#include <string>

namespace zelvo {
namespace {

using test::TestServer;

const QString CHANGED =
    QStringLiteral("The document has changed since it was last read. Starting at word 1.");

/// A web page whose words the test can change while the server runs.
class ChangingPage
{
public:
    ChangingPage() : m_server(std::make_unique<httplib::Server>())
    {
        m_server.server().Get("/page", [this](const httplib::Request &, httplib::Response &r) {
            const std::lock_guard lock(m_mutex);
            r.set_content("<html><body><p>" + m_words + "</p></body></html>", "text/html");
        });
        m_server.start();
    }
    void set_words(const QString &words)
    {
        const std::lock_guard lock(m_mutex);
        m_words = words.toStdString();
    }
    QString url() const { return QString::fromStdString(m_server.url("/page")); }

private:
    TestServer m_server;
    std::mutex m_mutex;
    std::string m_words;
};

class RecentSourcesTest : public AppTest
{
protected:
    /// A one-page PDF of the words, ten to a line so that every line fits on the page.
    static QByteArray pdf_of(const QString &words)
    {
        const QStringList all = words.split(QLatin1Char(' '));
        test_pdf::Page page;
        for (qsizetype i = 0; i < all.size(); i += 10)
            page.lines.push_back(all.mid(i, 10).join(QLatin1Char(' ')).toStdString());
        return QByteArray::fromStdString(test_pdf::make_test_pdf({page}));
    }

    QAction *action(const char *name) const
    {
        return app->findChild<QAction *>(QLatin1String(name));
    }

    /// The recent menu's items as the user sees them when it opens: text and enabled state.
    QStringList recent_items() const
    {
        QMenu *recent = child<QMenu>("recent_menu");
        Q_EMIT recent->aboutToShow();
        QStringList items;
        for (QAction *item : recent->actions())
            items << (item->isEnabled() ? QString() : QStringLiteral("[off] ")) + item->text();
        return items;
    }

    QAction *recent_item(const QString &text) const
    {
        QMenu *recent = child<QMenu>("recent_menu");
        Q_EMIT recent->aboutToShow();
        for (QAction *item : recent->actions())
            if (item->text() == text)
                return item;
        ADD_FAILURE() << "no recent item " << text.toStdString();
        return nullptr;
    }

    RSVPApp &restart_program()
    {
        QPointer<RSVPApp> window(app.release());
        window->close();
        EXPECT_TRUE(wait_until([&] { return window.isNull(); }));
        return open_window();
    }
};

/// How a test loads a source, and how it changes what the source gives.
struct Source
{
    const char *kind;
    std::function<QString(const QString &words)> make; // its menu text
    std::function<void(const QString &words)> change;
    std::function<void(const QString &where)> load;
};

TEST_F(RecentSourcesTest, FileMenu_ItemsRunTheLoadersAndQuitClosesThroughTheCloseHandler)
{
    RSVPApp &w = open_window();
    const QString path = write_file(QStringLiteral("a.txt"), "alpha beta gamma");
    dialogs.file_answers.push_back(path);
    action("open_text_action")->trigger();
    finish_load();
    EXPECT_EQ(RSVPAppPeer::words(w).size(), 3);
    dialogs.file_answers.push_back(QString()); // cancelled
    action("open_pdf_action")->trigger();
    finish_load();
    ASSERT_EQ(dialogs.shown.size(), 2u);
    EXPECT_EQ(dialogs.shown[1].title, "Choose PDF");

    click("play_button"); // collapses the source panel
    ASSERT_FALSE(child<QWidget>("source_body")->isVisible());
    action("load_url_action")->trigger();
    finish_load();
    EXPECT_TRUE(child<QWidget>("source_body")->isVisible());
    EXPECT_EQ(QApplication::focusWidget(), child<QLineEdit>("url_var"));

    QPointer<RSVPApp> window(app.release());
    window->findChild<QAction *>(QStringLiteral("quit_action"))->trigger();
    ASSERT_TRUE(wait_until([&] { return window.isNull(); }));
    const Prefs prefs = read_prefs();
    EXPECT_TRUE(prefs.contains("geometry"));
    EXPECT_TRUE(prefs.contains("context_lines"));
}

TEST_F(RecentSourcesTest, ListsTheLastSourcesMostRecentFirst_MissingFileDisabled)
{
    ChangingPage page;
    page.set_words(QStringLiteral("web words here"));
    RSVPApp &w = open_window();
    EXPECT_EQ(recent_items(), QStringList{QStringLiteral("[off] No recent documents")});

    const QString text_path = write_file(QStringLiteral("notes & more.txt"), "one two three");
    const QString pdf_path = write_file(QStringLiteral("book.pdf"), pdf_of("four five"));
    dialogs.file_answers.push_back(text_path);
    click("open_text_button");
    finish_load();
    const QString text_fp = RSVPAppPeer::doc_fp(w);
    dialogs.file_answers.push_back(pdf_path);
    click("open_pdf_button");
    finish_load();
    const QString pdf_fp = RSVPAppPeer::doc_fp(w);
    child<QLineEdit>("url_var")->setText(page.url());
    click("load_url_button");
    finish_load();
    const QString url_fp = RSVPAppPeer::doc_fp(w);
    dialogs.file_answers.push_back(text_path); // again: back to the front, not twice
    click("open_text_button");
    finish_load();

    const QString text_item = QString(text_path).replace(QStringLiteral("&"), QStringLiteral("&&"));
    EXPECT_EQ(recent_items(), (QStringList{text_item, page.url(), pdf_path}));
    const Prefs stored = read_prefs()["recent_sources"];
    ASSERT_EQ(stored.size(), 3u);
    const struct
    {
        const char *kind;
        QString source;
        QString fingerprint;
    } expected[] = {
        {"text", text_path, text_fp}, {"url", page.url(), url_fp}, {"pdf", pdf_path, pdf_fp}};
    for (std::size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(stored[i]["kind"], expected[i].kind);
        EXPECT_EQ(stored[i]["source"], expected[i].source.toStdString());
        EXPECT_EQ(stored[i]["fingerprint"], expected[i].fingerprint.toStdString());
    }

    ASSERT_TRUE(QFile::remove(pdf_path));
    restart_program();
    EXPECT_EQ(recent_items(),
              (QStringList{text_item, page.url(),
                           QStringLiteral("[off] ") + pdf_path + QStringLiteral(" (not found)")}));
}

TEST_F(RecentSourcesTest, Reopened_SameTextGoesToLastPosition_ChangedTextStaysAtWordOne)
{
    ChangingPage page;
    const Source sources[] = {
        {"text",
         [this](const QString &words) {
             return write_file(QStringLiteral("doc.txt"), words.toUtf8());
         },
         [this](const QString &words) { write_file(QStringLiteral("doc.txt"), words.toUtf8()); },
         [this](const QString &where) {
             dialogs.file_answers.push_back(where);
             click("open_text_button");
             finish_load();
         }},
        {"pdf",
         [this](const QString &words) {
             return write_file(QStringLiteral("doc.pdf"), pdf_of(words));
         },
         [this](const QString &words) { write_file(QStringLiteral("doc.pdf"), pdf_of(words)); },
         [this](const QString &where) {
             dialogs.file_answers.push_back(where);
             click("open_pdf_button");
             finish_load();
         }},
        {"url",
         [&page](const QString &words) {
             page.set_words(words);
             return page.url();
         },
         [&page](const QString &words) { page.set_words(words); },
         [this](const QString &where) {
             child<QLineEdit>("url_var")->setText(where);
             click("load_url_button");
             finish_load();
         }},
    };
    const QString words = numbered_words(120);
    const QString changed = numbered_words(121);
    for (const Source &source : sources) {
        for (const bool change : {false, true}) {
            const char *how = change ? " changed" : " same";
            RSVPApp &first = open_window();
            const QString where = source.make(words);
            source.load(where);
            ASSERT_EQ(RSVPAppPeer::words(first).size(), 120) << source.kind;
            slider("progress_scale")->set_value(57);

            RSVPApp &second = restart_program();
            if (change)
                source.change(changed);
            QAction *item = recent_item(where);
            ASSERT_NE(item, nullptr);
            item->trigger();
            finish_load();
            if (change) {
                EXPECT_EQ(RSVPAppPeer::words(second).size(), 121) << source.kind << how;
                EXPECT_EQ(RSVPAppPeer::index(second), 0) << source.kind << how;
                EXPECT_EQ(status_text(), CHANGED) << source.kind << how;
                EXPECT_EQ(read_prefs()["recent_sources"][0]["fingerprint"],
                          RSVPAppPeer::doc_fp(second).toStdString());
            } else {
                EXPECT_EQ(RSVPAppPeer::index(second), 56) << source.kind << how;
                EXPECT_EQ(status_text(), "Ready: 120 words. Continuing at word 57 (48%); Home "
                                         "goes to the start.")
                    << source.kind << how;
            }
            // Loading the same source without the recent list goes on at the same place.
            source.load(where);
            EXPECT_EQ(RSVPAppPeer::index(second), change ? 0 : 56) << source.kind << how;
            EXPECT_EQ(status_text().left(6), "Ready:") << source.kind << how;
            app.reset();
            QFile::remove(prefs_file());
        }
    }
}

// ---- Continue Reading ----

TEST_F(RecentSourcesTest, ContinueReading_AfterARestart_OpensTheMostRecentAtItsPlaceInOneStep)
{
    RSVPApp &first = open_window();
    QAction *item = action("continue_action");
    EXPECT_EQ(child<QMenu>("file_menu")->actions().front(), item);
    EXPECT_EQ(item->shortcut(), QKeySequence(Qt::ControlModifier | Qt::ShiftModifier | Qt::Key_O));
    EXPECT_FALSE(item->isEnabled()); // nothing read yet
    const QString path = write_file(QStringLiteral("novel.txt"), numbered_words(120).toUtf8());
    dialogs.file_answers.push_back(path);
    click("open_text_button");
    finish_load();
    EXPECT_EQ(RSVPAppPeer::words(first).size(), 120);
    slider("progress_scale")->set_value(57);

    RSVPApp &second = restart_program();
    EXPECT_TRUE(RSVPAppPeer::words(second).empty()); // every start begins with no text
    EXPECT_TRUE(paste_area()->toPlainText().isEmpty());
    ASSERT_TRUE(action("continue_action")->isEnabled());
    QTest::keyClick(&second, Qt::Key_O, Qt::ControlModifier | Qt::ShiftModifier);
    finish_load();
    EXPECT_EQ(RSVPAppPeer::words(second).size(), 120);
    EXPECT_EQ(RSVPAppPeer::index(second), 56);
    EXPECT_EQ(status_text(),
              "Ready: 120 words. Continuing at word 57 (48%); Home goes to the start.");
    EXPECT_FALSE(child<QLabel>("continue_hint")->isVisible());
}

TEST_F(RecentSourcesTest, ContinueReading_FileGone_OffAndNothingHappens)
{
    open_window();
    const QString path = write_file(QStringLiteral("novel.txt"), numbered_words(50).toUtf8());
    dialogs.file_answers.push_back(path);
    click("open_text_button");
    finish_load();
    ASSERT_TRUE(QFile::remove(path));
    RSVPApp &second = restart_program();
    EXPECT_FALSE(action("continue_action")->isEnabled());
    EXPECT_FALSE(child<QLabel>("continue_hint")->isVisible());
    QTest::keyClick(&second, Qt::Key_O, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_FALSE(RSVPAppPeer::load_running(second));
    EXPECT_TRUE(RSVPAppPeer::words(second).empty());
    EXPECT_TRUE(dialogs.shown.size() == 1u); // the one open dialog of the first window
    // Back again: the menu finds it when it opens.
    write_file(QStringLiteral("novel.txt"), numbered_words(50).toUtf8());
    Q_EMIT child<QMenu>("file_menu")->aboutToShow();
    EXPECT_TRUE(action("continue_action")->isEnabled());
}

TEST_F(RecentSourcesTest, StartScreen_NamesTheMostRecentDocumentUntilAPrepare)
{
    ChangingPage page;
    page.set_words(numbered_words(40));
    const struct
    {
        const char *what;
        std::function<void()> read_before; // in the first window; null: nothing read
        int seek_to;                       // 0: not moved
        std::function<QString()> expected; // the line before any Prepare; empty: none shown
    } cases[] = {
        {"nothing read", nullptr, 0, [] { return QString(); }},
        {"a text file read to 48%",
         [this] {
             dialogs.file_answers.push_back(
                 write_file(QStringLiteral("My Book.txt"), numbered_words(120).toUtf8()));
             click("open_text_button");
             finish_load();
         },
         57, [] { return QStringLiteral("My Book.txt · 48%\nPress Ctrl+Shift+O to continue"); }},
        {"a text file not moved in",
         [this] {
             dialogs.file_answers.push_back(
                 write_file(QStringLiteral("other.txt"), numbered_words(10).toUtf8()));
             click("open_text_button");
             finish_load();
         },
         0, [] { return QStringLiteral("other.txt\nPress Ctrl+Shift+O to continue"); }},
        {"a web page",
         [&] {
             child<QLineEdit>("url_var")->setText(page.url());
             click("load_url_button");
             finish_load();
         },
         20, [&] { return page.url() + QStringLiteral(" · 50%\nPress Ctrl+Shift+O to continue"); }},
    };
    for (const auto &c : cases) {
        RSVPApp &first = open_window();
        if (c.read_before)
            c.read_before();
        if (c.seek_to > 0)
            slider("progress_scale")->set_value(c.seek_to);
        Q_UNUSED(first);
        restart_program();
        auto *hint = child<QLabel>("continue_hint");
        const QString expected = c.expected();
        EXPECT_EQ(hint->isVisible(), !expected.isEmpty()) << c.what;
        if (!expected.isEmpty()) {
            EXPECT_EQ(hint->text(), expected) << c.what;
            EXPECT_TRUE(word_line().trimmed().isEmpty()) << c.what;
            const QRect area = child<QWidget>("word_area_inner")->rect();
            EXPECT_EQ(hint->geometry(), area) << c.what;
        }
        prepare(QStringLiteral("pasted words"));
        EXPECT_FALSE(hint->isVisible()) << c.what;
        app.reset();
        QFile::remove(prefs_file());
    }
}

// ---- a web address with a user name and password ----

TEST_F(RecentSourcesTest, AddressWithAPassword_RememberedAndListedWithout)
{
    ChangingPage page;
    page.set_words(numbered_words(30));
    const QString url = page.url();
    QString with_password = url;
    with_password.replace(QStringLiteral("http://"), QStringLiteral("http://ann:s3cret@"));
    open_window();
    child<QLineEdit>("url_var")->setText(with_password);
    click("load_url_button");
    finish_load();
    ASSERT_FALSE(RSVPAppPeer::words(*app).empty()) << status_text().toStdString();

    QMenu *recent = child<QMenu>("recent_menu");
    Q_EMIT recent->aboutToShow();
    ASSERT_FALSE(recent->actions().isEmpty());
    EXPECT_EQ(recent->actions().front()->text(), url);
    QFile file(prefs_file());
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray stored = file.readAll();
    EXPECT_FALSE(stored.contains("s3cret")) << stored.toStdString();
    EXPECT_FALSE(stored.contains("ann")) << stored.toStdString();
}

TEST_F(RecentSourcesTest, OlderEntryWithAPassword_ListedWithout)
{
    write_prefs(R"({"recent_sources": [{"kind": "url", "fingerprint": "",
        "source": "https://ann:s3cret@example.com/a?b=c@d"}]})");
    open_window();
    QMenu *recent = child<QMenu>("recent_menu");
    Q_EMIT recent->aboutToShow();
    ASSERT_EQ(recent->actions().size(), 1);
    EXPECT_EQ(recent->actions().front()->text(), "https://example.com/a?b=c@d");
    EXPECT_EQ(recent->actions().front()->toolTip(), "https://example.com/a?b=c@d");
}

} // namespace
} // namespace zelvo

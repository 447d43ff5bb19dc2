// Files, links and text dropped on the main window, delivered as the platform delivers a drag:
// to the innermost widget under the pointer that takes drops, enter and move, then the drop.
#include "hooked_dialogs.h"

#include "tests/support/epub_maker.h"
#include "tests/support/test_server.h"
#include "tools/make_test_pdf.h"

#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileOpenEvent>
#include <QLineEdit>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QUrl>

#include <atomic>
#include <memory>

namespace zelvo {
namespace {

// Plays drags from another program onto the widgets of a live main window and checks what reaches
// the paste area, the URL field and the status line. Most tests open the window, set a known
// starting state, hand data built by urls or text to drag_and_drop, and then wait with ready_with,
// because an accepted drop only starts a load that ends later in the event loop. For refusals the
// sign is a false from drag_and_drop together with unchanged text and status. Boxes the window
// opens are collected in hooked.shown, which stays empty when nothing went wrong.
class DropTest : public HookedAppTest
{
protected:
    /// Drags data from another program over the middle of widget and drops it there, as Qt's
    /// window does: the events go to the first widget from there up that takes drops; the
    /// drop follows only when the drag was accepted. Whether the drop was accepted.
    static bool drag_and_drop(QWidget *widget, std::unique_ptr<QMimeData> data)
    {
        QPoint pos = widget->rect().center();
        QWidget *target = widget->childAt(pos); // the innermost widget there, a viewport say
        if (target)
            pos = target->mapFrom(widget, pos);
        else
            target = widget;
        // Climbs towards the window until an enabled widget takes drops. The position is mapped
        // before target changes, since mapToParent needs the child: (10, 10) in a child placed at
        // (5, 5) becomes (15, 15) in its parent. The climb stops at the window, so coordinates
        // never leave it.
        while (target && !(target->acceptDrops() && target->isEnabled()) && !target->isWindow()) {
            pos = target->mapToParent(pos);
            target = target->parentWidget();
        }
        // The climb also ends at a window that takes no drops; then no event is sent at all.
        if (!target->acceptDrops())
            return false;
        const Qt::DropActions actions = Qt::CopyAction | Qt::MoveAction | Qt::LinkAction;
        // The events only point at the data; the unique_ptr parameter keeps it alive until the
        // drop has been handled.
        QDragEnterEvent enter(pos, actions, data.get(), Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(target, &enter);
        if (!enter.isAccepted())
            return false;
        // Goes to the same point as the enter event, but gives the widget a second chance to
        // refuse: one that takes the kind of data may still turn down the place.
        QDragMoveEvent move(pos, actions, data.get(), Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(target, &move);
        if (!move.isAccepted())
            return false;
        QDropEvent drop(QPointF(pos), actions, data.get(), Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(target, &drop);
        // Tells that the widget took the data, not that the load it started has succeeded or even
        // finished.
        return drop.isAccepted();
    }

    // Data holding only URLs still answers to Qt's text() with the addresses, so a text widget
    // left to its own drop handling would insert the address instead of opening it.
    static std::unique_ptr<QMimeData> urls(const QList<QUrl> &list)
    {
        auto data = std::make_unique<QMimeData>();
        data->setUrls(list);
        return data;
    }

    static std::unique_ptr<QMimeData> text(const QString &content)
    {
        auto data = std::make_unique<QMimeData>();
        data->setText(content);
        return data;
    }

    /// Pauses, which leaves "Paused." on the status line: a status that reads "Ready:" later
    /// comes from the next load.
    void clear_ready_status() { click("pause_button"); }

    /// Prepared with that many words, and the load over.
    bool ready_with(int words)
    {
        // Both conditions are needed: drops are refused while a load runs, so going by the status
        // alone could make the next drag fail. A wrong word count never matches and ends as a
        // timeout.
        return wait_until([&] {
            return status_text() == QStringLiteral("Ready: %1 words. Press Play.").arg(words) &&
                   !RSVPAppPeer::load_running(*app);
        });
    }
};

TEST_F(DropTest, FileDroppedAnywhere_OpensItByItsContent)
{
    const std::string pdf = test_pdf::make_test_pdf({{{"Dropped PDF words"}}});
    // Written without a suffix, so only the bytes can tell that this is a PDF.
    const QString pdf_path =
        write_file(QStringLiteral("scan-0001"), QByteArray::fromStdString(pdf));
    const QString text_path = write_file(QStringLiteral("notes.txt"), "four words of notes");
    test::EpubPlan book;
    book.chapters = {{"c.xhtml", "C", "<p>Dropped book words</p>"}};
    const QString epub_path = write_file(QStringLiteral("book.epub"), test::epub_bytes(book));
    open_hooked_window();
    // Each row pairs a drop target with a file; the URL field and the bookmark list must open
    // files just as the word display does.
    const struct
    {
        const char *where;
        QString path;
        QString paste;
    } cases[] = {
        {"word_text", pdf_path, QStringLiteral("Dropped PDF words")},
        {"text_in", text_path, QStringLiteral("four words of notes")},
        {"url_var", pdf_path, QStringLiteral("Dropped PDF words")},
        {"bookmark_listbox", text_path, QStringLiteral("four words of notes")},
        {"word_text", epub_path, QStringLiteral("Dropped book words")},
    };
    for (const auto &c : cases) {
        // Text the load has to replace; without it, a row could pass on what the row before it
        // left behind.
        paste_area()->setPlainText(QStringLiteral("old text"));
        clear_ready_status();
        ASSERT_TRUE(drag_and_drop(child<QWidget>(c.where), urls({QUrl::fromLocalFile(c.path)})))
            << c.where;
        // The expected count comes from the text itself: "Dropped PDF words" splits at its two
        // spaces into 3.
        ASSERT_TRUE(ready_with(int(c.paste.split(QLatin1Char(' ')).size())))
            << c.where << ": " << status_text().toStdString();
        EXPECT_EQ(paste_area()->toPlainText().trimmed(), c.paste) << "the file, not its name";
        EXPECT_TRUE(child<QLineEdit>("url_var")->text().isEmpty());
    }
    EXPECT_TRUE(hooked.shown.empty());
}

TEST_F(DropTest, LinkDropped_GoesIntoTheUrlFieldAndLoads)
{
    auto server = std::make_unique<test::TestServer>(std::make_unique<httplib::Server>());
    server->server().Get("/story", [](const httplib::Request &, httplib::Response &response) {
        response.set_content("<p>A story from afar</p>", "text/html");
    });
    server->start();
    const QUrl link(QString::fromStdString(server->url("/story")));
    open_hooked_window();
    auto *url_field = child<QLineEdit>("url_var");
    // The same link is dropped three times and gives the same text each time, so the cleared
    // status and the request count at the end are what prove that every drop was fetched anew.
    for (const char *where : {"url_var", "text_in", "word_text"}) {
        url_field->clear();
        clear_ready_status();
        ASSERT_TRUE(drag_and_drop(child<QWidget>(where), urls({link}))) << where;
        ASSERT_TRUE(ready_with(4)) << where << ": " << status_text().toStdString();
        EXPECT_EQ(paste_area()->toPlainText(), "A story from afar");
        EXPECT_EQ(url_field->text(), link.toString()) << "once, not inserted into old text";
    }
    EXPECT_EQ(server->requests().size(), 3u);
    EXPECT_TRUE(hooked.shown.empty());
}

TEST_F(DropTest, TextDropped_ReplacesThePasteAreaAndPrepares)
{
    open_hooked_window();
    for (const char *where : {"text_in", "word_text", "url_var"}) {
        paste_area()->setPlainText(QStringLiteral("old text here"));
        clear_ready_status();
        // The focus starts in the paste area so that the last check of the pass shows the drop
        // moved it to the main window.
        paste_area()->setFocus(); // where the user was typing
        ASSERT_TRUE(drag_and_drop(child<QWidget>(where),
                                  text(QStringLiteral("Dropped words, five of them."))))
            << where;
        // Punctuation stays with its word, which makes five; the old text had three, so its count
        // cannot be mistaken for this one.
        ASSERT_TRUE(ready_with(5)) << where << ": " << status_text().toStdString();
        EXPECT_EQ(paste_area()->toPlainText(), "Dropped words, five of them.");
        EXPECT_TRUE(child<QLineEdit>("url_var")->text().isEmpty())
            << "not typed into the URL field";
        EXPECT_TRUE(main_window_has_focus());
    }
}

TEST_F(DropTest, Refused_SeveralFilesOtherSchemesAndNoText)
{
    open_hooked_window();
    prepare(QStringLiteral("kept text"));
    QWidget *display = child<QWidget>("word_text");
    const QString a = write_file(QStringLiteral("a.txt"), "a");
    const QString b = write_file(QStringLiteral("b.txt"), "b");
    auto image = std::make_unique<QMimeData>();
    image->setData(QStringLiteral("image/png"), QByteArray("\x89PNG"));
    // Two files are refused as a whole; the first is not opened in their place.
    EXPECT_FALSE(drag_and_drop(display, urls({QUrl::fromLocalFile(a), QUrl::fromLocalFile(b)})));
    EXPECT_FALSE(drag_and_drop(display, urls({QUrl(QStringLiteral("ftp://example.org/a"))})));
    EXPECT_FALSE(
        drag_and_drop(paste_area(), urls({QUrl(QStringLiteral("mailto:me@example.org"))})));
    EXPECT_FALSE(drag_and_drop(display, std::move(image)));
    EXPECT_FALSE(drag_and_drop(display, text(QString())));
    // Runs the event loop for a moment, so that a load started in spite of the refusal would show
    // in the text or the status.
    QTest::qWait(50);
    EXPECT_EQ(paste_area()->toPlainText(), "kept text");
    EXPECT_EQ(status_text(), "Ready: 2 words. Press Play.");
    EXPECT_TRUE(hooked.shown.empty());
}

TEST_F(DropTest, WhileALoadRuns_DropsAreRefused)
{
    RSVPApp &w = open_hooked_window();
    const QString other = write_file(QStringLiteral("other.txt"), "other words");
    std::vector<bool> accepted;
    // The failure box of a load is up: the load runs until it is closed.
    hooked.on_open = [&](const QString &kind) {
        if (kind != QStringLiteral("error"))
            return;
        accepted.push_back(
            drag_and_drop(child<QWidget>("word_text"), urls({QUrl::fromLocalFile(other)})));
        accepted.push_back(drag_and_drop(paste_area(), text(QStringLiteral("dropped text"))));
    };
    // The file was never written, so reading it fails and brings up the box during which the drops
    // are tried.
    RSVPAppPeer::open_arguments(w, {home.filePath(QStringLiteral("missing.txt"))});
    // The file is read from the event loop; its failure box comes once the read has failed.
    EXPECT_TRUE(wait_until([&] { return accepted.size() == 2; }));
    EXPECT_EQ(accepted, (std::vector<bool>{false, false}));
    QTest::qWait(50);
    EXPECT_EQ(status_text(), "Text file load failed.");
    EXPECT_TRUE(paste_area()->toPlainText().isEmpty());

    // Afterwards they are taken again.
    hooked.on_open = nullptr;
    EXPECT_TRUE(drag_and_drop(child<QWidget>("word_text"), urls({QUrl::fromLocalFile(other)})));
    EXPECT_TRUE(ready_with(2));
}

TEST_F(DropTest, FileOpenRequest_AsMacOsSendsIt_OpensTheFile)
{
    const QString path = write_file(QStringLiteral("chapter one.txt"), "Asked to open this");
    open_hooked_window();
    // The request goes to the application object, not to a window, so the application has to pass
    // it on. The space in the file name must survive the way through the URL.
    QFileOpenEvent request(QUrl::fromLocalFile(path));
    QCoreApplication::sendEvent(QCoreApplication::instance(), &request);
    ASSERT_TRUE(ready_with(4)) << status_text().toStdString();
    EXPECT_EQ(paste_area()->toPlainText(), "Asked to open this");
    EXPECT_TRUE(hooked.shown.empty());
}

TEST_F(DropTest, DesktopIdentity_IsTheDesktopEntrysName)
{
    set_desktop_identity();
    // Qt takes this name without the ".desktop" suffix, which is why the file check below adds it.
    EXPECT_EQ(QGuiApplication::desktopFileName(), APP_ID);
    EXPECT_EQ(APP_ID, "io.github.zelvo_reader.ZelvoReader");
    EXPECT_TRUE(QFileInfo::exists(QStringLiteral(ZELVO_SOURCE_DIR "/packaging/linux/") + APP_ID +
                                  QStringLiteral(".desktop")))
        << "docks match the window to this entry";
}

TEST_F(DropTest, LongLink_RefusedWithAMessage_NothingFetched)
{
    // Atomic because the server may answer on a thread of its own, and declared before the server
    // so that it outlives the handler that refers to it.
    std::atomic<int> requests = 0;
    auto server = std::make_unique<test::TestServer>(std::make_unique<httplib::Server>());
    server->server().Get(".*", [&requests](const httplib::Request &, httplib::Response &r) {
        ++requests;
        r.set_content("<p>fetched</p>", "text/html");
    });
    server->start();
    const QUrl link(QString::fromStdString(server->url("/")) + QString(40000, QLatin1Char('a')));
    open_hooked_window();
    // The drop itself is accepted; the length is turned down afterwards, by a message box.
    ASSERT_TRUE(drag_and_drop(paste_area(), urls({link})));
    ASSERT_TRUE(wait_until([&] { return !hooked.shown.empty(); }));
    // The box can appear before the load counts as over, so the final status is read only after
    // this second wait.
    ASSERT_TRUE(wait_until([&] { return !RSVPAppPeer::load_running(*app); }));
    ASSERT_EQ(hooked.shown.size(), 1u);
    EXPECT_EQ(hooked.shown[0].title, "Load URL");
    EXPECT_TRUE(hooked.shown[0].text.startsWith(QStringLiteral("This address is too long: ")))
        << hooked.shown[0].text.toStdString();
    EXPECT_EQ(status_text(), "URL load failed.");
    EXPECT_TRUE(child<QLineEdit>("url_var")->text().isEmpty()) << "never cut into the field";
    EXPECT_EQ(requests.load(), 0);
}

} // namespace
} // namespace zelvo

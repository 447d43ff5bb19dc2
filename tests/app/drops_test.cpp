// Files, links and text dropped on the main window, delivered as the platform delivers a drag:
// to the innermost widget under the pointer that takes drops, enter and move, then the drop.
#include "hooked_dialogs.h"

#include "tests/support/test_server.h"
#include "tools/make_test_pdf.h"

#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileOpenEvent>
#include <QLineEdit>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QUrl>

#include <memory>

namespace zelvo {
namespace {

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
        while (target && !(target->acceptDrops() && target->isEnabled()) && !target->isWindow()) {
            pos = target->mapToParent(pos);
            target = target->parentWidget();
        }
        if (!target->acceptDrops())
            return false;
        const Qt::DropActions actions = Qt::CopyAction | Qt::MoveAction | Qt::LinkAction;
        QDragEnterEvent enter(pos, actions, data.get(), Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(target, &enter);
        if (!enter.isAccepted())
            return false;
        QDragMoveEvent move(pos, actions, data.get(), Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(target, &move);
        if (!move.isAccepted())
            return false;
        QDropEvent drop(QPointF(pos), actions, data.get(), Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(target, &drop);
        return drop.isAccepted();
    }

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

    /// Prepared with that many words, and the load over.
    bool ready_with(int words)
    {
        return wait_until([&] {
            return status_text() == QStringLiteral("Ready: %1 words. Press Play.").arg(words) &&
                   !app->_load_running();
        });
    }
};

TEST_F(DropTest, FileDroppedAnywhere_OpensItByItsContent)
{
    const std::string pdf = test_pdf::make_test_pdf({{{"Dropped PDF words"}}});
    const QString pdf_path =
        write_file(QStringLiteral("scan-0001"), QByteArray::fromStdString(pdf));
    const QString text_path = write_file(QStringLiteral("notes.txt"), "four words of notes");
    RSVPApp &w = open_hooked_window();
    const struct
    {
        QWidget *where;
        QString path;
        QString paste;
    } cases[] = {
        {w.word_text, pdf_path, QStringLiteral("Dropped PDF words")},
        {w.text_in, text_path, QStringLiteral("four words of notes")},
        {w.url_var, pdf_path, QStringLiteral("Dropped PDF words")},
        {w.bookmark_listbox, text_path, QStringLiteral("four words of notes")},
    };
    for (const auto &c : cases) {
        w.text_in->setPlainText(QStringLiteral("old text"));
        w._set_status(QString());
        ASSERT_TRUE(drag_and_drop(c.where, urls({QUrl::fromLocalFile(c.path)})))
            << c.where->objectName().toStdString();
        ASSERT_TRUE(ready_with(int(c.paste.split(QLatin1Char(' ')).size())))
            << c.where->objectName().toStdString() << ": " << status_text().toStdString();
        EXPECT_EQ(w.text_in->toPlainText().trimmed(), c.paste) << "the file, not its name";
        EXPECT_TRUE(w.url_var->text().isEmpty());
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
    RSVPApp &w = open_hooked_window();
    for (QWidget *where : {static_cast<QWidget *>(w.url_var), static_cast<QWidget *>(w.text_in),
                           static_cast<QWidget *>(w.word_text)}) {
        w.url_var->clear();
        w._set_status(QString());
        ASSERT_TRUE(drag_and_drop(where, urls({link})));
        ASSERT_TRUE(ready_with(4)) << status_text().toStdString();
        EXPECT_EQ(w.text_in->toPlainText(), "A story from afar");
        EXPECT_EQ(w.url_var->text(), link.toString()) << "once, not inserted into old text";
    }
    EXPECT_EQ(server->requests().size(), 3u);
    EXPECT_TRUE(hooked.shown.empty());
}

TEST_F(DropTest, TextDropped_ReplacesThePasteAreaAndPrepares)
{
    RSVPApp &w = open_hooked_window();
    for (QWidget *where : {static_cast<QWidget *>(w.text_in), static_cast<QWidget *>(w.word_text),
                           static_cast<QWidget *>(w.url_var)}) {
        w.text_in->setPlainText(QStringLiteral("old text here"));
        w._set_status(QString());
        ASSERT_TRUE(drag_and_drop(where, text(QStringLiteral("Dropped words, five of them."))));
        ASSERT_TRUE(ready_with(5)) << status_text().toStdString();
        EXPECT_EQ(w.text_in->toPlainText(), "Dropped words, five of them.");
        EXPECT_TRUE(w.url_var->text().isEmpty()) << "not typed into the URL field";
        EXPECT_TRUE(main_window_has_focus());
    }
}

TEST_F(DropTest, Refused_SeveralFilesOtherSchemesAndNoText)
{
    RSVPApp &w = open_hooked_window();
    prepare(QStringLiteral("kept text"));
    const QString a = write_file(QStringLiteral("a.txt"), "a");
    const QString b = write_file(QStringLiteral("b.txt"), "b");
    auto image = std::make_unique<QMimeData>();
    image->setData(QStringLiteral("image/png"), QByteArray("\x89PNG"));
    EXPECT_FALSE(
        drag_and_drop(w.word_text, urls({QUrl::fromLocalFile(a), QUrl::fromLocalFile(b)})));
    EXPECT_FALSE(drag_and_drop(w.word_text, urls({QUrl(QStringLiteral("ftp://example.org/a"))})));
    EXPECT_FALSE(drag_and_drop(w.text_in, urls({QUrl(QStringLiteral("mailto:me@example.org"))})));
    EXPECT_FALSE(drag_and_drop(w.word_text, std::move(image)));
    EXPECT_FALSE(drag_and_drop(w.word_text, text(QString())));
    QTest::qWait(50);
    EXPECT_EQ(w.text_in->toPlainText(), "kept text");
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
        accepted.push_back(drag_and_drop(w.word_text, urls({QUrl::fromLocalFile(other)})));
        accepted.push_back(drag_and_drop(w.text_in, text(QStringLiteral("dropped text"))));
    };
    w._open_arguments({home.filePath(QStringLiteral("missing.txt"))});
    // The file is read from the event loop; its failure box comes once the read has failed.
    EXPECT_TRUE(wait_until([&] { return accepted.size() == 2; }));
    EXPECT_EQ(accepted, (std::vector<bool>{false, false}));
    QTest::qWait(50);
    EXPECT_EQ(status_text(), "Text file load failed.");
    EXPECT_TRUE(w.text_in->toPlainText().isEmpty());

    // Afterwards they are taken again.
    hooked.on_open = nullptr;
    EXPECT_TRUE(drag_and_drop(w.word_text, urls({QUrl::fromLocalFile(other)})));
    EXPECT_TRUE(ready_with(2));
}

TEST_F(DropTest, FileOpenRequest_AsMacOsSendsIt_OpensTheFile)
{
    const QString path = write_file(QStringLiteral("chapter one.txt"), "Asked to open this");
    RSVPApp &w = open_hooked_window();
    QFileOpenEvent request(QUrl::fromLocalFile(path));
    QCoreApplication::sendEvent(QCoreApplication::instance(), &request);
    ASSERT_TRUE(ready_with(4)) << status_text().toStdString();
    EXPECT_EQ(w.text_in->toPlainText(), "Asked to open this");
    EXPECT_TRUE(hooked.shown.empty());
}

TEST_F(DropTest, DesktopIdentity_IsTheDesktopEntrysName)
{
    set_desktop_identity();
    EXPECT_EQ(QGuiApplication::desktopFileName(), APP_ID);
    EXPECT_EQ(APP_ID, "io.github.zelvo_reader.ZelvoReader");
    EXPECT_TRUE(QFileInfo::exists(QStringLiteral(ZELVO_SOURCE_DIR "/packaging/linux/") + APP_ID +
                                  QStringLiteral(".desktop")))
        << "docks match the window to this entry";
}

} // namespace
} // namespace zelvo

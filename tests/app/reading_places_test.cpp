// Reading positions remembered per document across restarts: every way of opening a text goes
// on at its place, "Go to last position" and "Go to furthest position", and the jump to a word
// double-clicked in the context text.
#include "app_test_fixture.h"

#include "tests/support/test_server.h"

#include <QAction>
#include <QDropEvent>
#include <QLineEdit>
#include <QMenu>
#include <QMimeData>
#include <QPointer>
#include <QTextCursor>
#include <QTimer>
#include <QUrl>

#include <functional>
#include <memory>

namespace zelvo {
namespace {

const QString TEXT = numbered_words(300);

class ReadingPlacesTest : public AppTest
{
protected:
    QAction *last_position_action() const
    {
        return app->findChild<QAction *>(QStringLiteral("last_position_action"));
    }

    /// The position stored for text, or -1.
    long long stored_position(const QString &text) const
    {
        const Prefs prefs = read_prefs();
        const std::string fp = _doc_text_fingerprint(text).toStdString();
        if (!prefs.contains("doc_positions") || !prefs["doc_positions"].contains(fp))
            return -1;
        return prefs["doc_positions"][fp]["index"].get<long long>();
    }

    /// Hands the window to its own close, waits until it is gone, and starts a new one.
    RSVPApp &restart_program()
    {
        QPointer<RSVPApp> window(app.release());
        window->close();
        EXPECT_TRUE(wait_until([&] { return window.isNull(); }));
        return open_window();
    }

    QWidget *context_viewport() const { return child<ContextView>("context_text")->viewport(); }

    void seek_to_word(int position) { slider("progress_scale")->set_value(position); }

    /// The middle of the second character of the context text's token `token`, in viewport
    /// coordinates.
    QPoint context_point_of(const QString &token) const
    {
        const QString text = context_line();
        const qsizetype at = (QLatin1Char(' ') + text + QLatin1Char(' '))
                                 .indexOf(QLatin1Char(' ') + token + QLatin1Char(' '));
        EXPECT_GE(at, 0) << token.toStdString();
        const auto *context = child<ContextView>("context_text");
        QTextCursor cursor(context->document());
        cursor.setPosition(int(at) + 1);
        const QRect box = context->cursorRect(cursor);
        return QPoint(box.x() + 1, box.center().y());
    }
};

TEST_F(ReadingPlacesTest, PlaceKeptAcrossRestart_GoToLastPositionReturnsThere)
{
    const struct
    {
        const char *how;
        std::function<void(RSVPApp &)> leave;
    } cases[] = {
        {"seek", [this](RSVPApp &) { seek_to_word(120); }},
        {"step forward",
         [this](RSVPApp &) {
             seek_to_word(50);
             click("forward_button");
         }},
        {"step back",
         [this](RSVPApp &) {
             seek_to_word(50);
             click("back_button");
         }},
        {"pause while playing",
         [this](RSVPApp &w) {
             slider("wpm_scale")->set_value(900);
             seek_to_word(200);
             click("play_button");
             ASSERT_TRUE(wait_until([&] { return RSVPAppPeer::index(w) >= 204; }));
             click("pause_button");
         }},
        {"end of text",
         [this](RSVPApp &) {
             slider("wpm_scale")->set_value(900);
             seek_to_word(298);
             click("play_button");
             ASSERT_TRUE(wait_until([&] { return status_text() == "End of text."; }));
         }},
        {"restart after reading",
         [this](RSVPApp &) {
             seek_to_word(80);
             click("restart_button");
         }},
    };
    for (const auto &c : cases) {
        RSVPApp &first = open_window();
        prepare(TEXT);
        c.leave(first);
        const long long left_at = RSVPAppPeer::index(first);
        // Written at the pause, seek or step itself, before any close.
        EXPECT_TRUE(wait_until([&] { return stored_position(TEXT) == left_at; })) << c.how;

        RSVPApp &second = restart_program();
        EXPECT_FALSE(last_position_action()->isEnabled()) << c.how;
        prepare(TEXT);
        EXPECT_EQ(RSVPAppPeer::index(second), left_at) << c.how; // Prepare goes on there
        EXPECT_TRUE(last_position_action()->isEnabled()) << c.how;
        click("restart_button");
        slider("wpm_scale")->set_value(900);
        click("play_button");
        last_position_action()->trigger();
        EXPECT_FALSE(RSVPAppPeer::playing(second)) << c.how;
        EXPECT_EQ(RSVPAppPeer::index(second), left_at) << c.how;
        EXPECT_EQ(slider("progress_scale")->value(), double(left_at + 1)) << c.how;
        EXPECT_EQ(status_text(), QStringLiteral("Last position: word %1 of 300").arg(left_at + 1))
            << c.how;
        app.reset();
        QFile::remove(prefs_file());
    }
}

TEST_F(ReadingPlacesTest, CloseAndPrepareOfAnotherTextWriteAtOnce)
{
    const QString other = numbered_words(40);
    const struct
    {
        const char *how;
        bool close; // else Prepare another text
    } cases[] = {{"close", true}, {"prepare another", false}};
    for (const auto &c : cases) {
        RSVPApp &w = open_window();
        prepare(TEXT);
        seek_to_word(77); // its own write would come only after a short delay
        if (c.close) {
            QPointer<RSVPApp> window(app.release());
            window->close();
            ASSERT_TRUE(wait_until([&] { return window.isNull(); }));
        } else {
            prepare(other);
            EXPECT_EQ(RSVPAppPeer::index(w), 0);
        }
        EXPECT_EQ(stored_position(TEXT), 76) << c.how;
        app.reset();
        QFile::remove(prefs_file());
    }
}

TEST_F(ReadingPlacesTest, TextPreparedAgainGoesOnAtItsStoredPlaceAndKeepsIt)
{
    open_window();
    prepare(TEXT);
    seek_to_word(150);
    RSVPApp &w = restart_program();
    prepare(TEXT);
    click("pause_button");
    prepare(numbered_words(10)); // another text, and then a close
    prepare(TEXT);
    EXPECT_EQ(RSVPAppPeer::index(w), 149);
    restart_program();
    EXPECT_EQ(stored_position(TEXT), 149);
}

TEST_F(ReadingPlacesTest, WhilePlayingWrittenAtMostOncePerInterval)
{
    const struct
    {
        qint64 interval_ms;
        bool written_while_playing;
    } cases[] = {{30'000, false}, {300, true}};
    for (const auto &c : cases) {
        RSVPApp &w = open_window();
        RSVPAppPeer::set_position_save_interval(w, c.interval_ms);
        slider("wpm_scale")->set_value(900);
        prepare(TEXT);
        click("play_button");
        const bool written = wait_until([&] { return stored_position(TEXT) > 0; }, 1500);
        EXPECT_TRUE(RSVPAppPeer::playing(w));
        EXPECT_EQ(written, c.written_while_playing) << c.interval_ms;
        click("pause_button");
        app.reset();
        QFile::remove(prefs_file());
    }
}

TEST_F(ReadingPlacesTest, At500DocumentsTheLeastRecentlyReadIsDropped)
{
    Prefs positions = Prefs::object();
    for (int n = 0; n < 500; ++n)
        positions[QStringLiteral("%1").arg(n, 64, 10, QLatin1Char('0')).toStdString()] =
            Prefs{{"index", 1}, {"word_count", 2}};
    write_prefs(QByteArray::fromStdString(Prefs{{"doc_positions", positions}}.dump()));
    open_window();
    prepare(TEXT);
    seek_to_word(9);
    ASSERT_TRUE(wait_until([&] { return stored_position(TEXT) == 8; }));
    const Prefs stored = read_prefs()["doc_positions"];
    EXPECT_EQ(stored.size(), 500u);
    EXPECT_FALSE(
        stored.contains(QStringLiteral("%1").arg(0, 64, 10, QLatin1Char('0')).toStdString()));
    EXPECT_TRUE(
        stored.contains(QStringLiteral("%1").arg(1, 64, 10, QLatin1Char('0')).toStdString()));
}

TEST_F(ReadingPlacesTest, OlderFileWithoutTheNewKeys_BehavesAsBefore)
{
    const QByteArray older = R"({
  "doc_bookmarks": {
    "FP": [
      {
        "index": 41,
        "label": "Intro"
      }
    ]
  },
  "context_lines": 12,
  "context_panel_open": false,
  "geometry": "1024x700+40+40"
})";
    const struct
    {
        const char *what;
        int seek_to; // 0: stays at word 1
        std::vector<std::string> keys_after_close;
    } cases[] = {
        {"only read", 0, {"doc_bookmarks", "context_lines", "context_panel_open", "geometry"}},
        {"read on",
         60,
         {"doc_bookmarks", "context_lines", "context_panel_open", "geometry", "doc_positions"}},
    };
    for (const auto &c : cases) {
        QByteArray file = older;
        file.replace("FP", _doc_text_fingerprint(TEXT).toUtf8());
        write_prefs(file);
        RSVPApp &w = open_window();
        EXPECT_EQ(context_lines_shown(), 12);
        EXPECT_FALSE(child<QWidget>("context_body")->isVisible());
        EXPECT_FALSE(last_position_action()->isEnabled());
        prepare(TEXT);
        EXPECT_EQ(status_text(), "Ready: 300 words. Press Play.");
        EXPECT_EQ(RSVPAppPeer::index(w), 0);
        EXPECT_EQ(child<BookmarkList>("bookmark_listbox")->count(), 1);
        EXPECT_FALSE(last_position_action()->isEnabled());
        const QList<QAction *> recent = child<QMenu>("recent_menu")->actions();
        ASSERT_EQ(recent.size(), 1);
        EXPECT_FALSE(recent[0]->isEnabled());
        if (c.seek_to > 0)
            seek_to_word(c.seek_to);
        restart_program();
        std::vector<std::string> keys;
        const Prefs after = read_prefs();
        for (const auto &item : after.items())
            keys.push_back(item.key());
        EXPECT_EQ(keys, c.keys_after_close) << c.what;
        app.reset();
        QFile::remove(prefs_file());
    }
}

TEST_F(ReadingPlacesTest, DoubleClickOnAContextWordGoesThere)
{
    const struct
    {
        const char *token;
        bool playing;
        qsizetype index;
    } cases[] = {
        {"w61", false, 60}, {"w101", false, 100}, {"w149", false, 148},
        {"w53", false, 52}, {"w130", true, 129},
    };
    for (const auto &c : cases) {
        RSVPApp &w = open_window();
        prepare(numbered_words(200));
        seek_to_word(101);
        if (c.playing) {
            slider("wpm_scale")->set_value(80);
            click("play_button");
        }
        QTest::qWait(30); // the context is centred when the loop is idle
        const QPoint point = context_point_of(QString::fromLatin1(c.token));
        ASSERT_TRUE(context_viewport()->rect().contains(point)) << c.token;
        QTest::mouseDClick(context_viewport(), Qt::LeftButton, {}, point);
        EXPECT_EQ(RSVPAppPeer::index(w), c.index) << c.token;
        EXPECT_FALSE(RSVPAppPeer::playing(w)) << c.token;
        EXPECT_EQ(status_text(), QStringLiteral("Word %1 of 200").arg(c.index + 1)) << c.token;
        EXPECT_EQ(word_line().trimmed(), QString::fromLatin1(c.token));
    }
}

TEST_F(ReadingPlacesTest, DoubleClickBesideTheTextOrWithoutText_DoesNothing)
{
    RSVPApp &w = open_window();
    const QRect viewport = context_viewport()->rect();
    QTest::mouseDClick(context_viewport(), Qt::LeftButton, {}, viewport.center());
    EXPECT_EQ(status_text(), "Load or paste text, then Prepare.");

    prepare(QStringLiteral("one two three"));
    slider("progress_scale")->set_value(2);
    QTest::qWait(30);
    // Below the one short line of text.
    QTest::mouseDClick(context_viewport(), Qt::LeftButton, {},
                       QPoint(viewport.center().x(), viewport.bottom() - 2));
    EXPECT_EQ(RSVPAppPeer::index(w), 1);
    EXPECT_EQ(status_text(), "Word 2 of 3");
}

// ---- every way of opening goes on at the place ----

TEST_F(ReadingPlacesTest, EveryWayOfOpening_AfterARestart_GoesOnAtThePlace)
{
    test::TestServer server(std::make_unique<httplib::Server>());
    server.server().Get("/book", [](const httplib::Request &, httplib::Response &response) {
        response.set_content("<html><body><p>" + TEXT.toStdString() + "</p></body></html>",
                             "text/html");
    });
    server.start();
    const QString url = QString::fromStdString(server.url("/book"));
    const QString path = write_file(QStringLiteral("book.txt"), TEXT.toUtf8());
    const struct
    {
        const char *how;
        std::function<void(RSVPApp &)> open;
    } ways[] = {
        {"paste and Prepare", [this](RSVPApp &) { prepare(TEXT); }},
        {"open dialog (Ctrl+O)",
         [&](RSVPApp &w) {
             dialogs.file_answers.push_back(path);
             QTest::keyClick(&w, Qt::Key_O, Qt::ControlModifier);
             finish_load();
         }},
        {"Open Text…",
         [&](RSVPApp &) {
             dialogs.file_answers.push_back(path);
             click("open_text_button");
             finish_load();
         }},
        {"command line",
         [&](RSVPApp &w) {
             RSVPAppPeer::open_arguments(w, {path});
             finish_load();
         }},
        {"drag and drop",
         [&](RSVPApp &w) {
             QMimeData data;
             data.setUrls({QUrl::fromLocalFile(path)});
             QDragEnterEvent enter(QPoint(10, 10), Qt::CopyAction, &data, Qt::LeftButton, {});
             QCoreApplication::sendEvent(&w, &enter);
             QDropEvent drop(QPointF(10, 10), Qt::CopyAction, &data, Qt::LeftButton, {});
             QCoreApplication::sendEvent(&w, &drop);
             ASSERT_TRUE(wait_until([&] { return RSVPAppPeer::load_running(w); }));
             finish_load();
         }},
        {"Load URL",
         [&](RSVPApp &) {
             child<QLineEdit>("url_var")->setText(url);
             click("load_url_button");
             finish_load();
         }},
    };
    for (const auto &way : ways) {
        RSVPApp &first = open_window();
        way.open(first);
        ASSERT_EQ(RSVPAppPeer::words(first).size(), 300) << way.how;
        EXPECT_EQ(status_text().left(27), "Ready: 300 words. Press Pla") << way.how;
        seek_to_word(120);

        RSVPApp &second = restart_program();
        way.open(second);
        EXPECT_EQ(RSVPAppPeer::index(second), 119) << way.how;
        EXPECT_EQ(word_line().trimmed(), "w120") << way.how;
        EXPECT_EQ(slider("progress_scale")->value(), 120.0) << way.how;
        EXPECT_EQ(status_text(),
                  "Ready: 300 words. Continuing at word 120 (40%); Home goes to the start.")
            << way.how;
        QTest::keyClick(&second, Qt::Key_Home);
        EXPECT_EQ(RSVPAppPeer::index(second), 0) << way.how;
        app.reset();
        QFile::remove(prefs_file());
    }
}

TEST_F(ReadingPlacesTest, PlaceOfThousandsOfWords_StatusGroupsTheDigits)
{
    const QLocale saved = QLocale();
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    const QString book = numbered_words(20'000);
    open_window();
    prepare(book);
    seek_to_word(18'155);
    restart_program();
    prepare(book);
    EXPECT_EQ(status_text(),
              "Ready: 20000 words. Continuing at word 18,155 (91%); Home goes to the start.");
    QLocale::setDefault(saved);
}

TEST_F(ReadingPlacesTest, NoPlaceOrLeftAtWordOne_StartsAtWordOneAsBefore)
{
    open_window();
    prepare(TEXT); // never read: no place
    EXPECT_EQ(status_text(), "Ready: 300 words. Press Play.");
    seek_to_word(90);
    seek_to_word(1); // left at word 1
    restart_program();
    prepare(TEXT);
    EXPECT_EQ(RSVPAppPeer::index(*app), 0);
    EXPECT_EQ(status_text(), "Ready: 300 words. Press Play.");
}

TEST_F(ReadingPlacesTest, ReadingOnFromWordOne_TheFurthestPlaceSurvives)
{
    QAction *furthest = nullptr;
    const auto offered = [&] {
        Q_EMIT child<QMenu>("bookmarks_menu")->aboutToShow();
        furthest = child<QAction>("furthest_position_action");
        return furthest->isVisible();
    };
    open_window();
    prepare(TEXT);
    seek_to_word(200);
    EXPECT_FALSE(offered()); // the furthest place is the one on screen

    RSVPApp &w = restart_program();
    prepare(TEXT);
    ASSERT_EQ(RSVPAppPeer::index(w), 199);
    QTest::keyClick(&w, Qt::Key_Home);
    slider("wpm_scale")->set_value(900);
    click("play_button");
    ASSERT_TRUE(wait_until([&] { return RSVPAppPeer::index(w) >= 3; }));
    click("pause_button");
    const qsizetype read_to = RSVPAppPeer::index(w);
    ASSERT_LT(read_to, 199);
    EXPECT_TRUE(offered());

    RSVPApp &third = restart_program();
    const Prefs entry = read_prefs()["doc_positions"][_doc_text_fingerprint(TEXT).toStdString()];
    EXPECT_EQ(entry["index"], read_to);
    EXPECT_EQ(entry["furthest"], 199);
    prepare(TEXT);
    EXPECT_EQ(RSVPAppPeer::index(third), read_to); // the last place comes first
    ASSERT_TRUE(offered());
    EXPECT_EQ(furthest->text(), "Go to furthest position (word 200, 67%)");
    furthest->trigger();
    EXPECT_EQ(RSVPAppPeer::index(third), 199);
    EXPECT_EQ(status_text(), "Furthest position: word 200 of 300");
    EXPECT_FALSE(offered());
    last_position_action()->trigger();
    EXPECT_EQ(RSVPAppPeer::index(third), read_to);
}

// ---- a preferences file torn by another program while the window runs ----

const QByteArray TORN = R"({"doc_positions": {"other": {"index": 4, "wo)";

QByteArray bytes_of(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

TEST_F(ReadingPlacesTest, TornFile_PositionSaveLeavesIt_TheKeptPlaceIsWrittenAtClose)
{
    open_window();
    prepare(TEXT);
    write_prefs(TORN);
    seek_to_word(9);
    QTimer *timer = child<QTimer>("position_save_timer");
    ASSERT_TRUE(wait_until([&] { return !timer->isActive(); }));
    EXPECT_EQ(bytes_of(prefs_file()), TORN);

    // Whole again by the time the window closes: the place that was not saved is written then.
    write_prefs(R"({"doc_positions": {"other": {"index": 4, "word_count": 9}}})");
    restart_program();
    EXPECT_EQ(stored_position(TEXT), 8);
    EXPECT_EQ(read_prefs()["doc_positions"]["other"]["index"], 4);
}

TEST_F(ReadingPlacesTest, TornFileAtClose_LeftAsItIs)
{
    open_window();
    prepare(TEXT);
    seek_to_word(20);
    write_prefs(TORN);
    QPointer<RSVPApp> window(app.release());
    window->close();
    ASSERT_TRUE(wait_until([&] { return window.isNull(); }));
    EXPECT_EQ(bytes_of(prefs_file()), TORN);
    EXPECT_EQ(QDir(config_dir() + QStringLiteral("/zelvo-reader")).entryList(QDir::Files),
              QStringList{QStringLiteral("preferences.json")});
}

TEST_F(ReadingPlacesTest, MillionStoredPlaces_TheNewestAreRead)
{
    // The least recently read first: the text's own place among the newest, one of the oldest
    // beyond the bound.
    const std::string fp = _doc_text_fingerprint(TEXT).toStdString();
    std::string text = "{\"doc_positions\": {\"" + fp + "-old\": {\"index\": 1}, ";
    for (int n = 0; n < 1'000'000; ++n)
        text += "\"d" + std::to_string(n) + "\": {\"index\": 1, \"word_count\": 2}, ";
    text += "\"" + fp + "\": {\"index\": 41, \"word_count\": 300}}}";
    write_prefs(QByteArray::fromStdString(text));
    open_window();
    prepare(TEXT);
    QAction *last = last_position_action();
    ASSERT_TRUE(last && last->isEnabled());
    last->trigger();
    EXPECT_EQ(RSVPAppPeer::index(*app), 41);
}

} // namespace
} // namespace zelvo

#include "app_test_fixture.h"

#include "core/tick_timer.h"
#include "ui/disclosure_label.h"

#include <QGuiApplication>
#include <QPointer>
#include <QScreen>
#include <QThread>
#include <QTimer>
#include <QWindow>

#include <cstdlib>
#include <functional>

#if defined(__linux__)
#include <sys/inotify.h>
#include <unistd.h>

#include <cstring>
#endif

namespace zelvo {
namespace {

/// Counts the completed writes of the preferences file from the moment it is made: every save
/// ends in one rename onto "preferences.json", or, for a first save, in one new name (a file
/// written without a name is linked in under it).
class PrefsWriteCounter
{
public:
    explicit PrefsWriteCounter(const QString &folder)
    {
#if defined(__linux__)
        m_fd = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
        if (m_fd >= 0)
            inotify_add_watch(m_fd, folder.toLocal8Bit().constData(), IN_MOVED_TO | IN_CREATE);
#else
        Q_UNUSED(folder);
#endif
    }
    ~PrefsWriteCounter()
    {
#if defined(__linux__)
        if (m_fd >= 0)
            ::close(m_fd);
#endif
    }
    PrefsWriteCounter(const PrefsWriteCounter &) = delete;
    PrefsWriteCounter &operator=(const PrefsWriteCounter &) = delete;

    /// Whether writes can be counted on this system.
    bool available() const
    {
        return m_fd >= 0;
    }

    /// The writes seen so far.
    int writes()
    {
#if defined(__linux__)
        alignas(inotify_event) char buffer[4096];
        for (;;) {
            const ssize_t got = ::read(m_fd, buffer, sizeof buffer);
            if (got <= 0)
                break;
            for (ssize_t at = 0; at < got;) {
                const auto *event = reinterpret_cast<const inotify_event *>(buffer + at);
                if (event->len > 0 && std::strcmp(event->name, "preferences.json") == 0)
                    ++m_writes;
                at += ssize_t(sizeof(inotify_event) + event->len);
            }
        }
#endif
        return m_writes;
    }

private:
    int m_fd = -1;
    int m_writes = 0;
};

class GeometryTest : public AppTest
{
protected:
    QString prefs_folder() const { return config_dir() + QStringLiteral("/zelvo-reader"); }

    std::string prefs_bytes() const
    {
        QFile file(prefs_file());
        return file.open(QIODevice::ReadOnly) ? file.readAll().toStdString() : std::string();
    }

    /// Builds and shows the window without letting the event loop run.
    RSVPApp &show_window()
    {
        app = std::make_unique<RSVPApp>(&dialogs);
        app->show();
        return *app;
    }

    /// Waits for the idle restore, then for any snapshot that a geometry change started.
    static bool settled(RSVPApp &w)
    {
        return wait_until([&] {
            return !RSVPAppPeer::saved_geometry(w) && RSVPAppPeer::last_stable_geometry(w) &&
                   !RSVPAppPeer::snapshot_pending(w);
        });
    }

    /// Hands the window over to its own close and waits until it is destroyed.
    bool close_window()
    {
        QPointer<RSVPApp> window(app.release());
        window->close();
        return wait_until([&] { return window.isNull(); });
    }

    static std::string window_geometry(const RSVPApp &w)
    {
        return geometry_string(w.width(), w.height(), w.x(), w.y());
    }
};

TEST_F(GeometryTest, SavedGeometry_AppliedOnceWhenTheLoopIsFirstIdle)
{
    const struct
    {
        const char *stored; // the JSON value of "geometry", or null for no key
        std::optional<std::string> accepted;
        std::optional<QSize> size;   // no value: the size of a first start
        std::optional<QPoint> place; // no value: where the window system put it
    } cases[] = {
        {nullptr, std::nullopt, std::nullopt, std::nullopt},
        {R"("1024x700+120+80")", "1024x700+120+80", QSize(1024, 700), QPoint(120, 80)},
        {"\" \\t1024x700+120+80 \\n\"", "1024x700+120+80", QSize(1024, 700), QPoint(120, 80)},
        {R"("1024x700")", "1024x700", QSize(1024, 700), std::nullopt},
        {R"("1024x700+-8+40")", "1024x700+-8+40", QSize(1024, 700), QPoint(-8, 40)},
        // More than half of it on the screen (the offscreen platform's is 800 x 800).
        {R"("720x520+400+0")", "720x520+400+0", QSize(720, 520), QPoint(400, 0)},
        {R"("720x520+0+0")", "720x520+0+0", QSize(720, 520), QPoint(0, 0)},
        {R"("700x600+10+10")", std::nullopt, std::nullopt, std::nullopt},
        {R"("1024X700+10+10")", std::nullopt, std::nullopt, std::nullopt},
        {R"(["1024x700+10+10"])", std::nullopt, std::nullopt, std::nullopt},
        // A valid size the window cannot take as a whole keeps the default size.
        {R"("1024x700 at the left")", "1024x700 at the left", QSize(900, 640), std::nullopt},
        {R"("1024x700-10+10")", "1024x700-10+10", QSize(900, 640), std::nullopt},
        {R"("99999999999x700+10+10")", "99999999999x700+10+10", QSize(900, 640), std::nullopt},
    };
    std::optional<QSize> first_start; // from the first case, which stores no geometry
    for (const auto &c : cases) {
        SCOPED_TRACE(c.stored ? c.stored : "no geometry");
        write_prefs(c.stored ? QByteArray(R"({"geometry": )") + c.stored + "}" : "{}");
        _prefs_migrated = false;
        const std::string written = prefs_bytes();

        RSVPApp &w = show_window();
        EXPECT_EQ(RSVPAppPeer::saved_geometry(w), c.accepted);
        EXPECT_EQ(w.size(), QSize(900, 640)) << "nothing is applied before the loop runs";
        EXPECT_FALSE(RSVPAppPeer::last_stable_geometry(w));
        const QPoint placed = w.pos();

        ASSERT_TRUE(settled(w));
        if (!first_start) {
            first_start = w.size();
            EXPECT_EQ(w.width(), 900);
            EXPECT_LE(w.height(), w.screen()->availableGeometry().height());
        }
        EXPECT_EQ(w.size(), c.size.value_or(*first_start));
        EXPECT_EQ(w.pos(), c.place.value_or(placed));
        EXPECT_EQ(RSVPAppPeer::last_stable_geometry(w), window_geometry(w)) << "the first snapshot";
        EXPECT_EQ(prefs_bytes(), written) << "nothing is written while the program runs";
        app.reset();
    }
}

TEST_F(GeometryTest, SavedGeometry_OffEveryScreen_CentredOnThePrimaryScreenShrunkToFit)
{
    const struct
    {
        const char *stored;
        QSize size; // before shrinking
    } cases[] = {
        {"1024x700+5000+5000", QSize(1024, 700)},
        {"720x520+3000+0", QSize(720, 520)}, // a monitor to the right, unplugged
        {"760x600+-2000+-900", QSize(760, 600)},
        {"900x640+401+0", QSize(900, 640)}, // a pixel less than half on the screen
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.stored);
        write_prefs(QByteArray(R"({"geometry": ")") + c.stored + "\"}");
        RSVPApp &w = show_window();
        ASSERT_TRUE(settled(w));
        const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
        const QRect frame = w.frameGeometry();
        const QSize margins = frame.size() - w.size();
        EXPECT_EQ(w.size(), c.size.boundedTo(screen.size() - margins));
        EXPECT_TRUE(screen.contains(frame)) << frame.x() << "," << frame.y();
        EXPECT_LE(std::abs(frame.center().x() - screen.center().x()), 1);
        EXPECT_LE(std::abs(frame.center().y() - screen.center().y()), 1);
        // What the close stores is the place the window now has, in the usual form.
        const std::string now = window_geometry(w);
        EXPECT_EQ(RSVPAppPeer::last_stable_geometry(w), now);
        ASSERT_TRUE(close_window());
        EXPECT_NE(prefs_bytes().find("\"geometry\": \"" + now + "\""), std::string::npos)
            << prefs_bytes();
    }
}

TEST_F(GeometryTest, SavedGeometry_NotAppliedAgainAfterTheUserMovesTheWindow)
{
    write_prefs(R"({"geometry": "1024x700+120+80"})");
    RSVPApp &w = open_window();
    ASSERT_TRUE(settled(w));
    w.move(300, 200);
    ASSERT_TRUE(settled(w));
    QTest::qWait(100);
    EXPECT_EQ(w.pos(), QPoint(300, 200));
    EXPECT_EQ(RSVPAppPeer::last_stable_geometry(w), "1024x700+300+200");
}

TEST_F(GeometryTest, Snapshot_TakenOnce350msAfterTheLastConfigureEvent)
{
    RSVPApp &w = open_window();
    ASSERT_TRUE(settled(w));
    const std::optional<std::string> before = RSVPAppPeer::last_stable_geometry(w);
    auto *timer = w.findChild<QTimer *>(QStringLiteral("geometry_snapshot_timer"));
    ASSERT_NE(timer, nullptr);
    EXPECT_EQ(timer->interval(), 350);
    EXPECT_TRUE(timer->isSingleShot());
    int fired = 0;
    QObject::connect(timer, &QTimer::timeout, [&] { ++fired; });

    // A burst of configure events with no event handled in between: the timer cannot fire
    // during it, so every event must find it pending and restart it.
    w.move(40, 30);
    ASSERT_TRUE(RSVPAppPeer::snapshot_pending(w));
    EXPECT_TRUE(timer->isActive());
    QThread::msleep(250);
    const int left = timer->remainingTime();
    w.resize(1000, 700);
    EXPECT_GT(timer->remainingTime(), left) << "a configure event restarts the wait";
    w.move(60, 50);
    EXPECT_TRUE(RSVPAppPeer::snapshot_pending(w));
    EXPECT_EQ(RSVPAppPeer::last_stable_geometry(w), before) << "no snapshot during the burst";

    ASSERT_TRUE(settled(w));
    EXPECT_EQ(RSVPAppPeer::last_stable_geometry(w), "1000x700+60+50");
    EXPECT_EQ(fired, 1);
    EXPECT_FALSE(QFile::exists(prefs_file())) << "the snapshot stays in memory";
}

TEST_F(GeometryTest, Snapshot_OfAWindowBelowTheMinimumKeepsTheLastGoodOne)
{
    RSVPApp &w = open_window();
    ASSERT_TRUE(settled(w));
    w.move(10, 20);
    ASSERT_TRUE(settled(w));
    const std::string good = geometry_string(w.width(), w.height(), 10, 20);
    EXPECT_EQ(RSVPAppPeer::last_stable_geometry(w), good);

    w.setMinimumSize(0, 0);
    w.resize(700, 500);
    ASSERT_TRUE(RSVPAppPeer::snapshot_pending(w));
    ASSERT_TRUE(settled(w));
    EXPECT_EQ(w.size(), QSize(700, 500));
    EXPECT_EQ(RSVPAppPeer::last_stable_geometry(w), good);
    EXPECT_FALSE(normalize_geometry_from_window(&w));
}

TEST_F(GeometryTest, Close_FirstRunWritesTheThreeKeysInOneSave)
{
    RSVPApp &w = open_window();
    ASSERT_TRUE(settled(w));
    // The offscreen platform pushes a client-placed window back onto the screen; a window
    // manager's move places the frame.
    w.windowHandle()->setFramePosition(QPoint(-8, 40));
    ASSERT_TRUE(wait_until([&] { return w.pos() == QPoint(-8, 40); }));
    ASSERT_TRUE(settled(w));
    prepare(numbered_words(50));
    click("play_button");
    ASSERT_TRUE(RSVPAppPeer::tick_armed(w));
    const std::string geometry = geometry_string(w.width(), w.height(), -8, 40);

    QDir().mkpath(prefs_folder());
    PrefsWriteCounter counter(prefs_folder());
    QPointer<RSVPApp> window(app.release());
    window->close();
    // Destroyed later, when the loop comes round: the tick is already gone.
    ASSERT_FALSE(window.isNull());
    EXPECT_FALSE(RSVPAppPeer::tick_armed(*window));
    EXPECT_FALSE(window->findChild<zelvo::TickTimer *>(QStringLiteral("tick_timer"))->is_active());
    ASSERT_TRUE(wait_until([&] { return window.isNull(); }));

    EXPECT_EQ(prefs_bytes(), "{\n"
                             "  \"context_lines\": 9,\n"
                             "  \"context_panel_open\": true,\n"
                             "  \"geometry\": \"" +
                                 geometry +
                                 "\"\n"
                                 "}\n");
    if (counter.available()) {
        EXPECT_EQ(counter.writes(), 1);
    }
}

TEST_F(GeometryTest, Close_StoresTheWindowsValuesOverAnotherInstancesAndKeepsTheRest)
{
    write_prefs(R"({"doc_bookmarks": {"ab": [{"index": 3, "label": "Caf\u00e9"}]},)"
                R"( "note": [1, "two"], "geometry": " 1024x700+120+80 "})");
    RSVPApp &w = open_window();
    ASSERT_TRUE(settled(w));
    slider("context_lines_scale")->set_value(12);
    QTest::mouseClick(child<DisclosureLabel>("context_disclosure"), Qt::LeftButton);
    ASSERT_FALSE(child<QWidget>("context_body")->isVisible());
    w.resize(1100, 750);
    ASSERT_TRUE(settled(w));

    // Another instance writes its own values meanwhile.
    write_prefs(R"({"doc_bookmarks": {"ab": [{"index": 3, "label": "Caf\u00e9"}]},)"
                R"( "note": [1, "two"], "geometry": "800x600+1+1", "context_lines": 5,)"
                R"( "context_panel_open": true, "other": null})");
    PrefsWriteCounter counter(prefs_folder());
    ASSERT_TRUE(close_window());

    EXPECT_EQ(prefs_bytes(), "{\n"
                             "  \"doc_bookmarks\": {\n"
                             "    \"ab\": [\n"
                             "      {\n"
                             "        \"index\": 3,\n"
                             "        \"label\": \"Caf\\u00e9\"\n"
                             "      }\n"
                             "    ]\n"
                             "  },\n"
                             "  \"note\": [\n"
                             "    1,\n"
                             "    \"two\"\n"
                             "  ],\n"
                             "  \"geometry\": \"1100x750+120+80\",\n"
                             "  \"context_lines\": 12,\n"
                             "  \"context_panel_open\": false,\n"
                             "  \"other\": null\n"
                             "}\n");
    if (counter.available()) {
        EXPECT_EQ(counter.writes(), 1);
    }
}

TEST_F(GeometryTest, Close_StoresTheLastSnapshotNotAChangeItHasNotTaken)
{
    const struct
    {
        const char *name;
        std::function<void(RSVPApp &)> change;
        bool let_snapshot_run;
    } cases[] = {
        {"resize just before closing", [](RSVPApp &w) { w.resize(1000, 700); }, false},
        {"move just before closing", [](RSVPApp &w) { w.move(500, 400); }, false},
        {"size below the minimum",
         [](RSVPApp &w) {
             w.setMinimumSize(0, 0);
             w.resize(700, 500);
         },
         true},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        write_prefs(R"({"geometry": "1024x700+120+80"})");
        _prefs_migrated = false;
        RSVPApp &w = open_window();
        ASSERT_TRUE(settled(w));
        c.change(w);
        if (c.let_snapshot_run) {
            ASSERT_TRUE(settled(w));
        }
        ASSERT_TRUE(close_window());
        EXPECT_EQ(read_prefs().value("geometry", ""), "1024x700+120+80");
    }
}

TEST_F(GeometryTest, Close_WithoutAnyGoodGeometryLeavesTheStoredValue)
{
    write_prefs(R"({"geometry": "junk"})");
    // Closed before the loop ever ran, at a size no snapshot accepts.
    app = std::make_unique<RSVPApp>(&dialogs);
    app->setMinimumSize(0, 0);
    app->resize(600, 400);
    ASSERT_TRUE(close_window());
    EXPECT_EQ(prefs_bytes(), "{\n"
                             "  \"geometry\": \"junk\",\n"
                             "  \"context_lines\": 9,\n"
                             "  \"context_panel_open\": true\n"
                             "}\n");
}

TEST_F(GeometryTest, Close_DestroysTheWindowWhenTheSaveFails)
{
    // A plain file where the preferences folder should be: the save cannot create it.
    QFile blocker(config_dir());
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.write("not a folder");
    blocker.close();

    RSVPApp &w = open_window();
    ASSERT_TRUE(settled(w));
    EXPECT_TRUE(close_window());
    EXPECT_TRUE(QFileInfo(config_dir()).isFile());
    EXPECT_TRUE(dialogs.shown.empty()) << "the failure is not shown";
}

} // namespace
} // namespace zelvo

// The real main window on a private X server with a window manager and the installed fonts:
// at every size the user may give it, every control can be reached and every column of the
// word display shows whole, the pivot letter in the middle of the word area.
#include "../support/test_server.h"
#include "../support/window_fit.h"
#include "../support/window_peer.h"
#include "../support/x_session.h"

#include "app/rsvp_app.h"

#include <QApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFontMetricsF>
#include <QImage>
#include <QLineEdit>
#include <QMenuBar>
#include <QPixmap>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>

#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <memory>
#include <utility>

namespace {

using namespace zelvo;

QString g_skip_reason; // why the tests cannot run here; empty when they can

class WindowFit : public ::testing::Test
{
protected:
    void SetUp() override
    {
        if (!g_skip_reason.isEmpty())
            GTEST_SKIP() << g_skip_reason.toStdString();
        // No saved geometry: every window here starts as a first start.
        QDir(qEnvironmentVariable("XDG_CONFIG_HOME")).removeRecursively();
    }

    // Destroyed without its close: it writes no preferences the next test would read.
    void TearDown() override { window.reset(); }

    /// Opens the window and waits until the window manager has framed it and the first-start
    /// sizing has run.
    RSVPApp &open()
    {
        window = std::make_unique<RSVPApp>();
        window->show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(window.get()));
        EXPECT_TRUE(QTest::qWaitFor([&] { return !RSVPAppPeer::saved_geometry(*window); }, 10000));
        // Framed, or as good as it gets: the measures below hold either way.
        [[maybe_unused]] const bool framed = QTest::qWaitFor(
            [&] { return window->frameGeometry().height() > window->height(); }, 5000);
        QTest::qWait(200);
        return *window;
    }

    /// Resizes the client and waits until the window manager has given it that size.
    void resize_to(QSize size)
    {
        window->resize(size);
        EXPECT_TRUE(QTest::qWaitFor([&] { return window->size() == size; }, 10000))
            << size.width() << "x" << size.height() << " became " << window->width() << "x"
            << window->height();
        QTest::qWait(200);
    }

    /// The window's own pixels, as the X server holds them, cut to the word area.
    QImage word_area_pixels()
    {
        window->repaint();
        QCoreApplication::processEvents();
        const QImage shot = window->screen()
                                ->grabWindow(window->winId())
                                .toImage()
                                .convertToFormat(QImage::Format_RGB32);
        const QWidget *word_area = test::word_area(*window);
        const QRect area(word_area->mapTo(window.get(), QPoint(0, 0)), word_area->size());
        return shot.copy(area);
    }

    std::unique_ptr<RSVPApp> window;
};

const QSize SIZES[] = {{900, 640}, {720, 520}, {1600, 1000}};

TEST_F(WindowFit, EveryControlCanBeReachedAtEverySize)
{
    RSVPApp &w = open();
    EXPECT_EQ(w.width(), 900) << "the first start";
    EXPECT_TRUE(test::unreachable_controls(w).isEmpty())
        << "first start " << w.height()
        << " px: " << test::unreachable_controls(w).join(QStringLiteral(", ")).toStdString();
    for (const QSize size : SIZES) {
        resize_to(size);
        const QStringList unreachable = test::unreachable_controls(w);
        EXPECT_TRUE(unreachable.isEmpty()) << size.width() << "x" << size.height() << ": "
                                           << unreachable.join(QStringLiteral(", ")).toStdString();
        EXPECT_EQ(test::visible_word_columns(w), DISPLAY_SLOTS);
    }
}

TEST_F(WindowFit, FirstStartShowsTheWholeWindowOnALargeScreen)
{
    RSVPApp &w = open();
    EXPECT_EQ(w.width(), 900);
    EXPECT_LE(w.frameGeometry().height(), w.screen()->availableGeometry().height());
    // The screen of 1920 x 1200 has room for all of it: nothing to scroll, nothing left over.
    EXPECT_EQ(test::panels_scroll(w)->verticalScrollBar()->maximum(), 0);
    EXPECT_EQ(test::word_area(w)->height(), test::word_display(w)->height())
        << "the word area is no taller than its word";
}

// Where bright (light grey) and red pixels lie across the word area.
struct Ink
{
    int left = -1, right = -1;         // light or red pixels
    int red_left = -1, red_right = -1; // red pixels only
};

Ink ink_of(const QImage &image)
{
    Ink ink;
    for (int y = 0; y < image.height(); ++y) {
        const auto *line = reinterpret_cast<const QRgb *>(image.constScanLine(y));
        for (int x = 0; x < image.width(); ++x) {
            const int r = qRed(line[x]), g = qGreen(line[x]), b = qBlue(line[x]);
            const bool red = r > 140 && r - g > 70 && r - b > 70;
            const bool light = r > 90 && g > 90 && b > 90;
            if (red || light) {
                ink.left = ink.left < 0 ? x : std::min(ink.left, x);
                ink.right = std::max(ink.right, x);
            }
            if (red) {
                ink.red_left = ink.red_left < 0 ? x : std::min(ink.red_left, x);
                ink.red_right = std::max(ink.red_right, x);
            }
        }
    }
    return ink;
}

TEST_F(WindowFit, ALongTokenShowsWholeWithThePivotInTheMiddle)
{
    // 31 characters: the display draws all of them, smaller, from a little right of column 10
    // to its right edge; "H" is the pivot, at column 15.
    const QString token = QStringLiteral("abcdeHghijklmnopqrstuvwxyz01234");
    RSVPApp &w = open();
    w.findChild<QPlainTextEdit *>(QStringLiteral("text_in"))->setPlainText(token);
    w.findChild<QPushButton *>(QStringLiteral("prepare_button"))->click();
    const WordDisplay *display = test::word_display(w);
    for (const QSize size : SIZES) {
        SCOPED_TRACE(QStringLiteral("%1x%2").arg(size.width()).arg(size.height()).toStdString());
        resize_to(size);
        const QImage pixels = word_area_pixels();
        const Ink ink = ink_of(pixels);
        ASSERT_GE(ink.left, 0) << "no word drawn";
        ASSERT_GE(ink.red_left, 0) << "no red pivot drawn";
        const double column = QFontMetricsF(display->font()).horizontalAdvance(QLatin1Char('0'));
        const int origin = display->viewport()->mapTo(test::word_area(w), QPoint(0, 0)).x();
        // The first letter, "a", starts right of column 10 and left of the pivot; the last,
        // "4", ends in column 30.
        EXPECT_GT(ink.left, origin + 10 * column);
        EXPECT_LT(ink.left, origin + 13 * column);
        EXPECT_GE(ink.right, origin + 30 * column) << "the glyph in the last column shows";
        EXPECT_LT(display->word_scale(), 1.0);
        EXPECT_GE(display->word_scale(), SMALLEST_WORD_SCALE);
        EXPECT_LT(ink.right, pixels.width() - 1) << "and ends inside the word area";
        const double red_middle = (ink.red_left + ink.red_right + 1) / 2.0;
        EXPECT_NEAR(red_middle, pixels.width() / 2.0, 1.0) << "the pivot stands in the middle";
        if (size.width() >= 1600) {
            EXPECT_EQ(display->point_size(), 52.0);
        }
    }
}

/// Where the word display stands on the screen.
QPoint word_on_screen(const RSVPApp &w)
{
    QCoreApplication::processEvents();
    return test::word_display(w)->mapToGlobal(QPoint(0, 0));
}

/// Px of empty window above the first panel and below the last one, beyond their margins.
std::pair<int, int> empty_bands(const RSVPApp &w)
{
    const auto *central = w.findChild<QWidget *>(QStringLiteral("central"));
    const auto *source = w.findChild<QWidget *>(QStringLiteral("source_panel"));
    const auto *reader = w.findChild<QWidget *>(QStringLiteral("reader_panel"));
    return {source->y() - PANELS_MARGINS.top(),
            central->height() - reader->geometry().bottom() - 1 - PANELS_MARGINS.bottom()};
}

TEST_F(WindowFit, TheWordStaysStill_OverPlayLoadsTheCancelButtonAndThePanels)
{
    // A load that never ends: its Cancel button shows until the test cancels it.
    test::SilentServer silent;
    const QString never_answers = QStringLiteral("http://127.0.0.1:%1/").arg(silent.port());
    std::vector<QSize> sizes{{0, 0}}; // the first start's own size
    sizes.insert(sizes.end(), std::begin(SIZES), std::end(SIZES));
    // Tall enough for every panel, yet the word fills the width: the scroll bar comes and goes.
    sizes.emplace_back(1200, 1000);
    sizes.emplace_back(1366, 768); // a laptop's screen: the panels scroll
    for (const QSize size : sizes) {
        SCOPED_TRACE(QStringLiteral("%1x%2").arg(size.width()).arg(size.height()).toStdString());
        RSVPApp &w = open();
        if (!size.isNull())
            resize_to(size);
        const auto click = [&w](const char *name) {
            auto *button = w.findChild<QPushButton *>(QLatin1String(name));
            ASSERT_NE(button, nullptr) << name;
            button->click();
            QTest::qWait(100);
        };
        const auto click_triangle = [&w](const char *name) {
            auto *triangle = w.findChild<QWidget *>(QLatin1String(name));
            ASSERT_NE(triangle, nullptr) << name;
            QTest::mouseClick(triangle, Qt::LeftButton);
            QTest::qWait(100);
        };
        w.findChild<QPlainTextEdit *>(QStringLiteral("text_in"))
            ->setPlainText(QStringLiteral("The word stays where the eyes are. ").repeated(50));
        click("prepare_button");
        QPoint before = word_on_screen(w);
        const struct
        {
            const char *what;
            std::function<void()> step;
            bool may_move = false; // a new window size places everything anew
            // Room that holds the word when a panel above it closes pushes nothing below it
            // where the panels still scroll; in a taller window the layout's stretch moves it.
            bool context_stays = false;
        } steps[] = {
            {"the first Play, which closes the source panel", [&] { click("play_button"); }, false,
             true},
            {"Pause", [&] { click("pause_button"); }, false, true},
            {"the source panel opened",
             [&] { QTest::keyClick(&w, Qt::Key_L, Qt::ControlModifier); }},
            {"a load with its Cancel button",
             [&] {
                 w.findChild<QLineEdit *>(QStringLiteral("url_var"))->setText(never_answers);
                 click("load_url_button");
             }},
            {"the load cancelled", [&] { click("cancel_load_button"); }},
            {"the context panel closed", [&] { click_triangle("context_disclosure"); }},
            {"the context panel opened", [&] { click_triangle("context_disclosure"); }},
            {"the source panel closed", [&] { click_triangle("source_disclosure"); }},
            {"a new window size", [&] { resize_to(w.size() + QSize(10, 0)); }, true},
            {"the source panel opened after it", [&] { click_triangle("source_disclosure"); }},
            {"Play once more", [&] { click("play_button"); }},
            {"the context panel closed while playing",
             [&] { click_triangle("context_disclosure"); }},
            {"the context panel opened while playing",
             [&] { click_triangle("context_disclosure"); }},
            {"Pause once more", [&] { click("pause_button"); }},
        };
        const auto context_on_screen = [&w] {
            const auto *context = w.findChild<QWidget *>(QStringLiteral("context_text"));
            return context->mapToGlobal(QPoint());
        };
        const QPoint context_before = context_on_screen();
        // These sizes are too low for the panels even with the source panel closed.
        const bool panels_scroll_without_source = size.height() < 1000;
        for (const auto &step : steps) {
            step.step();
            if (step.may_move)
                before = word_on_screen(w);
            EXPECT_EQ(word_on_screen(w), before) << "after " << step.what;
            if (step.context_stays && panels_scroll_without_source) {
                EXPECT_EQ(context_on_screen(), context_before) << "after " << step.what;
            }
            // The room that keeps the word in place is never an empty band in the window.
            EXPECT_EQ(empty_bands(w), std::make_pair(0, 0)) << "after " << step.what;
        }
        window.reset();
    }
}

TEST_F(WindowFit, FullScreen_OnlyTheReading_WordAsLargeAsTheScreenAllows_BackAsItWas)
{
    RSVPApp &w = open();
    resize_to({900, 640});
    w.findChild<QPlainTextEdit *>(QStringLiteral("text_in"))
        ->setPlainText(QStringLiteral("Full screen reading goes on. ").repeated(20));
    w.findChild<QPushButton *>(QStringLiteral("prepare_button"))->click();
    const QRect geometry = w.geometry();
    const WordDisplay *display = test::word_display(w);
    const double normal_size = display->point_size();
    QTest::keyClick(&w, Qt::Key_F11);
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return w.isFullScreen() && w.geometry() == w.screen()->geometry(); }, 10000));
    QTest::qWait(300);
    EXPECT_FALSE(w.menuBar()->isVisible());
    for (const char *hidden :
         {"source_panel", "playback_panel", "bookmarks_box", "tip", "credits", "status"})
        EXPECT_FALSE(w.findChild<QWidget *>(QLatin1String(hidden))->isVisible()) << hidden;
    for (const char *shown : {"progress_scale", "word_text", "context_text"})
        EXPECT_TRUE(w.findChild<QWidget *>(QLatin1String(shown))->isVisible()) << shown;
    EXPECT_EQ(test::visible_word_columns(w), DISPLAY_SLOTS);
    EXPECT_GT(display->point_size(), 1.5 * normal_size) << "the word fills the screen's width";
    EXPECT_GT(display->width(), 0.9 * w.width());
    std::printf("fullscreen_word_cell_px_%d: %.1f\n", w.width(),
                QFontMetricsF(display->font()).horizontalAdvance(QLatin1Char('0')));

    // Every key works: Space plays and pauses, Ctrl+- makes the word smaller.
    QTest::keyClick(&w, Qt::Key_Space);
    EXPECT_TRUE(QTest::qWaitFor([&] { return RSVPAppPeer::playing(w); }, 2000));
    QTest::keyClick(&w, Qt::Key_Space);
    const double filled = display->point_size();
    QTest::keyClick(&w, Qt::Key_Minus, Qt::ControlModifier);
    EXPECT_LT(display->point_size(), filled);
    QTest::keyClick(&w, Qt::Key_0, Qt::ControlModifier);

    QTest::keyClick(&w, Qt::Key_Escape);
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return !w.isFullScreen() && w.geometry() == geometry; }, 10000))
        << w.width() << "x" << w.height();
    QTest::qWait(300);
    EXPECT_TRUE(w.menuBar()->isVisible());
    for (const char *shown : {"playback_panel", "bookmarks_box", "tip", "credits", "status"})
        EXPECT_TRUE(w.findChild<QWidget *>(QLatin1String(shown))->isVisible()) << shown;
    EXPECT_EQ(display->point_size(), normal_size);
    // F11 goes both ways.
    QTest::keyClick(&w, Qt::Key_F11);
    ASSERT_TRUE(QTest::qWaitFor([&] { return w.isFullScreen(); }, 10000));
    QTest::keyClick(&w, Qt::Key_F11);
    EXPECT_TRUE(
        QTest::qWaitFor([&] { return !w.isFullScreen() && w.geometry() == geometry; }, 10000));
}

} // namespace

int main(int argc, char **argv)
{
    if (!test::in_x_session()) {
        QCoreApplication app(argc, argv);
        bool listing = false;
        for (int i = 1; i < argc; ++i)
            listing = listing || QByteArray(argv[i]).startsWith("--gtest_list_tests");
        if (!listing) {
            // Room for a window of 1600 x 1000 with its frame, and for the whole first window.
            const int status =
                test::run_in_x_session(argc, argv, QStringLiteral("1920x1200x24"), &g_skip_reason);
            if (status >= 0)
                return status;
        }
        ::testing::InitGoogleTest(&argc, argv);
        return RUN_ALL_TESTS();
    }
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}

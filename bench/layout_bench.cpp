// How the real main window fits its sizes, measured on a private Xvfb server (1600 x 1000,
// with openbox) in the program's own process; prints "name: value" lines and asserts nothing.
#include "tests/support/window_fit.h"
#include "tests/support/window_peer.h"
#include "tests/support/x_session.h"

#include <QApplication>
#include <QDir>
#include <QLayout>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>

#include <algorithm>
#include <cstdio>

namespace {

void print(const char *name, double value, int decimals = 0)
{
    std::printf("%s: %.*f\n", name, decimals, value);
    std::fflush(stdout);
}

void resize_to(zelvo::RSVPApp &w, QSize size)
{
    w.resize(size);
    [[maybe_unused]] const bool sized = QTest::qWaitFor([&] { return w.size() == size; }, 10000);
    QTest::qWait(300);
}

int measure(int argc, char **argv)
{
    QApplication app(argc, argv);
    QDir(qEnvironmentVariable("XDG_CONFIG_HOME")).removeRecursively(); // a first start
    zelvo::RSVPApp w;
    w.show();
    [[maybe_unused]] const bool exposed = QTest::qWaitForWindowExposed(&w);
    [[maybe_unused]] const bool settled =
        QTest::qWaitFor([&] { return !zelvo::RSVPAppPeer::saved_geometry(w); }, 10000);
    [[maybe_unused]] const bool framed =
        QTest::qWaitFor([&] { return w.frameGeometry().height() > w.height(); }, 5000);
    QTest::qWait(300);
    // Wait out the refits that follow the window manager's framing.
    QTest::qWait(1500);
    print("screen_height_px", w.screen()->availableGeometry().height());
    print("first_start_width_px", w.width());
    print("first_start_height_px", w.height());
    print("first_start_frame_height_px", w.frameGeometry().height());
    // What the panels would take at that width, were the screen tall enough.
    const QScrollArea *scroll = zelvo::test::panels_scroll(w);
    const QLayout *panels = scroll->widget()->layout();
    print("first_start_content_height_px", std::max(panels->totalMinimumSize().height(),
                                                    panels->totalHeightForWidth(scroll->width())) +
                                               w.height() - scroll->height());
    // The narrowest window that cuts nothing: the panels' least width beside the scroll bar
    // that a low window shows.
    print("content_min_width_px", scroll->widget()->minimumSizeHint().width() +
                                      scroll->verticalScrollBar()->sizeHint().width());
    print("controls_unreachable_first_start", zelvo::test::unreachable_controls(w).size());

    const zelvo::WordDisplay *display = zelvo::test::word_display(w);
    resize_to(w, QSize(900, 640));
    print("word_columns_visible_900", zelvo::test::visible_word_columns(w));
    print("controls_unreachable_900x640", zelvo::test::unreachable_controls(w).size());
    print("word_font_pt_900", display->point_size(), 2);

    resize_to(w, QSize(720, 520));
    print("word_columns_visible_720", zelvo::test::visible_word_columns(w));
    print("controls_unreachable_720x520", zelvo::test::unreachable_controls(w).size());
    print("word_font_pt_720", display->point_size(), 2);

    resize_to(w, QSize(1600, 1000));
    print("word_columns_visible_1600", zelvo::test::visible_word_columns(w));
    print("word_font_pt_1600", display->point_size(), 2);
    return 0;
}

} // namespace

int main(int argc, char **argv)
{
    qInstallMessageHandler([](QtMsgType, const QMessageLogContext &, const QString &) {});
    if (zelvo::test::in_x_session())
        return measure(argc, argv);
    QCoreApplication app(argc, argv);
    QString why;
    if (zelvo::test::run_in_x_session(argc, argv, QStringLiteral("1600x1000x24"), &why) < 0)
        std::printf("layout: skipped, %s\n", qPrintable(why));
    return 0;
}

// The real program under a private Xvfb server: its window opens and shows the dark word area.
#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QImage>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QThread>

#include "tests/support/program_environment.h"
#include "tests/support/screen_pixels.h"
#include "tests/support/tool_runner.h"
#include "tests/support/xvfb_display.h"

#include <gtest/gtest.h>

#include <optional>

namespace {

// Bounds each wait by itself, in milliseconds: the program's start, the search for the dark pixels
// and the wait after the kill. The test as a whole can take longer.
constexpr int STEP_TIMEOUT_MS = 10000;

using zelvo::test::count_pixels;
using zelvo::test::Display;
using zelvo::test::environment_for;
using zelvo::test::tool_output;

TEST(RealProgram, OpensItsWindowWithTheDarkWordAreaUnderXvfb)
{
    const QString xvfb = QStandardPaths::findExecutable(QStringLiteral("Xvfb"));
    const QString xdotool = QStandardPaths::findExecutable(QStringLiteral("xdotool"));
    const QString import = QStandardPaths::findExecutable(QStringLiteral("import"));
    // A machine without these tools skips the test instead of failing it.
    if (xvfb.isEmpty() || xdotool.isEmpty() || import.isEmpty())
        GTEST_SKIP()
            << "needs Xvfb, xdotool and ImageMagick's import (tools/setup.sh installs them)";

    QTemporaryDir home;
    ASSERT_TRUE(home.isValid());
    // Declared after the folder and before the program, so that a failed ASSERT tears down in
    // reverse: QProcess ends the program first, then the display goes, and its home folder last.
    Display server(xvfb);
    ASSERT_FALSE(server.name().isEmpty()) << "Xvfb did not report its display";
    const QProcessEnvironment env = environment_for(server.name(), home.path());

    QProcess program;
    program.setProcessEnvironment(env);
    program.start(QStringLiteral(ZELVO_READER_PATH), {});
    ASSERT_TRUE(program.waitForStarted(STEP_TIMEOUT_MS)) << ZELVO_READER_PATH;

    // With --sync, xdotool itself waits for a match, so no loop is needed here. The name is a
    // regular expression: ^ and $ keep out longer titles that merely contain it.
    const auto window = tool_output(xdotool,
                                    {QStringLiteral("search"), QStringLiteral("--sync"),
                                     QStringLiteral("--onlyvisible"), QStringLiteral("--name"),
                                     QStringLiteral("^Zelvo-Reader$")},
                                    env);
    ASSERT_TRUE(window && !window->trimmed().isEmpty()) << "no visible window named Zelvo-Reader";

    // The first paint may follow the window's mapping by a moment: look again until it shows.
    constexpr QRgb WORD_AREA = qRgb(0x1a, 0x1a, 0x1a);
    // 850 x 130 is 110500 pixels, so less than half must have exactly this colour. The rest leaves
    // room for letters and for a somewhat smaller area.
    constexpr qsizetype LEAST_DARK_PIXELS = 50000; // the word area is about 850 x 130 px
    qsizetype dark = 0;
    QImage shot;
    QDeadlineTimer deadline(STEP_TIMEOUT_MS);
    while (!deadline.hasExpired()) {
        const auto png = tool_output(
            import, {QStringLiteral("-window"), QStringLiteral("root"), QStringLiteral("png:-")},
            env);
        // A capture that fails or does not decode counts as "not yet": dark keeps its last count
        // and the loop tries again until the deadline.
        if (png && shot.loadFromData(*png, "PNG")) {
            dark = count_pixels(shot, WORD_AREA);
            if (dark >= LEAST_DARK_PIXELS)
                break;
        }
        QThread::msleep(200);
    }
    EXPECT_GE(dark, LEAST_DARK_PIXELS) << "the dark word area (#1a1a1a) does not show";
    EXPECT_EQ(program.state(), QProcess::Running);
    EXPECT_TRUE(program.readAllStandardOutput().isEmpty()) << "the program writes nothing";
    EXPECT_TRUE(program.readAllStandardError().isEmpty()) << "the program writes nothing";

    program.kill();
    program.waitForFinished(STEP_TIMEOUT_MS);
}

} // namespace

int main(int argc, char **argv)
{
    // The test opens no window of its own, so it needs no display before Xvfb runs.
    QCoreApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}

// The real program under a private Xvfb server: its window opens and shows the dark word area.
#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QImage>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QThread>

#include "../support/xvfb_display.h"

#include <gtest/gtest.h>

#include <optional>

namespace {

constexpr int STEP_TIMEOUT_MS = 10000;

using zelvo::test::Display;

QProcessEnvironment environment_for(const QString &display, const QString &home)
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("DISPLAY"), display);
    env.insert(QStringLiteral("HOME"), home);
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), home + QStringLiteral("/config"));
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    env.remove(QStringLiteral("WAYLAND_DISPLAY"));
    return env;
}

/// Runs a tool to its end; its standard output, or no value when it failed or timed out.
std::optional<QByteArray> run_tool(const QString &program, const QStringList &arguments,
                                   const QProcessEnvironment &env)
{
    QProcess tool;
    tool.setProcessEnvironment(env);
    tool.start(program, arguments);
    if (!tool.waitForFinished(STEP_TIMEOUT_MS)) {
        tool.kill();
        tool.waitForFinished(1000);
        return std::nullopt;
    }
    if (tool.exitStatus() != QProcess::NormalExit || tool.exitCode() != 0)
        return std::nullopt;
    return tool.readAllStandardOutput();
}

qsizetype count_pixels(const QImage &image, QRgb colour)
{
    qsizetype count = 0;
    const QImage rgb = image.convertToFormat(QImage::Format_RGB32);
    for (int y = 0; y < rgb.height(); ++y) {
        const auto *line = reinterpret_cast<const QRgb *>(rgb.constScanLine(y));
        for (int x = 0; x < rgb.width(); ++x)
            count += (line[x] & 0xffffff) == (colour & 0xffffff);
    }
    return count;
}

TEST(RealProgram, OpensItsWindowWithTheDarkWordAreaUnderXvfb)
{
    const QString xvfb = QStandardPaths::findExecutable(QStringLiteral("Xvfb"));
    const QString xdotool = QStandardPaths::findExecutable(QStringLiteral("xdotool"));
    const QString import = QStandardPaths::findExecutable(QStringLiteral("import"));
    if (xvfb.isEmpty() || xdotool.isEmpty() || import.isEmpty())
        GTEST_SKIP()
            << "needs Xvfb, xdotool and ImageMagick's import (tools/setup.sh installs them)";

    QTemporaryDir home;
    ASSERT_TRUE(home.isValid());
    Display server(xvfb);
    ASSERT_FALSE(server.name().isEmpty()) << "Xvfb did not report its display";
    const QProcessEnvironment env = environment_for(server.name(), home.path());

    QProcess program;
    program.setProcessEnvironment(env);
    program.start(QStringLiteral(ZELVO_READER_PATH), {});
    ASSERT_TRUE(program.waitForStarted(STEP_TIMEOUT_MS)) << ZELVO_READER_PATH;

    const auto window = run_tool(xdotool,
                                 {QStringLiteral("search"), QStringLiteral("--sync"),
                                  QStringLiteral("--onlyvisible"), QStringLiteral("--name"),
                                  QStringLiteral("^Zelvo-Reader$")},
                                 env);
    ASSERT_TRUE(window && !window->trimmed().isEmpty()) << "no visible window named Zelvo-Reader";

    // The first paint may follow the window's mapping by a moment: look again until it shows.
    constexpr QRgb WORD_AREA = qRgb(0x1a, 0x1a, 0x1a);
    constexpr qsizetype LEAST_DARK_PIXELS = 50000; // the word area is about 850 x 130 px
    qsizetype dark = 0;
    QImage shot;
    QDeadlineTimer deadline(STEP_TIMEOUT_MS);
    while (!deadline.hasExpired()) {
        const auto png = run_tool(
            import, {QStringLiteral("-window"), QStringLiteral("root"), QStringLiteral("png:-")},
            env);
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
    QCoreApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}

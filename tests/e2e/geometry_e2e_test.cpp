// The real program under a private Xvfb server with a window manager: it opens where its
// preferences say, and the window manager's close request makes it store its settings.
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QThread>

#include "tests/support/program_environment.h"
#include "tests/support/tool_runner.h"
#include "tests/support/xvfb_display.h"

#include <gtest/gtest.h>

#include <optional>

namespace {

constexpr int STEP_TIMEOUT_MS = 10000;

using zelvo::test::Display;
using zelvo::test::environment_for;
using zelvo::test::stop;
using zelvo::test::tool_output;

/// Where a top-level window stands, as the X server and the window manager report it.
struct Placement
{
    int frame_x = 0; // the outer frame's top-left corner on the screen
    int frame_y = 0;
    int width = 0; // the client area
    int height = 0;
};

/// The first whole number after label in text.
std::optional<int> number_after(const QString &text, const QString &label)
{
    const QRegularExpression pattern(QRegularExpression::escape(label) +
                                     QStringLiteral(R"(\s*(-?\d+))"));
    const QRegularExpressionMatch match = pattern.match(text);
    if (!match.hasMatch())
        return std::nullopt;
    return match.captured(1).toInt();
}

/// The client area from xwininfo, less the frame's left and top widths from the window
/// manager's _NET_FRAME_EXTENTS; no value until the window manager has framed the window.
std::optional<Placement> placement_of(const QString &window, const QProcessEnvironment &env)
{
    const auto info = tool_output(QStringLiteral("xwininfo"), {QStringLiteral("-id"), window}, env);
    const auto extents =
        tool_output(QStringLiteral("xprop"),
                    {QStringLiteral("-id"), window, QStringLiteral("_NET_FRAME_EXTENTS")}, env);
    if (!info || !extents)
        return std::nullopt;
    const QString text = QString::fromLocal8Bit(*info);
    const auto x = number_after(text, QStringLiteral("Absolute upper-left X:"));
    const auto y = number_after(text, QStringLiteral("Absolute upper-left Y:"));
    const auto width = number_after(text, QStringLiteral("Width:"));
    const auto height = number_after(text, QStringLiteral("Height:"));
    // "_NET_FRAME_EXTENTS(CARDINAL) = left, right, top, bottom"
    const QRegularExpressionMatch frame =
        QRegularExpression(QStringLiteral(R"(=\s*(\d+),\s*(\d+),\s*(\d+),\s*(\d+))"))
            .match(QString::fromLocal8Bit(*extents));
    if (!x || !y || !width || !height || !frame.hasMatch())
        return std::nullopt;
    return Placement{*x - frame.captured(1).toInt(), *y - frame.captured(3).toInt(), *width,
                     *height};
}

/// Asks probe again every 100 ms until it gives a value or STEP_TIMEOUT_MS have passed.
template<typename Probe> auto poll(Probe probe) -> decltype(probe())
{
    QDeadlineTimer deadline(STEP_TIMEOUT_MS);
    for (;;) {
        if (auto value = probe())
            return value;
        if (deadline.hasExpired())
            return {};
        QThread::msleep(100);
    }
}

/// The tools these tests drive the X server with that are not installed.
QStringList missing_tools()
{
    const char *const names[] = {"Xvfb", "openbox", "wmctrl", "xdotool", "xwininfo", "xprop"};
    QStringList missing;
    for (const char *name : names) {
        if (QStandardPaths::findExecutable(QLatin1String(name)).isEmpty())
            missing << QLatin1String(name);
    }
    return missing;
}

/// Starts the window manager on display, then the program; the program's window id, or
/// empty when it did not show one.
QString start_program(QProcess &window_manager, QProcess &program, const QString &display,
                      const QString &wm_home, const QProcessEnvironment &env)
{
    // A window manager frames the window, so that its frame and client positions differ, and
    // it turns the close request into WM_DELETE_WINDOW.
    window_manager.setProcessEnvironment(environment_for(display, wm_home));
    window_manager.start(QStringLiteral("openbox"), {QStringLiteral("--sm-disable")});
    if (!window_manager.waitForStarted(STEP_TIMEOUT_MS) ||
        !poll([&] { return tool_output(QStringLiteral("wmctrl"), {QStringLiteral("-m")}, env); }))
        return {};
    program.setProcessEnvironment(env);
    program.start(QStringLiteral(ZELVO_READER_PATH), {});
    if (!program.waitForStarted(STEP_TIMEOUT_MS))
        return {};
    const auto found = tool_output(QStringLiteral("xdotool"),
                                   {QStringLiteral("search"), QStringLiteral("--sync"),
                                    QStringLiteral("--onlyvisible"), QStringLiteral("--name"),
                                    QStringLiteral("^Zelvo-Reader$")},
                                   env);
    if (!found || found->trimmed().isEmpty())
        return {};
    return QStringLiteral("0x%1").arg(found->trimmed().split('\n').first().toULong(), 0, 16);
}

TEST(RealProgram, GeometryOfAnUnpluggedMonitor_OpensOnTheScreenThatIsThere)
{
    if (const QStringList missing = missing_tools(); !missing.isEmpty())
        GTEST_SKIP() << "needs " << missing.join(QStringLiteral(", ")).toStdString()
                     << " (tools/setup.sh installs them)";
    QTemporaryDir temp;
    ASSERT_TRUE(temp.isValid());
    const QString home = temp.filePath(QStringLiteral("home"));
    const QString prefs_folder = home + QStringLiteral("/config/zelvo-reader");
    ASSERT_TRUE(QDir().mkpath(prefs_folder));
    {
        // Saved on a monitor right of a 1600 px one, which is all that is left now.
        QFile file(prefs_folder + QStringLiteral("/preferences.json"));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(R"({"geometry":"1024x700+3000+0"})");
    }
    Display display(QStandardPaths::findExecutable(QStringLiteral("Xvfb")), 10000,
                    QStringLiteral("1600x1000x24"));
    ASSERT_FALSE(display.name().isEmpty()) << "Xvfb did not report its display";
    const QProcessEnvironment env = environment_for(display.name(), home);
    QProcess window_manager;
    QProcess program;
    const QString window = start_program(window_manager, program, display.name(),
                                         temp.filePath(QStringLiteral("wm")), env);
    ASSERT_FALSE(window.isEmpty()) << "no visible window named Zelvo-Reader";

    // Centred on the screen at its saved size; the frame's few pixels may shift it a little.
    std::optional<Placement> placed;
    poll([&] {
        placed = placement_of(window, env);
        return placed && placed->width == 1024 && placed->height == 700 && placed->frame_x < 1600;
    });
    ASSERT_TRUE(placed);
    EXPECT_EQ(placed->width, 1024);
    EXPECT_EQ(placed->height, 700);
    EXPECT_NEAR(placed->frame_x, (1600 - 1024) / 2, 20);
    EXPECT_NEAR(placed->frame_y, (1000 - 700) / 2, 40);

    ASSERT_TRUE(tool_output(QStringLiteral("wmctrl"),
                            {QStringLiteral("-i"), QStringLiteral("-c"), window}, env));
    ASSERT_TRUE(program.waitForFinished(STEP_TIMEOUT_MS)) << "the program did not end";
    stop(window_manager);
}

TEST(RealProgram, ReopensWhereItWasAndStoresItsSettingsWhenTheWindowManagerClosesIt)
{
    if (const QStringList missing = missing_tools(); !missing.isEmpty())
        GTEST_SKIP() << "needs " << missing.join(QStringLiteral(", ")).toStdString()
                     << " (tools/setup.sh installs them)";

    QTemporaryDir temp;
    ASSERT_TRUE(temp.isValid());
    const QString home = temp.filePath(QStringLiteral("home"));
    const QString prefs_folder = home + QStringLiteral("/config/zelvo-reader");
    const QString prefs_file = prefs_folder + QStringLiteral("/preferences.json");
    ASSERT_TRUE(QDir().mkpath(prefs_folder));
    // Written by hand and compactly: whatever the program writes back is in its own form.
    // The left edge 8 px off the screen is stored after its plus sign.
    const QByteArray stored =
        QByteArray(R"({"doc_bookmarks":{"f00d":[{"index":2,"label":"Kapitola – úvod"}]},)"
                   R"("geometry":"1000x700+-8+40","context_lines":12,"context_panel_open":false})");
    {
        QFile file(prefs_file);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(stored);
    }

    Display display(QStandardPaths::findExecutable(QStringLiteral("Xvfb")));
    ASSERT_FALSE(display.name().isEmpty()) << "Xvfb did not report its display";
    const QProcessEnvironment env = environment_for(display.name(), home);

    QProcess window_manager;
    QProcess program;
    const QString window = start_program(window_manager, program, display.name(),
                                         temp.filePath(QStringLiteral("wm")), env);
    ASSERT_FALSE(window.isEmpty()) << "no visible window named Zelvo-Reader";

    // The saved geometry is applied once the program's loop is idle and the window manager
    // has framed the window: look until it stands there.
    std::optional<Placement> placed;
    poll([&] {
        placed = placement_of(window, env);
        return placed && placed->frame_x == -8 && placed->frame_y == 40 && placed->width == 1000 &&
               placed->height == 700;
    });
    ASSERT_TRUE(placed);
    EXPECT_EQ(placed->frame_x, -8);
    EXPECT_EQ(placed->frame_y, 40);
    EXPECT_EQ(placed->width, 1000);
    EXPECT_EQ(placed->height, 700);

    // The program takes its snapshot 350 ms after the window manager's last move; give it
    // ample time on a loaded machine.
    QThread::msleep(2000);
    {
        QFile file(prefs_file);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        EXPECT_EQ(file.readAll(), stored) << "nothing is written before the close";
    }

    ASSERT_TRUE(tool_output(QStringLiteral("wmctrl"),
                            {QStringLiteral("-i"), QStringLiteral("-c"), window}, env))
        << "the window manager did not take the close request";
    ASSERT_TRUE(program.waitForFinished(STEP_TIMEOUT_MS)) << "the program did not end";
    EXPECT_EQ(program.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(program.exitCode(), 0);
    EXPECT_EQ(program.readAllStandardOutput().toStdString(), "") << "the program writes nothing";
    EXPECT_EQ(program.readAllStandardError().toStdString(), "") << "the program writes nothing";

    QFile file(prefs_file);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll().toStdString(), "{\n"
                                            "  \"doc_bookmarks\": {\n"
                                            "    \"f00d\": [\n"
                                            "      {\n"
                                            "        \"index\": 2,\n"
                                            "        \"label\": \"Kapitola \\u2013 \\u00favod\"\n"
                                            "      }\n"
                                            "    ]\n"
                                            "  },\n"
                                            "  \"geometry\": \"1000x700+-8+40\",\n"
                                            "  \"context_lines\": 12,\n"
                                            "  \"context_panel_open\": false\n"
                                            "}\n");

    stop(window_manager);
}

} // namespace

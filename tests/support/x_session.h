#pragma once
// Runs this program once more, as a child, on a private Xvfb server with a window manager:
// for tests and benchmarks that build the real main window in their own process and need a
// real X server, real fonts and a window manager's frame around it.

#include "program_environment.h"
#include "xvfb_display.h"

#include <QCoreApplication>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QThread>

namespace zelvo::test {

/// Set in the child's environment.
inline constexpr char X_SESSION_CHILD[] = "ZELVO_X_SESSION_CHILD";

/// Whether this process is the child that runs on the private server.
inline bool in_x_session()
{
    return qEnvironmentVariableIsSet(X_SESSION_CHILD);
}

/// Starts Xvfb with one screen of the given size (width x height x depth) and openbox on it,
/// then runs this program again there with the same arguments, under the xcb platform and in
/// a temporary home. Needs a QCoreApplication. Gives the child's exit status, or -1 with the
/// reason in `why` when the servers are missing or do not start.
inline int run_in_x_session(int argc, char **argv, const QString &screen, QString *why)
{
    const QString xvfb = QStandardPaths::findExecutable(QStringLiteral("Xvfb"));
    const QString openbox = QStandardPaths::findExecutable(QStringLiteral("openbox"));
    const QString wmctrl = QStandardPaths::findExecutable(QStringLiteral("wmctrl"));
    if (xvfb.isEmpty() || openbox.isEmpty() || wmctrl.isEmpty()) {
        *why = QStringLiteral("needs Xvfb, openbox and wmctrl (tools/setup.sh installs them)");
        return -1;
    }
    Display display(xvfb, 10000, screen);
    if (display.name().isEmpty()) {
        *why = QStringLiteral("Xvfb did not report its display");
        return -1;
    }
    QTemporaryDir home;
    if (!home.isValid()) {
        *why = QStringLiteral("no temporary folder");
        return -1;
    }
    QProcessEnvironment env = environment_for(display.name(), home.path());

    QProcess window_manager;
    window_manager.setProcessEnvironment(env);
    window_manager.start(openbox, {QStringLiteral("--sm-disable")});
    bool managed = false;
    for (int attempt = 0; attempt < 100 && !managed; ++attempt) {
        QProcess probe;
        probe.setProcessEnvironment(env);
        probe.start(wmctrl, {QStringLiteral("-m")});
        managed = probe.waitForFinished(5000) && probe.exitStatus() == QProcess::NormalExit &&
                  probe.exitCode() == 0;
        if (!managed)
            QThread::msleep(100);
    }
    if (!managed) {
        stop(window_manager);
        *why = QStringLiteral("openbox did not take over the display");
        return -1;
    }

    env.insert(QLatin1String(X_SESSION_CHILD), QStringLiteral("1"));
    QProcess child;
    child.setProcessEnvironment(env);
    child.setProcessChannelMode(QProcess::ForwardedChannels);
    QStringList arguments;
    for (int i = 1; i < argc; ++i)
        arguments << QString::fromLocal8Bit(argv[i]);
    child.start(QCoreApplication::applicationFilePath(), arguments);
    child.waitForFinished(-1);
    const int status = child.exitStatus() == QProcess::NormalExit ? child.exitCode() : 1;
    stop(window_manager);
    return status;
}

} // namespace zelvo::test

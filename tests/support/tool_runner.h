#pragma once
// Runs an outside program (xdotool, import, wmctrl, cpack, the package manager, ...) to its
// end, for the tests that build, install or look at the real program from outside.

#include <QByteArray>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>

#include <optional>

namespace zelvo::test {

/// How long a tool may take by default before it is killed.
inline constexpr int TOOL_TIMEOUT_MS = 10000;

struct ToolResult
{
    bool finished = false; ///< ended by itself in time, with exit code 0
    int code = -1;         ///< its exit code, -1 when it crashed, did not start or timed out
    QByteArray out;
    QByteArray err;
};

/// Runs a program to its end, at most timeout_ms; it is killed when it takes longer.
ToolResult run_tool(const QString &program, const QStringList &arguments,
                    const QProcessEnvironment &env = QProcessEnvironment::systemEnvironment(),
                    int timeout_ms = TOOL_TIMEOUT_MS);

/// The program's standard output, or no value when it failed, crashed or timed out.
std::optional<QByteArray>
tool_output(const QString &program, const QStringList &arguments,
            const QProcessEnvironment &env = QProcessEnvironment::systemEnvironment(),
            int timeout_ms = TOOL_TIMEOUT_MS);

} // namespace zelvo::test

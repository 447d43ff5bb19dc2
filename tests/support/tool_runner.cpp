/*
 * Starts a program, blocks until it ends or the timeout passes, and gathers exit code and both
 * output streams; tool_output() keeps only the standard output of a successful run.
 */
#include "tests/support/tool_runner.h"

#include <QProcess>

namespace zelvo::test {

ToolResult run_tool(const QString &program, const QStringList &arguments,
                    const QProcessEnvironment &env, int timeout_ms)
{
    QProcess tool;
    tool.setProcessEnvironment(env);
    tool.start(program, arguments);
    ToolResult result;
    // Also false when the program could not be started. The wait after kill() lets the process end
    // before QProcess is destroyed.
    if (!tool.waitForFinished(timeout_ms)) {
        tool.kill();
        tool.waitForFinished(3000);
        result.err = "timed out or did not start: " + program.toUtf8();
        return result;
    }
    // An exit code of 3 gives code 3 and finished false, with the output still filled in.
    result.code = tool.exitStatus() == QProcess::NormalExit ? tool.exitCode() : -1;
    result.finished = result.code == 0;
    result.out = tool.readAllStandardOutput();
    result.err += tool.readAllStandardError();
    return result;
}

std::optional<QByteArray> tool_output(const QString &program, const QStringList &arguments,
                                      const QProcessEnvironment &env, int timeout_ms)
{
    ToolResult result = run_tool(program, arguments, env, timeout_ms);
    if (!result.finished)
        return std::nullopt;
    return std::move(result.out);
}

} // namespace zelvo::test

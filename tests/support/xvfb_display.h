#pragma once
// A private Xvfb server for tests that start the real program.

#include <QByteArray>
#include <QDeadlineTimer>
#include <QProcess>
#include <QString>
#include <QStringList>

namespace zelvo::test {

/// Stops a started process on destruction paths: politely first, then for good.
inline void stop(QProcess &process)
{
    if (process.state() == QProcess::NotRunning)
        return;
    process.terminate();
    if (!process.waitForFinished(3000))
        process.kill();
    process.waitForFinished(3000);
}

/// An Xvfb server on a display number it picks itself (-displayfd), stopped on destruction.
class Display
{
public:
    /// screen: width x height x depth of its one screen.
    explicit Display(const QString &xvfb, int timeout_ms = 10000,
                     const QString &screen = QStringLiteral("1280x1024x24"))
    {
        // The server writes its display number once it accepts connections: nothing is
        // guessed, so nothing clashes with another server on this machine.
        m_server.start(xvfb, {QStringLiteral("-displayfd"), QStringLiteral("1"),
                              QStringLiteral("-screen"), QStringLiteral("0"), screen,
                              QStringLiteral("-nolisten"), QStringLiteral("tcp")});
        QDeadlineTimer deadline(timeout_ms);
        QByteArray out;
        while (!out.contains('\n') && !deadline.hasExpired() &&
               m_server.state() != QProcess::NotRunning) {
            m_server.waitForReadyRead(200);
            out += m_server.readAllStandardOutput();
        }
        bool ok = false;
        const int number = out.trimmed().toInt(&ok);
        if (ok)
            m_name = QStringLiteral(":%1").arg(number);
    }
    ~Display() { stop(m_server); }
    Display(const Display &) = delete;
    Display &operator=(const Display &) = delete;

    /// ":N", or empty when the server did not come up.
    const QString &name() const { return m_name; }

private:
    QProcess m_server;
    QString m_name;
};

} // namespace zelvo::test

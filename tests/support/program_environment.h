#pragma once
// The environment for the real program, and for the tools that look at it, on a private X
// server. Header only: benchmarks that run under such a server use it without the test
// support library.

#include <QProcessEnvironment>
#include <QString>

namespace zelvo::test {

/// This process's environment pointed at display under the xcb platform, with home (and the
/// settings and caches below it) in the given folder and nothing of a Wayland session.
inline QProcessEnvironment environment_for(const QString &display, const QString &home)
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("DISPLAY"), display);
    env.insert(QStringLiteral("HOME"), home);
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), home + QStringLiteral("/config"));
    env.insert(QStringLiteral("XDG_CACHE_HOME"), home + QStringLiteral("/cache"));
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    env.remove(QStringLiteral("WAYLAND_DISPLAY"));
    // Under the sanitizers, LeakSanitizer's count of suppressed system-library leaks is its own
    // output, not the program's.
    if (env.contains(QStringLiteral("LSAN_OPTIONS")))
        env.insert(QStringLiteral("LSAN_OPTIONS"), env.value(QStringLiteral("LSAN_OPTIONS")) +
                                                       QStringLiteral(":print_suppressions=0"));
    return env;
}

} // namespace zelvo::test

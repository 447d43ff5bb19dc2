#pragma once

#include <QFont>
#include <QStringList>

namespace zelvo {

/// The monospace families tried for the word display, in order of preference.
inline const QStringList MONO_FONT_CANDIDATES = {
    QStringLiteral("Menlo"), QStringLiteral("Consolas"), QStringLiteral("DejaVu Sans Mono"),
    QStringLiteral("Courier New"), QStringLiteral("Courier")};

/// The first of MONO_FONT_CANDIDATES that is in installed (compared exactly), else "Courier".
QString pick_mono_family(const QStringList &installed);

/// The family "System" at a point size: the platform's user-interface font.
QFont system_font(int point_size, bool bold = false);

} // namespace zelvo

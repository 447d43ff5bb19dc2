/*
 * Chooses a monospace family from a list of installed ones, falling back to a name it has not
 * found there, and builds the interface font.
 */
#include "fonts.h"

#include <QFontDatabase>

namespace zelvo {

QString pick_mono_family(const QStringList &installed)
{
    for (const QString &family : MONO_FONT_CANDIDATES) {
        if (installed.contains(family, Qt::CaseSensitive))
            return family;
    }
    return QStringLiteral("Courier");
}

QFont system_font(int point_size, bool bold)
{
    QFont font = QFontDatabase::systemFont(QFontDatabase::GeneralFont);
    font.setPointSize(point_size);
    font.setBold(bold);
    return font;
}

} // namespace zelvo

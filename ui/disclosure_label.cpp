#include "disclosure_label.h"

#include <QFontMetrics>
#include <QMouseEvent>

#include <algorithm>

namespace zelvo {

DisclosureLabel::DisclosureLabel(const QFont &font, QWidget *parent) : QLabel(parent)
{
    setFont(font);
    setCursor(Qt::PointingHandCursor);
    setAlignment(Qt::AlignCenter);
    const QFontMetrics metrics(font);
    // One character wide: room for the wider of the two triangles.
    setFixedWidth(std::max({metrics.horizontalAdvance(QLatin1Char('0')),
                            metrics.horizontalAdvance(QStringLiteral("▼")),
                            metrics.horizontalAdvance(QStringLiteral("▶"))}));
    set_open(true);
}

void DisclosureLabel::set_open(bool open)
{
    setText(open ? QStringLiteral("▼") : QStringLiteral("▶"));
}

void DisclosureLabel::mousePressEvent(QMouseEvent *event)
{
    if (event->button() == Qt::LeftButton) {
        event->accept();
        Q_EMIT clicked();
        return;
    }
    QLabel::mousePressEvent(event);
}

} // namespace zelvo

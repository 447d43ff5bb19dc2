#pragma once

#include <QLabel>

namespace zelvo {

/// The "▼" / "▶" triangle that opens and closes a panel: one character wide, a pointing-hand
/// cursor, and a click signal on the left mouse button.
class DisclosureLabel : public QLabel
{
    Q_OBJECT
public:
    explicit DisclosureLabel(const QFont &font, QWidget *parent = nullptr);

    void set_open(bool open);

Q_SIGNALS:
    void clicked();

protected:
    void mousePressEvent(QMouseEvent *event) override;
};

} // namespace zelvo

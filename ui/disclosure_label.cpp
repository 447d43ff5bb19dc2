/*
 * Draws a triangle that reports clicks and tells assistive technology whether its panel is open.
 * The label's text is the only record of the state: set_open writes it and is_open reads it, for
 * the accessible interface too. A click or an accessible press only emits clicked(); the triangle
 * turns when the receiver calls set_open.
 */
#include "disclosure_label.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QFontMetrics>
#include <QMouseEvent>

#include <algorithm>

namespace zelvo {

namespace {

bool is_open(const QLabel *label)
{
    return label->text() == QStringLiteral("▼");
}

// A screen reader sees the triangle as what it does: a button that expands or collapses its
// panel, pressable without a mouse. Its name comes from the window, which knows the panel.
class DisclosureAccessible : public QAccessibleWidget
{
public:
    explicit DisclosureAccessible(DisclosureLabel *label)
        : QAccessibleWidget(label, QAccessible::Button)
    {}

    QAccessible::State state() const override
    {
        QAccessible::State s = QAccessibleWidget::state();
        s.expandable = true;
        s.expanded = is_open(static_cast<const QLabel *>(widget()));
        return s;
    }

    QStringList actionNames() const override { return {pressAction()}; }

    void doAction(const QString &name) override
    {
        if (name == pressAction())
            Q_EMIT static_cast<DisclosureLabel *>(widget())->clicked();
    }

    QStringList keyBindingsForAction(const QString &) const override { return {}; }
};

QAccessibleInterface *disclosure_accessible(const QString &, QObject *object)
{
    // Qt asks the factory about objects of other classes too; null leaves those to the other
    // factories.
    if (auto *label = qobject_cast<DisclosureLabel *>(object))
        return new DisclosureAccessible(label);
    return nullptr;
}

} // namespace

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
    // The static runs the installation once for the whole program, however many labels are made.
    // It comes before set_open, which may already send an accessibility event: a new label has no
    // text, so it counts as closed and opening it is a change.
    [[maybe_unused]] static const bool factory_installed =
        (QAccessible::installFactory(&disclosure_accessible), true);
    set_open(true);
}

void DisclosureLabel::set_open(bool open)
{
    // Compared before setText, which overwrites the old state.
    const bool changed = is_open(this) != open;
    setText(open ? QStringLiteral("▼") : QStringLiteral("▶"));
    if (changed && QAccessible::isActive()) {
        QAccessible::State expanded;
        // The flag names the state that changed, not its new value, so it is true on closing as
        // well; the new value comes from state(), already up to date here.
        expanded.expanded = true;
        QAccessibleStateChangeEvent event(this, expanded);
        QAccessible::updateAccessibility(&event);
    }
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

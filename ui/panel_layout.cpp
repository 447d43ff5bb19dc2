/*
 * Small builders for widgets and layouts with zero spacing, so that each gap in a panel comes from
 * explicit margins, spacings or stretches.
 */
#include "ui/panel_layout.h"

#include <QFontMetrics>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>

namespace zelvo {

QPushButton *make_button(const QString &text, const char *name, QWidget *parent)
{
    auto *button = new QPushButton(text, parent);
    button->setObjectName(QLatin1String(name));
    // Reached with Tab, never taken by a click, so that the reading keys go on acting.
    button->setFocusPolicy(Qt::TabFocus);
    button->setAutoDefault(false);
    return button;
}

QLabel *make_label(const QString &text, QWidget *parent)
{
    return new QLabel(text, parent);
}

void set_char_width(QLabel *label, int chars)
{
    const QFontMetrics metrics(label->font());
    // With digits 8 px wide and no margin, 5 characters give 5 * 8 + 0 + 2 = 42 px. The font is
    // read now, so set it before calling this.
    label->setFixedWidth(chars * metrics.horizontalAdvance(QLatin1Char('0')) + 2 * label->margin() +
                         2);
}

QHBoxLayout *make_row(QMargins margins)
{
    auto *row = new QHBoxLayout;
    row->setContentsMargins(margins);
    row->setSpacing(0);
    return row;
}

QHBoxLayout *padded(QWidget *widget, QMargins margins, Qt::Alignment alignment)
{
    QHBoxLayout *cell = make_row(margins);
    cell->addWidget(widget, 0, alignment);
    // The stretch takes the spare width, keeping the widget at the left; without it, the alignment
    // alone places the widget in the cell.
    if (alignment & Qt::AlignLeft)
        cell->addStretch(1);
    return cell;
}

QGridLayout *make_grid(QWidget *parent, QMargins margins)
{
    auto *grid = new QGridLayout(parent);
    grid->setContentsMargins(margins);
    grid->setSpacing(0);
    return grid;
}

void add_buttons(QHBoxLayout *row, std::initializer_list<QPushButton *> buttons, int gap)
{
    for (QPushButton *button : buttons) {
        // Neighbours end up two gaps apart: a gap of 2 leaves 4 px between buttons and 2 px at
        // each end.
        row->addSpacing(gap);
        row->addWidget(button);
        row->addSpacing(gap);
    }
}

} // namespace zelvo

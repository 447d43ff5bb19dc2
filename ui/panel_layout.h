#pragma once

#include <QMargins>
#include <QString>

#include <initializer_list>

class QGridLayout;
class QHBoxLayout;
class QLabel;
class QPushButton;
class QWidget;

namespace zelvo {

/// Inside a labelled frame, beside its border: the frame itself adds no space of its own.
inline constexpr QMargins PANEL_INSET(4, 0, 4, 0);

/// A button that never takes the focus, so that the reading keys keep working after a click.
QPushButton *make_button(const QString &text, const char *name, QWidget *parent);

QLabel *make_label(const QString &text, QWidget *parent);

/// Makes a label as wide as `chars` digits of its font, as the toolkit counts character widths.
void set_char_width(QLabel *label, int chars);

/// A row of widgets placed side by side with no gaps of its own, inside the given margins
/// (the space around the row, in px); gaps are added where they are wanted.
QHBoxLayout *make_row(QMargins margins);

/// One widget with space of its own around it, as a grid cell or a row item.
QHBoxLayout *padded(QWidget *widget, QMargins margins, Qt::Alignment alignment = {});

/// A grid with no gaps of its own: every space in it is a widget's own padding.
QGridLayout *make_grid(QWidget *parent, QMargins margins);

/// Buttons side by side with `gap` px on each side of each one.
void add_buttons(QHBoxLayout *row, std::initializer_list<QPushButton *> buttons, int gap);

} // namespace zelvo

#pragma once

#include <QDialog>
#include <QList>
#include <QString>

namespace zelvo {

/// One line of the "Keyboard Shortcuts" window: the keys, as shown to the user, and what they do.
struct ShortcutRow
{
    QString keys;
    QString action;
};

/// The "Keyboard Shortcuts" window: a two-column table of the rows it is given, in their order,
/// and a Close button; Escape closes it too. Not modal, and it deletes itself once closed.
class ShortcutsDialog : public QDialog
{
public:
    ShortcutsDialog(const QList<ShortcutRow> &rows, QWidget *parent);
};

} // namespace zelvo

/*
 * Builds the whole window in its constructor: a table filled from the given rows, a Close button,
 * and a starting size measured from the filled table.
 */
#include "ui/shortcuts_dialog.h"

#include <QDialogButtonBox>
#include <QHeaderView>
#include <QPushButton>
#include <QScrollBar>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <algorithm>

namespace zelvo {

ShortcutsDialog::ShortcutsDialog(const QList<ShortcutRow> &rows, QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("keyboard_shortcuts_dialog"));
    setWindowTitle(QStringLiteral("Keyboard Shortcuts"));
    // Closing deletes the dialog, so it must be created with new, and a plain pointer to it
    // dangles afterwards.
    setAttribute(Qt::WA_DeleteOnClose);
    setModal(false);

    auto *table = new QTreeWidget(this);
    table->setObjectName(QStringLiteral("shortcut_table"));
    table->setColumnCount(2);
    table->setHeaderLabels({QStringLiteral("Key"), QStringLiteral("Action")});
    table->setRootIsDecorated(false);
    table->setSelectionMode(QAbstractItemView::NoSelection);
    // Each item appends itself to the table, which owns it.
    for (const ShortcutRow &row : rows)
        new QTreeWidgetItem(table, {row.keys, row.action});
    // Measured after the rows are in, or only the headings would count.
    table->resizeColumnToContents(0);
    table->resizeColumnToContents(1);
    table->header()->setStretchLastSection(true);

    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Close, this);
    // Close has the reject role, so its click arrives as rejected.
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(table);
    layout->addWidget(buttons);
    // Wide enough for every line whole, with room for the list's scroll bar.
    const QMargins margins = layout->contentsMargins();
    const int lines = table->header()->length() + 2 * table->frameWidth() +
                      table->verticalScrollBar()->sizeHint().width();
    // With margins of 11 each side, lines of 600 gives 622; 480 gives 502, raised to 520.
    resize(std::max(520, lines + margins.left() + margins.right()), 480);
}

} // namespace zelvo

/*
 * Builds the whole window in its constructor and keeps no pointers to its parts: the rows are
 * copied into table items, and the button box leads to QDialog's own closing.
 */
#include "ui/shortcuts_dialog.h"

#include <QDialogButtonBox>
#include <QHeaderView>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace zelvo {

ShortcutsDialog::ShortcutsDialog(const QList<ShortcutRow> &rows, QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("keyboard_shortcuts_dialog"));
    setWindowTitle(QStringLiteral("Keyboard Shortcuts"));
    setAttribute(Qt::WA_DeleteOnClose);
    setModal(false);

    auto *table = new QTreeWidget(this);
    table->setObjectName(QStringLiteral("shortcut_table"));
    table->setColumnCount(2);
    table->setHeaderLabels({QStringLiteral("Key"), QStringLiteral("Action")});
    table->setRootIsDecorated(false);
    table->setSelectionMode(QAbstractItemView::NoSelection);
    // Giving the table as parent appends the item and hands it over to the table.
    for (const ShortcutRow &row : rows)
        new QTreeWidgetItem(table, {row.keys, row.action});
    // Done after the rows are in, so that the width fits the longest key text as well.
    table->resizeColumnToContents(0);
    table->header()->setStretchLastSection(true);

    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Close, this);
    // Close has the reject role, so its click arrives as rejected and not as accepted.
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(table);
    layout->addWidget(buttons);
    resize(520, 480);
}

} // namespace zelvo

/*
 * Lays out a bookmark list above a row of three buttons and a hint. The box keeps no bookmarks of
 * its own: rows come in through show_rows, and clicks go out as signals for the owner to act on.
 */
#include "ui/bookmarks_box.h"

#include "ui/fonts.h"
#include "ui/panel_layout.h"
#include "ui/theme.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace zelvo {

BookmarksBox::BookmarksBox(QWidget *parent) : QGroupBox(QStringLiteral("Bookmarks"), parent)
{
    setObjectName(QStringLiteral("bookmarks_box"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    m_listbox = new BookmarkList(this);
    m_listbox->setObjectName(QStringLiteral("bookmark_listbox"));
    // Set before the row is measured below, since the list's height follows from this font.
    m_listbox->setFont(system_font(11));
    m_listbox->setSelectionMode(QAbstractItemView::SingleSelection);
    // Kept on show so that the rows' width does not change when the list outgrows its height.
    m_listbox->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    m_listbox->setFocusPolicy(Qt::StrongFocus);
    // 4 rows high, whatever the window's height: a low window scrolls instead.
    m_listbox->show_rows(1, [](int) { return QStringLiteral("Row"); });
    // An empty list has no row to measure, so one sample row stands in while the height is taken.
    const int row = m_listbox->sizeHintForRow(0);
    // An empty text function is fine with a count of 0: the model asks for no text then.
    m_listbox->show_rows(0, {});
    // The frame is drawn at top and bottom: rows of 16 px and a frame of 1 px give 66 px.
    m_listbox->setFixedHeight(4 * row + 2 * m_listbox->frameWidth());
    connect(m_listbox, &QListView::doubleClicked, this, &BookmarksBox::row_double_clicked);
    layout->addLayout(padded(m_listbox, QMargins(4, 4, 4, 2)));

    QHBoxLayout *buttons = make_row(QMargins(4, 0, 4, 6));
    m_mark_button = make_button(QStringLiteral("Mark…"), "mark_button", this);
    m_go_button = make_button(QStringLiteral("Go"), "go_button", this);
    m_remove_button = make_button(QStringLiteral("Remove"), "remove_button", this);
    add_buttons(buttons, {m_mark_button, m_go_button, m_remove_button}, 2);
    // Signal to signal: the button's checked flag is dropped on the way.
    connect(m_mark_button, &QPushButton::clicked, this, &BookmarksBox::mark_requested);
    connect(m_go_button, &QPushButton::clicked, this, &BookmarksBox::go_requested);
    connect(m_remove_button, &QPushButton::clicked, this, &BookmarksBox::remove_requested);
    buttons->addSpacing(12);
    auto *hint = make_label(QStringLiteral("Shortcut: b — mark   ·   double-click = go"), this);
    hint->setObjectName(QStringLiteral("bookmark_hint"));
    hint->setFont(system_font(10));
    mark_quiet(hint, QuietText::Hint);
    buttons->addWidget(hint);
    // Takes the spare width, so that buttons and hint stay at the left.
    buttons->addStretch(1);
    layout->addLayout(buttons);
}

void BookmarksBox::show_rows(int count, BookmarkList::RowText text)
{
    // The list keeps text and calls it whenever a row is drawn, so whatever it captures must live
    // until the next show_rows.
    m_listbox->show_rows(count, std::move(text));
}

} // namespace zelvo

#pragma once

#include "ui/bookmark_list.h"
#include <QGroupBox>

class QModelIndex;
class QPushButton;

namespace zelvo {

/// The "Bookmarks" box: the list of the document's bookmarks, the Mark, Go and Remove buttons
/// and a hint. It shows the rows it is given and signals what the user asks for.
class BookmarksBox : public QGroupBox
{
    Q_OBJECT
public:
    explicit BookmarksBox(QWidget *parent = nullptr);

    /// Replaces the list's rows with `count` rows whose texts `text` gives, in row order;
    /// nothing stays selected.
    void show_rows(int count, BookmarkList::RowText text);

    BookmarkList *bookmark_listbox() const noexcept { return m_listbox; }
    QPushButton *mark_button() const noexcept { return m_mark_button; }
    QPushButton *go_button() const noexcept { return m_go_button; }
    QPushButton *remove_button() const noexcept { return m_remove_button; }

Q_SIGNALS:
    void mark_requested();
    void go_requested();
    void remove_requested();
    /// A double-click on a row, which its first click has selected already.
    void row_double_clicked(const QModelIndex &row);

private:
    BookmarkList *m_listbox = nullptr;
    QPushButton *m_mark_button = nullptr;
    QPushButton *m_go_button = nullptr;
    QPushButton *m_remove_button = nullptr;
};

} // namespace zelvo

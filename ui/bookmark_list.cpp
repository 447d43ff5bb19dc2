#include "ui/bookmark_list.h"

#include <QAbstractListModel>

namespace zelvo {

/// Rows made on demand from a count and a text for each.
class BookmarkRows : public QAbstractListModel
{
public:
    using QAbstractListModel::QAbstractListModel;

    void reset(int count, BookmarkList::RowText text)
    {
        beginResetModel();
        m_count = count;
        m_text = std::move(text);
        endResetModel();
    }

    int rowCount(const QModelIndex &parent = QModelIndex()) const override
    {
        return parent.isValid() ? 0 : m_count;
    }

    QVariant data(const QModelIndex &index, int role) const override
    {
        if (role != Qt::DisplayRole || !index.isValid() || index.row() >= m_count)
            return {};
        return m_text(index.row());
    }

private:
    int m_count = 0;
    BookmarkList::RowText m_text;
};

BookmarkList::BookmarkList(QWidget *parent) : QListView(parent), m_rows(new BookmarkRows(this))
{
    // Every row is one line of the same font: the view lays out a million rows without asking
    // each for its size.
    setUniformItemSizes(true);
    setModel(m_rows);
}

void BookmarkList::show_rows(int count, RowText text)
{
    m_rows->reset(count, std::move(text));
}

int BookmarkList::count() const
{
    return m_rows->rowCount();
}

QString BookmarkList::row_text(int row) const
{
    return m_rows->index(row).data().toString();
}

int BookmarkList::current_row() const
{
    return currentIndex().row();
}

void BookmarkList::set_current_row(int row)
{
    setCurrentIndex(m_rows->index(row));
}

QRect BookmarkList::row_rect(int row) const
{
    return visualRect(m_rows->index(row));
}

} // namespace zelvo

#pragma once

#include <QListView>

#include <functional>

namespace zelvo {

class BookmarkRows;

/// The bookmark list: one row per bookmark, each row's text asked for only when it is drawn,
/// so that a document with a million bookmarks lists them as fast as one with ten.
class BookmarkList : public QListView
{
    Q_OBJECT
public:
    /// The text of row `row`, 0 <= row < count.
    using RowText = std::function<QString(int row)>;

    explicit BookmarkList(QWidget *parent = nullptr);

    /// Replaces the rows with `count` rows whose texts `text` gives; nothing stays selected.
    void show_rows(int count, RowText text);

    int count() const;
    QString row_text(int row) const;
    /// The current row, or -1.
    int current_row() const;
    /// Makes row the current and only selected row.
    void set_current_row(int row);
    /// Where row stands in the viewport.
    QRect row_rect(int row) const;

private:
    BookmarkRows *m_rows = nullptr;
};

} // namespace zelvo

// The bookmarks box on its own: it shows the rows it is given and signals what the user asks.
#include "ui/bookmarks_box.h"

#include "panel_input.h"
#include "ui/bookmark_list.h"

#include <QPushButton>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

namespace zelvo {
namespace {

// The box is really shown, because the tests click at positions taken from its laid-out list and
// buttons.
class BookmarksBoxTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        box.resize(600, 200);
        box.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&box));
    }

    // Reads the texts back from the list, so a comparison covers what the box holds and not merely
    // what it was handed.
    QStringList rows() const
    {
        QStringList texts;
        for (int i = 0; i < box.bookmark_listbox()->count(); ++i)
            texts << box.bookmark_listbox()->row_text(i);
        return texts;
    }

    void show_labels(const QStringList &labels)
    {
        // The callback holds its own copy of the labels, so it stays valid however long the box
        // keeps it.
        box.show_rows(int(labels.size()), [labels](int row) { return labels.at(row); });
    }

    BookmarksBox box;
};

TEST_F(BookmarksBoxTest, ShowsTheRowsItIsGiven)
{
    EXPECT_TRUE(rows().isEmpty());
    // The second label contains markup, which must come back as plain characters.
    const QStringList first = {QStringLiteral("Word 1 — start"),
                               QStringLiteral("Word 9 — <b>x</b>")};
    show_labels(first);
    EXPECT_EQ(rows(), first);
    // Selects a row first, so that the check below shows that new rows drop the old selection.
    box.bookmark_listbox()->set_current_row(1);
    show_labels({QStringLiteral("Word 4 — only")});
    EXPECT_EQ(rows(), QStringList{QStringLiteral("Word 4 — only")}) << "replaced, not added";
    EXPECT_TRUE(box.bookmark_listbox()->selectionModel()->selectedIndexes().isEmpty());
    show_labels({});
    EXPECT_TRUE(rows().isEmpty());
}

TEST_F(BookmarksBoxTest, EachButtonSignalsItsOwnRequest)
{
    using Signal = void (BookmarksBox::*)();
    const struct
    {
        const char *button;
        Signal signal;
    } cases[] = {
        {"mark_button", &BookmarksBox::mark_requested},
        {"go_button", &BookmarksBox::go_requested},
        {"remove_button", &BookmarksBox::remove_requested},
    };
    for (const auto &c : cases) {
        // New spies in each round start their counts at zero.
        QSignalSpy mark(&box, &BookmarksBox::mark_requested);
        QSignalSpy go(&box, &BookmarksBox::go_requested);
        QSignalSpy remove(&box, &BookmarksBox::remove_requested);
        QSignalSpy wanted(&box, c.signal);
        auto *button = named<QPushButton>(box, c.button);
        ASSERT_NE(button, nullptr);
        QTest::mouseClick(button, Qt::LeftButton);
        EXPECT_EQ(wanted.count(), 1) << c.button;
        // One signal in total, together with one from the wanted spy, means that neither of the
        // other two buttons' signals was sent.
        EXPECT_EQ(mark.count() + go.count() + remove.count(), 1) << c.button;
    }
}

TEST_F(BookmarksBoxTest, DoubleClickSignalsTheRowItSelected)
{
    show_labels({QStringLiteral("first"), QStringLiteral("second"), QStringLiteral("third")});
    QSignalSpy double_clicked(&box, &BookmarksBox::row_double_clicked);
    BookmarkList *list = box.bookmark_listbox();
    // The point is in viewport coordinates, so the mouse events below go to the viewport and not
    // to the list.
    const QPoint second = list->row_rect(1).center();
    // The user's double-click: a click, then the second press that the system reports as double.
    QTest::mouseClick(list->viewport(), Qt::LeftButton, Qt::NoModifier, second);
    QTest::mouseDClick(list->viewport(), Qt::LeftButton, Qt::NoModifier, second);
    // Stops before at(0) would read a signal that was never recorded.
    ASSERT_EQ(double_clicked.count(), 1);
    EXPECT_EQ(double_clicked.at(0).at(0).value<QModelIndex>().row(), 1);
    EXPECT_EQ(list->current_row(), 1);
}

TEST_F(BookmarksBoxTest, ListTakesTheFocusButtonsDoNot_FourRowsHigh)
{
    EXPECT_EQ(box.objectName(), "bookmarks_box");
    // TabFocus lets the Tab key reach a button while a mouse click leaves the focus where it was;
    // StrongFocus accepts both.
    expect_focus_policies(box, {{"bookmark_listbox", Qt::StrongFocus},
                                {"mark_button", Qt::TabFocus},
                                {"go_button", Qt::TabFocus},
                                {"remove_button", Qt::TabFocus}});
    const BookmarkList *list = box.bookmark_listbox();
    // Equal limits fix the height, whatever the layout or the number of rows.
    EXPECT_EQ(list->minimumHeight(), list->maximumHeight());
    show_labels({QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c"), QStringLiteral("d"),
                 QStringLiteral("e")});
    // Five rows are loaded, one more than fits, so the height cannot simply follow the content.
    // The frame counts twice, for top and bottom.
    EXPECT_EQ(list->height(), 4 * list->sizeHintForRow(0) + 2 * list->frameWidth());
}

} // namespace
} // namespace zelvo

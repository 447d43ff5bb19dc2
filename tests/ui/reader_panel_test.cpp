// The reader panel on its own: its sliders, triangle and buttons signal, it shows the status
// and readout it is given, and its word area takes the height to spare.
#include "ui/reader_panel.h"

#include "core/context_span.h"
#include "panel_input.h"
#include "ui/bookmarks_box.h"
#include "ui/centring_frame.h"
#include "ui/context_view.h"
#include "ui/disclosure_label.h"
#include "ui/fonts.h"
#include "ui/word_display.h"

#include <QFontDatabase>
#include <QLabel>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QTextCursor>

#include <gtest/gtest.h>

namespace zelvo {
namespace {

// Builds the large word font from the families installed on the machine running the test. The
// TypeWriter hint makes Qt look for a fixed-width substitute when the chosen family is not there.
QFont word_font()
{
    QFont font(pick_mono_family(QFontDatabase::families()));
    font.setPointSize(52);
    font.setStyleHint(QFont::TypeWriter);
    return font;
}

class ReaderPanelTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // As high as it asks to be: nothing is squeezed.
        panel.resize(880, panel.sizeHint().height());
        panel.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&panel));
    }

    // The numbers are the lowest and highest count of context lines and the count at the start, as
    // the slider's test below shows: 0 is held to 3, 50 to 20, and the label begins at 9.
    ReaderPanel panel{word_font(), 3, 20, 9};
};

TEST_F(ReaderPanelTest, StartsWithItsTextsAndAnIdlePositionSlider)
{
    EXPECT_EQ(panel.objectName(), "reader_panel");
    EXPECT_EQ(panel.status()->text(), "Load or paste text, then Prepare.");
    EXPECT_TRUE(panel.progress_label()->text().isEmpty());
    EXPECT_FALSE(panel.progress_scale()->isEnabled());
    // isHidden asks about the button's own state, whereas isVisible would also be false for a
    // button whose parent is not shown.
    EXPECT_TRUE(panel.cancel_load_button()->isHidden()) << "shown only while a load runs";
    EXPECT_EQ(panel.context_lines_scale()->value(), 9);
    EXPECT_EQ(panel.context_lines_label()->text(), "9");
    EXPECT_TRUE(panel.context_body()->isVisible());
    EXPECT_EQ(panel.context_disclosure()->text(), "▼");
    EXPECT_EQ(named<QLabel>(panel, "tip")->text(), TIP_TEXT);
    EXPECT_EQ(named<QLabel>(panel, "credits")->text(), CREDITS);
    EXPECT_EQ(named<BookmarksBox>(panel, "bookmarks_box"), panel.bookmarks_box());
}

TEST_F(ReaderPanelTest, PositionSliderSignalsEveryMoveWithTheWordNumber)
{
    QSignalSpy moved(&panel, &ReaderPanel::position_changed);
    RealSlider &position = *panel.progress_scale();
    position.set_range(1, 100);
    // The slider starts disabled, and a disabled widget ignores key presses. Neither this call nor
    // the range set before it may signal, for the list below begins with the first key press.
    position.setEnabled(true);
    QTest::keyClick(position.slider(), Qt::Key_Right);
    // The inner slider counts steps from the lower end of the range, so 49 stands for 1 + 49 = 50.
    // The next key press then goes down to 49.
    position.slider()->setValue(49); // as a drag would
    QTest::keyClick(position.slider(), Qt::Key_Left);
    position.set_value(7); // the program's own moves are signalled too
    QStringList values;
    for (const QList<QVariant> &signal : moved)
        values << signal.at(0).toString();
    EXPECT_EQ(values, QStringList({"2", "50", "49", "7"}));
}

TEST_F(ReaderPanelTest, ContextLinesSliderSignalsAndItsLabelFollows)
{
    QSignalSpy changed(&panel, &ReaderPanel::context_lines_changed);
    RealSlider &lines = *panel.context_lines_scale();
    // From 9 one notch goes to 10, and the key press below returns to 9: both move by one line
    // here.
    turn_wheel(lines, 1);
    ASSERT_EQ(changed.count(), 1);
    EXPECT_EQ(changed.at(0).at(0).toString(), "10");
    EXPECT_EQ(panel.context_lines_label()->text(), "10");
    QTest::keyClick(lines.slider(), Qt::Key_Left);
    EXPECT_EQ(changed.last().at(0).toString(), "9");

    // A count between two shows the nearer one, an exact half the even one.
    const struct
    {
        double value;
        const char *label;
    } cases[] = {{4.5, "4"}, {5.5, "6"}, {6.2, "6"}, {50, "20"}, {0, "3"}};
    // Only the label is rounded. The signal carries the slider's value as it stands, so 4.5 shows
    // "4" while the signal still says 4.5; 50 and 0 are first held to the range.
    for (const auto &c : cases) {
        lines.set_value(c.value);
        EXPECT_EQ(panel.context_lines_label()->text(), c.label) << c.value;
        EXPECT_EQ(changed.last().at(0).toString(), RealSlider::value_text(lines.value()));
    }
}

TEST_F(ReaderPanelTest, TriangleAsksToToggle_SetContextOpenShowsOrHides)
{
    QSignalSpy toggle(&panel, &ReaderPanel::context_toggle_requested);
    // The click is only a request. The panel changes nothing until set_context_open is called,
    // which leaves the decision, and the state, with whoever receives the signal.
    QTest::mouseClick(panel.context_disclosure(), Qt::LeftButton);
    EXPECT_EQ(toggle.count(), 1);
    EXPECT_TRUE(panel.context_body()->isVisible()) << "the click alone closes nothing";
    // Closes before it opens, because the context is open at the start and opening first would
    // change nothing.
    for (const bool open : {false, true}) {
        panel.set_context_open(open);
        EXPECT_EQ(panel.context_body()->isVisible(), open);
        EXPECT_EQ(panel.context_disclosure()->text(), open ? "▼" : "▶");
    }
}

TEST_F(ReaderPanelTest, AboutAndCancelButtonsSignal)
{
    const struct
    {
        const char *button;
        void (ReaderPanel::*signal)();
    } cases[] = {
        {"about_button", &ReaderPanel::about_requested},
        {"cancel_load_button", &ReaderPanel::cancel_requested},
    };
    // The button is hidden until a load runs, so it is shown here to be clicked like the other.
    panel.cancel_load_button()->show();
    for (const auto &c : cases) {
        QSignalSpy about(&panel, &ReaderPanel::about_requested);
        QSignalSpy cancel(&panel, &ReaderPanel::cancel_requested);
        QSignalSpy wanted(&panel, c.signal);
        auto *button = named<QPushButton>(panel, c.button);
        ASSERT_NE(button, nullptr);
        QTest::mouseClick(button, Qt::LeftButton);
        EXPECT_EQ(wanted.count(), 1) << c.button;
        // The wanted signal is one of these two, so a sum of 1 also proves that the other button's
        // signal did not come.
        EXPECT_EQ(about.count() + cancel.count(), 1) << c.button;
    }
}

TEST_F(ReaderPanelTest, CancelButtonAndStatusTexts_NeverMoveTheWordArea)
{
    // Gives the word area's top edge in panel coordinates once the layout has settled. Layout work
    // is posted, not done at once, and carrying out one request can post another for a nested
    // layout, so the queue is emptied twice before measuring.
    const auto word_y = [&] {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
        return panel.word_area()->mapTo(&panel, QPoint()).y();
    };
    const int at = word_y();
    panel.cancel_load_button()->show();
    EXPECT_EQ(word_y(), at) << "the status row is as high as the button from the start";
    // A long text could wrap or widen the row, and an empty one could let it collapse; neither may
    // shift the word that is being read.
    panel.set_status(QStringLiteral("Loading… a long status that tells the user what happens"));
    EXPECT_EQ(word_y(), at);
    panel.cancel_load_button()->hide();
    panel.set_status(QString());
    EXPECT_EQ(word_y(), at);
}

TEST_F(ReaderPanelTest, ReadingOnly_LeavesThePositionWordAndOpenContext_ThenAllComesBack)
{
    const char *rest[] = {"status", "bookmarks_box", "tip", "credits", "about_button"};
    // Both context states are tried because reading-only must hide a closed context's header yet
    // keep an open one, and afterwards bring back the state it found.
    for (bool context_open : {true, false}) {
        panel.set_context_open(context_open);
        panel.set_reading_only(true);
        for (const char *name : rest)
            EXPECT_FALSE(named<QWidget>(panel, name)->isVisible()) << name;
        EXPECT_TRUE(panel.progress_scale()->isVisible());
        EXPECT_TRUE(panel.word_text()->isVisible());
        EXPECT_EQ(panel.context_body()->isVisible(), context_open);
        EXPECT_EQ(panel.context_disclosure()->isVisible(), context_open)
            << "a closed context panel leaves no header either";
        EXPECT_TRUE(panel.title().isEmpty());
        panel.set_reading_only(false);
        for (const char *name : rest)
            EXPECT_TRUE(named<QWidget>(panel, name)->isVisible()) << name;
        // Outside reading-only the triangle shows even when the context is closed, since it is the
        // way to open it again.
        EXPECT_TRUE(panel.context_disclosure()->isVisible());
        EXPECT_EQ(panel.context_body()->isVisible(), context_open);
        // Coming back must not simply show every child: the cancel button was hidden before and
        // has to stay so.
        EXPECT_FALSE(panel.cancel_load_button()->isVisible()) << "no load runs";
        EXPECT_EQ(panel.title(), "Reader");
    }
}

TEST_F(ReaderPanelTest, DoubleClickOnTheContextSignalsItsPosition)
{
    const WordList words = tokenize(QStringLiteral("one two three four five"));
    ContextView &context = *panel.context_text();
    context.show_span(context_span(words, 0));
    QSignalSpy double_clicked(&panel, &ReaderPanel::context_double_clicked);

    // The middle of the "h" of "three", at text position 9.
    QTextCursor at(context.document());
    at.setPosition(9);
    // cursorRect gives viewport coordinates, which is why the double click further down is sent to
    // the viewport and not to the view itself.
    const QRect left = context.cursorRect(at);
    at.setPosition(10);
    // Halfway between the cursor places before and after the letter, so the point lies well inside
    // it whatever the font's width.
    const QPoint point((left.x() + context.cursorRect(at).x()) / 2, left.center().y());
    // The expected position comes from the view itself at the same point. The test thus checks
    // that the panel passes the position on, not how a point is turned into one.
    const std::optional<int> expected = context.position_at(point);
    ASSERT_TRUE(expected.has_value());
    QTest::mouseDClick(context.viewport(), Qt::LeftButton, {}, point);
    ASSERT_EQ(double_clicked.count(), 1);
    EXPECT_EQ(double_clicked.at(0).at(0).toInt(), *expected);
}

TEST_F(ReaderPanelTest, ShowsTheStatusAndTheReadoutItIsGiven)
{
    panel.set_status(QStringLiteral("Bookmark: <b>bold</b>"));
    EXPECT_EQ(panel.status()->text(), "Bookmark: <b>bold</b>");
    EXPECT_EQ(panel.status()->textFormat(), Qt::PlainText) << "never read as markup";

    const QString widest = QStringLiteral("5,644 / 5,644 · 100% · 620 min left");
    // The label is sized once for the widest readout, so that later, shorter texts do not make its
    // neighbours jump.
    panel.fit_progress_readout(widest);
    QLabel *readout = panel.progress_label();
    // The left margin lies inside the label's width, so the text needs that much on top of its own
    // advance or its end would be cut off.
    EXPECT_GE(readout->width(),
              readout->fontMetrics().horizontalAdvance(widest) + readout->contentsMargins().left());
    EXPECT_EQ(readout->minimumWidth(), readout->maximumWidth()) << "a fixed width";
    panel.set_progress_text(QStringLiteral("1 / 5,644 · 0% · 19 min left"));
    EXPECT_EQ(readout->text(), "1 / 5,644 · 0% · 19 min left");
    panel.set_progress_text(QString());
    EXPECT_TRUE(readout->text().isEmpty());
}

TEST_F(ReaderPanelTest, WordAreaTakesTheHeightToSpare)
{
    const QWidget *area = named<QWidget>(panel, "word_area");
    ASSERT_NE(area, nullptr);
    const int area_before = area->height();
    const int context_before = panel.context_body()->height();
    const int bookmarks_before = panel.bookmarks_box()->height();
    panel.resize(panel.width(), panel.height() + 200);
    // Delivers the pending layout requests, so that the heights below are those after the resize.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    // The area must gain exactly the 200 pixels added, and the two checks after it show that the
    // context and the bookmarks take none of them.
    EXPECT_EQ(area->height(), area_before + 200);
    EXPECT_EQ(panel.context_body()->height(), context_before);
    EXPECT_EQ(panel.bookmarks_box()->height(), bookmarks_before);
}

TEST_F(ReaderPanelTest, WordDisplayFontIsFittedToTheAreaWidth)
{
    const WordDisplay &display = *panel.word_text();
    const double wide = display.point_size();
    EXPECT_LE(display.width(), panel.word_area()->width());
    panel.resize(420, panel.height());
    QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    EXPECT_LT(display.point_size(), wide) << "narrower: a smaller font";
    EXPECT_LE(display.width(), panel.word_area()->width());
    panel.resize(880, panel.height());
    QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    // The size must follow from the present width alone. A fit that only ever shrank the font, or
    // started from the last size, would not return to exactly the same value.
    EXPECT_EQ(display.point_size(), wide) << "as wide as before: the font as before";
}

TEST_F(ReaderPanelTest, ControlsKeepTheirNamesAndFocusPolicies)
{
    // The bookmark list is the one control here that takes the focus by click as well as by Tab.
    expect_focus_policies(panel, {{"progress_scale", Qt::NoFocus},
                                  {"context_lines_scale", Qt::NoFocus},
                                  {"context_disclosure", Qt::NoFocus},
                                  {"context_text", Qt::NoFocus},
                                  {"word_text", Qt::NoFocus},
                                  {"cancel_load_button", Qt::TabFocus},
                                  {"about_button", Qt::TabFocus},
                                  {"bookmark_listbox", Qt::StrongFocus}});
    // These have no policy to check, but their object names must stay, because lookups by name
    // depend on them.
    for (const char *name : {"status", "progress_label", "word_area", "word_area_inner",
                             "context_body", "context_lines_label", "tip", "credits"})
        EXPECT_NE(panel.findChild<QWidget *>(QLatin1String(name)), nullptr) << name;
}

} // namespace
} // namespace zelvo

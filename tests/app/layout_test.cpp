// The window's layout at the sizes a user gives it: every control reachable, every column of
// the word display visible, sliders that answer the wheel, texts shown as they are.
#include "app_test_fixture.h"

#include "ui/centring_frame.h"

#include <QCheckBox>
#include <QFontMetrics>
#include <QGroupBox>
#include <QLineEdit>
#include <QLocale>
#include <QProcess>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QSlider>
#include <QStandardPaths>
#include <QStyle>
#include <QStyleOptionSlider>
#include <QTextCursor>
#include <QWheelEvent>

#include <algorithm>
#include <clocale>
#include <cstdio>
#include <cstdlib>

namespace zelvo {
namespace {

// Tests here open the real window, feed it a text where one is needed, and measure the laid-out
// widgets. The helpers put positions into the coordinates of an ancestor, the panels' viewport or
// the word area, so that places read from different widgets can be compared.
class LayoutTest : public AppTest
{
protected:
    // Opens the window and returns it once the new size has arrived and the layouts have followed.
    // The wait is checked with EXPECT because an ASSERT cannot be used in a function that returns
    // a value; after a timeout the test goes on at whatever size the window has.
    RSVPApp &sized_window(QSize size)
    {
        RSVPApp &w = open_window();
        w.resize(size);
        EXPECT_TRUE(wait_until([&] { return w.size() == size; }));
        // Layout changes are queued as LayoutRequest events. Delivering them here, and then
        // whatever they queued in turn, keeps the caller from measuring positions that belong to
        // the old size.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
        QCoreApplication::processEvents();
        return w;
    }

    /// Every control the user may need, by what it is.
    std::vector<QWidget *> controls() const
    {
        std::vector<QWidget *> all;
        for (QWidget *widget : app->findChildren<QWidget *>()) {
            // A hidden widget's place means nothing to the user, and a separate window cannot be
            // scrolled into view inside the panels.
            if (!widget->isVisible() || widget->isWindow())
                continue;
            // The casts also match subclasses. A RealSlider is taken as a whole; the QSlider it
            // drives matches none of these types and is not listed on its own.
            if (qobject_cast<QPushButton *>(widget) || qobject_cast<QCheckBox *>(widget) ||
                qobject_cast<QLineEdit *>(widget) || qobject_cast<QPlainTextEdit *>(widget) ||
                qobject_cast<BookmarkList *>(widget) || qobject_cast<RealSlider *>(widget) ||
                qobject_cast<QLabel *>(widget))
                all.push_back(widget);
        }
        return all;
    }

    /// Where a widget lies in the panels' viewport.
    QRect in_viewport(QWidget *widget) const
    {
        QWidget *viewport = panels()->viewport();
        // The result moves with the scroll bar: a widget scrolled past the top has a negative y.
        // Read it again after any scrolling. mapTo needs the viewport to be an ancestor of the
        // widget.
        return QRect(widget->mapTo(viewport, QPoint(0, 0)), widget->size());
    }

    QScrollArea *panels() const { return child<QScrollArea>("panels_scroll"); }
    WordDisplay *display() const { return child<WordDisplay>("word_text"); }
    /// The dark area the word display is centred in and fitted to.
    CentringFrame *word_area() const { return child<CentringFrame>("word_area_inner"); }

    // Sends the turn straight to the inner QSlider, at its centre, and returns when it has been
    // handled. Qt counts 120 units to a notch, so -2 notches arrive as a single event of -240;
    // positive values turn upwards.
    static void wheel(RealSlider *slider, int notches)
    {
        QSlider *target = slider->slider();
        const QPointF at(target->width() / 2.0, target->height() / 2.0);
        QWheelEvent event(at, target->mapToGlobal(at), QPoint(), QPoint(0, 120 * notches),
                          Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
        QApplication::sendEvent(target, &event);
    }
};

TEST_F(LayoutTest, EveryControlCanBeBroughtIntoViewAndNoneIsCutAtTheRight)
{
    for (const QSize size : {QSize(720, 520), QSize(900, 640), QSize(1600, 1000)}) {
        SCOPED_TRACE(QStringLiteral("%1x%2").arg(size.width()).arg(size.height()).toStdString());
        RSVPApp &w = sized_window(size);
        QScrollArea *scroll = panels();
        EXPECT_FALSE(scroll->horizontalScrollBar()->isVisible()) << "nothing to scroll sideways";
        // A hidden scroll bar alone would prove little, since a bar can be switched off while the
        // content is still too wide; the widths settle it.
        EXPECT_LE(scroll->widget()->width(), scroll->viewport()->width());
        for (QWidget *control : controls()) {
            // With margins of 0 this scrolls no further than needed, so the place must be read
            // afterwards. A control larger than the viewport could never pass the check that
            // follows.
            scroll->ensureWidgetVisible(control, 0, 0);
            const QRect place = in_viewport(control);
            EXPECT_TRUE(scroll->viewport()->rect().contains(place))
                << control->metaObject()->className() << " " << control->objectName().toStdString();
            // The point at x = width() lies just past the control's last pixel, so being equal to
            // the window's width still counts as inside.
            EXPECT_LE(control->mapTo(&w, QPoint(control->width(), 0)).x(), w.width())
                << control->objectName().toStdString();
        }
        // Destroys the window before the next size opens a new one; w, scroll and the controls
        // must not be used after this.
        app.reset();
    }
}

TEST_F(LayoutTest, ALowWindowScrollsAndSqueezesNothing)
{
    sized_window(QSize(720, 520));
    EXPECT_GT(panels()->verticalScrollBar()->maximum(), 0) << "the panels scroll";
    // The height is bracketed between 6 and 7 lines, and taken from the viewport so that the frame
    // around the text does not count as room for it.
    const int line = QFontMetrics(paste_area()->font()).lineSpacing();
    EXPECT_GE(paste_area()->viewport()->height(), 6 * line) << "the paste area keeps 6 lines";
    EXPECT_LT(paste_area()->viewport()->height(), 7 * line);
    prepare(numbered_words(10));
    for (const char *label : {"1", "2", "3", "4", "5"}) {
        // The answer has to be queued before the click, because the click opens the prompt that
        // takes it. Five marks are one more than the four rows the list keeps, and all five are
        // set without moving the reading position.
        dialogs.prompt_answers.push_back(QString::fromLatin1(label));
        click("mark_button");
    }
    auto *list = child<BookmarkList>("bookmark_listbox");
    ASSERT_EQ(list->count(), 5);
    // sizeHintForRow gives -1 for a row that does not exist, so the count is asserted first.
    const int row = list->sizeHintForRow(0);
    EXPECT_GE(list->viewport()->height(), 4 * row) << "the list keeps 4 rows";
    EXPECT_LT(list->viewport()->height(), 5 * row);
    EXPECT_EQ(display()->height(), display()->sizeHint().height());
}

TEST_F(LayoutTest, TheContentFitsTheNarrowestWindow)
{
    RSVPApp &w = open_window();
    // The vertical scroll bar takes its width from the viewport when it shows, so the content's
    // least width and the bar must fit into 720 px together.
    const int least = panels()->widget()->minimumSizeHint().width();
    EXPECT_LE(least + panels()->verticalScrollBar()->sizeHint().width(), 720);
    EXPECT_EQ(slider("wpm_scale")->sizeHint().width(), 320) << "the speed slider prefers 320 px";
    w.resize(720, 520);
    ASSERT_TRUE(wait_until([&] { return w.width() == 720; }));
    EXPECT_LT(slider("wpm_scale")->width(), 320) << "and gives way in a narrow window";
}

TEST_F(LayoutTest, TheTipWrapsSoThatAllOfItCanBeRead)
{
    for (const int width : {720, 900, 1600}) {
        RSVPApp &w = sized_window(QSize(width, 1000));
        auto *tip = w.findChild<QLabel *>(QStringLiteral("tip"));
        ASSERT_NE(tip, nullptr);
        EXPECT_TRUE(tip->wordWrap());
        EXPECT_TRUE(tip->alignment() & Qt::AlignHCenter);
        const QFontMetrics metrics(tip->font());
        // The division rounds down and the 1 makes up for the rest: a text 1500 px long in a label
        // 700 px wide gives 1500 / 700 + 1 = 3 lines. It is a lower bound, since breaking at words
        // can need more. The max keeps a label of no width from dividing by zero.
        const int lines_needed =
            metrics.horizontalAdvance(TIP_TEXT) / std::max(1, tip->width()) + 1;
        EXPECT_GE(tip->height(), lines_needed * metrics.lineSpacing()) << width;
        EXPECT_GE(tip->heightForWidth(tip->width()), lines_needed * metrics.height());
        EXPECT_LE(tip->mapTo(&w, QPoint(tip->width(), 0)).x(), width);
        app.reset();
    }
}

TEST_F(LayoutTest, AllThirtyOneColumnsShowAtEveryWidth)
{
    const QString token = QStringLiteral("abcdefghijklmnopqrstuvwxyz01234"); // 31 characters
    ASSERT_EQ(token.size(), DISPLAY_SLOTS);
    // Starting from 0 lets the first width pass. As the sizes must grow strictly and stay within
    // 52 pt, the two narrower windows have to end up below 52.
    double previous = 0;
    for (const int width : {720, 900, 1600}) {
        SCOPED_TRACE(width);
        sized_window(QSize(width, 800));
        prepare(token);
        CentringFrame *area = word_area();
        WordDisplay *shown = display();
        EXPECT_LE(shown->width(), area->width()) << "the display fits its area";
        const double size = shown->point_size();
        EXPECT_LE(size, 52.0);
        EXPECT_GT(size, previous) << "a wider window, a larger font up to 52 pt";
        if (width == 1600) {
            EXPECT_EQ(size, 52.0);
        }
        previous = size;
        // The last column ends inside the display's text area: nothing is cut.
        QTextCursor end(shown->document());
        // Cursor positions lie between characters, so the one numbered DISPLAY_SLOTS comes after
        // the last of the 31 and its x marks where the last column ends.
        end.setPosition(DISPLAY_SLOTS);
        EXPECT_LE(shown->cursorRect(end).x(), shown->viewport()->width());
        // The pivot column's middle is the area's middle.
        QTextCursor pivot(shown->document());
        pivot.setPosition(PIVOT_INDEX);
        QTextCursor after(shown->document());
        after.setPosition(PIVOT_INDEX + 1);
        // A cursor's x marks the left edge of the character after it, so the mean of two
        // neighbouring cursors is the middle of the column: 400 and 424 give 412. That is in the
        // viewport's coordinates, and origin carries it over to the area's.
        const double middle = (shown->cursorRect(pivot).x() + shown->cursorRect(after).x()) / 2.0;
        const QPoint origin = shown->viewport()->mapTo(area, QPoint(0, 0));
        EXPECT_NEAR(origin.x() + middle, area->width() / 2.0, 1.0);
        // The red pivot is drawn in the fitted size too.
        EXPECT_EQ(shown->orp_format().font().pointSizeF(), size);
        app.reset();
    }
}

TEST_F(LayoutTest, EveryWordSize_KeepsThePivotInTheMiddleOfTheWordArea)
{
    // Fitted to the width at 900 px, at its normal 52 pt at 1700 px.
    for (const int width : {900, 1700}) {
        SCOPED_TRACE(width);
        RSVPApp &w = sized_window(QSize(width, 800));
        prepare(QStringLiteral("middle"));
        // The steps add up, as they all go to the same window: the second is checked after five
        // presses of minus in all, the third after two of equal on top of those. No size is
        // asserted; the trace names it when a position is wrong.
        const struct
        {
            Qt::Key key;
            int presses;
        } steps[] = {{Qt::Key_Minus, 1}, {Qt::Key_Minus, 4}, {Qt::Key_Equal, 2},
                     {Qt::Key_0, 1},     {Qt::Key_Equal, 1}, {Qt::Key_0, 1}};
        for (const auto &step : steps) {
            for (int i = 0; i < step.presses; ++i)
                QTest::keyClick(&w, step.key, Qt::ControlModifier);
            QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
            QCoreApplication::processEvents();
            SCOPED_TRACE(display()->point_size());
            QTextCursor pivot(display()->document());
            pivot.setPosition(PIVOT_INDEX);
            QTextCursor after(display()->document());
            after.setPosition(PIVOT_INDEX + 1);
            const double middle =
                (display()->cursorRect(pivot).x() + display()->cursorRect(after).x()) / 2.0;
            const QPoint origin = display()->viewport()->mapTo(word_area(), QPoint(0, 0));
            EXPECT_NEAR(origin.x() + middle, word_area()->width() / 2.0, 1.0);
            const QRect shown(display()->mapTo(word_area(), QPoint(0, 0)), display()->size());
            // QRect::center() rounds to whole pixels, so an odd amount of spare height may shift
            // one centre by a pixel.
            EXPECT_NEAR(shown.center().y(), word_area()->rect().center().y(), 1);
        }
        app.reset();
    }
}

TEST_F(LayoutTest, AResizeRefitsTheWordOnShow)
{
    RSVPApp &w = sized_window(QSize(1600, 900));
    prepare(QStringLiteral("representatives,"));
    EXPECT_EQ(display()->point_size(), 52.0);
    const int tall = display()->height();
    w.resize(900, 900);
    ASSERT_TRUE(wait_until([&] { return display()->point_size() < 52.0; }));
    EXPECT_LT(display()->height(), tall) << "the height follows the font";
    EXPECT_EQ(display()->word(), "representatives,");
    // The pivot letter has a character format with a font size of its own, which a refit of the
    // rest of the text could leave behind. Finding exactly one run also shows that no second pivot
    // was left.
    const auto red = bold_runs_in(*display()->document(), QColor(0xff, 0x33, 0x33));
    ASSERT_EQ(red.size(), 1u);
    EXPECT_EQ(red[0].format.font().pointSizeF(), display()->point_size());
}

TEST_F(LayoutTest, FirstStartIsAsTallAsTheContentWithinTheScreen)
{
    RSVPApp &w = open_window();
    ASSERT_TRUE(wait_until([&] { return !RSVPAppPeer::saved_geometry(w); }));
    EXPECT_EQ(w.width(), 900);
    const int screen_height = w.screen()->availableGeometry().height();
    EXPECT_LE(w.height(), screen_height);
    // A maximum of 0 means that the scrolled content fits the viewport completely.
    const bool everything_shows = panels()->verticalScrollBar()->maximum() == 0;
    // Either the panels show whole, or the window is as tall as the screen lets it be.
    if (everything_shows) {
        auto *credits = w.findChild<QLabel *>(QStringLiteral("credits"));
        EXPECT_LE(in_viewport(credits).bottom(), panels()->viewport()->height());
    } else {
        // height() leaves out the window's frame, so a window filling the screen may still be
        // short of it by the title bar.
        EXPECT_GE(w.height(), screen_height - w.style()->pixelMetric(QStyle::PM_TitleBarHeight));
    }
}

TEST_F(LayoutTest, PlayKeepsTheWordWhereTheEyesAre)
{
    RSVPApp &w = sized_window(QSize(720, 520));
    prepare(numbered_words(100));
    QScrollBar *bar = panels()->verticalScrollBar();
    // The word area near the top of the view, where a reader scrolls it.
    bar->setValue(word_area()->mapTo(panels()->widget(), QPoint()).y() - 20);
    // There must be scrolled distance to give back. With the word area at 370 in the content and
    // the bar at 350, it shows at y = 20; if 200 px close above it, it lies at 170 and the bar has
    // to go to 150 for y to stay 20.
    ASSERT_GT(bar->value(), 0);
    const int before = in_viewport(word_area()).y();
    click("play_button");
    ASSERT_FALSE(child<QWidget>("source_body")->isVisible());
    EXPECT_EQ(in_viewport(word_area()).y(), before) << "the source panel closed above it";
    // Lets the event loop run, so that late layout work and the words played meanwhile get their
    // chance to move the view. A hundred words keep the reading from ending during the wait.
    QTest::qWait(300);
    EXPECT_TRUE(RSVPAppPeer::playing(w));
    EXPECT_EQ(in_viewport(word_area()).y(), before) << "and nothing moves it while playing";
}

TEST_F(LayoutTest, SlidersMoveByTheirStepPerNotchOrKey)
{
    open_window();
    prepare(numbered_words(200));
    const struct
    {
        const char *name;
        double start, step, page;
    } sliders[] = {
        {"wpm_scale", 300, 10, 82},
        {"long_number_scale", 2.0, 0.1, 0.28},
        {"context_lines_scale", 9, 1, 1.7},
        {"progress_scale", 1, 1, 19},
    };
    for (const auto &s : sliders) {
        SCOPED_TRACE(s.name);
        RealSlider *control = slider(s.name);
        control->set_value(s.start);
        wheel(control, 1);
        EXPECT_NEAR(control->value(), s.start + s.step, 1e-9) << "one notch up";
        wheel(control, -2);
        // One notch up and two down leave the slider a step below its start, 300 + 10 - 20 = 290
        // for the speed, unless its minimum stops it earlier.
        const double low = std::max(control->minimum(), s.start - s.step);
        EXPECT_NEAR(control->value(), low, 1e-9) << "two notches down";
        // The arrow keys are the window's own reading keys; a slider's own step, which an
        // arrow key takes where a slider has the keyboard (an assistive tool), is the notch's.
        control->set_value(s.start);
        // triggerAction takes the path a key press would take inside the slider, without needing
        // the keyboard focus.
        control->slider()->triggerAction(QAbstractSlider::SliderSingleStepAdd);
        EXPECT_NEAR(control->value(), s.start + s.step, 1e-9) << "a single step";
        control->set_value(s.start);
        control->slider()->triggerAction(QAbstractSlider::SliderPageStepAdd);
        EXPECT_NEAR(control->value(), s.start + s.page, 0.011) << "a tenth of the range";
    }
    // The values the program sets rest exactly where they are set, and a notch keeps them.
    slider("wpm_scale")->set_value(300.9);
    // The label drops the fraction while the slider keeps it: 300.9 reads "300", and a notch later
    // 310.9 reads "310".
    EXPECT_EQ(child<QLabel>("wpm_label")->text(), "300");
    wheel(slider("wpm_scale"), 1);
    EXPECT_DOUBLE_EQ(slider("wpm_scale")->value(), 310.9);
    EXPECT_EQ(child<QLabel>("wpm_label")->text(), "310");
    // 2.04 is no multiple of the slider's 0.1 step, so snapping to steps would show here.
    slider("long_number_scale")->set_value(2.04);
    EXPECT_DOUBLE_EQ(slider("long_number_scale")->value(), 2.04);
}

TEST_F(LayoutTest, AWheelNotchOnThePositionSliderSeeksAndPauses)
{
    RSVPApp &w = open_window();
    prepare(numbered_words(50));
    click("play_button");
    ASSERT_TRUE(RSVPAppPeer::playing(w));
    wheel(slider("progress_scale"), 3);
    EXPECT_FALSE(RSVPAppPeer::playing(w));
    // Indexes count from 0 and the words from w1, so index 3 shows "w4". The index has a lower
    // bound and no exact value because playing may have moved on before the wheel turned.
    EXPECT_EQ(display()->word(), "w" + QString::number(RSVPAppPeer::index(w) + 1));
    EXPECT_GE(RSVPAppPeer::index(w), 3);
}

TEST_F(LayoutTest, AClickInThePositionTroughJumpsToTheClickedWord)
{
    RSVPApp &w = sized_window(QSize(900, 900));
    prepare(numbered_words(200));
    click("play_button");
    ASSERT_TRUE(RSVPAppPeer::playing(w));
    QSlider *track = slider("progress_scale")->slider();
    // The groove as the style draws it; three quarters along it.
    QStyleOptionSlider option;
    // The option is filled by hand because QSlider's own initStyleOption is protected. It must
    // match the slider's range and position for the style to report the groove it really draws.
    option.initFrom(track);
    option.orientation = Qt::Horizontal;
    option.minimum = track->minimum();
    option.maximum = track->maximum();
    option.sliderPosition = track->sliderPosition();
    option.subControls = QStyle::SC_All;
    const QRect groove =
        track->style()->subControlRect(QStyle::CC_Slider, &option, QStyle::SC_SliderGroove, track);
    const QPoint at(groove.left() + groove.width() * 3 / 4, groove.center().y());
    QTest::mouseClick(track, Qt::LeftButton, Qt::NoModifier, at);
    EXPECT_FALSE(RSVPAppPeer::playing(w)) << "a seek pauses";
    // Three quarters of 200 words is 150; the 6 words either way allow for the handle's width and
    // for pixels that each stand for a part of the range. One page would have moved about 19
    // words.
    EXPECT_NEAR(double(RSVPAppPeer::index(w)), 150.0, 6.0)
        << "not one page along, but where it was clicked";
    EXPECT_EQ(display()->word(), "w" + QString::number(RSVPAppPeer::index(w) + 1));
}

// Builds a comma-decimal C library locale in a folder of its own; false where the system
// cannot (no localedef or no locale sources).
bool comma_decimal_c_locale(const QString &folder)
{
    const QString localedef = QStandardPaths::findExecutable(QStringLiteral("localedef"));
    if (localedef.isEmpty())
        return false;
    QProcess make;
    make.start(localedef, {QStringLiteral("-i"), QStringLiteral("de_DE"), QStringLiteral("-f"),
                           QStringLiteral("UTF-8"), folder + QStringLiteral("/de_DE.UTF-8")});
    // False if the program could not be started or took over a minute. Its exit status is not
    // looked at; the setlocale call below decides whether the locale can be used.
    if (!make.waitForFinished(60000))
        return false;
    // LOCPATH tells the C library where to look for locales, so it has to be set before setlocale.
    // Both act on the whole process, and the caller has to undo them.
    qputenv("LOCPATH", folder.toLocal8Bit());
    return std::setlocale(LC_ALL, "de_DE.UTF-8") != nullptr;
}

TEST_F(LayoutTest, FactorLabelHasAPointWhateverTheLocale)
{
    QTemporaryDir locales;
    ASSERT_TRUE(locales.isValid());
    const bool c_library = comma_decimal_c_locale(locales.path());
    if (c_library) {
        char text[16];
        std::snprintf(text, sizeof text, "%.1f", 2.0);
        // Proves the premise first: without a comma from the C library, a point in the label would
        // say nothing about how the label is formatted.
        ASSERT_STREQ(text, "2,0") << "the C library writes a comma here";
    } else {
        std::fprintf(stderr, "no comma-decimal C library locale here: Qt's locale only\n");
    }
    // Set before the window is built, so that text made during construction is covered as well.
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    open_window();
    EXPECT_EQ(child<QLabel>("ln_mult_label")->text(), "2.0");
    const struct
    {
        double value;
        const char *label;
    } factors[] = {{2.25, "2.2"}, {3.75, "3.8"}, {1.2, "1.2"}, {4.0, "4.0"}};
    for (const auto &c : factors) {
        slider("long_number_scale")->set_value(c.value);
        EXPECT_EQ(child<QLabel>("ln_mult_label")->text(), c.label) << c.value;
    }
    // 899.5 tells cutting off from rounding, which would give 900.
    slider("wpm_scale")->set_value(899.5);
    EXPECT_EQ(child<QLabel>("wpm_label")->text(), "899");
    // The window goes first, so that it is never alive under a half-restored mix of locales. The
    // folder that holds the built locale is removed later, when the test returns.
    app.reset();
    QLocale::setDefault(QLocale::c());
    std::setlocale(LC_ALL, "C");
    qunsetenv("LOCPATH");
}

TEST_F(LayoutTest, StatusLineShowsMarkupAsPlainText)
{
    open_window();
    prepare(numbered_words(20));
    dialogs.prompt_answers.push_back(QStringLiteral("<h1>Chapter</h1>"));
    click("mark_button");
    EXPECT_TRUE(status_text().contains("<h1>Chapter</h1>")) << status_text().toStdString();
    const auto *status = child<QLabel>("status");
    // Left to detect the format itself, a QLabel would take a text with such tags for rich text
    // and draw a heading without them.
    EXPECT_EQ(status->textFormat(), Qt::PlainText);
    // Drawn as the characters it holds: one line of the label's own font, tags and all.
    EXPECT_EQ(status->sizeHint().height(), QLabel(QStringLiteral("x")).sizeHint().height());
    // The width is that of the literal characters, so tags that were swallowed would make the
    // label too narrow; 4 px are left for rounding and margins.
    EXPECT_NEAR(status->sizeHint().width(),
                QFontMetrics(status->font()).horizontalAdvance(status_text()), 4);
}

} // namespace
} // namespace zelvo

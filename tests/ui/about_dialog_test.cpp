// The About dialog and its picture, on pictures made for each case in a temporary folder.
#include "ui/about_dialog.h"
#include "ui/about_picture.h"

#include "text_runs.h"

#include <QApplication>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTest>
#include <QTextEdit>

#include <gtest/gtest.h>

namespace zelvo {
namespace {

// Files go into a temporary folder, and the dialog is held through a QPointer because closing it
// destroys it: the pointer then turns null by itself, so a test can wait for that and TearDown has
// nothing left to free.
class AboutTest : public ::testing::Test
{
protected:
    // A fatal failure here keeps the test body from running without a folder to write to.
    void SetUp() override { ASSERT_TRUE(folder.isValid()); }

    /// A PNG picture of the given size whose pixel (x, y) has red x % 256 and green y % 256.
    QString picture(int width, int height, const char *name = "picture.png")
    {
        QImage image(width, height, QImage::Format_ARGB32);
        // The colour tells where a pixel came from, so a test can check which pixels a reduction
        // kept; red wraps, so x = 300 gives 44. PNG stores pixels without loss, and the values
        // come back exactly.
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x)
                image.setPixel(x, y, qRgb(x % 256, y % 256, 7));
        const QString path = folder.filePath(QString::fromLatin1(name));
        EXPECT_TRUE(image.save(path, "PNG"));
        return path;
    }

    // Writes bytes as they are, for files that are no picture or are cut short. The local QFile
    // closes when the method returns, so the bytes are written out before a caller uses the path.
    QString file(const char *name, const QByteArray &bytes)
    {
        const QString path = folder.filePath(QString::fromLatin1(name));
        QFile out(path);
        EXPECT_TRUE(out.open(QIODevice::WriteOnly));
        out.write(bytes);
        return path;
    }

    /// An About dialog on the screen, showing the picture at path.
    AboutDialog *open(const QString &path)
    {
        // Without a parent nothing else frees the dialog, and only the latest one is remembered
        // here for child() and TearDown, so an earlier dialog must be gone before a test calls
        // this again.
        dialog = new AboutDialog(path, nullptr);
        dialog->show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(dialog.data()));
        return dialog.data();
    }

    // Deleting null does nothing, so this also fits tests without a dialog and those whose dialog
    // is already gone.
    void TearDown() override { delete dialog.data(); }

    // Searches the dialog that open() stored, so open() must run first. A child that is not found
    // is recorded as a failure under its name.
    template<typename T> T *child(const char *name) const
    {
        T *found = dialog->findChild<T *>(QLatin1String(name));
        EXPECT_NE(found, nullptr) << name;
        return found;
    }

    // WindowText is the palette role a QLabel draws its text with by default.
    static QColor text_colour(const QWidget *widget)
    {
        return widget->palette().color(QPalette::WindowText);
    }

    QTemporaryDir folder;
    QPointer<AboutDialog> dialog;
};

// ---- The picture ---------------------------------------------------------------------------

TEST_F(AboutTest, Picture_ReducedByItsWidthOnly)
{
    // The step is the width divided by max_width, rounded up, and both sides are then divided by
    // it, again rounding up: 881 / 440 gives step 3, 881 / 3 gives 294 and 9 / 3 gives 3.
    const struct
    {
        int width, height;
        int max_width;
        QSize shown;
    } cases[] = {
        {440, 10, 440, {440, 10}},   // exactly the limit: unchanged
        {441, 20, 440, {221, 10}},   // step 2
        {880, 7, 440, {440, 4}},     // still step 2
        {881, 9, 440, {294, 3}},     // step 3
        {1320, 5, 440, {440, 2}},    // three times the limit: step 3
        {1321, 1, 440, {331, 1}},    // step 4
        {300, 900, 440, {300, 900}}, // tall but narrow: the height is never looked at
        {5, 3, 2, {2, 1}},           // step 3 of a tiny picture
    };
    for (const auto &c : cases) {
        const QImage shown = zelvorane_photoimage(c.max_width, picture(c.width, c.height));
        EXPECT_EQ(shown.size(), c.shown) << c.width << "x" << c.height << " to " << c.max_width;
    }
}

TEST_F(AboutTest, Picture_KeepsEveryStepthPixelFromTheFirst)
{
    // Step 3 leaves 294 columns and the rows 0, 3, 6 and 9. Point (85, 1) comes from (255, 3), the
    // last red before the wrap, and (293, 3) from (879, 9), whose red is 879 % 256 = 111. Blending
    // neighbouring pixels or starting at another offset would give other colours.
    const QImage shown = zelvorane_photoimage(440, picture(881, 10));
    // A wrong size ends the test here, before pixel() is asked for points outside the image.
    ASSERT_EQ(shown.size(), QSize(294, 4));
    for (const QPoint at :
         {QPoint(0, 0), QPoint(1, 0), QPoint(2, 3), QPoint(85, 1), QPoint(293, 3)})
        EXPECT_EQ(shown.pixel(at), qRgb((at.x() * 3) % 256, at.y() * 3, 7))
            << at.x() << "," << at.y();
}

TEST_F(AboutTest, Picture_NoneWithoutAReadablePngFile)
{
    EXPECT_TRUE(zelvorane_photoimage(440, folder.filePath(QStringLiteral("absent.png"))).isNull());
    EXPECT_TRUE(zelvorane_photoimage(440, folder.path()).isNull()) << "a folder";
    EXPECT_TRUE(zelvorane_photoimage(440, file("text.png", "not a picture at all")).isNull());
    QByteArray damaged;
    {
        QFile whole(picture(50, 50, "whole.png"));
        ASSERT_TRUE(whole.open(QIODevice::ReadOnly));
        // The first 60 bytes hold the PNG signature and header chunk, 33 bytes together, but not
        // the whole of the pixel data. The file thus begins as a proper picture, and checking its
        // start alone would accept it.
        damaged = whole.readAll().left(60);
    }
    EXPECT_TRUE(zelvorane_photoimage(440, file("damaged.png", damaged)).isNull());
}

// ---- The text ------------------------------------------------------------------------------

TEST(AboutText, TenLinesWithTheTwoHeadingsFirstNamingTheirWords)
{
    const QStringList lines = ABOUT_TEXT.split(QLatin1Char('\n'));
    // Any other count stops the test, since the indexes below reach up to 9.
    ASSERT_EQ(lines.size(), 10);
    EXPECT_EQ(
        lines[0],
        "Zelvo-Reader displays text using Rapid Serial Visual Presentation (RSVP): successive "
        "words appear at one fixed location so reading can proceed with minimal lateral eye "
        "movement.");
    EXPECT_EQ(lines[2], "This application aligns each word around a fixed-column marker (often "
                        "called an optimal recognition point, ORP), following a common RSVP "
                        "speed-reading layout.");
    for (int empty : {1, 3, 7})
        EXPECT_TRUE(lines[empty].isEmpty()) << empty;
    EXPECT_EQ(lines[4], "Author");
    EXPECT_EQ(lines[8], "Reference");
    for (int filled : {5, 6, 9})
        EXPECT_FALSE(lines[filled].trimmed().isEmpty()) << filled;
    // The first place where the word occurs must be the heading line itself; the + 1 skips the
    // line break that the longer search starts with. An earlier mention in a paragraph would make
    // the left side smaller.
    EXPECT_EQ(ABOUT_TEXT.indexOf(QStringLiteral("Author")),
              ABOUT_TEXT.indexOf(QStringLiteral("\nAuthor\n")) + 1);
    EXPECT_EQ(ABOUT_TEXT.indexOf(QStringLiteral("Reference")),
              ABOUT_TEXT.indexOf(QStringLiteral("\nReference\n")) + 1);
}

// ---- Placement -----------------------------------------------------------------------------

TEST(AboutPlacement, CentredWithFlooredHalvesNeverBelowZero)
{
    // Each coordinate is the main window's plus half the difference in size, rounded down, then
    // raised to 0 if negative. In the first case x is 100 + (900 - 600) / 2 = 250. In the second
    // it is 10 - 3 = 7, where C++ division, which rounds towards zero, would give 8.
    const struct
    {
        QRect main;
        QSize requested;
        QPoint at;
    } cases[] = {
        {{100, 100, 900, 640}, {600, 500}, {250, 170}},
        {{10, 20, 100, 50}, {105, 40}, {7, 25}}, // half of -5 is -3
        {{3, 3, 10, 10}, {15, 15}, {0, 0}},      // 3 - 3 = 0
        {{0, 0, 720, 520}, {800, 600}, {0, 0}},  // would be -40, -40
        {{50, -30, 720, 520}, {600, 700}, {110, 0}},
    };
    for (const auto &c : cases)
        EXPECT_EQ(about_dialog_position(c.main, c.requested), c.at)
            << c.main.x() << "," << c.main.y() << " " << c.requested.width();
}

// ---- The dialog ----------------------------------------------------------------------------

TEST_F(AboutTest, Dialog_ShowsNameDescriptionPictureCaptionAndText)
{
    AboutDialog *about = open(picture(441, 30));
    EXPECT_EQ(about->windowTitle(), "About Zelvo-Reader");
    EXPECT_EQ(about->minimumSize(), QSize(460, 420));
    // A modeless dialog leaves the main window usable while it is open.
    EXPECT_FALSE(about->isModal());

    auto *name = child<QLabel>("about_name");
    EXPECT_EQ(name->text(), "Zelvo-Reader");
    EXPECT_EQ(name->font().pointSize(), 18);
    EXPECT_TRUE(name->font().bold());

    auto *description = child<QLabel>("about_description");
    EXPECT_EQ(description->text(), "RSVP reader for PDF, web, and pasted text");
    EXPECT_EQ(description->font().pointSize(), 11);
    EXPECT_EQ(text_colour(description), QColor(0x44, 0x44, 0x44));

    auto *shown = child<QLabel>("about_picture");
    // The 441 x 30 picture is one pixel wider than 440, so it is shown at step 2: 221 x 15.
    EXPECT_EQ(shown->pixmap().size(), QSize(221, 15));
    // The placeholder label and the picture label exclude each other; the missing-picture test
    // checks the opposite case.
    EXPECT_EQ(about->findChild<QLabel *>(QStringLiteral("about_picture_missing")), nullptr);

    auto *caption = child<QLabel>("about_caption");
    EXPECT_EQ(caption->text(),
              "Zelvorane — ball-and-stick model (racemic mixture; not stereochemical).");
    EXPECT_EQ(caption->font().pointSize(), 9);
    EXPECT_EQ(text_colour(caption), QColor(0x66, 0x66, 0x66));

    QTextEdit *text = about->text_area();
    EXPECT_EQ(text->toPlainText(), ABOUT_TEXT);
    EXPECT_EQ(text->font().pointSize(), 12);
    EXPECT_EQ(text->verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOn);
    EXPECT_EQ(text->wordWrapMode(), QTextOption::WordWrap);
    EXPECT_TRUE(text->isReadOnly());

    auto *ok = child<QPushButton>("about_ok");
    EXPECT_EQ(ok->text(), "OK");

    // Top to bottom, each left-aligned in the content frame, the OK button centred below.
    const auto top = [&](QWidget *widget) { return widget->mapTo(about, QPoint(0, 0)); };
    EXPECT_LT(top(name).y(), top(description).y());
    EXPECT_LT(top(description).y(), top(shown).y());
    EXPECT_LT(top(shown).y(), top(caption).y());
    EXPECT_LT(top(caption).y(), top(text).y());
    EXPECT_LT(top(text).y(), top(ok).y());
    // The casts give the list one element type, which a range-for over a braced list needs.
    for (QWidget *left : {static_cast<QWidget *>(name), static_cast<QWidget *>(description),
                          static_cast<QWidget *>(shown), static_cast<QWidget *>(caption),
                          static_cast<QWidget *>(text)})
        EXPECT_EQ(top(left).x(), 12) << left->objectName().toStdString();
    // Halves are compared as fractions, and one pixel is allowed because an odd difference in
    // width cannot be split evenly.
    EXPECT_NEAR(top(ok).x() + ok->width() / 2.0, about->width() / 2.0, 1.0);
    // The gap below the button equals the 12 pixel margin on the left.
    EXPECT_EQ(about->height() - (top(ok).y() + ok->height()), 12);
}

TEST_F(AboutTest, Dialog_AsksForAbout72ColumnsAnd13LinesOfText)
{
    AboutDialog *about = open(picture(10, 10));
    const QFontMetrics metrics(about->text_area()->font());
    const QSize asked = about->text_area()->sizeHint();
    // A column is taken as the width of the digit 0 in the text area's own font, so the check
    // holds for whatever font the system supplies.
    EXPECT_GE(asked.width(), 72 * metrics.horizontalAdvance(QLatin1Char('0')));
    EXPECT_GE(asked.height(), 13 * metrics.lineSpacing());
    // The hint may add margins and a frame to the 13 lines, but less than one further line.
    EXPECT_LT(asked.height(), 14 * metrics.lineSpacing());
    // The user may make the dialog smaller than it asks for, down to its minimum size.
    about->resize(460, 420);
    // Runs the event loop for a moment, so that a layout or window manager that would push the
    // size back has its chance before the check.
    QTest::qWait(20);
    EXPECT_EQ(about->size(), QSize(460, 420));
}

TEST_F(AboutTest, Dialog_MissingPicture_SaysSoAboveTheCaption)
{
    // One path has no file and the other has a file that is no picture. Both must give the same
    // fixed message, which names zelvorane_model.png even when the path ends in bad.png.
    for (const QString &path :
         {folder.filePath(QStringLiteral("zelvorane_model.png")), file("bad.png", "garbage")}) {
        open(path);
        EXPECT_EQ(dialog->findChild<QLabel *>(QStringLiteral("about_picture")), nullptr);
        auto *missing = child<QLabel>("about_picture_missing");
        EXPECT_EQ(missing->text(), "(zelvorane_model.png missing)");
        EXPECT_EQ(missing->font().pointSize(), 9);
        EXPECT_EQ(text_colour(missing), QColor(0x88, 0x88, 0x88));
        EXPECT_LT(missing->mapTo(dialog, QPoint()).y(),
                  child<QLabel>("about_caption")->mapTo(dialog, QPoint()).y());
        // Frees this round's dialog before open() replaces the pointer; after the last round the
        // pointer is null and TearDown does nothing.
        delete dialog.data();
    }
}

TEST_F(AboutTest, Dialog_HeadingsBoldAndNothingElse)
{
    AboutDialog *about = open(picture(10, 10));
    QStringList bold;
    for (const TextRun &run : text_runs(*about->text_area()->document())) {
        if (run.bold())
            bold << run.text;
        // The size is checked on the headings too: they differ from the body in weight, not in
        // size.
        EXPECT_EQ(run.format.font().pointSize(), 12) << run.text.toStdString();
    }
    // Comparing the whole list also fails on a bold run elsewhere, on a heading split into several
    // runs and on a wrong order.
    EXPECT_EQ(bold, (QStringList{QStringLiteral("Author"), QStringLiteral("Reference")}));
}

TEST_F(AboutTest, Dialog_TextCannotBeEdited)
{
    AboutDialog *about = open(picture(10, 10));
    about->activateWindow();
    // Keyboard focus takes effect only in the active window, so the test waits for activation
    // before it sets the focus.
    ASSERT_TRUE(QTest::qWaitForWindowActive(about));
    about->text_area()->setFocus();
    QTest::keyClicks(about->text_area(), QStringLiteral("typed"));
    QTest::keyClick(about->text_area(), Qt::Key_Backspace);
    EXPECT_EQ(about->text_area()->toPlainText(), ABOUT_TEXT);
}

TEST_F(AboutTest, Dialog_EscapeOrOk_ClosesIt)
{
    for (const bool escape : {true, false}) {
        AboutDialog *about = open(picture(10, 10));
        about->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(about));
        if (escape) {
            // With the focus in the text area, Escape reaches the dialog only if the text area
            // lets the key pass.
            about->text_area()->setFocus();
            QTest::keyClick(about->text_area(), Qt::Key_Escape);
        } else {
            QTest::mouseClick(child<QPushButton>("about_ok"), Qt::LeftButton);
        }
        EXPECT_FALSE(about->isVisible()) << "escape " << escape;
        // The dialog hides at once but is destroyed later from the event loop, so the test waits
        // until the QPointer turns null. This also clears the way for the next round's open().
        EXPECT_TRUE(QTest::qWaitFor([&] { return dialog.isNull(); }, 2000))
            << "it deletes itself once closed";
    }
}

TEST_F(AboutTest, Dialog_TakesTheFocusSoonAfterOpening)
{
    AboutDialog *about = open(picture(10, 10));
    // A second window has to take the activation first; otherwise the dialog could already be
    // active and the request would prove nothing.
    QWidget other;
    other.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&other));
    other.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&other));
    about->force_focus_soon();
    // The request only schedules the change: the other window stays active until the event loop
    // runs, which the wait below allows for up to two seconds.
    EXPECT_EQ(QApplication::activeWindow(), &other) << "not at once";
    EXPECT_TRUE(QTest::qWaitFor([&] { return QApplication::activeWindow() == about; }, 2000));
}

} // namespace
} // namespace zelvo

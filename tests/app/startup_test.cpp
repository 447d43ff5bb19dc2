/*
 * Opens the real main window through the shared fixture and checks what the user meets first:
 * default values, preferences read from disk, focus rules, texts, layout and labels. Each test
 * opens its window with open_window and looks widgets up by name, so renaming one there breaks
 * tests here. Tests that go through several preference files prepare the disk and clear
 * _prefs_migrated before opening, then drop the window with app.reset() before the next round.
 */
#include "app_test_fixture.h"

#include "../support/hostile_files.h"

#include "ui/bookmark_list.h"
#include "ui/disclosure_label.h"

#include <QCheckBox>
#include <QFontMetricsF>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTextEdit>

namespace zelvo {
namespace {

TEST_F(AppTest, FirstStart_Defaults)
{
    RSVPApp &w = open_window();
    EXPECT_EQ(w.windowTitle(), "Zelvo-Reader");
    EXPECT_EQ(w.width(), 900) << "and as tall as its content, within the screen";
    EXPECT_EQ(w.minimumSize(), QSize(720, 520));
    // isVisible is true only if all ancestors are shown too, so this also proves that the window
    // itself is on screen.
    EXPECT_TRUE(child<QWidget>("source_body")->isVisible());
    EXPECT_EQ(child<DisclosureLabel>("source_disclosure")->text(), "▼");
    EXPECT_TRUE(child<QWidget>("context_body")->isVisible());
    EXPECT_EQ(child<DisclosureLabel>("context_disclosure")->text(), "▼");
    // One setting appears in three places, the label, the slider and the text view, and all three
    // must agree before anyone moves the slider.
    EXPECT_EQ(child<QLabel>("context_lines_label")->text(), "9");
    EXPECT_EQ(slider("context_lines_scale")->value(), 9);
    EXPECT_EQ(context_lines_shown(), 9);
    EXPECT_EQ(child<QLabel>("wpm_label")->text(), "300");
    EXPECT_EQ(slider("wpm_scale")->value(), 300);
    EXPECT_EQ(child<QLabel>("ln_mult_label")->text(), "2.0");
    EXPECT_EQ(slider("long_number_scale")->value(), 2.0);
    EXPECT_FALSE(child<QCheckBox>("long_number_var")->isChecked());
    EXPECT_EQ(child<QCheckBox>("long_number_var")->text(), "On");
    RealSlider *position = slider("progress_scale");
    EXPECT_FALSE(position->isEnabled());
    EXPECT_EQ(position->value(), 1);
    EXPECT_EQ(position->maximum(), 1);
    EXPECT_EQ(status_text(), "Load or paste text, then Prepare.");
    EXPECT_TRUE(paste_area()->toPlainText().isEmpty());
    EXPECT_TRUE(word_line().isEmpty());
    EXPECT_TRUE(context_line().isEmpty());
    EXPECT_TRUE(paste_area()->isVisible());
    // Checked while the window is still open, because closing it saves the preferences.
    EXPECT_FALSE(QFile::exists(prefs_file())) << "start-up writes nothing";
}

TEST_F(AppTest, StartUp_PreferencesThatAreNamedPipes_WindowAppearsWithDefaults)
{
    // Opening a named pipe for reading waits for a writer that never comes; the window must
    // appear all the same, with both the preferences file and the legacy one a pipe.
    namespace fs = std::filesystem;
    const fs::path folder = (config_dir() + QStringLiteral("/zelvo-reader")).toStdString();
    fs::create_directories(folder);
    for (const fs::path &pipe :
         {folder / "preferences.json",
          fs::path(home.filePath(QStringLiteral(".zelvo_reader_prefs.json")).toStdString())}) {
        // In the second round this clears what the first left behind, so the legacy pipe is the
        // only preferences file. In the first round there may be nothing to remove, which
        // fs::remove accepts without an error.
        fs::remove(folder / "preferences.json");
        _prefs_migrated = false;
        // Without a pipe the rest would pass and prove nothing, so a failure here ends the test.
        ASSERT_TRUE(test::make_fifo(pipe));
        {
            // The inner block limits the watch to opening and closing the window, the steps that
            // could block on the pipe.
            const test::HangWatch watch("start-up with a named pipe for preferences");
            RSVPApp &w = open_window();
            EXPECT_EQ(context_lines_shown(), 9);
            EXPECT_EQ(w.width(), 900) << "the first-start size";
            w.close(); // saves on close: the pipe must stay a pipe
        }
        // A save that replaced the path with an ordinary file would change the kind found here.
        EXPECT_EQ(test::kind_at(pipe), 'p');
        app.reset();
    }
}

TEST_F(AppTest, StartUp_ReadsContextSettings)
{
    // The line count is held within 3 to 20, so 25 becomes 20 and 1 becomes 3. A value of the
    // wrong type counts as absent: "abc" gives the default 9, and "no" leaves the panel open.
    const struct
    {
        QByteArray json;
        int lines;
        bool open;
    } cases[] = {
        {R"({"context_lines": 25})", 20, true},
        {R"({"context_lines": 1})", 3, true},
        {R"({"context_lines": "abc"})", 9, true},
        {R"({"context_lines": 12, "context_panel_open": false})", 12, false},
        {R"({"context_panel_open": "no"})", 9, true},
    };
    for (const auto &c : cases) {
        // The file must be in place before the window opens, since the settings are read at that
        // point.
        write_prefs(c.json);
        _prefs_migrated = false;
        open_window();
        SCOPED_TRACE(c.json.constData());
        EXPECT_EQ(context_lines_shown(), c.lines);
        EXPECT_EQ(child<QLabel>("context_lines_label")->text(), QString::number(c.lines));
        EXPECT_EQ(slider("context_lines_scale")->value(), c.lines);
        EXPECT_EQ(child<QWidget>("context_body")->isVisible(), c.open);
        EXPECT_EQ(child<DisclosureLabel>("context_disclosure")->text(), c.open ? "▼" : "▶");
        app.reset();
    }
}

TEST_F(AppTest, ContextTextIsAsHighAsItsLines)
{
    write_prefs(R"({"context_lines": 3})");
    open_window();
    auto *context = child<ContextView>("context_text");
    // Comparing two heights cancels out frame and margins, which are the same for both. Going from
    // 3 to 6 lines must add three line spacings; a spacing of 17.25 would give 51.75, and the
    // tolerance of 1 allows for heights being whole pixels.
    const int three = context->height();
    slider("context_lines_scale")->set_value(6);
    const double line = QFontMetricsF(context->font()).lineSpacing();
    EXPECT_NEAR(context->height() - three, 3 * line, 1.0);
}

// A click on a button must leave the keyboard focus where it was, because a focused Qt button
// takes the next press of Space.
TEST_F(AppTest, FocusOnlyWhereTheUserTypes)
{
    open_window();
    for (const char *name :
         {"prepare_button", "play_button", "pause_button", "back_button", "forward_button",
          "restart_button", "load_url_button", "open_pdf_button", "open_text_button", "mark_button",
          "go_button", "remove_button", "about_button", "cancel_load_button"})
        EXPECT_EQ(button(name)->focusPolicy(), Qt::TabFocus)
            << "Tab reaches it, a click not: " << name;
    EXPECT_EQ(child<QCheckBox>("long_number_var")->focusPolicy(), Qt::NoFocus);
    for (const char *name :
         {"wpm_scale", "long_number_scale", "progress_scale", "context_lines_scale"})
        EXPECT_EQ(slider(name)->focusPolicy(), Qt::NoFocus) << name;
    for (const char *name : {"word_text", "context_text"}) {
        EXPECT_EQ(child<QWidget>(name)->focusPolicy(), Qt::NoFocus) << name;
        // Read-only and unfocusable are separate properties in Qt, so neither check covers the
        // other.
        EXPECT_TRUE(child<QTextEdit>(name)->isReadOnly()) << name;
    }
    for (const char *name : {"text_in", "url_var", "bookmark_listbox"}) {
        QWidget *typing = child<QWidget>(name);
        // Qt gives real focus only to a visible widget in the active window, so this loop depends
        // on the window being active.
        typing->setFocus();
        EXPECT_EQ(QApplication::focusWidget(), typing) << name;
    }
}

TEST_F(AppTest, WidgetTexts)
{
    RSVPApp &w = open_window();
    const struct
    {
        const char *name;
        const char *text;
    } buttons[] = {{"prepare_button", "Prepare"},
                   {"play_button", "Play"},
                   {"pause_button", "Pause"},
                   {"back_button", "Back"},
                   {"forward_button", "Forward"},
                   {"restart_button", "Restart"},
                   {"load_url_button", "Load URL"},
                   {"open_pdf_button", "Open PDF…"},
                   {"open_text_button", "Open Text…"},
                   {"mark_button", "Mark…"},
                   {"go_button", "Go"},
                   {"remove_button", "Remove"},
                   {"about_button", "About…"}};
    for (const auto &b : buttons)
        EXPECT_EQ(button(b.name)->text(), QString::fromUtf8(b.text)) << b.name;
    // Most captions are looked up by text alone, so all labels are gathered first. The match is on
    // the whole string, and further labels do no harm.
    QStringList labels;
    for (const QLabel *label : w.findChildren<QLabel *>())
        labels << label->text();
    for (const char *text :
         {"Source", "Paste text:", "Web URL:", "Speed (WPM):", "Longer pause if number > 1000:",
          "×", "Position:", "Context", "Lines:", "Shortcut: b — mark   ·   double-click = go"})
        EXPECT_TRUE(labels.contains(QString::fromUtf8(text))) << text;
    const auto *tip = w.findChild<QLabel *>(QStringLiteral("tip"));
    // The lines below dereference the pointer, so a missing label has to end the test here.
    ASSERT_NE(tip, nullptr);
    // The size counts UTF-16 units, not bytes; editing the tip means updating this number.
    EXPECT_EQ(tip->text().size(), 484); // it names the main keys and F1
    EXPECT_EQ(tip->palette().color(QPalette::WindowText), QColor(0x66, 0x66, 0x66));
    EXPECT_EQ(tip->font().pointSize(), 10);
    const auto *credits = w.findChild<QLabel *>(QStringLiteral("credits"));
    ASSERT_NE(credits, nullptr);
    EXPECT_EQ(credits->palette().color(QPalette::WindowText), QColor(0x88, 0x88, 0x88));
    EXPECT_EQ(credits->font().pointSize(), 9);
}

TEST_F(AppTest, WordAreaIsCentredAndNeverWidensTheWindow)
{
    RSVPApp &w = open_window();
    w.resize(720, 520);
    // The window system may apply a resize later, so the geometry is read only once the new size
    // has arrived. This is the minimum size, where the word area has the least room.
    ASSERT_TRUE(wait_until([&] { return w.size() == QSize(720, 520); }));
    auto *inner = child<QWidget>("word_area_inner");
    ASSERT_NE(inner, nullptr);
    auto *display = child<WordDisplay>("word_text");
    EXPECT_LE(display->width(), inner->width()) << "the font shrinks to fit";
    const int left = display->x();
    // The gap on the right is what remains after the display's right edge. With an inner width of
    // 701, a display of 600 at x 50 leaves 51, and the odd pixel is allowed. Equal gaps alone
    // would not do, as a display that is too wide could have -10 on both sides.
    const int right = inner->width() - (left + display->width());
    EXPECT_GE(left, 0);
    EXPECT_LE(std::abs(left - right), 1) << "centred";
    EXPECT_EQ(inner->palette().color(QPalette::Window), QColor(0x1a, 0x1a, 0x1a));
}

TEST_F(AppTest, ValueLabels)
{
    open_window();
    // The speed label drops the fraction instead of rounding: 299.7 shows as 299, not 300.
    const struct
    {
        double value;
        const char *label;
    } speeds[] = {{80.9, "80"}, {900, "900"}, {300.9, "300"}, {299.7, "299"}, {80, "80"}};
    for (const auto &c : speeds) {
        slider("wpm_scale")->set_value(c.value);
        EXPECT_EQ(child<QLabel>("wpm_label")->text(), c.label) << c.value;
    }
    // The factor label rounds to one decimal, so 1.96 shows as 2.0. 2.25 is exact in binary and
    // lies midway; the tie goes to the even digit, giving 2.2 and not 2.3.
    const struct
    {
        double value;
        const char *label;
    } factors[] = {{1.2, "1.2"}, {4.0, "4.0"}, {2.25, "2.2"}, {1.96, "2.0"}, {2.04, "2.0"}};
    for (const auto &c : factors) {
        slider("long_number_scale")->set_value(c.value);
        EXPECT_EQ(child<QLabel>("ln_mult_label")->text(), c.label) << c.value;
    }
    // This relies on 2.04 being the last row above; a row added after it changes the expected
    // value. The label reads 2.0 while the slider keeps 2.04.
    EXPECT_DOUBLE_EQ(slider("long_number_scale")->value(), 2.04) << "the pace uses the exact value";
}

TEST_F(AppTest, SourceTriangleTogglesTheBody)
{
    open_window();
    // Text entered before folding shows at the end that the body is only hidden and keeps its
    // contents.
    paste_area()->setPlainText(QStringLiteral("kept"));
    auto *triangle = child<DisclosureLabel>("source_disclosure");
    auto *body = child<QWidget>("source_body");
    QTest::mouseClick(triangle, Qt::LeftButton);
    EXPECT_FALSE(body->isVisible());
    EXPECT_EQ(triangle->text(), "▶");
    QTest::mouseClick(triangle, Qt::LeftButton);
    EXPECT_TRUE(body->isVisible());
    EXPECT_EQ(triangle->text(), "▼");
    EXPECT_EQ(paste_area()->toPlainText(), "kept");
}

} // namespace
} // namespace zelvo

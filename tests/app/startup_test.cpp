#include "app_test_fixture.h"

#include "../support/hostile_files.h"

#include "ui/disclosure_label.h"

#include <QCheckBox>
#include <QFontMetricsF>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>

namespace zelvo {
namespace {

TEST_F(AppTest, FirstStart_Defaults)
{
    RSVPApp &w = open_window();
    EXPECT_EQ(w.windowTitle(), "Zelvo-Reader");
    EXPECT_EQ(w.size(), QSize(900, 640));
    EXPECT_EQ(w.minimumSize(), QSize(720, 520));
    EXPECT_TRUE(w.source_body->isVisible());
    EXPECT_EQ(w._source_disclosure->text(), "▼");
    EXPECT_TRUE(w.context_body->isVisible());
    EXPECT_EQ(w._context_disclosure->text(), "▼");
    EXPECT_EQ(w._context_lines, 9);
    EXPECT_EQ(w._context_lines_label->text(), "9");
    EXPECT_EQ(w.context_lines_scale->value(), 9);
    EXPECT_EQ(w._wpm_label->text(), "300");
    EXPECT_EQ(w.wpm_scale->value(), 300);
    EXPECT_EQ(w._ln_mult_label->text(), "2.0");
    EXPECT_EQ(w.long_number_scale->value(), 2.0);
    EXPECT_FALSE(w.long_number_var->isChecked());
    EXPECT_EQ(w.long_number_var->text(), "On");
    EXPECT_FALSE(w.progress_scale->isEnabled());
    EXPECT_EQ(w.progress_scale->value(), 1);
    EXPECT_EQ(w.progress_scale->maximum(), 1);
    EXPECT_EQ(status_text(), "Load or paste text, then Prepare.");
    EXPECT_TRUE(w.text_in->toPlainText().isEmpty());
    EXPECT_TRUE(word_line().isEmpty());
    EXPECT_TRUE(context_line().isEmpty());
    EXPECT_TRUE(w.text_in->isVisible());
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
        fs::remove(folder / "preferences.json");
        _prefs_migrated = false;
        ASSERT_TRUE(test::make_fifo(pipe));
        {
            const test::HangWatch watch("start-up with a named pipe for preferences");
            RSVPApp &w = open_window();
            EXPECT_EQ(w._context_lines, 9);
            EXPECT_EQ(w.size(), QSize(900, 640));
            w.close(); // saves on close: the pipe must stay a pipe
        }
        EXPECT_EQ(test::kind_at(pipe), 'p');
        app.reset();
    }
}

TEST_F(AppTest, StartUp_ReadsContextSettings)
{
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
        write_prefs(c.json);
        _prefs_migrated = false;
        RSVPApp &w = open_window();
        EXPECT_EQ(w._context_lines, c.lines) << c.json.constData();
        EXPECT_EQ(w._context_lines_label->text(), QString::number(c.lines));
        EXPECT_EQ(w.context_lines_scale->value(), c.lines);
        EXPECT_EQ(w._context_panel_open, c.open) << c.json.constData();
        EXPECT_EQ(w.context_body->isVisible(), c.open);
        EXPECT_EQ(w._context_disclosure->text(), c.open ? "▼" : "▶");
        app.reset();
    }
}

TEST_F(AppTest, ContextTextIsAsHighAsItsLines)
{
    write_prefs(R"({"context_lines": 3})");
    RSVPApp &w = open_window();
    const int three = w.context_text->height();
    w.context_lines_scale->set_value(6);
    const double line = QFontMetricsF(w.context_text->font()).lineSpacing();
    EXPECT_NEAR(w.context_text->height() - three, 3 * line, 1.0);
}

TEST_F(AppTest, FocusOnlyWhereTheUserTypes)
{
    RSVPApp &w = open_window();
    for (const char *name :
         {"prepare_button", "play_button", "pause_button", "back_button", "forward_button",
          "restart_button", "load_url_button", "open_pdf_button", "open_text_button", "mark_button",
          "go_button", "remove_button", "about_button"})
        EXPECT_EQ(button(name)->focusPolicy(), Qt::NoFocus) << name;
    EXPECT_EQ(w.long_number_var->focusPolicy(), Qt::NoFocus);
    for (RealSlider *slider :
         {w.wpm_scale, w.long_number_scale, w.progress_scale, w.context_lines_scale})
        EXPECT_EQ(slider->focusPolicy(), Qt::NoFocus) << slider->objectName().toStdString();
    EXPECT_EQ(w.word_text->focusPolicy(), Qt::NoFocus);
    EXPECT_EQ(w.context_text->focusPolicy(), Qt::NoFocus);
    EXPECT_TRUE(w.word_text->isReadOnly());
    EXPECT_TRUE(w.context_text->isReadOnly());
    for (QWidget *typing :
         std::initializer_list<QWidget *>{w.text_in, w.url_var, w.bookmark_listbox}) {
        typing->setFocus();
        EXPECT_EQ(QApplication::focusWidget(), typing) << typing->objectName().toStdString();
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
    QStringList labels;
    for (const QLabel *label : w.findChildren<QLabel *>())
        labels << label->text();
    for (const char *text :
         {"Source", "Paste text:", "Web URL:", "Speed (WPM):", "Longer pause if number > 1000:",
          "×", "Position:", "Context", "Lines:", "Shortcut: b — mark   ·   double-click = go"})
        EXPECT_TRUE(labels.contains(QString::fromUtf8(text))) << text;
    const auto *tip = w.findChild<QLabel *>(QStringLiteral("tip"));
    ASSERT_NE(tip, nullptr);
    EXPECT_EQ(tip->text().size(), 434);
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
    ASSERT_TRUE(wait_until([&] { return w.size() == QSize(720, 520); }));
    auto *inner = w.findChild<QWidget *>(QStringLiteral("word_area_inner"));
    ASSERT_NE(inner, nullptr);
    EXPECT_GT(w.word_text->width(), inner->width()) << "wider than the window here";
    const int left = w.word_text->x();
    const int right = inner->width() - (left + w.word_text->width());
    EXPECT_LE(std::abs(left - right), 1) << "cut evenly on both sides";
    EXPECT_EQ(inner->palette().color(QPalette::Window), QColor(0x1a, 0x1a, 0x1a));
}

TEST_F(AppTest, ValueLabels)
{
    RSVPApp &w = open_window();
    const struct
    {
        double value;
        const char *label;
    } speeds[] = {{80.9, "80"}, {900, "900"}, {300.9, "300"}, {299.7, "299"}, {80, "80"}};
    for (const auto &c : speeds) {
        w.wpm_scale->set_value(c.value);
        EXPECT_EQ(w._wpm_label->text(), c.label) << c.value;
    }
    const struct
    {
        double value;
        const char *label;
    } factors[] = {{1.2, "1.2"}, {4.0, "4.0"}, {2.25, "2.2"}, {1.96, "2.0"}, {2.04, "2.0"}};
    for (const auto &c : factors) {
        w.long_number_scale->set_value(c.value);
        EXPECT_EQ(w._ln_mult_label->text(), c.label) << c.value;
    }
    EXPECT_DOUBLE_EQ(w.long_number_scale->value(), 2.04) << "the pace uses the exact value";
}

TEST_F(AppTest, SourceTriangleTogglesTheBody)
{
    RSVPApp &w = open_window();
    w.text_in->setPlainText(QStringLiteral("kept"));
    QTest::mouseClick(w._source_disclosure, Qt::LeftButton);
    EXPECT_FALSE(w._source_panel_open);
    EXPECT_FALSE(w.source_body->isVisible());
    EXPECT_EQ(w._source_disclosure->text(), "▶");
    QTest::mouseClick(w._source_disclosure, Qt::LeftButton);
    EXPECT_TRUE(w.source_body->isVisible());
    EXPECT_EQ(w._source_disclosure->text(), "▼");
    EXPECT_EQ(w.text_in->toPlainText(), "kept");
}

} // namespace
} // namespace zelvo

// The source panel on its own: its buttons and triangle signal, set_open shows or hides it.
#include "ui/source_panel.h"

#include "panel_input.h"
#include "ui/disclosure_label.h"

#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

namespace zelvo {
namespace {

// Drives one real, shown panel with simulated clicks and keys, then checks which signals it emits
// and what its widgets show. Each test gets a fresh panel from the fixture, open and exposed
// before the test body runs. The tests fix a division of work: a click only emits a request, and
// the panel changes its own state when set_open is called. Child widgets are found by object name,
// so those names are part of what is tested.
class SourcePanelTest : public ::testing::Test
{
protected:
    // isVisible() is true only when the ancestors are shown too, so the visibility checks need a
    // shown panel. A failed assertion here makes GoogleTest skip the test body.
    void SetUp() override
    {
        panel.resize(800, 300);
        panel.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&panel));
    }

    SourcePanel panel;
};

TEST_F(SourcePanelTest, EachButtonSignalsItsOwnRequest)
{
    const struct
    {
        const char *button;
        void (SourcePanel::*signal)();
    } cases[] = {
        {"load_url_button", &SourcePanel::load_url_requested},
        {"open_pdf_button", &SourcePanel::open_pdf_requested},
        {"open_text_button", &SourcePanel::open_text_requested},
    };
    for (const auto &c : cases) {
        // The spies are made anew for each case, so every count starts at zero.
        QSignalSpy load_url(&panel, &SourcePanel::load_url_requested);
        QSignalSpy open_pdf(&panel, &SourcePanel::open_pdf_requested);
        QSignalSpy open_text(&panel, &SourcePanel::open_text_requested);
        QSignalSpy toggle(&panel, &SourcePanel::toggle_requested);
        QSignalSpy wanted(&panel, c.signal);
        auto *button = named<QPushButton>(panel, c.button);
        ASSERT_NE(button, nullptr);
        QTest::mouseClick(button, Qt::LeftButton);
        EXPECT_EQ(wanted.count(), 1) << c.button;
        // The wanted signal is also one of these four. With its own count at 1, a sum of 1 means
        // the other three stayed silent.
        EXPECT_EQ(load_url.count() + open_pdf.count() + open_text.count() + toggle.count(), 1)
            << c.button << ": no other request";
    }
}

TEST_F(SourcePanelTest, TriangleAsksToToggle_TheWindowDecides)
{
    QSignalSpy toggle(&panel, &SourcePanel::toggle_requested);
    auto *triangle = named<DisclosureLabel>(panel, "source_disclosure");
    ASSERT_NE(triangle, nullptr);
    QTest::mouseClick(triangle, Qt::LeftButton);
    EXPECT_EQ(toggle.count(), 1);
    EXPECT_TRUE(panel.body()->isVisible()) << "the click alone closes nothing";
    EXPECT_EQ(triangle->text(), "▼");
}

TEST_F(SourcePanelTest, SetOpenShowsOrHidesTheBodyAndTurnsTheTriangle)
{
    const auto *body = named<QWidget>(panel, "source_body");
    const auto *triangle = named<DisclosureLabel>(panel, "source_disclosure");
    ASSERT_TRUE(body && triangle);
    EXPECT_TRUE(body->isVisible()) << "open at first";
    // Measured while the body is still open, as the reference for the closed heights below.
    const int open_height = panel.sizeHint().height();
    // Starting from open, this closes, reopens and closes again, so the second closing shows that
    // reopening left nothing stuck.
    for (const bool open : {false, true, false}) {
        panel.set_open(open);
        EXPECT_EQ(body->isVisible(), open);
        EXPECT_EQ(triangle->text(), open ? "▼" : "▶");
        if (!open) {
            EXPECT_LT(panel.sizeHint().height(), open_height) << "closed, it asks for less";
        }
    }
}

TEST_F(SourcePanelTest, TypingGoesIntoThePasteAreaAndTheUrlField)
{
    auto *paste = named<QPlainTextEdit>(panel, "text_in");
    auto *url = named<QLineEdit>(panel, "url_var");
    ASSERT_TRUE(paste && url);
    EXPECT_EQ(panel.text_in(), paste);
    EXPECT_EQ(panel.url_var(), url);
    // A QPlainTextEdit is a scroll area: mouse events belong to its viewport, while keys go to the
    // widget itself.
    QTest::mouseClick(paste->viewport(), Qt::LeftButton);
    QTest::keyClicks(paste, QStringLiteral("Some words"));
    QTest::mouseClick(url, Qt::LeftButton);
    QTest::keyClicks(url, QStringLiteral("example.org"));
    EXPECT_EQ(paste->toPlainText(), "Some words");
    EXPECT_EQ(url->text(), "example.org");
}

TEST_F(SourcePanelTest, ControlsKeepTheirNamesAndFocusPolicies)
{
    EXPECT_EQ(panel.objectName(), "source_panel");
    // TabFocus buttons can be reached with the Tab key, but a click on one does not take the focus
    // away from a text field.
    expect_focus_policies(panel, {{"text_in", Qt::StrongFocus},
                                  {"url_var", Qt::StrongFocus},
                                  {"load_url_button", Qt::TabFocus},
                                  {"open_pdf_button", Qt::TabFocus},
                                  {"open_text_button", Qt::TabFocus},
                                  {"source_disclosure", Qt::NoFocus}});
    // Six lines of its font high, whatever the panel's height.
    const QPlainTextEdit *paste = panel.text_in();
    // Equal limits mean a fixed height, which no layout can stretch or squeeze.
    EXPECT_EQ(paste->minimumHeight(), paste->maximumHeight());
    EXPECT_GE(paste->height(), 6 * paste->fontMetrics().lineSpacing());
}

} // namespace
} // namespace zelvo

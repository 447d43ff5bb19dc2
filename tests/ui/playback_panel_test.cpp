// The playback panel on its own: its buttons and sliders signal, its value labels follow.
#include "ui/playback_panel.h"

#include "panel_input.h"
#include "ui/real_slider.h"

#include <QCheckBox>
#include <QLabel>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace zelvo {
namespace {

class PlaybackPanelTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        panel.resize(800, 200);
        panel.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&panel));
    }

    // Reads the label afresh on each call, so a test can follow it through several changes. A
    // missing label fails the test inside named and then reads as an empty string instead of
    // crashing.
    QString label(const char *name) const
    {
        const auto *found = named<QLabel>(panel, name);
        return found ? found->text() : QString();
    }

    PlaybackPanel panel;
};

TEST_F(PlaybackPanelTest, StartsAt300WordsPerMinuteWithoutTheLongerPause)
{
    EXPECT_EQ(panel.objectName(), "playback_panel");
    EXPECT_EQ(panel.wpm_scale()->value(), 300);
    EXPECT_EQ(label("wpm_label"), "300");
    EXPECT_FALSE(panel.long_number_var()->isChecked());
    // The factor has its value even while the box is unchecked; the two settings are independent.
    EXPECT_EQ(panel.long_number_scale()->value(), 2.0);
    EXPECT_EQ(label("ln_mult_label"), "2.0");
}

TEST_F(PlaybackPanelTest, EachButtonSignalsItsOwnClick)
{
    using Signal = void (PlaybackPanel::*)();
    const struct
    {
        const char *button;
        Signal signal;
    } cases[] = {
        {"prepare_button", &PlaybackPanel::prepare_clicked},
        {"play_button", &PlaybackPanel::play_clicked},
        {"pause_button", &PlaybackPanel::pause_clicked},
        {"back_button", &PlaybackPanel::back_clicked},
        {"forward_button", &PlaybackPanel::forward_clicked},
        {"restart_button", &PlaybackPanel::restart_clicked},
    };
    for (const auto &c : cases) {
        // QSignalSpy can be neither copied nor moved, so the vector holds pointers. The spies are
        // made anew for each button, which starts every count at zero.
        std::vector<std::unique_ptr<QSignalSpy>> all;
        for (const auto &other : cases)
            all.push_back(std::make_unique<QSignalSpy>(&panel, other.signal));
        QSignalSpy wanted(&panel, c.signal);
        auto *button = named<QPushButton>(panel, c.button);
        ASSERT_NE(button, nullptr);
        QTest::mouseClick(button, Qt::LeftButton);
        EXPECT_EQ(wanted.count(), 1) << c.button;
        int clicks = 0;
        for (const auto &spy : all)
            clicks += int(spy->count());
        // The sum runs over all six signals, the wanted one included, so a total of 1 means that
        // the other five stayed silent.
        EXPECT_EQ(clicks, 1) << c.button << ": no other click";
    }
}

TEST_F(PlaybackPanelTest, SpeedSliderSignalsTheNewSpeedAndItsLabelFollows)
{
    QSignalSpy changed(&panel, &PlaybackPanel::wpm_changed);
    RealSlider &speed = *panel.wpm_scale();
    // One notch is sent to the inner slider as a wheel angle of 120, the standard unit of a single
    // step.
    turn_wheel(speed, 1);
    ASSERT_EQ(changed.count(), 1);
    EXPECT_EQ(changed.at(0).at(0).toDouble(), 310) << "a notch is 10 words per minute";
    EXPECT_EQ(label("wpm_label"), "310");
    // The key goes straight to the inner slider, which therefore needs no focus. Two presses lead
    // from 310 through 300 to 290, so a key step equals a notch, and each press signals once.
    QTest::keyClick(speed.slider(), Qt::Key_Left);
    QTest::keyClick(speed.slider(), Qt::Key_Left);
    ASSERT_EQ(changed.count(), 3);
    EXPECT_EQ(changed.at(2).at(0).toDouble(), 290);
    EXPECT_EQ(label("wpm_label"), "290");

    // The label shows whole words per minute, cut, never rounded up.
    const struct
    {
        double value;
        const char *label;
    } cases[] = {{300.9, "300"}, {899.99, "899"}, {80, "80"}, {5000, "900"}};
    // 899.99 would show 900 if it were rounded, and 5000 is held to the upper end, 900. The signal
    // must carry the slider's own value, fraction included, and not the whole number on the label.
    for (const auto &c : cases) {
        speed.set_value(c.value);
        EXPECT_EQ(label("wpm_label"), c.label) << c.value;
        EXPECT_EQ(changed.last().at(0).toDouble(), speed.value()) << c.value;
    }
}

TEST_F(PlaybackPanelTest, CheckBoxAndFactorSignalBothSettings)
{
    QSignalSpy changed(&panel, &PlaybackPanel::long_number_changed);
    // Either control sends both settings together, so a receiver needs no second query: here the
    // new check state comes with the untouched factor 2.0.
    QTest::mouseClick(panel.long_number_var(), Qt::LeftButton);
    ASSERT_EQ(changed.count(), 1);
    EXPECT_EQ(changed.at(0).at(0).toBool(), true);
    EXPECT_EQ(changed.at(0).at(1).toDouble(), 2.0);

    turn_wheel(*panel.long_number_scale(), 1);
    ASSERT_EQ(changed.count(), 2);
    EXPECT_EQ(changed.at(1).at(0).toBool(), true);
    // Compared with a tolerance because 2.1 has no exact binary form and the slider derives it
    // from a count of steps.
    EXPECT_NEAR(changed.at(1).at(1).toDouble(), 2.1, 1e-12) << "a notch is 0.1";
    EXPECT_EQ(label("ln_mult_label"), "2.1");

    QTest::mouseClick(panel.long_number_var(), Qt::LeftButton);
    ASSERT_EQ(changed.count(), 3);
    EXPECT_EQ(changed.at(2).at(0).toBool(), false);

    // One decimal, an exact half to the even digit, with a point in any locale.
    const struct
    {
        double value;
        const char *label;
    } cases[] = {{2.25, "2.2"}, {2.75, "2.8"}, {1.2, "1.2"}, {9, "4.0"}};
    // 2.25 and 2.75 are exact in binary and so are true halves: the first goes down to the even 2,
    // the second up to the even 8. 9 is held to the upper end, 4.0.
    for (const auto &c : cases) {
        panel.long_number_scale()->set_value(c.value);
        EXPECT_EQ(label("ln_mult_label"), c.label) << c.value;
    }
}

TEST_F(PlaybackPanelTest, NoControlTakesTheFocus)
{
    // With TabFocus a button can be reached by the keyboard, but a click on it leaves the focus
    // where it was. For the two sliders the helper checks the inner slider as well.
    expect_focus_policies(panel, {{"wpm_scale", Qt::NoFocus},
                                  {"long_number_var", Qt::NoFocus},
                                  {"long_number_scale", Qt::NoFocus},
                                  {"prepare_button", Qt::TabFocus},
                                  {"play_button", Qt::TabFocus},
                                  {"pause_button", Qt::TabFocus},
                                  {"back_button", Qt::TabFocus},
                                  {"forward_button", Qt::TabFocus},
                                  {"restart_button", Qt::TabFocus}});
}

} // namespace
} // namespace zelvo

/*
 * Checks a slider over real numbers that wraps an integer QSlider. A value set by the program is
 * kept as given within the range, while a move of the inner slider lands on whole steps; both ways
 * signal the new value as text.
 */
#include "ui/real_slider.h"

#include <QSignalSpy>
#include <QSlider>

#include <gtest/gtest.h>

namespace zelvo {
namespace {

TEST(RealSlider, RestsAtTheRealValueSet)
{
    RealSlider speed(80, 900, 100);
    speed.set_value(300.9);
    EXPECT_DOUBLE_EQ(speed.value(), 300.9);
    RealSlider factor(1.2, 4.0, 1000);
    factor.set_value(2.04);
    EXPECT_DOUBLE_EQ(factor.value(), 2.04);
}

TEST(RealSlider, NotifiesChangesWithTheValueAsText)
{
    RealSlider slider(1, 100, 1);
    QSignalSpy spy(&slider, &RealSlider::value_changed);
    slider.set_value(37.5);
    slider.set_value(37.5); // no change, no notification
    slider.set_value(300.9);
    ASSERT_EQ(spy.count(), 2);
    EXPECT_EQ(spy.at(0).at(0).toString(), "37.5");
    EXPECT_EQ(spy.at(1).at(0).toString(), "100") << "held to the range";
}

TEST(RealSlider, RangeChangeHoldsTheValue)
{
    RealSlider slider(1, 100, 1);
    slider.set_value(50);
    QSignalSpy spy(&slider, &RealSlider::value_changed);
    slider.set_range(1, 10);
    EXPECT_EQ(slider.value(), 10);
    // Narrowing the range pulls 50 down to 10, and this counts as one change of value.
    ASSERT_EQ(spy.count(), 1);
    // A range of a single value is allowed and leaves the slider resting on it.
    slider.set_range(1, 1);
    EXPECT_EQ(slider.value(), 1);
    EXPECT_EQ(slider.minimum(), 1);
    EXPECT_EQ(slider.maximum(), 1);
}

TEST(RealSlider, UserDragMovesInSteps)
{
    RealSlider slider(1.2, 4.0, 1000);
    QSignalSpy spy(&slider, &RealSlider::value_changed);
    // With 1000 steps to the unit, 840 steps above the lower end give 1.2 + 0.840 = 2.04.
    slider.slider()->setValue(840); // as a drag would
    ASSERT_EQ(spy.count(), 1);
    EXPECT_NEAR(slider.value(), 2.04, 1e-12);
}

TEST(RealSlider, NeverTakesFocus)
{
    RealSlider slider(0, 1, 1);
    EXPECT_EQ(slider.focusPolicy(), Qt::NoFocus);
    EXPECT_EQ(slider.slider()->focusPolicy(), Qt::NoFocus);
}

} // namespace
} // namespace zelvo

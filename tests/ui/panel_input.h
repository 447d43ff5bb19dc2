#pragma once

// What the panels' tests share: finding a control by its object name, and the input of a
// user that QTest has no call for.
#include "ui/real_slider.h"

#include <QApplication>
#include <QSlider>
#include <QWheelEvent>
#include <QWidget>

#include <gtest/gtest.h>

namespace zelvo {

/// The child of parent named name, of type T; a failure of the test when there is none.
template<typename T> T *named(const QWidget &parent, const char *name)
{
    T *found = parent.findChild<T *>(QLatin1String(name));
    EXPECT_NE(found, nullptr) << name;
    return found;
}

/// Turns the mouse wheel over the slider by whole notches, away from the user when positive.
inline void turn_wheel(RealSlider &slider, int notches)
{
    QSlider *inner = slider.slider();
    const QPointF at = QPointF(inner->rect().center());
    QWheelEvent event(at, inner->mapToGlobal(at), QPoint(), QPoint(0, 120 * notches), Qt::NoButton,
                      Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(inner, &event);
}

/// A panel's control and the focus policy it must have.
struct FocusCase
{
    const char *name;
    Qt::FocusPolicy policy;
};

/// Each named control exists and has its policy; a slider's inner slider has it too, for that
/// is what a click reaches.
inline void expect_focus_policies(const QWidget &panel, std::initializer_list<FocusCase> cases)
{
    for (const FocusCase &c : cases) {
        const auto *control = named<QWidget>(panel, c.name);
        if (!control)
            continue;
        EXPECT_EQ(control->focusPolicy(), c.policy) << c.name;
        if (const auto *slider = qobject_cast<const RealSlider *>(control)) {
            EXPECT_EQ(slider->slider()->focusPolicy(), c.policy) << c.name;
        }
    }
}

} // namespace zelvo

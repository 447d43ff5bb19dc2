#pragma once
// A measure of whether the event loop keeps running while work goes on.

#include <QObject>
#include <QTimer>

namespace zelvo::test {

/// Counts the ticks of a 10 ms repeating timer: the event loop's pulse.
struct Pulse
{
    Pulse()
    {
        timer.setInterval(10);
        QObject::connect(&timer, &QTimer::timeout, [this] { ++ticks; });
        timer.start();
    }
    QTimer timer;
    int ticks = 0;
};

} // namespace zelvo::test

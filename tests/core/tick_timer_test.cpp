#include "core/tick_timer.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QEventLoop>

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <thread>
#include <vector>

namespace zelvo {
namespace {

using clock_type = TickTimer::clock;
using std::chrono::milliseconds;

/// Turns the event loop until done, or for at most timeout_ms.
bool run_until(const std::function<bool()> &done, int timeout_ms = 5000)
{
    const QDeadlineTimer deadline(timeout_ms);
    while (!done() && !deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 5);
    return done();
}

/// Turns the event loop for ms, whatever happens meanwhile.
void run_for(int ms)
{
    const QDeadlineTimer deadline(ms);
    while (!deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 5);
}

TEST(TickTimer, UsesTheSystemsOwnTimer)
{
#if defined(__linux__) || defined(__APPLE__)
    EXPECT_TRUE(TickTimer().exact());
#else
    GTEST_SKIP() << "the event loop's timers serve here";
#endif
}

// A chain of ticks as playback makes them, each re-armed from its slot with the next delay.
// Whatever the loop's lateness, no tick comes before the sum of the delays so far.
TEST(TickTimer, FiresInOrderAndNeverEarly)
{
    const std::vector<int> delays = {3, 0, 1, 7, 2, 5, 1, 1, 4, 0, 2, 6, 3, 1, 2};
    TickTimer tick;
    std::vector<clock_type::time_point> seen; // by the slot's own clock reading
    std::size_t next = 1;
    QObject::connect(&tick, &TickTimer::timeout, [&] {
        seen.push_back(clock_type::now());
        EXPECT_FALSE(tick.is_active());
        EXPECT_LE(tick.fired_at(), seen.back());
        EXPECT_GE(tick.fired_at(), tick.deadline());
        if (next < delays.size())
            tick.start_next(delays[next++]);
    });
    const auto begin = clock_type::now();
    tick.start(delays[0]);
    ASSERT_TRUE(run_until([&] { return seen.size() == delays.size(); }));
    run_for(20);
    ASSERT_EQ(seen.size(), delays.size()) << "one firing per arming";
    auto due = begin;
    for (std::size_t i = 0; i < delays.size(); ++i) {
        due += milliseconds(delays[i]);
        EXPECT_GE(seen[i], due) << "tick " << i << " early";
        if (i > 0) {
            EXPECT_GE(seen[i], seen[i - 1]);
        }
    }
}

// The work between a firing and the next arming, and the firing's own lateness, come off the
// next wait: each deadline is the last one plus the delay, exactly. A tick so late that the next
// deadline has passed starts a new schedule from now instead of firing at once to catch up.
TEST(TickTimer, RearmsFromTheIdealSchedule)
{
    const struct
    {
        const char *name;
        milliseconds work;
    } cases[] = {
        {"quick work", milliseconds(0)},
        {"work shorter than the delay", milliseconds(3)},
        {"work longer than the delay", milliseconds(60)},
    };
    // Roomy, so that on a loaded machine most ticks still come well inside one delay.
    constexpr auto DELAY = milliseconds(50);
    constexpr std::size_t TICKS = 10;
    for (const auto &c : cases) {
        TickTimer tick;
        std::vector<clock_type::time_point> deadlines;
        std::vector<clock_type::time_point> armed_after;
        QObject::connect(&tick, &TickTimer::timeout, [&] {
            std::this_thread::sleep_for(c.work);
            if (deadlines.size() <= TICKS) {
                armed_after.push_back(clock_type::now());
                tick.start_next(int(DELAY.count()));
                deadlines.push_back(tick.deadline());
            }
        });
        tick.start(int(DELAY.count()));
        deadlines.push_back(tick.deadline());
        armed_after.push_back(clock_type::now());
        ASSERT_TRUE(run_until([&] { return deadlines.size() == TICKS + 1; })) << c.name;
        ASSERT_TRUE(run_until([&] { return !tick.is_active(); })) << c.name;
        std::size_t kept = 0;
        for (std::size_t i = 1; i < deadlines.size(); ++i) {
            const auto ideal = deadlines[i - 1] + DELAY;
            // Armed in good time (the margin covers the reading of the clock inside the timer):
            // the schedule holds. Armed after the ideal moment: a new one from then.
            if (armed_after[i] + milliseconds(1) < ideal) {
                EXPECT_EQ(deadlines[i], ideal) << c.name << ", tick " << i;
                ++kept;
            } else if (armed_after[i] >= ideal) {
                EXPECT_GE(deadlines[i], armed_after[i] + DELAY) << c.name << ", tick " << i;
            }
        }
        if (c.work > DELAY) {
            EXPECT_EQ(kept, 0u) << c.name;
        }
    }
}

TEST(TickTimer, StopCancelsAndAStartBeginsANewSchedule)
{
    TickTimer tick;
    int fired = 0;
    QObject::connect(&tick, &TickTimer::timeout, [&] { ++fired; });

    tick.start(30);
    EXPECT_TRUE(tick.is_active());
    EXPECT_EQ(tick.interval(), 30);
    const int first_arming = tick.arming_id();
    tick.stop();
    tick.stop(); // twice is harmless
    EXPECT_FALSE(tick.is_active());
    run_for(60);
    EXPECT_EQ(fired, 0) << "a stopped tick never fires";

    // After a stop there is no schedule to keep: start_next counts from now.
    const auto before = clock_type::now();
    tick.start_next(10);
    EXPECT_GE(tick.deadline(), before + milliseconds(10));
    EXPECT_NE(tick.arming_id(), first_arming);
    ASSERT_TRUE(run_until([&] { return fired == 1; }));

    // A new arming replaces the pending one: one firing, at the new time.
    tick.start(5000);
    tick.start(0);
    ASSERT_TRUE(run_until([&] { return fired == 2; }));
    run_for(30);
    EXPECT_EQ(fired, 2);
    EXPECT_FALSE(tick.is_active());

    // A change of pace: the next arming counts from now, not from the last deadline.
    tick.restart_schedule();
    std::this_thread::sleep_for(milliseconds(20));
    const auto later = clock_type::now();
    tick.start_next(1);
    EXPECT_GE(tick.deadline(), later + milliseconds(1));
    ASSERT_TRUE(run_until([&] { return fired == 3; }));
}

TEST(TickTimer, FireNow_FiresAtOnceAndTheScheduleGoesOnFromThere)
{
    TickTimer tick;
    int fired = 0;
    QObject::connect(&tick, &TickTimer::timeout, [&] { ++fired; });
    tick.fire_now();
    EXPECT_EQ(fired, 0) << "nothing pending, nothing fired";
    tick.start(60'000);
    const auto before = clock_type::now();
    tick.fire_now();
    EXPECT_EQ(fired, 1);
    EXPECT_FALSE(tick.is_active());
    EXPECT_GE(tick.deadline(), before);
    tick.start_next(60'000);
    EXPECT_LE(tick.deadline(), clock_type::now() + milliseconds(60'000));
    tick.stop();
    run_for(20);
    EXPECT_EQ(fired, 1);
}

} // namespace
} // namespace zelvo

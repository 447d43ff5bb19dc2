// The playback tick on its own: 10,000 ticks re-armed from their ideal schedule, and how far
// the last one is from where the sum of the delays puts it; the same for the event loop's
// millisecond timer re-armed from each firing, as a reference. On a busy machine a tick may
// come later than a whole 1 ms delay; each such restart of the schedule is counted.
#include "bench_timing.h"
#include "core/tick_timer.h"

#include <QCoreApplication>
#include <QTimer>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <vector>

namespace {

using clock_type = std::chrono::steady_clock;
using zelvo::bench::percentile;

/// Short delays, so that 10,000 ticks take seconds and not the eleven minutes of 900 words
/// per minute; what adds up is each tick's error, not the delay.
constexpr int DELAY_MS = 1;

struct Run
{
    double drift_ms = 0;
    std::vector<double> errors_ms;
    /// Ticks so late that the next one's ideal time had passed: the timer then starts a new
    /// schedule from that moment, and the lateness stays in the drift.
    int restarts = 0;
};

/// Runs ticks ticks of the tick timer, each re-armed from the schedule in its slot.
Run run_tick_timer(int ticks)
{
    zelvo::TickTimer tick;
    Run run;
    run.errors_ms.reserve(std::size_t(ticks));
    clock_type::time_point ideal;
    int fired = 0;
    QObject::connect(&tick, &zelvo::TickTimer::timeout, [&] {
        const double late =
            std::chrono::duration<double, std::milli>(clock_type::now() - ideal).count();
        run.errors_ms.push_back(std::abs(late));
        run.drift_ms = late;
        if (++fired == ticks) {
            QCoreApplication::quit();
            return;
        }
        ideal += std::chrono::milliseconds(DELAY_MS);
        const auto due = tick.deadline() + std::chrono::milliseconds(DELAY_MS);
        tick.start_next(DELAY_MS);
        run.restarts += tick.deadline() != due;
    });
    ideal = clock_type::now() + std::chrono::milliseconds(DELAY_MS);
    tick.start(DELAY_MS);
    QCoreApplication::exec();
    return run;
}

/// The same with a precise QTimer armed for the delay from each firing.
Run run_qtimer(int ticks)
{
    QTimer tick;
    tick.setSingleShot(true);
    tick.setTimerType(Qt::PreciseTimer);
    Run run;
    clock_type::time_point ideal;
    int fired = 0;
    QObject::connect(&tick, &QTimer::timeout, [&] {
        const double late =
            std::chrono::duration<double, std::milli>(clock_type::now() - ideal).count();
        run.errors_ms.push_back(std::abs(late));
        run.drift_ms = late;
        if (++fired == ticks) {
            QCoreApplication::quit();
            return;
        }
        ideal += std::chrono::milliseconds(DELAY_MS);
        tick.start(DELAY_MS);
    });
    ideal = clock_type::now() + std::chrono::milliseconds(DELAY_MS);
    tick.start(DELAY_MS);
    QCoreApplication::exec();
    return run;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication application(argc, argv);
    const Run exact = run_tick_timer(10'000);
    const Run reference = run_qtimer(1'000);
    std::printf("tick_drift_ms_10000_words: %.3f\n", exact.drift_ms);
    std::printf("tick_alone_error_ms_median: %.3f\n", percentile(exact.errors_ms, 50));
    std::printf("tick_alone_error_ms_p99: %.3f\n", percentile(exact.errors_ms, 99));
    std::printf("tick_restarts_10000_words: %d\n", exact.restarts);
    std::printf("qtimer_drift_ms_1000_words: %.3f\n", reference.drift_ms);
    std::printf("tick_drift_ratio_vs_qtimer_per_word: %.4f\n",
                reference.drift_ms != 0 ? (exact.drift_ms / 10'000) / (reference.drift_ms / 1'000)
                                        : 0.0);
    return 0;
}

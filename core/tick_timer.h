#pragma once

// The playback tick: a one-shot timer that keeps to the microsecond rather than the millisecond,
// and that can be re-armed from the deadline it last had instead of from now, so that the
// small lateness of each firing never adds up over a reading.

#include <QObject>

#include <chrono>
#include <memory>

namespace zelvo {

class TickTimer : public QObject
{
    Q_OBJECT
public:
    using clock = std::chrono::steady_clock;

    explicit TickTimer(QObject *parent = nullptr);
    ~TickTimer() override;

    /// Arms the timer to fire ms from now: a new schedule. Replaces a pending firing.
    void start(int ms);
    /// Arms the timer to fire ms after the deadline that fired last, so that a firing's
    /// lateness is taken from the next wait. From now instead when there is no such deadline
    /// (after start or stop, or after restart_schedule), or when that moment has passed already:
    /// a word is never skipped over to catch up.
    void start_next(int ms);
    /// The next start_next counts from its own now, as after a change of pace.
    void restart_schedule() noexcept { m_restart_due = true; }
    /// Cancels the pending firing, if any; harmless when there is none.
    void stop();

    bool is_active() const noexcept { return m_active; }
    /// The wait of the last arming, in milliseconds.
    int interval() const noexcept { return m_interval; }
    /// A number for the last arming, new with every arming.
    int arming_id() const noexcept { return m_arming; }
    /// When the pending firing is due, or the last one was.
    clock::time_point deadline() const noexcept { return m_deadline; }
    /// When the last firing was taken from the system, before timeout was emitted.
    clock::time_point fired_at() const noexcept { return m_fired_at; }
    /// Whether the system's own timer serves (a timerfd or a kqueue timer), rather than the
    /// event loop's millisecond timers.
    bool exact() const noexcept;
    /// Fires the pending firing at once, as if its deadline had come (for benchmarks, which
    /// time the work of a tick and not the wait).
    void fire_now();

Q_SIGNALS:
    /// The deadline has come; the timer is idle until it is armed again.
    void timeout();

private:
    struct Source;
    void arm(clock::time_point deadline, int ms);
    /// Has the system, or else the event loop, call on_expired at deadline.
    void wait_for(clock::time_point deadline);
    /// The system says a deadline has passed: fires unless it was early or stale.
    void on_expired();
    void fire(clock::time_point now);

    std::unique_ptr<Source> m_source;
    clock::time_point m_deadline;
    clock::time_point m_fired_at;
    int m_interval = 0;
    int m_arming = 0;
    bool m_active = false;
    /// m_deadline is a firing's ideal time that start_next may count from.
    bool m_schedule = false;
    /// The next start_next counts from now, whatever fired before it.
    bool m_restart_due = false;
};

} // namespace zelvo

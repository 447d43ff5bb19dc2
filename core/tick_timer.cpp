#include "core/tick_timer.h"

#include <QSocketNotifier>
#include <QTimer>

#include <algorithm>
#include <cerrno>
#include <cstdint>

#include <unistd.h>

#if defined(__linux__)
#include <sys/timerfd.h>
#include <time.h>
#elif defined(__APPLE__)
#include <fcntl.h>
#include <sys/event.h>
#include <sys/time.h>
#include <sys/types.h>
#endif

namespace zelvo {

namespace {

using std::chrono::nanoseconds;

#if defined(__linux__) || defined(__APPLE__)
constexpr bool SYSTEM_TIMER = true;
#else
constexpr bool SYSTEM_TIMER = false;
#endif

} // namespace

// The system's timer behind a descriptor that the event loop watches: a timerfd on Linux, a
// kqueue on macOS. The event loop's own timers serve elsewhere, or when neither can be made.
struct TickTimer::Source
{
    int fd = -1;
    QSocketNotifier *notifier = nullptr;
    QTimer *fallback = nullptr;

    /// Asks the system to wake the loop at deadline; false when it cannot.
    bool arm(clock::time_point deadline) const
    {
        if (fd < 0)
            return false;
#if defined(__linux__)
        // libstdc++'s steady clock is CLOCK_MONOTONIC, so its time points are absolute times
        // the timerfd takes as they are.
        const auto since = std::max(nanoseconds(1), nanoseconds(deadline.time_since_epoch()));
        itimerspec when{};
        when.it_value.tv_sec = time_t(since.count() / 1'000'000'000);
        when.it_value.tv_nsec = long(since.count() % 1'000'000'000);
        return ::timerfd_settime(fd, TFD_TIMER_ABSTIME, &when, nullptr) == 0;
#elif defined(__APPLE__)
        // kqueue's absolute timers count wall-clock time, which may jump: a relative wait,
        // worked out from the ideal deadline, keeps to the schedule as well.
        const auto wait = std::max(nanoseconds(1), deadline - clock::now());
        struct kevent change;
        unsigned flags = NOTE_NSECONDS;
#ifdef NOTE_CRITICAL
        flags |= NOTE_CRITICAL; // not to be coalesced with other timers for the battery's sake
#endif
        EV_SET(&change, 1, EVFILT_TIMER, EV_ADD | EV_ENABLE | EV_ONESHOT, flags,
               intptr_t(wait.count()), nullptr);
        return ::kevent(fd, &change, 1, nullptr, 0, nullptr) == 0;
#else
        (void)deadline;
        return false;
#endif
    }

    void disarm() const
    {
        if (fd < 0)
            return;
#if defined(__linux__)
        const itimerspec never{};
        ::timerfd_settime(fd, 0, &never, nullptr);
#elif defined(__APPLE__)
        struct kevent change;
        EV_SET(&change, 1, EVFILT_TIMER, EV_DELETE, 0, 0, nullptr);
        ::kevent(fd, &change, 1, nullptr, 0, nullptr); // no timer there is no failure here
#endif
        drain();
    }

    /// Takes what the descriptor holds: whether a deadline passed since the last arming.
    bool drain() const
    {
#if defined(__linux__)
        std::uint64_t expirations = 0;
        for (;;) {
            const ssize_t n = ::read(fd, &expirations, sizeof expirations);
            if (n < 0 && errno == EINTR)
                continue;
            return n == ssize_t(sizeof expirations) && expirations > 0;
        }
#elif defined(__APPLE__)
        struct kevent event;
        const timespec no_wait{};
        return ::kevent(fd, nullptr, 0, &event, 1, &no_wait) > 0;
#else
        return false;
#endif
    }
};

TickTimer::TickTimer(QObject *parent) : QObject(parent), m_source(std::make_unique<Source>())
{
    if constexpr (SYSTEM_TIMER) {
#if defined(__linux__)
        m_source->fd = ::timerfd_create(CLOCK_MONOTONIC, TFD_NONBLOCK | TFD_CLOEXEC);
#elif defined(__APPLE__)
        m_source->fd = ::kqueue();
        if (m_source->fd >= 0)
            ::fcntl(m_source->fd, F_SETFD, FD_CLOEXEC);
#endif
    }
    if (m_source->fd >= 0) {
        m_source->notifier = new QSocketNotifier(m_source->fd, QSocketNotifier::Read, this);
        connect(m_source->notifier, &QSocketNotifier::activated, this, [this] {
            if (m_source->drain())
                on_expired();
        });
    }
}

TickTimer::~TickTimer()
{
    // The notifier goes before its descriptor is closed.
    delete m_source->notifier;
    if (m_source->fd >= 0)
        ::close(m_source->fd);
}

bool TickTimer::exact() const noexcept
{
    return m_source->fd >= 0;
}

void TickTimer::start(int ms)
{
    arm(clock::now() + std::chrono::milliseconds(std::max(0, ms)), ms);
}

void TickTimer::start_next(int ms)
{
    const auto wait = std::chrono::milliseconds(std::max(0, ms));
    const auto now = clock::now();
    auto next = (m_schedule && !m_restart_due ? m_deadline : now) + wait;
    if (next <= now)
        next = now + wait;
    arm(next, ms);
}

void TickTimer::stop()
{
    m_active = false;
    m_schedule = false;
    m_source->disarm();
    if (m_source->fallback)
        m_source->fallback->stop();
}

void TickTimer::fire_now()
{
    if (!m_active)
        return;
    m_source->disarm();
    if (m_source->fallback)
        m_source->fallback->stop();
    const auto now = clock::now();
    m_deadline = now;
    fire(now);
}

void TickTimer::arm(clock::time_point deadline, int ms)
{
    m_deadline = deadline;
    m_interval = std::max(0, ms);
    m_active = true;
    m_schedule = false;
    m_restart_due = false;
    ++m_arming;
    wait_for(deadline);
}

void TickTimer::wait_for(clock::time_point deadline)
{
    if (m_source->arm(deadline))
        return;
    if (!m_source->fallback) {
        m_source->fallback = new QTimer(this);
        m_source->fallback->setSingleShot(true);
        m_source->fallback->setTimerType(Qt::PreciseTimer);
        connect(m_source->fallback, &QTimer::timeout, this, &TickTimer::on_expired);
    }
    // Rounded up: the event loop's timers count whole milliseconds, and a tick is never early.
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - clock::now());
    m_source->fallback->start(int(std::max<std::int64_t>(0, left.count())));
}

void TickTimer::on_expired()
{
    if (!m_active)
        return;
    const auto now = clock::now();
    if (now < m_deadline) {
        // Early by the system's own rounding: wait out the rest.
        wait_for(m_deadline);
        return;
    }
    fire(now);
}

void TickTimer::fire(clock::time_point now)
{
    m_active = false;
    m_schedule = true;
    m_fired_at = now;
    Q_EMIT timeout();
}

} // namespace zelvo

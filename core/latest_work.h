#pragma once

// Work that runs on a worker thread while the event loop turns, of which only the newest counts:
// starting more work, or discard(), drops what older work would hand back (a generation count,
// written once here).

#include <QObject>

#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <type_traits>
#include <utility>

namespace zelvo {

class LatestWork : public QObject
{
    Q_OBJECT
public:
    using QObject::QObject;
    ~LatestWork() override;

    /// Runs work() on a worker thread; done(result) runs on this object's thread once it has
    /// returned, unless newer work was started or discard() called meanwhile. An exception that
    /// work throws is thrown again on this object's thread instead of done. work must not touch
    /// anything this thread uses.
    template<typename Work, typename Done> void start(Work work, Done done)
    {
        using Result = std::invoke_result_t<Work &>;
        auto result = std::make_shared<std::optional<Result>>();
        run([result, work = std::move(work)]() mutable { result->emplace(work()); },
            [result, done = std::move(done)]() mutable { done(std::move(**result)); });
    }

    /// Drops the result of the work at hand, if any; it runs to its end all the same.
    void discard();
    /// Whether work is at hand whose result is still wanted.
    bool busy() const noexcept { return m_busy; }

private:
    void run(std::function<void()> work, std::function<void()> done);

    quint64 m_generation = 0;
    bool m_busy = false;
};

} // namespace zelvo

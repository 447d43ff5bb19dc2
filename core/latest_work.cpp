/*
 * Each run takes a new generation number; the pool thread reports its end through a promise, and
 * the watcher's handler, on this object's thread, delivers only if that number is still current.
 */
#include "core/latest_work.h"

#include <QFutureWatcher>
#include <QPromise>
#include <QThreadPool>

namespace zelvo {

LatestWork::~LatestWork()
{
    discard();
}

void LatestWork::discard()
{
    ++m_generation;
    m_busy = false;
}

void LatestWork::run(std::function<void()> work, std::function<void()> done)
{
    const quint64 generation = ++m_generation;
    m_busy = true;
    // The watcher goes with this object: work that ends after it hands nothing back.
    auto *watcher = new QFutureWatcher<void>(this);
    auto failure = std::make_shared<std::exception_ptr>();
    connect(watcher, &QFutureWatcherBase::finished, this,
            [this, watcher, generation, failure, done = std::move(done)]() mutable {
                watcher->deleteLater();
                // Outdated work leaves m_busy alone, since the flag may now belong to a newer run.
                if (generation != m_generation)
                    return;
                // Cleared before done(), which may itself start new work and set it again.
                m_busy = false;
                if (*failure)
                    std::rethrow_exception(*failure);
                done();
            });
    auto promise = std::make_shared<QPromise<void>>();
    watcher->setFuture(promise->future());
    promise->start();
    QThreadPool::globalInstance()->start([promise, failure, work = std::move(work)]() mutable {
        try {
            work();
        } catch (...) {
            *failure = std::current_exception();
        }
        // Reached after a throw too; the handler reads failure only after this, so no lock is
        // needed.
        promise->finish();
    });
}

} // namespace zelvo

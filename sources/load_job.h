#pragma once

// One way to start, watch and cancel a load of outside text, whatever its kind: a web fetch,
// a PDF parsed in child processes, a text file read in pieces. A job reports progress while it
// runs and ends with exactly one finished(), from the event loop, unless it is cancelled or
// started again first.

#include "sources/loaders.h"

#include <QList>
#include <QObject>

namespace zelvo {

/// What a job's progress counts.
enum class ProgressUnit { bytes, pages };

class LoadJob : public QObject
{
    Q_OBJECT
public:
    explicit LoadJob(QObject *parent = nullptr);

    /// Begins the work, ending any earlier run of this job without its result; finished()
    /// follows later, never from inside start().
    void start();
    /// Ends the work at once; finished() is not emitted for it, even when its result is
    /// already on its way.
    void cancel();
    /// Whether the work runs: from start() until its result is ready or it is cancelled.
    virtual bool running() const = 0;
    /// The process ids of the children at work for the job, while they run; none for work done
    /// in this process.
    virtual QList<qint64> worker_pids() const { return {}; }

Q_SIGNALS:
    /// Done so far of total (-1 when not known), counted in unit.
    void progress(qint64 done, qint64 total, zelvo::ProgressUnit unit);
    void finished(const zelvo::LoadResult &result);

protected:
    /// The kind's own start and stop: begin() sets the work going, and stop() ends it at once
    /// and lets go of what it holds. Neither emits finished().
    virtual void begin() = 0;
    virtual void stop() = 0;
    /// The work is over: stops it and hands result to finished() from the event loop, where
    /// it is dropped when the job has been cancelled or started again by then.
    void finish(LoadResult result);
    /// Moves on with every start, cancel and result: work that sees it change while it runs
    /// has been ended meanwhile and goes no further.
    quint64 serial() const noexcept { return m_serial; }

private:
    /// Counts starts, cancels and results, so that a result handed over late is known as stale.
    quint64 m_serial = 0;
};

} // namespace zelvo

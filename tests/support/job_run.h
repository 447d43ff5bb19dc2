#pragma once
// What a load job reports, and a job run to its end on the event loop.

#include "sources/load_job.h"
#include "sources/parse_job.h"
#include "sources/text_file_job.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QObject>

#include <optional>
#include <vector>

namespace zelvo::test {

/// Runs the event loop until condition holds or timeout_ms pass; whether it came to hold.
template<typename Condition> bool spin_until(Condition condition, int timeout_ms = 20000)
{
    QDeadlineTimer deadline(timeout_ms);
    while (!condition()) {
        if (deadline.hasExpired())
            return false;
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 5);
    }
    return true;
}

/// Runs the event loop for ms milliseconds.
inline void spin_for(int ms)
{
    spin_until([] { return false; }, ms);
}

struct JobProgress
{
    qint64 done;
    qint64 total;
    ProgressUnit unit;
    bool operator==(const JobProgress &) const = default;
};

/// Everything a job reports from the moment it is watched: each progress report, and each
/// result it hands over (more than one would be a fault).
struct JobWatch
{
    explicit JobWatch(LoadJob &job)
    {
        m_progress = QObject::connect(&job, &LoadJob::progress,
                                      [this](qint64 done, qint64 total, ProgressUnit unit) {
                                          progress.push_back({done, total, unit});
                                      });
        m_finished = QObject::connect(&job, &LoadJob::finished, [this](const LoadResult &result) {
            results.push_back(result);
        });
    }
    ~JobWatch()
    {
        QObject::disconnect(m_progress);
        QObject::disconnect(m_finished);
    }
    JobWatch(const JobWatch &) = delete;
    JobWatch &operator=(const JobWatch &) = delete;
    bool finished() const { return !results.empty(); }
    const LoadResult &result() const { return results.front(); }

    std::vector<JobProgress> progress;
    std::vector<LoadResult> results;

private:
    QMetaObject::Connection m_progress;
    QMetaObject::Connection m_finished;
};

/// Starts job, runs the event loop until it finishes and gives its result; a failure that says
/// so when it has not finished within timeout_ms.
inline LoadResult run_to_end(LoadJob &job, int timeout_ms = 60000)
{
    JobWatch watch(job);
    job.start();
    if (!spin_until([&] { return watch.finished(); }, timeout_ms))
        return LoadResult::failure(QStringLiteral("(the job did not finish in time)"));
    return watch.result();
}

/// The PDF file at path, read as the window reads it: in child processes of this program.
inline LoadResult read_pdf(const QString &path)
{
    ParseJob job;
    job.set_pdf_file(path);
    return run_to_end(job);
}

/// The text file at path, read as the window reads it.
inline LoadResult read_text(const QString &path)
{
    TextFileJob job(path);
    return run_to_end(job);
}

} // namespace zelvo::test

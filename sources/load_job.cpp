#include "sources/load_job.h"

#include <QMetaObject>
#include <QThreadPool>

#include <utility>

namespace zelvo {

LoadJob::LoadJob(QObject *parent) : QObject(parent) {}

void LoadJob::start()
{
    stop();
    ++m_serial;
    begin();
}

void LoadJob::cancel()
{
    ++m_serial;
    stop();
}

void LoadJob::finish(LoadResult result)
{
    stop();
    // Queued, so that the receiver may delete the job at once; a later start or cancel moves
    // the serial on, and the result is then dropped.
    QMetaObject::invokeMethod(
        this,
        [this, at = ++m_serial, result = std::move(result)]() mutable {
            if (m_serial == at)
                Q_EMIT finished(result);
            // Unmapping the pages of a text of hundreds of megabytes holds a thread for tens of
            // milliseconds: when no receiver kept it, it goes on a worker.
            QThreadPool::globalInstance()->start([gone = std::move(result)] {});
        },
        Qt::QueuedConnection);
}

} // namespace zelvo

#include "sources/load_job.h"

#include <QMetaObject>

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
        [this, at = ++m_serial, result = std::move(result)] {
            if (m_serial == at)
                Q_EMIT finished(result);
        },
        Qt::QueuedConnection);
}

} // namespace zelvo

#pragma once

#include <QMetaObject>

#include <utility>

namespace zelvo {

/// Emits job->finished(result) from the event loop, so that the receiver may drop the job at
/// once; not when the job's serial has moved on by then (a new start, or a cancel).
template<typename Job, typename Result>
void finish_later(Job *job, const quint64 &serial, Result result)
{
    QMetaObject::invokeMethod(
        job,
        [job, &serial, at = serial, result = std::move(result)] {
            if (serial == at)
                Q_EMIT job->finished(result);
        },
        Qt::QueuedConnection);
}

} // namespace zelvo

#include "persistence/prefs_writer.h"

#include <QMetaObject>
#include <QObject>
#include <QThreadPool>

#include <atomic>
#include <mutex>
#include <sys/stat.h>
#include <vector>

namespace zelvo {

struct PrefsWriter::Shared
{
    QThreadPool pool; // one thread: the saves are made in the order asked for
    std::mutex mutex;
    std::vector<PrefsChange> kept; // changes not saved yet, oldest first
    std::atomic<long long> file_size{0};
};

namespace {

long long size_of_prefs_file()
{
    struct stat info;
    return ::stat(prefs_path().c_str(), &info) == 0 ? static_cast<long long>(info.st_size) : 0;
}

/// One save's result, handed over once: at once when the caller waits for it, else through
/// the event loop.
struct Delivery
{
    PrefsWriter::Done done;
    PrefsSaveResult result;
    bool delivered = false; // touched on the context's thread only

    void deliver()
    {
        if (delivered)
            return;
        delivered = true;
        if (done)
            done(result);
    }
};

} // namespace

PrefsWriter::PrefsWriter(QObject *context)
    : m_context(context), m_shared(std::make_unique<Shared>())
{
    m_shared->pool.setMaxThreadCount(1);
    m_shared->pool.setExpiryTimeout(-1);
}

PrefsWriter::~PrefsWriter()
{
    finish();
}

std::shared_ptr<const Prefs> PrefsWriter::read_at_start()
{
    std::shared_ptr<const Prefs> prefs = read_prefs_at_start();
    m_shared->file_size = size_of_prefs_file();
    return prefs;
}

std::shared_ptr<const Prefs> PrefsWriter::read()
{
    finish();
    return read_prefs();
}

void PrefsWriter::save(PrefsChange change, Done done)
{
    auto delivery = std::make_shared<Delivery>();
    delivery->done = std::move(done);
    const bool in_background = m_shared->file_size >= PREFS_BACKGROUND_BYTES;
    // The destructor waits for every job, so the shared state and the context outlive them.
    Shared *shared = m_shared.get();
    QObject *context = m_context;
    shared->pool.start([shared, delivery, change = std::move(change), context, in_background] {
        std::vector<PrefsChange> changes;
        {
            const std::lock_guard guard(shared->mutex);
            changes.swap(shared->kept);
        }
        changes.push_back(change);
        delivery->result = save_prefs_changes(changes);
        if (delivery->result.state == PrefsSaveResult::State::not_saved) {
            const std::lock_guard guard(shared->mutex);
            shared->kept = std::move(changes);
        }
        shared->file_size = size_of_prefs_file();
        if (in_background && context)
            QMetaObject::invokeMethod(
                context, [delivery] { delivery->deliver(); }, Qt::QueuedConnection);
    });
    if (!in_background) {
        m_shared->pool.waitForDone();
        delivery->deliver();
    }
}

void PrefsWriter::finish()
{
    m_shared->pool.waitForDone();
}

} // namespace zelvo

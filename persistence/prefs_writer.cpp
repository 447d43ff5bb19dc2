#include "persistence/prefs_writer.h"

#include <QMetaObject>
#include <QObject>
#include <QThreadPool>

#include <atomic>
#include <cstdint>
#include <deque>
#include <mutex>
#include <sys/stat.h>
#include <utility>
#include <vector>

namespace zelvo {

/// What the window's thread knows: the content of the last save handed over (or of a read) and
/// the changes asked for since, which the file may not hold yet.
struct PrefsWriter::View
{
    std::shared_ptr<const Prefs> base;
    std::deque<std::pair<std::uint64_t, PrefsChange>> unwritten;
    std::uint64_t last_id = 0;

    /// A save handed over: every change up to it is in the file, or, when saving is switched
    /// off, never will be.
    /// Gives the content it held before, which the caller lets go elsewhere than on the
    /// window's thread: freeing a large one takes a while.
    std::shared_ptr<const Prefs> handed_over(std::uint64_t id, const PrefsSaveResult &result)
    {
        if (result.state == PrefsSaveResult::State::not_saved)
            return nullptr;
        while (!unwritten.empty() && unwritten.front().first <= id)
            unwritten.pop_front();
        if (!result.written)
            return nullptr;
        return std::exchange(base, result.written);
    }
};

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
    std::function<void(const PrefsSaveResult &)> done;
    PrefsSaveResult result;
    bool delivered = false; // touched on the context's thread only

    void deliver()
    {
        if (delivered)
            return;
        delivered = true;
        done(result);
    }
};

// The keys the window reads while a save is under way, besides the bookmarks of one document.
constexpr const char *VIEW_KEYS[] = {"geometry", "context_lines", "context_panel_open",
                                     "doc_positions", "recent_sources"};

} // namespace

PrefsWriter::PrefsWriter(QObject *context)
    : m_context(context), m_view(std::make_shared<View>()), m_shared(std::make_unique<Shared>())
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
    m_view->base = read_prefs_at_start();
    m_shared->file_size = size_of_prefs_file();
    return m_view->base;
}

std::shared_ptr<const Prefs> PrefsWriter::read(std::string_view doc_fp)
{
    if (m_view->unwritten.empty()) {
        m_view->base = read_prefs();
        return m_view->base;
    }
    // Saves are under way: what they will write is made to a copy of what the window may need
    // of the last content handed over, rather than waiting for them.
    if (!m_view->base)
        m_view->base = read_prefs();
    const Prefs &base = *m_view->base;
    auto view = std::make_shared<Prefs>(Prefs::object());
    for (const char *key : VIEW_KEYS)
        if (const auto it = base.find(key); it != base.end())
            (*view)[key] = *it;
    if (const auto all = base.find("doc_bookmarks"); all != base.end() && all->is_object())
        if (const auto entry = all->find(doc_fp); entry != all->end())
            (*view)["doc_bookmarks"][std::string(doc_fp)] = *entry;
    for (const auto &[id, change] : m_view->unwritten)
        if (change)
            change(*view);
    return view;
}

void PrefsWriter::save(PrefsChange change, Done done)
{
    const std::uint64_t id = ++m_view->last_id;
    m_view->unwritten.emplace_back(id, change);
    auto delivery = std::make_shared<Delivery>();
    // While the view lives, so does the writer: it is its only owner, on this same thread.
    delivery->done = [view = std::weak_ptr<View>(m_view), shared = m_shared.get(), id,
                      done = std::move(done)](const PrefsSaveResult &result) {
        const std::shared_ptr<View> known = view.lock();
        if (!known)
            return; // the writer is gone
        if (std::shared_ptr<const Prefs> old = known->handed_over(id, result))
            shared->pool.start([old = std::move(old)]() mutable { old.reset(); });
        if (done)
            done(result);
    };
    const bool in_background = m_context && m_shared->file_size >= PREFS_BACKGROUND_BYTES;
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
        if (in_background)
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

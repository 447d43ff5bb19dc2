#pragma once

#include "persistence/prefs_store.h"

#include <functional>
#include <memory>
#include <string_view>

class QObject;

namespace zelvo {

/// The saves of one window, made in the order they are asked for on one background thread, so
/// that a large preferences file is never written on the window's thread. While the file is
/// small (under PREFS_BACKGROUND_BYTES) a save is finished when save() returns. A change that
/// could not be saved (the file unreadable, the disk full, the lock not taken) is kept and made
/// again, before the newer ones, at the next save.
class PrefsWriter
{
public:
    /// context: the object on whose thread the results of background saves are handed over; it
    /// must outlive the writer. Without one every save is finished when save() returns.
    explicit PrefsWriter(QObject *context);
    /// Waits for the saves asked for.
    ~PrefsWriter();
    PrefsWriter(const PrefsWriter &) = delete;
    PrefsWriter &operator=(const PrefsWriter &) = delete;

    /// read_prefs_at_start; call it before anything else.
    std::shared_ptr<const Prefs> read_at_start();

    /// The preferences as the saves asked for so far leave them, without waiting for them:
    /// read_prefs when none is under way; else the content of the last save handed over with
    /// the changes asked for since made to it, holding only what the window reads ("geometry",
    /// the context settings, "doc_positions", "recent_sources") and the bookmarks of doc_fp.
    std::shared_ptr<const Prefs> read(std::string_view doc_fp = {});

    using Done = std::function<void(const PrefsSaveResult &)>;

    /// Saves change (and any kept from before) with save_prefs_changes; done, when given, gets
    /// the result: before save() returns while the file is small, else later from the event
    /// loop of the context's thread.
    void save(PrefsChange change, Done done = {});

    /// Waits until every save asked for is written or has failed.
    void finish();

private:
    struct View;
    struct Shared;
    QObject *m_context;
    std::shared_ptr<View> m_view; // the context's thread only
    std::unique_ptr<Shared> m_shared;
};

/// Files at least this large are written in the background.
inline constexpr long long PREFS_BACKGROUND_BYTES = 2 * 1024 * 1024;

} // namespace zelvo

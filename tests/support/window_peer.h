#pragma once

// The one inside view of the main window that tests, benchmarks and the screenshot tool get.
// Everything a user sees is reached through object names, keys, clicks and signals; this peer
// gives only what no widget shows exactly (the reader state behind the display, the pending
// timers) and the knobs that shorten a test's waits or point the window at test files.

#include "app/load_session.h"
#include "app/rsvp_app.h"
#include "core/latest_work.h"
#include "core/reading_session.h"

#include <QStringList>

#include <optional>
#include <string>
#include <vector>

namespace zelvo {

class RSVPAppPeer
{
public:
    // --- reader state ---
    static const WordList &words(const RSVPApp &app) { return app._reading->words(); }
    static qsizetype index(const RSVPApp &app) { return app._reading->index(); }
    static bool playing(const RSVPApp &app) { return app._reading->playing(); }
    static const QString &doc_fp(const RSVPApp &app) { return app._reading->doc_fp(); }
    /// Whether a tick is pending.
    static bool tick_armed(const RSVPApp &app) { return app._reading->after_id().has_value(); }
    /// The current document's bookmarks, in the order the list shows them.
    static std::vector<Bookmark> bookmarks(const RSVPApp &app) { return app._bookmarks; }
    /// The delay of the word on screen, from the pacing controls as they stand.
    static int delay_ms(const RSVPApp &app) { return app._delay_ms(); }
    /// Redraws the progress readout alone, for the word at index(); a benchmark times it.
    static void update_progress_readout(RSVPApp &app) { app._update_progress_label(); }

    /// Whether a text is being made ready on a worker, for a Prepare or a load.
    static bool preparing(const RSVPApp &app) { return app._preparing->busy(); }

    // --- loads ---
    static bool load_running(const RSVPApp &app) { return app._load_running(); }
    /// The limits of the children that read documents, and how many share a PDF.
    static void set_worker_limits(RSVPApp &app, const WorkerLimits &limits, int pdf_workers = 0)
    {
        app._worker_limits = limits;
        app._pdf_workers = pdf_workers;
    }
    /// The program's arguments, as main hands them over.
    static void open_arguments(RSVPApp &app, const QStringList &arguments)
    {
        app._open_arguments(arguments);
    }
    /// The process ids of the children at work for the running load; none when no load runs.
    static QList<qint64> load_worker_pids(const RSVPApp &app)
    {
        return app._session ? app._session->job().worker_pids() : QList<qint64>();
    }
    /// Whether the running load's text has arrived and goes into the window.
    static bool load_handing_over(const RSVPApp &app)
    {
        return app._session && app._session->handing_over();
    }
    /// What fills the paste area once the running load's text has arrived, for its knobs and
    /// its signals; null when no load runs.
    static PasteAreaFill *load_paste_fill(RSVPApp &app)
    {
        return app._session ? &app._session->paste_fill : nullptr;
    }

    // --- geometry ---
    static const std::optional<std::string> &saved_geometry(const RSVPApp &app)
    {
        return app._saved_geometry;
    }
    static const std::optional<std::string> &last_stable_geometry(const RSVPApp &app)
    {
        return app._last_stable_geometry;
    }
    /// Whether a geometry snapshot is pending.
    static bool snapshot_pending(const RSVPApp &app) { return app._geom_save_after.has_value(); }

    // --- knobs ---
    /// Texts longer than this many UTF-16 units are prepared on a worker; 0 sends every one.
    static void set_prepare_in_place_limit(RSVPApp &app, qsizetype units)
    {
        app._prepare_in_place_limit = units;
    }
    static void set_position_save_interval(RSVPApp &app, qint64 ms)
    {
        app._position_save_interval_ms = ms;
    }
    static void set_about_picture_path(RSVPApp &app, const QString &path)
    {
        app._about_picture_path = path;
    }
    /// The About picture's file, which a test build has no copy of to show.
    static const QString &about_picture_path(const RSVPApp &app) { return app._about_picture_path; }
};

} // namespace zelvo

#pragma once

// One load of outside text while it runs: the job behind it, and the guard that keeps
// everything the user does away from the window until it ends, but Esc and the "Cancel"
// button, which end it, and quitting, which ends it and then closes the window.

#include "persistence/reading_places.h"
#include "sources/load_job.h"
#include "ui/paste_fill.h"

#include <QKeyEvent>
#include <QMenu>
#include <QObject>
#include <QPointer>
#include <QPushButton>
#include <QString>
#include <QTimer>

#include <memory>

namespace zelvo {

class RSVPApp;

class LoadSession : public QObject
{
    Q_OBJECT
public:
    /// The texts of one source.
    struct Source
    {
        QString start_status;   ///< "Loading URL…"
        QString box_title;      ///< "Load URL"
        QString failure_status; ///< "URL load failed."
        /// The loader's message for running out of memory.
        const char *out_of_memory = nullptr;
        /// What is remembered among the recent sources once the load succeeds.
        SourceKind kind = SourceKind::text;
        QString where;
    };

    /// Holds the window's input back and shows its cancel button until close(); the job is
    /// started by whoever listens to it.
    LoadSession(RSVPApp &window, QPushButton *cancel, Source source, std::unique_ptr<LoadJob> job);
    ~LoadSession() override;

    const Source &source() const { return m_source; }
    LoadJob &job() { return *m_job; }
    const LoadJob &job() const { return *m_job; }

    /// Stops whatever still runs and gives the window back to the user.
    void close();
    /// The text has arrived and goes into the window: from now on the load cannot be
    /// cancelled, and input stays held back until it is prepared.
    void hand_over();
    bool handing_over() const { return m_handing_over; }

    PasteAreaFill paste_fill;

    /// Puts the load's progress on the status line, a text at most every tenth of a second:
    /// a book's pages come faster than anyone reads them, and each new text costs the window a
    /// layout pass. A text held back shows when the interval ends; the last step, at once.
    void show_progress(QString text, bool last);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    bool in_window(QObject *object) const;
    /// object as one of the window's menus (a menu of its menu bar, or a submenu of one).
    const QMenu *window_menu(QObject *object) const;
    /// Whether event, sent to one of the window's menus, would choose an item but Quit.
    bool chooses_held_item(const QMenu &menu, const QEvent *event) const;
    /// Whether key is the shortcut of the window's Quit item.
    bool is_quit_key(const QKeyEvent *key) const;

    RSVPApp &m_window;
    /// The window's "Cancel" button, which may go before this session when the window closes.
    QPointer<QPushButton> m_cancel;
    Source m_source;
    std::unique_ptr<LoadJob> m_job;
    bool m_open = true;
    bool m_handing_over = false;
    QTimer m_progress_interval;
    QString m_progress_pending; ///< the newest progress text, not shown yet
};

} // namespace zelvo

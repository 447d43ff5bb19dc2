// The word display and the context panel: what is shown whenever the position changes.
#include "app/rsvp_app.h"

#include "core/context_span.h"
#include "core/pivot.h"
#include "core/reading_session.h"
#include "persistence/prefs_store.h"
#include "ui/bookmark_list.h"
#include "ui/context_view.h"
#include "ui/real_slider.h"
#include "ui/word_display.h"

#include <QFutureWatcher>
#include <QPromise>
#include <QScopedValueRollback>
#include <QThreadPool>
#include <QTimer>

#include <algorithm>
#include <cmath>

namespace zelvo {

void RSVPApp::_show_current_word()
{
    if (_reading->empty()) {
        _clear_display();
        return;
    }
    const qsizetype index = _reading->index();
    // A word too long for the display comes in parts, each laid out as a word of its own.
    word_text->show_line(pivot_for_word(_reading->shown_text()));
    {
        const QScopedValueRollback suppress(_progress_suppress, true);
        progress_scale->set_value(double(index + 1));
    }
    _update_progress_label();
    _update_context_display();
}

void RSVPApp::_clear_display()
{
    word_text->clear_line();
    context_text->clear_span();
    _configure_progress_scale_range();
    _update_progress_label();
}

void RSVPApp::_update_context_display()
{
    if (_reading->empty()) {
        context_text->clear_span();
        return;
    }
    context_text->show_span(
        context_span(_reading->words(), _reading->index(), _reading->chunk_last()));
    // Centred once the area has been laid out; every rebuild queues its own centring.
    QTimer::singleShot(0, this, &RSVPApp::_scroll_context_to_center_current);
}

void RSVPApp::_scroll_context_to_center_current()
{
    context_text->center_on_tag();
}

void RSVPApp::_apply_context_panel_visibility()
{
    _keep_word_still([this] { _reader_panel->set_context_open(_context_panel_open); });
    if (_context_panel_open && !_reading->empty())
        QTimer::singleShot(0, this, &RSVPApp::_scroll_context_to_center_current);
}

void RSVPApp::_toggle_context_panel()
{
    _context_panel_open = !_context_panel_open;
    _apply_context_panel_visibility();
    _save_prefs([open = _context_panel_open](Prefs &prefs) {
        set_prefs_keys(prefs, Prefs{{"context_panel_open", open}});
    });
}

void RSVPApp::_on_context_lines_scale(const QString &value)
{
    bool ok = false;
    const double v = value.toDouble(&ok);
    if (!ok || std::isnan(v))
        return;
    const double held =
        std::clamp(v, double(CONTEXT_TEXT_LINES_MIN), double(CONTEXT_TEXT_LINES_MAX));
    const int n = int(std::nearbyint(held)); // an exact half goes to the even count
    if (n == _context_lines)
        return;
    _context_lines = n;
    context_text->set_lines(n);
    if (!_reading->empty())
        _update_context_display();
    _save_prefs([n](Prefs &prefs) { set_prefs_keys(prefs, Prefs{{"context_lines", n}}); });
}

namespace {

// A document with more stored bookmarks than this has them read on a worker thread: a
// million take the better part of a second to convert and order.
constexpr std::size_t BOOKMARKS_READ_AT_ONCE = 10'000;

std::size_t stored_bookmark_count(const Prefs &prefs, const std::string &doc_fp)
{
    const auto all = prefs.find("doc_bookmarks");
    if (all == prefs.end() || !all->is_object())
        return 0;
    const auto entry = all->find(doc_fp);
    return entry != all->end() && entry->is_array() ? entry->size() : 0;
}

} // namespace

void RSVPApp::_load_doc_bookmarks()
{
    const std::string doc_fp = _reading->doc_fp().toStdString();
    const auto words = static_cast<long long>(_reading->words().size());
    std::shared_ptr<const Prefs> prefs = _prefs_writer->read(doc_fp);
    const std::uint64_t generation = ++_bookmarks_generation;
    if (stored_bookmark_count(*prefs, doc_fp) <= BOOKMARKS_READ_AT_ONCE) {
        _bookmarks = bookmarks_for_document(*prefs, doc_fp, words);
        _refresh_bookmark_list();
        return;
    }
    _bookmarks.clear();
    _refresh_bookmark_list();
    auto promise = std::make_shared<QPromise<std::vector<Bookmark>>>();
    auto *watcher = new QFutureWatcher<std::vector<Bookmark>>(this);
    connect(watcher, &QFutureWatcherBase::finished, this, [this, watcher, generation] {
        watcher->deleteLater();
        if (generation != _bookmarks_generation || watcher->future().resultCount() == 0)
            return; // another document came meanwhile
        std::vector<Bookmark> read = watcher->future().takeResult();
        // Bookmarks added while the list was read join it; those removed meanwhile were
        // among these only.
        for (Bookmark &added : _bookmarks)
            insert_bookmark(read, std::move(added));
        _bookmarks = std::move(read);
        _refresh_bookmark_list();
    });
    watcher->setFuture(promise->future());
    QThreadPool::globalInstance()->start([promise, prefs = std::move(prefs), doc_fp, words] {
        promise->start();
        try {
            promise->addResult(bookmarks_for_document(*prefs, doc_fp, words));
        } catch (const std::bad_alloc &) {
            // Too many to hold: the document shows none, as with an unreadable entry.
        }
        promise->finish();
    });
}

void RSVPApp::_refresh_bookmark_list()
{
    if (_reading->empty()) {
        bookmark_listbox->show_rows(0, {});
        return;
    }
    const auto count = static_cast<long long>(_reading->words().size());
    // _bookmarks is kept in bookmark order, so its rows stand in that order. A row's text is
    // made when it is drawn; every change of _bookmarks refreshes the list.
    bookmark_listbox->show_rows(int(_bookmarks.size()), [this, count](int row) {
        const auto at = std::size_t(row);
        return at < _bookmarks.size()
                   ? QString::fromStdString(bookmark_row_text(_bookmarks[at], count))
                   : QString();
    });
}

} // namespace zelvo

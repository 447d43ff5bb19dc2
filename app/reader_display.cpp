// The word display and the context panel: what is shown whenever the position changes.
#include "app/rsvp_app.h"

#include "app/flag_guard.h"
#include "core/context_span.h"
#include "core/pivot.h"
#include "persistence/prefs_store.h"
#include "ui/context_view.h"
#include "ui/disclosure_label.h"
#include "ui/real_slider.h"
#include "ui/word_display.h"

#include <QLabel>
#include <QListWidget>
#include <QTimer>

#include <algorithm>
#include <cmath>

namespace zelvo {

void RSVPApp::_show_current_word()
{
    if (_words.empty()) {
        _clear_display();
        return;
    }
    _index = std::clamp<qsizetype>(_index, 0, _words.size() - 1);
    word_text->show_line(pivot_for_word(_words[_index]));
    {
        const FlagGuard suppress(_progress_suppress);
        progress_scale->set_value(double(_index + 1));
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
    if (_words.empty()) {
        context_text->clear_span();
        return;
    }
    context_text->show_span(context_span(_words, _index));
    // Centred once the area has been laid out; every rebuild queues its own centring.
    QTimer::singleShot(0, this, &RSVPApp::_scroll_context_to_center_current);
}

void RSVPApp::_scroll_context_to_center_current()
{
    context_text->center_on_tag();
}

void RSVPApp::_apply_context_panel_visibility()
{
    _context_disclosure->set_open(_context_panel_open);
    // The body keeps its place in the reader panel's layout, directly under the context
    // header, so hiding takes it out and showing puts it back there.
    context_body->setVisible(_context_panel_open);
    if (_context_panel_open && !_words.empty())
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
    _context_lines_label->setText(QString::number(n));
    if (n == _context_lines)
        return;
    _context_lines = n;
    context_text->set_lines(n);
    if (!_words.empty())
        _update_context_display();
    _save_prefs([n](Prefs &prefs) { set_prefs_keys(prefs, Prefs{{"context_lines", n}}); });
}

void RSVPApp::_load_doc_bookmarks()
{
    _bookmarks =
        bookmarks_for_document(*_prefs_writer->read(_doc_fp.toStdString()), _doc_fp.toStdString(),
                               static_cast<long long>(_words.size()));
    _refresh_bookmark_list();
}

void RSVPApp::_refresh_bookmark_list()
{
    bookmark_listbox->clear();
    if (_words.empty())
        return;
    const auto count = static_cast<long long>(_words.size());
    // _bookmarks is kept in bookmark order, so its rows stand in that order.
    for (const Bookmark &bookmark : _bookmarks)
        bookmark_listbox->addItem(QString::fromStdString(bookmark_row_text(bookmark, count)));
}

} // namespace zelvo

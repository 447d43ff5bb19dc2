// Remembered reading positions: each document's place is written under its fingerprint, so
// that "Go to last position" and reopening a recent source can go back to it; and the jump
// to a word double-clicked in the context text.
#include "app/rsvp_app.h"

#include "core/context_span.h"
#include "persistence/prefs_store.h"
#include "ui/context_view.h"

#include <QAction>
#include <QTimer>

#include <algorithm>

namespace zelvo {

void RSVPApp::_setup_position_saving()
{
    _position_save_timer = new QTimer(this);
    _position_save_timer->setObjectName(QStringLiteral("position_save_timer"));
    _position_save_timer->setSingleShot(true);
    connect(_position_save_timer, &QTimer::timeout, this, &RSVPApp::_save_doc_position);
    _position_clock.start();
    connect(context_text, &ContextView::double_clicked, this, &RSVPApp::_on_context_double_click);
}

void RSVPApp::_load_doc_position()
{
    _last_position.reset();
    if (!_words.empty())
        _last_position =
            doc_position_for(*_prefs_writer->read(_doc_fp.toStdString()), _doc_fp.toStdString(),
                             static_cast<long long>(_words.size()));
    // Prepare starts at word 1, which is not a place the reader stopped at: leaving the text
    // there keeps the stored position for next time.
    _saved_position = std::make_pair(_doc_fp, qsizetype(0));
    _position_moved = false;
    if (last_position_action)
        last_position_action->setEnabled(_last_position.has_value());
}

void RSVPApp::_schedule_position_save(int delay_ms)
{
    // Called before a step or seek moves: a reader who went back to word 1 has moved too.
    if (!_saved_position || _saved_position->first != _doc_fp || _saved_position->second != _index)
        _position_moved = true;
    if (_position_save_timer)
        _position_save_timer->start(delay_ms);
}

void RSVPApp::_save_doc_position()
{
    _position_clock.restart();
    if (PrefsChange change = _doc_position_change())
        _save_prefs(std::move(change));
}

PrefsChange RSVPApp::_doc_position_change()
{
    if (_position_save_timer)
        _position_save_timer->stop();
    if (_doc_fp.isEmpty() || _words.empty())
        return {};
    if (!_position_moved && _saved_position && _saved_position->first == _doc_fp &&
        _saved_position->second == _index)
        return {};
    _saved_position = std::make_pair(_doc_fp, _index);
    _position_moved = false;
    // Made to the file's content at the save, so that the positions another window stored
    // meanwhile stay.
    return [doc_fp = _doc_fp.toStdString(), index = static_cast<long long>(_index),
            words = static_cast<long long>(_words.size())](Prefs &prefs) {
        set_prefs_keys(prefs,
                       Prefs{{"doc_positions", doc_positions_with(prefs, doc_fp, index, words)}});
    };
}

void RSVPApp::_go_to_last_position()
{
    if (_words.empty() || !_last_position)
        return;
    _pause();
    const qsizetype count = _words.size();
    _index = qsizetype(std::clamp<long long>(*_last_position, 0, count - 1));
    _show_current_word();
    _set_status(QStringLiteral("Last position: word %1 of %2").arg(_index + 1).arg(count));
}

void RSVPApp::_on_context_double_click(int position)
{
    if (_words.empty())
        return;
    // The context text is the span around _index, rebuilt with every word shown.
    const std::optional<qsizetype> word = context_word_at(_words, _index, position);
    if (!word)
        return;
    _pause();
    _index = *word;
    _show_current_word();
    _set_status(QStringLiteral("Word %1 of %2").arg(_index + 1).arg(_words.size()));
}

} // namespace zelvo

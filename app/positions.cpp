// Remembered reading positions: each document's place, and the furthest place read, are
// written under its fingerprint, so that every Prepare of the same text goes on there and
// "Go to last position" and "Go to furthest position" can go back; and the jump to a word
// double-clicked in the context text.
#include "app/rsvp_app.h"

#include "core/context_span.h"
#include "core/progress.h"
#include "core/reading_session.h"
#include "persistence/prefs_store.h"

#include <QAction>
#include <QLocale>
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
}

void RSVPApp::_load_doc_position()
{
    _last_position.reset();
    _furthest_position = -1;
    if (!_reading->empty()) {
        const std::string doc_fp = _reading->doc_fp().toStdString();
        const std::shared_ptr<const Prefs> prefs = _prefs_writer->read(doc_fp);
        const auto words = static_cast<long long>(_reading->words().size());
        _last_position = doc_position_for(*prefs, doc_fp, words);
        _furthest_position = qsizetype(doc_furthest_for(*prefs, doc_fp, words).value_or(-1));
    }
    // Prepare starts at word 1, which is not a place the reader stopped at: leaving the text
    // there keeps the stored position for next time.
    _saved_position = std::make_pair(_reading->doc_fp(), qsizetype(0));
    _position_moved = false;
    if (last_position_action)
        last_position_action->setEnabled(_last_position.has_value());
}

void RSVPApp::_resume_doc_position()
{
    if (!_last_position || *_last_position <= 0 || _reading->empty() ||
        !_reading->_move_to(qsizetype(*_last_position)))
        return;
    // The text stands where the file says it was left: nothing new to write.
    _saved_position = std::make_pair(_reading->doc_fp(), _reading->index());
    _position_moved = false;
    const qsizetype count = _reading->words().size();
    const qsizetype position = _reading->index() + 1;
    _set_status(
        QStringLiteral("Ready: %1 words. Continuing at word %2 (%3%); Home goes to the start.")
            .arg(count)
            .arg(QLocale().toString(qlonglong(position)))
            .arg(progress_percent(position, count)));
}

void RSVPApp::_schedule_position_save(int delay_ms)
{
    // Called before a step or seek moves: a reader who went back to word 1 has moved too.
    if (!_saved_position || _saved_position->first != _reading->doc_fp() ||
        _saved_position->second != _reading->index())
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
    const QString &doc_fp = _reading->doc_fp();
    const qsizetype index = _reading->index();
    if (doc_fp.isEmpty() || _reading->empty())
        return {};
    if (!_position_moved && _saved_position && _saved_position->first == doc_fp &&
        _saved_position->second == index)
        return {};
    _saved_position = std::make_pair(doc_fp, index);
    _position_moved = false;
    // Made to the file's content at the save, so that the positions another window stored
    // meanwhile stay.
    return [doc_fp = doc_fp.toStdString(), index = static_cast<long long>(index),
            words = static_cast<long long>(_reading->words().size()),
            furthest = static_cast<long long>(_furthest_position)](Prefs &prefs) {
        set_prefs_keys(prefs, Prefs{{"doc_positions",
                                     doc_positions_with(prefs, doc_fp, index, words, furthest)}});
    };
}

void RSVPApp::_go_to_last_position()
{
    if (!_last_position || !_reading->_move_to(qsizetype(std::max(0LL, *_last_position))))
        return;
    _set_status(QStringLiteral("Last position: word %1 of %2")
                    .arg(_reading->index() + 1)
                    .arg(_reading->words().size()));
}

void RSVPApp::_go_to_furthest_position()
{
    if (_furthest_position < 0 || !_reading->_move_to(_furthest_position))
        return;
    _set_status(QStringLiteral("Furthest position: word %1 of %2")
                    .arg(_reading->index() + 1)
                    .arg(_reading->words().size()));
}

void RSVPApp::_update_furthest_action()
{
    if (!furthest_position_action)
        return;
    const bool beyond = !_reading->empty() && _furthest_position > _reading->index();
    furthest_position_action->setVisible(beyond);
    if (!beyond)
        return;
    const qsizetype position = _furthest_position + 1;
    furthest_position_action->setText(
        QStringLiteral("Go to furthest position (word %1, %2%)")
            .arg(QLocale().toString(qlonglong(position)))
            .arg(progress_percent(position, _reading->words().size())));
}

void RSVPApp::_on_context_double_click(int position)
{
    if (_reading->empty())
        return;
    // The context text is the span around the index, rebuilt with every word shown.
    const std::optional<qsizetype> word =
        context_word_at(_reading->words(), _reading->index(), position);
    if (word)
        _reading->_seek_to_index(*word);
}

} // namespace zelvo

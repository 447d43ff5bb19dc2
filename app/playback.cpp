// Playback as the window offers it: each operation hands on to the reading session, which
// holds the word list, the position and the tick; the window shows what the session says.
#include "app/rsvp_app.h"

#include "core/latest_work.h"
#include "core/prepare_text.h"
#include "core/reading_session.h"
#include "ui/dialogs.h"
#include "ui/real_slider.h"

#include <QAction>
#include <QCheckBox>
#include <QLabel>
#include <QPlainTextEdit>
#include <QScopedValueRollback>
#include <QTextDocument>
#include <QTimer>

#include <algorithm>
#include <cmath>
#include <utility>

namespace zelvo {

namespace {

// The paste area's whole text, character for character. toPlainText() would also turn
// no-break spaces into blanks and line separators into line feeds, which would change the
// document fingerprint; only the area's own paragraph separators stand for line feeds.
QString paste_area_text(const QPlainTextEdit &area)
{
    QString text = area.document()->toRawText();
    text.replace(QChar::ParagraphSeparator, QLatin1Char('\n'));
    return text;
}

} // namespace

void RSVPApp::_bind_reading_session()
{
    ReadingSession *reading = _reading;
    connect(reading, &ReadingSession::word_changed, this, &RSVPApp::_show_current_word);
    connect(reading, &ReadingSession::word_changed, this, [this](qsizetype index) {
        // Every word shown was reached by reading, a step or a seek: the furthest only grows.
        _furthest_position = std::max(_furthest_position, index);
    });
    connect(reading, &ReadingSession::cleared, this, &RSVPApp::_clear_display);
    connect(reading, &ReadingSession::status_changed, this, &RSVPApp::_set_status);
    connect(reading, &ReadingSession::playing_changed, this, [this](bool playing) {
        if (!playing)
            return;
        _collapse_source_for_reading();
        setFocus(Qt::OtherFocusReason);
    });
    connect(reading, &ReadingSession::paused, this, [this] {
        // The Space and arrow keys act on the window afterwards.
        setFocus(Qt::OtherFocusReason);
        // Written once the step, seek or jump that paused has moved the position.
        _schedule_position_save(POSITION_SAVE_DELAY_MS);
        QTimer::singleShot(0, this, &RSVPApp::_update_furthest_action);
    });
    connect(reading, &ReadingSession::ticked, this, [this] {
        // Written between two words, during this word's delay.
        if (_position_clock.hasExpired(_position_save_interval_ms))
            _schedule_position_save(0);
    });
    connect(reading, &ReadingSession::document_about_to_change, this,
            &RSVPApp::_save_doc_position); // the text being replaced keeps its place
    connect(reading, &ReadingSession::document_changed, this, [this] {
        // The word area's start line gives way to the text for good.
        if (continue_hint)
            continue_hint->hide();
        _load_doc_position();
        if (_reading->empty()) {
            ++_bookmarks_generation;
            _bookmarks.clear();
            _refresh_bookmark_list();
            return;
        }
        _load_doc_bookmarks();
        _configure_progress_scale_range();
    });
}

void RSVPApp::_prepare()
{
    // The loaded text itself while the user has not edited it: the area cannot hold some of
    // its characters (a carriage return, U+2029, U+FDD0, U+FDD1 become paragraph breaks) and
    // shows only the start of a giant text.
    QString text = _loaded_text ? *_loaded_text : paste_area_text(*text_in);
    std::vector<qsizetype> ends = _loaded_text ? _loaded_paragraph_ends : std::vector<qsizetype>();
    _play_when_prepared = false;
    if (text.size() <= _prepare_in_place_limit) {
        _preparing->discard();
        _prepare_document(prepare_text(text, ends));
        return;
    }
    // Playback stops at once; the text on screen stays until the new one is ready.
    _pause();
    _preparing->start(
        [text = std::move(text), ends = std::move(ends)] { return prepare_text(text, ends); },
        [this](PreparedText prepared) { _prepare_document(std::move(prepared)); });
}

void RSVPApp::_prepare_document(PreparedText prepared)
{
    _reading->_prepare_document(std::move(prepared));
    _resume_doc_position();
    _update_furthest_action();
    if (std::exchange(_play_when_prepared, false))
        _play();
}

void RSVPApp::_play()
{
    if (_preparing->busy()) {
        _play_when_prepared = true; // the text the user asked for, not the one on screen
        return;
    }
    if (!_reading->_play())
        _dialogs->information(this, QStringLiteral("Play"),
                              QStringLiteral("Prepare text first (Prepare)."));
}

void RSVPApp::_pause()
{
    _play_when_prepared = false;
    _reading->_pause();
}

void RSVPApp::_toggle_play()
{
    if (_reading->playing() || _play_when_prepared)
        _pause();
    else
        _play();
}

void RSVPApp::_tick()
{
    _reading->_tick();
}

void RSVPApp::_back()
{
    _reading->_back();
}

void RSVPApp::_forward()
{
    _reading->_forward();
}

void RSVPApp::_restart()
{
    _reading->_restart();
}

int RSVPApp::_delay_ms() const
{
    return _reading->_delay_ms();
}

void RSVPApp::_configure_progress_scale_range()
{
    const QScopedValueRollback suppress(_progress_suppress, true);
    const qsizetype n = _reading->words().size();
    if (n == 0) {
        progress_scale->set_range(1, 1);
        progress_scale->set_value(1);
        progress_scale->setEnabled(false);
        return;
    }
    progress_scale->set_range(1, double(std::max<qsizetype>(1, n)));
    progress_scale->set_value(double(std::max<qsizetype>(1, std::min(n, _reading->index() + 1))));
    progress_scale->setEnabled(true);
}

void RSVPApp::_on_progress_scale(const QString &value)
{
    if (_progress_suppress || _reading->empty())
        return;
    bool ok = false;
    const double v = value.toDouble(&ok);
    if (!ok || std::isnan(v))
        return;
    const qsizetype count = _reading->words().size();
    // Nearest whole number, an exact half to the even neighbour (the default rounding mode).
    const double rounded = std::nearbyint(std::clamp(v, 1.0, double(count)));
    const qsizetype pos = std::clamp<qsizetype>(qsizetype(rounded), 1, count);
    _seek_to_index(pos - 1);
}

void RSVPApp::_seek_to_index(qsizetype index)
{
    _reading->_seek_to_index(index);
}

void RSVPApp::_go_to_first_word()
{
    _reading->_go_to_first_word();
}

void RSVPApp::_go_to_last_word()
{
    _reading->_go_to_last_word();
}

void RSVPApp::_go_to_previous_sentence()
{
    _reading->_go_to_previous_sentence();
}

void RSVPApp::_go_to_next_sentence()
{
    _reading->_go_to_next_sentence();
}

void RSVPApp::_change_speed(double delta)
{
    // The slider holds the value to its range and notifies as a drag would; playback goes on,
    // and the next word is timed at the new speed.
    wpm_scale->set_value(
        std::clamp(wpm_scale->value() + delta, wpm_scale->minimum(), wpm_scale->maximum()));
}

} // namespace zelvo

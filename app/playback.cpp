// The reader state: prepare, play, pause, step, seek, restart and the tick.
#include "app/rsvp_app.h"

#include "core/pacing.h"
#include "core/sentences.h"
#include "ui/dialogs.h"
#include "ui/real_slider.h"

#include <QCheckBox>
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

void RSVPApp::_prepare()
{
    _pause();
    // The loaded text itself while the user has not edited it: the area cannot hold some of
    // its characters (a carriage return, U+2029, U+FDD0, U+FDD1 become paragraph breaks) and
    // shows only the start of a giant text.
    const QString text = _loaded_text ? *_loaded_text : paste_area_text(*text_in);
    _prepare_document(_doc_text_fingerprint(text), tokenize(text));
}

void RSVPApp::_prepare_document(QString doc_fp, WordList words)
{
    _pause();
    _save_doc_position(); // the text being replaced keeps its place
    _doc_fp = std::move(doc_fp);
    _words = std::move(words);
    _index = 0;
    _pace_counts = count_pace_classes(_words);
    _load_doc_position();
    if (_words.empty()) {
        _bookmarks.clear();
        _refresh_bookmark_list();
        _set_status(QStringLiteral("No words found. Paste text or load URL / PDF / text file."));
        _clear_display();
        return;
    }
    _load_doc_bookmarks();
    _configure_progress_scale_range();
    _set_status(QStringLiteral("Ready: %1 words. Press Play.").arg(_words.size()));
    _show_current_word();
}

void RSVPApp::_play()
{
    if (_words.empty()) {
        _dialogs->information(this, QStringLiteral("Play"),
                              QStringLiteral("Prepare text first (Prepare)."));
        return;
    }
    _playing = true;
    _cancel_timer();
    _set_status(QStringLiteral("Playing… (Pause to stop timer)"));
    _collapse_source_for_reading();
    _arm_tick();
    setFocus(Qt::OtherFocusReason);
}

void RSVPApp::_pause()
{
    _playing = false;
    _cancel_timer();
    if (!_words.empty())
        _set_status(QStringLiteral("Paused."));
    setFocus(Qt::OtherFocusReason);
    // Written once the step, seek or jump that paused has moved the position.
    _schedule_position_save(POSITION_SAVE_DELAY_MS);
}

void RSVPApp::_toggle_play()
{
    if (_playing)
        _pause();
    else
        _play();
}

void RSVPApp::_tick()
{
    if (!_playing || _words.empty())
        return;
    const qsizetype last = _words.size() - 1;
    if (_index >= last) {
        _index = last;
        _show_current_word();
        _pause();
        _set_status(QStringLiteral("End of text."));
        return;
    }
    ++_index;
    _show_current_word();
    // Armed after the update on purpose: each word's delay runs from when it is on screen.
    _arm_tick();
    // Written between two words, during this word's delay.
    if (_position_clock.hasExpired(_position_save_interval_ms))
        _schedule_position_save(0);
}

void RSVPApp::_back()
{
    if (_words.empty())
        return;
    _pause();
    _index = std::max<qsizetype>(0, _index - 1);
    _show_current_word();
    _set_status(QStringLiteral("Stepped back one word."));
}

void RSVPApp::_forward()
{
    if (_words.empty())
        return;
    _pause();
    if (_index >= _words.size() - 1) {
        _set_status(QStringLiteral("Already at last word."));
        return;
    }
    ++_index;
    _show_current_word();
    _set_status(QStringLiteral("Stepped forward one word."));
}

void RSVPApp::_restart()
{
    _pause();
    _index = 0;
    if (_words.empty()) {
        _clear_display();
        return;
    }
    _show_current_word();
    _set_status(QStringLiteral("Restarted at first word."));
}

void RSVPApp::_arm_tick()
{
    _tick_timer->start(_delay_ms());
    _after_id = _tick_timer->timerId();
}

void RSVPApp::_cancel_timer()
{
    if (!_after_id)
        return;
    // Stopping a timer that has fired already is harmless.
    _tick_timer->stop();
    _after_id.reset();
}

int RSVPApp::_delay_ms() const
{
    return word_delay_ms(wpm_scale->value(), long_number_var->isChecked(),
                         long_number_scale->value(), _words[_index]);
}

void RSVPApp::_configure_progress_scale_range()
{
    const QScopedValueRollback suppress(_progress_suppress, true);
    const qsizetype n = _words.size();
    if (n == 0) {
        progress_scale->set_range(1, 1);
        progress_scale->set_value(1);
        progress_scale->setEnabled(false);
        return;
    }
    progress_scale->set_range(1, double(std::max<qsizetype>(1, n)));
    progress_scale->set_value(double(std::max<qsizetype>(1, std::min(n, _index + 1))));
    progress_scale->setEnabled(true);
}

void RSVPApp::_on_progress_scale(const QString &value)
{
    if (_progress_suppress || _words.empty())
        return;
    bool ok = false;
    const double v = value.toDouble(&ok);
    if (!ok || std::isnan(v))
        return;
    const qsizetype count = _words.size();
    // Nearest whole number, an exact half to the even neighbour (the default rounding mode).
    const double rounded = std::nearbyint(std::clamp(v, 1.0, double(count)));
    const qsizetype pos = std::clamp<qsizetype>(qsizetype(rounded), 1, count);
    _seek_to_index(pos - 1);
}

void RSVPApp::_seek_to_index(qsizetype index)
{
    if (_words.empty())
        return;
    const qsizetype count = _words.size();
    _pause();
    _index = std::clamp<qsizetype>(index, 0, count - 1);
    _show_current_word();
    _set_status(QStringLiteral("Word %1 of %2").arg(_index + 1).arg(count));
}

void RSVPApp::_go_to_first_word()
{
    _seek_to_index(0);
}

void RSVPApp::_go_to_last_word()
{
    _seek_to_index(_words.size() - 1);
}

void RSVPApp::_go_to_previous_sentence()
{
    _seek_to_index(previous_sentence_start(_words, _index));
}

void RSVPApp::_go_to_next_sentence()
{
    _seek_to_index(next_sentence_start(_words, _index));
}

void RSVPApp::_change_speed(double delta)
{
    // The slider holds the value to its range and notifies as a drag would; playback goes on,
    // and the next word is timed at the new speed.
    wpm_scale->set_value(
        std::clamp(wpm_scale->value() + delta, wpm_scale->minimum(), wpm_scale->maximum()));
}

} // namespace zelvo

/*
 * Turns a word list into timed steps on screen: a timer tick moves the position on, listeners hear
 * of it by signal, and the next tick is armed with the delay of what is then shown. A change of
 * position sets _index first and then calls _land, which derives the chunk and the word's parts
 * from it; shown text and delays read that state. Jumps pass through _show_at, which pauses before
 * it moves. _timing is derived from pacing, options and pace counts, so it is made anew whenever
 * one of them changes.
 */
#include "core/reading_session.h"

#include "core/pacing.h"
#include "core/sentences.h"
#include "core/tick_timer.h"

#include <algorithm>
#include <climits>
#include <utility>

namespace zelvo {

ReadingSession::ReadingSession(QObject *parent) : QObject(parent), _tick_timer(new TickTimer(this))
{
    _tick_timer->setObjectName(QStringLiteral("tick_timer"));
    connect(_tick_timer, &TickTimer::timeout, this, &ReadingSession::_tick);
    _timing = pace_timing(_pacing, _options, _pace_counts);
}

void ReadingSession::set_pacing(const PaceSettings &settings)
{
    _pacing = settings;
    // A new pace starts its own schedule from the next word on.
    _tick_timer->restart_schedule();
    // A delay per pace class (and a factor per class with long-word time): the time left is
    // then a sum of a few products.
    _timing = pace_timing(_pacing, _options, _pace_counts);
}

void ReadingSession::set_options(const ReadingOptions &options)
{
    _options = options;
    // Held to the range in the stored copy, so options() gives back the value in force: 0 becomes
    // 1.
    _options.words_at_once = std::clamp(_options.words_at_once, 1, WORDS_AT_ONCE_MAX);
    _tick_timer->restart_schedule();
    _timing = pace_timing(_pacing, _options, _pace_counts);
    if (_words.empty())
        return;
    const qsizetype last = _chunk_last;
    // With one word at a time before and after, the screen cannot change, so landing anew is
    // skipped and the part on show stays.
    if (_options.words_at_once > 1 || last != _index) {
        const qsizetype part = _part;
        _land();
        // A word in parts stays alone: the part on show stays.
        if (_chunk_last == _index && last == _index)
            _part = std::min(part, part_count() - 1);
        if (_chunk_last != last)
            Q_EMIT word_changed(_index);
    }
}

int ReadingSession::_delay_ms() const
{
    const long long ms = shown_delay_ms(_pace_counts, _timing, _shown_item());
    // The sum is a long long; a value above INT_MAX is cut to it here, as the conversion to int
    // would not keep it.
    return int(std::clamp<long long>(ms, 0, INT_MAX));
}

long long ReadingSession::time_left_ms() const
{
    if (_words.empty())
        return 0;
    return zelvo::time_left_ms(_pace_counts, _timing, _shown_item());
}

// With single unsplit words, index 2 and end 6, this is the time after word 2 less the time after
// word 5: words 3, 4 and 5. An end beyond the list is cut to its size, which also makes an empty
// list return 0.
long long ReadingSession::time_left_before_ms(qsizetype end) const
{
    end = std::min(end, _words.size());
    if (end <= _index)
        return 0;
    // All that is left, less what comes after the stretch's last word.
    const qsizetype last = end - 1;
    const ShownItem after_last{last, last, _pace_counts.parts_of(last) - 1};
    return time_left_ms() - zelvo::time_left_ms(_pace_counts, _timing, after_last);
}

QString ReadingSession::shown_text() const
{
    if (_words.empty())
        return QString();
    if (_chunk_last > _index)
        return chunk_text(_words, _index, _chunk_last);
    if (_parts.size() <= 1)
        return _words[_index].toString();
    return word_part_text(_words[_index], _parts[std::size_t(_part)]);
}

// Needs _words, _index and the clamped options in place, and sends no signal: callers announce the
// move. An empty list leaves no parts at all.
void ReadingSession::_land()
{
    _part = 0;
    _parts.clear();
    _chunk_last = _index;
    if (_words.empty())
        return;
    if (_options.words_at_once > 1)
        _chunk_last = zelvo::chunk_last(_words, _index, _options.words_at_once);
    // One part for a whole chunk makes part_count() 1, so the next tick leaves the chunk at once.
    if (_chunk_last > _index)
        _parts.assign(1, WordPart{0, _words.utf16_length(_index)});
    else
        _parts = word_parts(_words[_index]);
}

void ReadingSession::_prepare(const QString &text, const std::vector<qsizetype> &paragraph_ends)
{
    _prepare_document(prepare_text(text, paragraph_ends));
}

void ReadingSession::_prepare_document(QString doc_fp, WordList words)
{
    // Counted before the words are moved from.
    PaceCounts counts = count_pace_classes(words);
    _prepare_document(PreparedText{std::move(doc_fp), std::move(words), std::move(counts)});
}

void ReadingSession::_prepare_document(PreparedText prepared)
{
    // Pausing comes while the old words and position still stand, so listeners to both signals can
    // read them. It may also mark a step back as due, which is why that flag is cleared further
    // down.
    _pause();
    Q_EMIT document_about_to_change();
    _doc_fp = std::move(prepared.doc_fp);
    _words = std::move(prepared.words);
    _index = 0;
    _land();
    _step_back_due = false;
    _pace_counts = std::move(prepared.counts);
    // Counts and timing are in place before document_changed, so a listener can ask for times
    // there.
    _timing = pace_timing(_pacing, _options, _pace_counts);
    Q_EMIT document_changed();
    if (_words.empty()) {
        Q_EMIT status_changed(
            QStringLiteral("No words found. Paste text or load URL / PDF / text file."));
        Q_EMIT cleared();
        return;
    }
    Q_EMIT status_changed(QStringLiteral("Ready: %1 words. Press Play.").arg(_words.size()));
    Q_EMIT word_changed(_index);
}

bool ReadingSession::_play()
{
    if (_words.empty())
        return false;
    _playing = true;
    // Play while already playing drops the pending tick, and a fresh one is armed at the end.
    _cancel_timer();
    if (_step_back_due && _options.step_back) {
        const qsizetype start = step_back_start(_words, _index);
        if (start != _index) {
            _index = start;
            _land();
            Q_EMIT word_changed(_index);
        }
    }
    _step_back_due = false;
    Q_EMIT status_changed(QStringLiteral("Playing… (Pause to stop timer)"));
    Q_EMIT playing_changed(true);
    _arm_tick();
    return true;
}

void ReadingSession::_pause()
{
    const bool was_playing = _playing;
    _playing = false;
    // A second pause finds playback stopped already; keeping the old value lets the step back
    // survive it.
    _step_back_due = _step_back_due || was_playing;
    _cancel_timer();
    if (!_words.empty())
        Q_EMIT status_changed(QStringLiteral("Paused."));
    if (was_playing)
        Q_EMIT playing_changed(false);
    Q_EMIT paused();
}

void ReadingSession::_stop()
{
    _playing = false;
    _cancel_timer();
}

bool ReadingSession::_toggle_play()
{
    if (_playing) {
        _pause();
        return true;
    }
    return _play();
}

void ReadingSession::_tick()
{
    if (!_playing || _words.empty())
        return;
    // A word in three parts takes two ticks to reach part 2, and the third tick goes on to the
    // next word.
    if (_part + 1 < part_count()) {
        ++_part;
        Q_EMIT word_changed(_index);
        _arm_next_tick();
        Q_EMIT ticked();
        return;
    }
    const qsizetype last = _words.size() - 1;
    if (_chunk_last >= last) {
        Q_EMIT word_changed(_index);
        // The pause sends "Paused.", so the closing status must follow it to be the one that
        // remains.
        _pause();
        Q_EMIT status_changed(QStringLiteral("End of text."));
        return;
    }
    // From a chunk of words 4 to 6 the next one starts at 7.
    _index = _chunk_last + 1;
    _land();
    Q_EMIT word_changed(_index);
    // Armed after the update, with the delay of the word now on screen, counted from when the
    // last tick was due: the time the update took, or a late tick, comes off this word's wait
    // rather than adding up over the reading.
    _arm_next_tick();
    Q_EMIT ticked();
}

void ReadingSession::_back()
{
    if (_words.empty())
        return;
    // The target is worked out from the current position before _show_at changes it; at word 0 it
    // stays 0.
    _show_at(_options.words_at_once > 1 ? chunk_first_before(_words, _index, _options.words_at_once)
                                        : std::max<qsizetype>(0, _index - 1));
    Q_EMIT status_changed(QStringLiteral("Stepped back one word."));
}

void ReadingSession::_forward()
{
    if (_words.empty())
        return;
    _pause();
    // Nothing moves here, so a step back made due by the pause above stays due.
    if (_chunk_last >= _words.size() - 1) {
        Q_EMIT status_changed(QStringLiteral("Already at last word."));
        return;
    }
    _show_at(_chunk_last + 1);
    Q_EMIT status_changed(QStringLiteral("Stepped forward one word."));
}

void ReadingSession::_restart()
{
    _pause();
    _step_back_due = false;
    _index = 0;
    _land();
    if (_words.empty()) {
        Q_EMIT cleared();
        return;
    }
    Q_EMIT word_changed(_index);
    Q_EMIT status_changed(QStringLiteral("Restarted at first word."));
}

bool ReadingSession::_move_to(qsizetype index)
{
    // An empty list must leave first: the upper bound below would be -1, and std::clamp needs
    // bounds in order.
    if (_words.empty())
        return false;
    _show_at(std::clamp<qsizetype>(index, 0, _words.size() - 1));
    return true;
}

void ReadingSession::_seek_to_index(qsizetype index)
{
    // The number is read after the move and counted from 1: asking for 500 in a list of 120 words
    // gives "Word 120 of 120".
    if (_move_to(index))
        Q_EMIT status_changed(QStringLiteral("Word %1 of %2").arg(_index + 1).arg(_words.size()));
}

void ReadingSession::_go_to_first_word()
{
    _seek_to_index(0);
}

void ReadingSession::_go_to_last_word()
{
    // For an empty list this passes -1, which _move_to turns down.
    _seek_to_index(_words.size() - 1);
}

void ReadingSession::_go_to_previous_sentence()
{
    _seek_to_index(previous_sentence_start(_words, _index));
}

void ReadingSession::_go_to_next_sentence()
{
    // Searches from the chunk's first word, so with words 3 to 6 on screen a sentence starting at
    // 5 is not passed over.
    _seek_to_index(next_sentence_start(_words, _index));
}

void ReadingSession::_show_at(qsizetype index)
{
    _pause();
    // Must follow _pause, which sets the flag when it ends playback; a chosen position is then
    // played from exactly there.
    _step_back_due = false;
    _index = index;
    _land();
    Q_EMIT word_changed(_index);
}

void ReadingSession::_arm_tick()
{
    _tick_timer->start(_delay_ms());
    _after_id = _tick_timer->arming_id();
}

void ReadingSession::_arm_next_tick()
{
    _tick_timer->start_next(_delay_ms());
    _after_id = _tick_timer->arming_id();
}

void ReadingSession::_cancel_timer()
{
    // The id doubles as the mark that a tick was armed. _tick does not clear it on firing, so it
    // may outlast its tick.
    if (!_after_id)
        return;
    // Stopping a timer that has fired already is harmless.
    _tick_timer->stop();
    _after_id.reset();
}

} // namespace zelvo

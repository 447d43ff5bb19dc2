#pragma once

// The reading session: the word list of the prepared text, the position in it, playback and
// its tick timer. It knows no widget; it says what changed through signals, and the window
// shows it.

#include "core/pivot.h"
#include "core/prepare_text.h"
#include "core/progress.h"
#include "core/reading_options.h"
#include "core/reading_pace.h"
#include "core/tokenizer.h"

#include <QObject>
#include <QString>

#include <optional>
#include <vector>

namespace zelvo {

class TickTimer;

class ReadingSession : public QObject
{
    Q_OBJECT
public:
    explicit ReadingSession(QObject *parent = nullptr);

    // --- the state, read-only from outside ---
    const WordList &words() const noexcept { return _words; }
    bool empty() const noexcept { return _words.empty(); }
    /// The position in the word list, counted from 0; 0 while the list is empty.
    qsizetype index() const noexcept { return _index; }
    bool playing() const noexcept { return _playing; }
    /// The fingerprint of the prepared text; empty before the first Prepare.
    const QString &doc_fp() const noexcept { return _doc_fp; }
    /// Which part of the word at the index is on screen, from 0: a word too long for the
    /// display is shown in parts (word_parts), one after the other in its own place in the
    /// list. Every move lands on a word's first part.
    qsizetype part() const noexcept { return _part; }
    /// The last word on screen: the index itself, or the last word of the chunk that starts
    /// at the index when several words are shown at once.
    qsizetype chunk_last() const noexcept { return _chunk_last; }
    /// How many parts the word at the index is shown in; 1 for nearly every word.
    qsizetype part_count() const noexcept { return qsizetype(_parts.size()); }
    /// What is on screen: the word at the index, or its part with the part's hyphen.
    QString shown_text() const;
    /// All parts of all words, each word counted once per part.
    qsizetype total_parts() const { return _pace_counts.total_parts(); }
    /// The pending tick: the tick timer's arming while one is armed.
    std::optional<int> after_id() const noexcept { return _after_id; }

    // --- pacing ---
    /// The pacing controls as they stand; the next word is timed with them.
    void set_pacing(const PaceSettings &settings);
    const PaceSettings &pacing() const noexcept { return _pacing; }
    /// The reading options as they stand; the words on screen are chunked anew at once.
    void set_options(const ReadingOptions &options);
    const ReadingOptions &options() const noexcept { return _options; }
    /// How long what is on screen stays: the word's delay (each of its parts gets it, or with
    /// long-word time a share of it), or the sum of a chunk's words' delays.
    int _delay_ms() const;
    /// The sum of the delays of everything shown after what is on screen.
    long long time_left_ms() const;
    /// The sum of the delays of the whole document.
    long long document_ms() const { return zelvo::document_ms(_pace_counts, _timing); }
    /// The same up to word end (exclusive): what is left of a stretch that ends there.
    long long time_left_before_ms(qsizetype end) const;

    // --- operations ---
    /// Takes text as the new document: its fingerprint and word list, at word 1. Paragraph
    /// ends are where the text shows them, and after the tokens before the given offsets.
    void _prepare(const QString &text, const std::vector<qsizetype> &paragraph_ends = {});
    /// The same for a text whose fingerprint and words are made already.
    void _prepare_document(QString doc_fp, WordList words);
    /// The same for a text made ready already (prepare_text), as on a worker thread.
    void _prepare_document(PreparedText prepared);
    /// Starts playback from the current word; false, with nothing changed, when nothing is
    /// prepared.
    bool _play();
    /// Stops playback. Called before every move of the position, which it announces.
    void _pause();
    /// Ends playback without a word to anyone, as closing the window does.
    void _stop();
    /// Pauses while playing, else plays; false when there was nothing to play.
    bool _toggle_play();
    /// Advances one part, or to the next word after a word's last part, while playing; the
    /// last part of the last word on screen ends playback.
    void _tick();
    void _back();
    void _forward();
    void _restart();
    /// Pauses and goes to the word at index, held to the list: "Word {pos} of {count}".
    /// Nothing at all while nothing is prepared.
    void _seek_to_index(qsizetype index);
    /// Pauses and goes to the word at index, held to the list, leaving the status to the
    /// caller; false while nothing is prepared.
    bool _move_to(qsizetype index);
    void _go_to_first_word();
    void _go_to_last_word();
    void _go_to_previous_sentence();
    void _go_to_next_sentence();

Q_SIGNALS:
    /// The word at index, at part(), is the one to show (a move, a tick or a new document).
    void word_changed(qsizetype index);
    /// The prepared text has no words: nothing is to be shown.
    void cleared();
    /// The status line's text for what an operation did.
    void status_changed(const QString &text);
    void playing_changed(bool playing);
    /// Every pause, before the step, seek or jump that paused moves the position.
    void paused();
    /// A tick advanced while playing, after the new word was shown.
    void ticked();
    /// The last moment of the document being replaced.
    void document_about_to_change();
    /// The new document's words and fingerprint are in place, at word 1, before the first word
    /// is shown and before the ready status.
    void document_changed();

private:
    /// Arms the tick with the delay of what is on screen, from now: a new schedule.
    void _arm_tick();
    /// The same from when the last tick was due, keeping to the schedule.
    void _arm_next_tick();
    void _cancel_timer();
    /// Pauses, moves to index and shows it; index must lie in the list.
    void _show_at(qsizetype index);
    /// Takes the word at the index as the one on show, at its first part, with its chunk.
    void _land();
    ShownItem _shown_item() const { return ShownItem{_index, _chunk_last, _part}; }

    WordList _words;
    qsizetype _index = 0;
    qsizetype _part = 0;
    qsizetype _chunk_last = 0;
    std::vector<WordPart> _parts; ///< of the word at the index; one part at least once prepared
    bool _playing = false;
    std::optional<int> _after_id;
    QString _doc_fp;
    PaceCounts _pace_counts;
    PaceSettings _pacing;
    ReadingOptions _options;
    PaceTiming _timing;
    /// Play goes a few words back first (with step back on): set by a pause of playback,
    /// cleared by every move and by Prepare.
    bool _step_back_due = false;
    /// The one tick timer: one-shot, exact to the microsecond, re-armed for every word.
    TickTimer *_tick_timer;
};

} // namespace zelvo

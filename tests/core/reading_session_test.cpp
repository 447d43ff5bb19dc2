// The reading session without a window: driven through its operations, watched through its
// signals and the one tick timer it owns.
#include "core/reading_session.h"
#include "core/tick_timer.h"

#include <QCoreApplication>
#include <QDeadlineTimer>

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <utility>
#include <vector>

namespace zelvo {
namespace {

/// Everything the session said, in order.
struct Recorder
{
    // The handlers capture this and are connected without a receiver object, so a connection lasts
    // as long as the session does. A Recorder therefore has to stay at its address, uncopied, and
    // the session must emit nothing once the Recorder is gone. It hears only what follows its
    // construction, so a test picks its starting point by where it declares one.
    explicit Recorder(ReadingSession &session)
    {
        QObject::connect(&session, &ReadingSession::word_changed,
                         [this](qsizetype index) { words.push_back(index); });
        QObject::connect(&session, &ReadingSession::status_changed,
                         [this](const QString &text) { statuses.push_back(text); });
        QObject::connect(&session, &ReadingSession::cleared, [this] { ++clears; });
        QObject::connect(&session, &ReadingSession::playing_changed,
                         [this](bool playing) { playing_changes.push_back(playing); });
        // The signal carries no position, so the index is read while the signal is being
        // delivered. The value shows whether the pause was announced before or after the position
        // changed.
        QObject::connect(&session, &ReadingSession::paused,
                         [this, &session] { paused_at.push_back(session.index()); });
        // Read at this moment, the fingerprint is still the outgoing document's, or an empty
        // string when there was none. The same call under document_changed yields the new one.
        QObject::connect(&session, &ReadingSession::document_about_to_change,
                         [this, &session] { replaced.push_back(session.doc_fp()); });
        QObject::connect(&session, &ReadingSession::document_changed,
                         [this, &session] { changed.push_back(session.doc_fp()); });
    }
    // An empty string stands for a session that has said nothing, so back() is not reached on an
    // empty vector.
    QString status() const { return statuses.empty() ? QString() : statuses.back(); }

    // Repeats are kept: a word shown again, at the end of the text or as a further part of a long
    // word, adds its index once more.
    std::vector<qsizetype> words;
    std::vector<QString> statuses;
    int clears = 0;
    std::vector<bool> playing_changes;
    std::vector<qsizetype> paused_at;
    std::vector<QString> replaced;
    std::vector<QString> changed;
};

// The timer is found by type and object name among the session's children, so renaming the object
// breaks every test that reads it. findChild gives null when nothing matches, and the callers use
// the pointer directly.
TickTimer *tick_timer(ReadingSession &session)
{
    return session.findChild<TickTimer *>(QStringLiteral("tick_timer"));
}

/// What must hold after every operation.
void expect_invariants(ReadingSession &session)
{
    const qsizetype count = session.words().size();
    // With no words there is no valid position, and the index must rest at 0 rather than keep its
    // old value.
    if (count == 0)
        EXPECT_EQ(session.index(), 0);
    else
        EXPECT_TRUE(session.index() >= 0 && session.index() < count) << session.index();
    // A tick is pending exactly while playing.
    EXPECT_EQ(session.after_id().has_value(), session.playing());
    EXPECT_EQ(tick_timer(session)->is_active(), session.playing());
    if (session.after_id()) {
        // The id the session holds must belong to the timer's current arming. Each tick arms
        // again, so an id kept from an earlier arming would fail here even though both sides agree
        // that a tick is pending.
        EXPECT_EQ(*session.after_id(), tick_timer(session)->arming_id());
    }
}

// Runs the event loop until the condition holds or the time is up, because the timer can only fire
// while events are processed. The condition is tested before the first pass, so one that already
// holds returns at once.
bool run_until(const std::function<bool()> &done, int timeout_ms = 5000)
{
    const QDeadlineTimer deadline(timeout_ms);
    while (!done() && !deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 5);
    // Asked once more after the loop, so a condition met during the last pass counts even if the
    // deadline expired in that same pass.
    return done();
}

TEST(ReadingSession, Prepare_TakesTheTextAtWordOne)
{
    ReadingSession session;
    Recorder said(session);
    session._prepare(QStringLiteral("One two  three.\n"));

    ASSERT_EQ(session.words().size(), 3);
    EXPECT_EQ(session.words()[0], u"One");
    EXPECT_EQ(session.words()[2], u"three.");
    EXPECT_EQ(session.index(), 0);
    // The fingerprint covers the text as given, with its double blank and line feed, not the words
    // joined again.
    EXPECT_EQ(session.doc_fp(), _doc_text_fingerprint(QStringLiteral("One two  three.\n")));
    EXPECT_EQ(said.status(), QStringLiteral("Ready: 3 words. Press Play."));
    EXPECT_EQ(said.words, std::vector<qsizetype>{0});
    EXPECT_EQ(said.replaced, std::vector<QString>{QString()}) << "no document before";
    EXPECT_EQ(said.changed, std::vector<QString>{session.doc_fp()});
    expect_invariants(session);
}

TEST(ReadingSession, PrepareWithoutWords_ClearsAndSaysSo)
{
    ReadingSession session;
    session._prepare(QStringLiteral("a b"));
    // Moves off word one first; otherwise the index of 0 expected below would hold even if Prepare
    // left the position alone.
    session._seek_to_index(1);
    Recorder said(session);
    session._prepare(QStringLiteral(" \t\n"));

    EXPECT_TRUE(session.empty());
    EXPECT_EQ(session.index(), 0);
    EXPECT_EQ(said.clears, 1);
    EXPECT_TRUE(said.words.empty());
    EXPECT_EQ(said.status(),
              QStringLiteral("No words found. Paste text or load URL / PDF / text file."));
    expect_invariants(session);
}

TEST(ReadingSession, PrepareWhilePlaying_StopsAndLetsTheOldDocumentKeepItsPlace)
{
    ReadingSession session;
    session._prepare(QStringLiteral("a b c d"));
    const QString old_fp = session.doc_fp();
    session._seek_to_index(2);
    ASSERT_TRUE(session._play());
    // Attached after Play, so the list of playing changes holds just the stop that Prepare causes.
    Recorder said(session);
    session._prepare(QStringLiteral("x y"));

    EXPECT_FALSE(session.playing());
    EXPECT_EQ(said.playing_changes, std::vector<bool>{false});
    // The place is taken while the old document is still there.
    EXPECT_EQ(said.paused_at, std::vector<qsizetype>{2});
    EXPECT_EQ(said.replaced, std::vector<QString>{old_fp});
    EXPECT_EQ(session.index(), 0);
    expect_invariants(session);
}

TEST(ReadingSession, PlayWithNothingPrepared_ChangesNothing)
{
    ReadingSession session;
    Recorder said(session);
    EXPECT_FALSE(session._play());
    // Both calls report failure through their result alone: no status is set and no playing change
    // is signalled.
    EXPECT_FALSE(session._toggle_play());
    EXPECT_FALSE(session.playing());
    EXPECT_TRUE(said.statuses.empty());
    EXPECT_TRUE(said.playing_changes.empty());
    expect_invariants(session);
}

TEST(ReadingSession, PlayToTheEnd_ShowsEveryWordThenStops)
{
    ReadingSession session;
    session.set_pacing(PaceSettings{900, false, 2.0});
    session._prepare(QStringLiteral("alpha beta gamma delta"));
    // Attached after Prepare, so word 0, already on screen when Play starts, is missing from the
    // expected list.
    Recorder said(session);
    ASSERT_TRUE(session._play());
    EXPECT_EQ(said.status(), QStringLiteral("Playing… (Pause to stop timer)"));
    expect_invariants(session);

    ASSERT_TRUE(run_until([&] { return !session.playing(); }));
    // The tick that finds the last word on screen shows it once more and ends playback.
    EXPECT_EQ(said.words, (std::vector<qsizetype>{1, 2, 3, 3}));
    EXPECT_EQ(said.playing_changes, (std::vector<bool>{true, false}));
    EXPECT_EQ(said.status(), QStringLiteral("End of text."));
    EXPECT_EQ(session.index(), 3);
    expect_invariants(session);
}

TEST(ReadingSession, EveryTick_RearmsWithTheNewWordsDelay)
{
    ReadingSession session;
    session.set_pacing(PaceSettings{600, false, 2.0});
    // A plain word, a clause end and a sentence end: three different delays.
    session._prepare(QStringLiteral("plain clause, end. last"));
    std::vector<int> intervals;
    // ticked arrives after the timer has been armed again, so the interval read here belongs to
    // the word that has just come on screen, not to the one that left.
    QObject::connect(&session, &ReadingSession::ticked,
                     [&] { intervals.push_back(tick_timer(session)->interval()); });
    ASSERT_TRUE(session._play());
    // The first word is armed by Play and not by a tick, so its delay is checked here and does not
    // appear in intervals.
    EXPECT_EQ(tick_timer(session)->interval(), session._delay_ms());
    EXPECT_TRUE(tick_timer(session)->exact());
    ASSERT_TRUE(run_until([&] { return !session.playing(); }));

    // Four words give three re-arming ticks, for "clause,", "end." and "last". The tick that ends
    // playback adds no entry. This is an ASSERT because the lines below index the vector.
    ASSERT_EQ(intervals.size(), 3u);
    const int base = 100; // 60,000 ms / 600 words
    EXPECT_GT(intervals[0], base) << "the clause end pauses";
    EXPECT_GT(intervals[1], intervals[0]) << "the sentence end pauses longer";
    EXPECT_EQ(intervals[2], base);
}

TEST(ReadingSession, SpeedChangedWhilePlaying_TimesTheNextWord)
{
    ReadingSession session;
    session.set_pacing(PaceSettings{80, false, 2.0});
    session._prepare(QStringLiteral("a b c"));
    ASSERT_TRUE(session._play());
    session.set_pacing(PaceSettings{900, false, 2.0});
    EXPECT_TRUE(session.playing()) << "a speed change does not pause";
    // 60,000 / 900 is 66.67 ms, of which the whole part counts. At the first speed the same word
    // would take 750 ms.
    EXPECT_EQ(session._delay_ms(), 66);
}

// Each word's tick is due its delay after the last one was due, not after the update that
// showed the word; a change of pace, and a new Play, start the schedule again from then.
TEST(ReadingSession, Ticks_KeepToTheScheduleThatPlayStarted)
{
    using std::chrono::milliseconds;
    ReadingSession session;
    session.set_pacing(PaceSettings{300, false, 2.0});
    session._prepare(QStringLiteral("one two, three. four five six seven"));
    TickTimer *tick = tick_timer(session);
    std::vector<TickTimer::clock::time_point> deadlines;
    std::vector<TickTimer::clock::time_point> shown_at;
    std::vector<int> delays;
    QObject::connect(&session, &ReadingSession::word_changed,
                     [&] { shown_at.push_back(TickTimer::clock::now()); });
    QObject::connect(&session, &ReadingSession::ticked, [&] {
        // Taken inside ticked, this is the moment the newly shown word's tick is due, so
        // deadlines[i] and delays[i] both belong to word i.
        deadlines.push_back(tick->deadline());
        delays.push_back(tick->interval());
        // Two ticks plus the entry for Play make three, so this runs while word 2, "three.", is on
        // screen and its tick is already armed. deadlines[2] thus still follows the old schedule,
        // and deadlines[3] is the first one set after the change.
        if (deadlines.size() == 3)
            session.set_pacing(PaceSettings{400, false, 2.0});
    });
    ASSERT_TRUE(session._play());
    // Play itself emits no ticked, so word 0's entries are added by hand to keep the three vectors
    // in step by word index.
    deadlines.push_back(tick->deadline());
    delays.push_back(tick->interval());
    shown_at.push_back(TickTimer::clock::now());
    ASSERT_TRUE(run_until([&] { return !session.playing(); }));
    ASSERT_EQ(deadlines.size(), 7u);
    ASSERT_EQ(shown_at.size(), 8u) << "Play, six ticks and the end";
    for (std::size_t i = 1; i < deadlines.size(); ++i) {
        // Only a lower bound is possible here: the new schedule starts from a clock reading taken
        // no earlier than the one in the word_changed handler. All other gaps are exact, since
        // each deadline is computed from the one before and a late event loop does not shift it.
        if (i == 3) // armed after the change of pace: from when the word was shown
            EXPECT_GE(deadlines[i], shown_at[i] + milliseconds(delays[i]));
        else
            EXPECT_EQ(deadlines[i] - deadlines[i - 1], milliseconds(delays[i])) << "tick " << i;
    }
    // 60,000 / 400 = 150 ms. Word 4, "five", has no punctuation, so its delay is the plain one.
    EXPECT_EQ(delays[4], 150) << "the new pace";
}
TEST(ReadingSession, Moves_HoldToTheListAndSayWhere)
{
    struct Case
    {
        const char *name;
        // Counted from 0, whereas the status text counts from 1: index 3 is reported as "Word 4 of
        // 6".
        qsizetype from;
        std::function<void(ReadingSession &)> move;
        qsizetype to;
        QString status;
    };
    // The text used below has sentences starting at 0 and 3. Targets outside the list are held to
    // its ends, so -5 becomes 0 and 100 becomes 5. From inside a sentence the previous-sentence
    // move goes to that sentence's own start, and only from there to the one before; next-sentence
    // in the last sentence goes to the final word.
    const std::vector<Case> cases{
        {"seek before the start", 2, [](auto &s) { s._seek_to_index(-5); }, 0,
         QStringLiteral("Word 1 of 6")},
        {"seek past the end", 2, [](auto &s) { s._seek_to_index(100); }, 5,
         QStringLiteral("Word 6 of 6")},
        {"back at the first word", 0, [](auto &s) { s._back(); }, 0,
         QStringLiteral("Stepped back one word.")},
        {"back", 3, [](auto &s) { s._back(); }, 2, QStringLiteral("Stepped back one word.")},
        {"forward at the last word", 5, [](auto &s) { s._forward(); }, 5,
         QStringLiteral("Already at last word.")},
        {"forward", 3, [](auto &s) { s._forward(); }, 4,
         QStringLiteral("Stepped forward one word.")},
        {"restart", 4, [](auto &s) { s._restart(); }, 0,
         QStringLiteral("Restarted at first word.")},
        {"first word", 4, [](auto &s) { s._go_to_first_word(); }, 0, QStringLiteral("Word 1 of 6")},
        {"last word", 1, [](auto &s) { s._go_to_last_word(); }, 5, QStringLiteral("Word 6 of 6")},
        {"next sentence", 0, [](auto &s) { s._go_to_next_sentence(); }, 3,
         QStringLiteral("Word 4 of 6")},
        {"next sentence in the last one", 4, [](auto &s) { s._go_to_next_sentence(); }, 5,
         QStringLiteral("Word 6 of 6")},
        {"previous sentence from inside one", 4, [](auto &s) { s._go_to_previous_sentence(); }, 3,
         QStringLiteral("Word 4 of 6")},
        {"previous sentence from its first word", 3, [](auto &s) { s._go_to_previous_sentence(); },
         0, QStringLiteral("Word 1 of 6")},
        {"previous sentence at the start", 0, [](auto &s) { s._go_to_previous_sentence(); }, 0,
         QStringLiteral("Word 1 of 6")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        ReadingSession session;
        session._prepare(QStringLiteral("One two three. Four five six"));
        session._seek_to_index(c.from);
        // Playback runs before each move so that the pause can be observed, including for moves
        // that end where they began. The Recorder comes afterwards to leave Play's own signals
        // out.
        ASSERT_TRUE(session._play());
        Recorder said(session);
        c.move(session);
        EXPECT_EQ(session.index(), c.to);
        EXPECT_EQ(said.status(), c.status);
        EXPECT_FALSE(session.playing()) << "every move pauses";
        // The pause is announced while the position is still the old one.
        ASSERT_FALSE(said.paused_at.empty());
        EXPECT_EQ(said.paused_at.front(), c.from);
        expect_invariants(session);
    }
}

TEST(ReadingSession, MovesWithNothingPrepared_DoNothing)
{
    ReadingSession session;
    Recorder said(session);
    session._back();
    session._forward();
    session._seek_to_index(3);
    session._go_to_last_word();
    session._go_to_next_sentence();
    // The false result tells a caller that no move took place.
    EXPECT_FALSE(session._move_to(2));
    session._tick();
    EXPECT_EQ(session.index(), 0);
    EXPECT_TRUE(said.words.empty());
    EXPECT_TRUE(said.statuses.empty());
    expect_invariants(session);
}

TEST(ReadingSession, PauseAndToggle)
{
    ReadingSession session;
    session._prepare(QStringLiteral("a b c"));
    Recorder said(session);
    EXPECT_TRUE(session._toggle_play());
    EXPECT_TRUE(session.playing());
    expect_invariants(session);
    // The result is true although playback stops: it says that the toggle was carried out, not
    // that the session is now playing.
    EXPECT_TRUE(session._toggle_play());
    EXPECT_FALSE(session.playing());
    EXPECT_EQ(said.status(), QStringLiteral("Paused."));
    EXPECT_EQ(said.playing_changes, (std::vector<bool>{true, false}));
    expect_invariants(session);
    // A tick that arrives after the pause does nothing.
    session._tick();
    EXPECT_EQ(session.index(), 0);
}

TEST(ReadingSession, TimeLeft_CountsTheWordsAfterTheIndex)
{
    ReadingSession session;
    session.set_pacing(PaceSettings{600, false, 2.0});
    session._prepare(QStringLiteral("a b c d"));
    // The word on screen is left out: three words follow "a" at 100 ms each. After the change to
    // 300 words per minute the same three take 200 ms each.
    EXPECT_EQ(session.time_left_ms(), 300);
    session._go_to_last_word();
    EXPECT_EQ(session.time_left_ms(), 0);
    session.set_pacing(PaceSettings{300, false, 2.0});
    session._go_to_first_word();
    EXPECT_EQ(session.time_left_ms(), 600);
}

TEST(ReadingSession, LongWord_ShowsItsPartsInTurnForItsDelay)
{
    ReadingSession session;
    session.set_pacing(PaceSettings{900, false, 2.0});
    // 50 letters and a full stop are too long to show at once and are split into 25 letters with
    // an added hyphen, then 25 with the full stop.
    const QString long_word = QString(50, u'x') + u'.';
    session._prepare(u"first "_qs + long_word + u" last"_qs);
    std::vector<std::pair<qsizetype, QString>> shown;
    std::vector<int> intervals;
    std::vector<long long> left;
    // Both parts carry the same word index, so the text on screen is recorded beside it to tell
    // them apart.
    QObject::connect(&session, &ReadingSession::word_changed, [&](qsizetype index) {
        shown.emplace_back(index, session.shown_text());
        left.push_back(session.time_left_ms());
    });
    QObject::connect(&session, &ReadingSession::ticked,
                     [&] { intervals.push_back(tick_timer(session)->interval()); });
    // At 900 words per minute a plain word takes 66 ms and a sentence end 146. Each part gets the
    // full 146, so 146 + 146 + 66 = 358 ms are still to come after "first".
    EXPECT_EQ(session.time_left_ms(), 2 * 146 + 66) << "two parts of a sentence end, a word";
    ASSERT_TRUE(session._play());
    ASSERT_TRUE(run_until([&] { return !session.playing(); }));
    const std::vector<std::pair<qsizetype, QString>> expected = {{1, QString(25, u'x') + u'-'},
                                                                 {1, QString(25, u'x') + u'.'},
                                                                 {2, u"last"_qs},
                                                                 {2, u"last"_qs}};
    EXPECT_EQ(shown, expected);
    EXPECT_EQ(intervals, (std::vector<int>{146, 146, 66})) << "each part for the word's delay";
    // One entry for each word_changed: on the first part the second part and "last" remain, on the
    // second only "last". The closing repeat of the last word gives the final 0.
    EXPECT_EQ(left, (std::vector<long long>{146 + 66, 66, 0, 0}));

    // Every move lands on a word's first part; the index counts the word once.
    for (const auto &move : std::vector<std::function<void()>>{[&] { session._back(); },
                                                               [&] { session._seek_to_index(1); },
                                                               [&] {
                                                                   session._go_to_first_word();
                                                                   session._forward();
                                                               }}) {
        // Starts every round from word 2, so that a single step back reaches the long word from
        // behind, while the third move reaches it from the front.
        session._go_to_last_word();
        move();
        EXPECT_EQ(session.index(), 1);
        EXPECT_EQ(session.part(), 0);
        EXPECT_EQ(session.part_count(), 2);
        EXPECT_EQ(session.shown_text(), QString(25, u'x') + u'-');
        expect_invariants(session);
    }
    // Parts exist only on screen. Splitting adds nothing to the word list, so indices and counts
    // stay those of the text.
    EXPECT_EQ(session.words().size(), 3);
}

} // namespace
} // namespace zelvo

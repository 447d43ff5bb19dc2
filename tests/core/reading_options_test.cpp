// The reading options: paragraph ends, long-word time, chunks and step back, and the time left
// with every combination of them, through the rules and through the reading session.
#include "core/reading_options.h"
#include "core/reading_pace.h"
#include "core/reading_session.h"

#include <QStringList>

#include <gtest/gtest.h>

#include <vector>

namespace zelvo {
namespace {

std::vector<bool> paragraph_flags(const QString &text)
{
    const WordList words = tokenize(text);
    std::vector<bool> flags;
    for (qsizetype i = 0; i < words.size(); ++i)
        flags.push_back(words.ends_paragraph(i));
    return flags;
}

TEST(ParagraphEnds, BlankLinesAndSeparatorsEndParagraphs)
{
    const struct
    {
        const char16_t *text;
        std::vector<bool> ends;
    } cases[] = {
        {u"one two three", {false, false, false}},
        {u"one\ntwo\nthree", {false, false, false}}, // a line end alone does not
        {u"one\n\ntwo three", {true, false, false}},
        {u"one\r\n\r\ntwo", {true, false}},
        {u"one\r\ntwo", {false, false}},     // CR LF is one line end
        {u"one\n  \t\ntwo", {true, false}},  // a blank line with blanks on it
        {u"one\u2029two", {true, false}},    // paragraph separator
        {u"one \u2028 two", {false, false}}, // one line separator
        {u"one\r\rtwo", {true, false}},
        {u"one two\n\n", {false, true}}, // a blank line after the last word
        {u"\n\none", {false}},           // before the first word ends nothing
        {u"\u6771\u4eac\u90fd\n\n\u5927\u962a", {false, true, false}}, // two words, then one
    };
    for (const auto &c : cases)
        EXPECT_EQ(paragraph_flags(QString::fromUtf16(c.text)), c.ends)
            << QString::fromUtf16(c.text).toStdString();
    // The plain split keeps them too.
    const WordList split = split_at_spaces(QStringLiteral("a\n\nb"));
    EXPECT_TRUE(split.ends_paragraph(0));
    EXPECT_FALSE(split.ends_paragraph(1));
}

TEST(ParagraphEnds, GivenOffsets_MarkTheTokenBeforeThem)
{
    // "one two\nthree four\nfive": the line feeds stand at 7 and 18, the end at 23.
    const QString text = QStringLiteral("one two\nthree four\nfive");
    const struct
    {
        std::vector<qsizetype> ends;
        std::vector<bool> flags;
    } cases[] = {
        {{}, {false, false, false, false, false}},
        {{7, 18, 23}, {false, true, false, true, false}}, // the text's end marks nothing
        {{8, 13}, {false, true, true, false, false}},     // anywhere in a gap, or inside a token
        {{0}, {false, false, false, false, false}},       // before the first token
        {{18, 18, 19}, {false, false, false, true, false}},
    };
    for (const auto &c : cases) {
        WordList words = tokenize(text);
        add_paragraph_ends(words, c.ends);
        std::vector<bool> flags;
        for (qsizetype i = 0; i < words.size(); ++i)
            flags.push_back(words.ends_paragraph(i));
        EXPECT_EQ(flags, c.flags) << testing::PrintToString(c.ends);
    }
    // Blank lines still count beside them.
    WordList words = tokenize(QStringLiteral("a\n\nb c"));
    add_paragraph_ends(words, {4});
    EXPECT_TRUE(words.ends_paragraph(0));
    EXPECT_TRUE(words.ends_paragraph(1));
}

TEST(LongWordTime, LengthInClustersWithoutSurroundingPunctuation)
{
    const struct
    {
        const char16_t *token;
        qsizetype length;
    } cases[] = {
        {u"a", 1},
        {u"word", 4},
        {u"\"word,\"", 4},
        {u"(e.g.)", 3},
        {u"don't", 5},
        {u"...", 3},                         // only punctuation counts whole
        {u"cafe\u0301", 4},                  // e and its accent are one cluster
        {u"\U0001F469\u200D\U0001F4BB!", 1}, // a joined emoji
        {u"\u00BFQu\u00E9?", 3},             // Spanish marks at both ends
    };
    for (const auto &c : cases)
        EXPECT_EQ(long_word_length(QString::fromUtf16(c.token)), c.length)
            << QString::fromUtf16(c.token).toStdString();
    EXPECT_DOUBLE_EQ(long_word_multiplier(1), 0.8);
    EXPECT_DOUBLE_EQ(long_word_multiplier(3), 0.8); // sqrt(0.6) is below the floor
    EXPECT_DOUBLE_EQ(long_word_multiplier(5), 1.0);
    EXPECT_DOUBLE_EQ(long_word_multiplier(20), 2.0);
}

/// Plays the whole text through the session, tick by tick, and records for every item on
/// screen its first word, its text, its delay and the time left that the session gives.
struct Played
{
    std::vector<qsizetype> first;
    QStringList shown;
    std::vector<long long> delay;
    std::vector<long long> left;
};

Played play_through(const QString &text, const ReadingOptions &options,
                    const PaceSettings &pacing = {})
{
    ReadingSession session;
    session.set_pacing(pacing);
    session.set_options(options);
    session._prepare(text);
    Played played;
    EXPECT_TRUE(session._play());
    while (session.playing()) {
        played.first.push_back(session.index());
        played.shown.push_back(session.shown_text());
        played.delay.push_back(session._delay_ms());
        played.left.push_back(session.time_left_ms());
        session._tick();
    }
    return played;
}

TEST(LongWordTime, DelaysFollowTheHandComputation)
{
    // Factors 0.8, sqrt(3), 0.8 scaled by 3 / (0.8 + sqrt(3) + 0.8) at 200 ms, the last one
    // 2.2 times for its full stop; each delay runs between rounded moments: 144.06, 455.95,
    // 772.88.
    ReadingOptions options;
    options.long_word_time = true;
    const Played played = play_through(QStringLiteral("a extraordinarily cat."), options);
    EXPECT_EQ(played.delay, (std::vector<long long>{144, 312, 317}));
    // Off, the plain pacing is unchanged.
    EXPECT_EQ(play_through(QStringLiteral("a extraordinarily cat."), {}).delay,
              (std::vector<long long>{200, 200, 440}));
}

TEST(LongWordTime, TheMeanDelayIsTheSpeedsDelay)
{
    // Words of 1 to 19 letters without punctuation: the delays add up to exactly what the
    // same count of words takes without long-word time, within the last rounding.
    QString text;
    qsizetype count = 0;
    for (int i = 0; i < 4000; ++i) {
        text += QString((i * 7) % 19 + 1, QLatin1Char('x')) + QLatin1Char(' ');
        ++count;
    }
    ReadingOptions options;
    options.long_word_time = true;
    for (const double wpm : {80.0, 300.0, 900.0}) {
        const Played played = play_through(text, options, PaceSettings{wpm, false, 2.0});
        long long sum = 0;
        for (const long long d : played.delay)
            sum += d;
        const double expected = double(count) * 60000.0 / wpm;
        EXPECT_NEAR(double(sum), expected, 1.0) << wpm;
        EXPECT_GT(played.delay[2], played.delay[0]) << "15 letters outlast one";
    }
}

TEST(ParagraphPause, AParagraphsLastWordGetsOneBaseDelayMore)
{
    ReadingOptions options;
    options.paragraph_pause = true;
    const Played played = play_through(QStringLiteral("One two\n\nthree. Four\u2029five"), options,
                                       PaceSettings{350, false, 2.0});
    // 171 ms at 350 words per minute (the whole part of 171.4), 377 after a full stop; the
    // last word of the text ends no paragraph.
    EXPECT_EQ(played.delay, (std::vector<long long>{171, 342, 377, 342, 171}));
}

TEST(Chunks, EndAtEveryBoundary)
{
    const struct
    {
        const char16_t *text;
        int at_once;
        QStringList shown;
    } cases[] = {
        {u"one two three four five", 2, {"one two", "three four", "five"}},
        {u"one two three four five", 3, {"one two three", "four five"}},
        {u"one two three", 1, {"one", "two", "three"}},
        // Sentence and clause marks end a chunk, also before a closing quote.
        {u"a b. c d, e f; g h: i j! k l? m",
         3,
         {"a b.", "c d,", "e f;", "g h:", "i j!", "k l?", "m"}},
        {u"he said \"no.\" then left", 3, {"he said \"no.\"", "then left"}},
        // A dash ends none.
        {u"well - then", 3, {"well - then"}},
        // A paragraph end ends one.
        {u"one two\n\nthree four", 3, {"one two", "three four"}},
        // At most 16 clusters with the blanks: 7 + 1 + 8 = 16 fits, one more does not.
        {u"abcdefg abcdefgh x", 3, {"abcdefg abcdefgh", "x"}},
        {u"abcdefgh abcdefgh x", 3, {"abcdefgh", "abcdefgh x"}},
        // A word longer than the cap stands alone.
        {u"a abcdefghijklmnopq b c", 3, {"a", "abcdefghijklmnopq", "b c"}},
        // Clusters, not units: five accented letters take five.
        {u"e\u0301e\u0301e\u0301e\u0301e\u0301 abcdefghij",
         2,
         {"e\u0301e\u0301e\u0301e\u0301e\u0301 abcdefghij"}},
        // The last words of the text.
        {u"one two three four", 3, {"one two three", "four"}},
        // Pieces of a run without spaces touch; its own marks end a chunk.
        {u"\u6211\u4eec\u4eca\u5929\uff0c\u53bb\u56fe\u4e66\u9986\u3002",
         2,
         {"\u6211\u4eec\u4eca\u5929\uff0c", "\u53bb\u56fe\u4e66", "\u9986\u3002"}},
        {u"one", 3, {"one"}},
    };
    for (const auto &c : cases) {
        ReadingOptions options;
        options.words_at_once = c.at_once;
        const QString text = QString::fromUtf16(c.text);
        const Played played = play_through(text, options);
        EXPECT_EQ(played.shown, c.shown) << text.toStdString();
        // From the back, the same chunks where no rule reads differently backwards.
        const WordList words = tokenize(text);
        for (std::size_t k = 1; k < played.first.size(); ++k)
            EXPECT_EQ(chunk_first_before(words, played.first[k], c.at_once), played.first[k - 1])
                << text.toStdString() << " chunk " << k;
    }
}

TEST(Chunks, AChunkStaysForTheSumOfItsWordsDelays)
{
    ReadingOptions options;
    options.words_at_once = 3;
    const Played played = play_through(QStringLiteral("one two three. four"), options);
    EXPECT_EQ(played.delay, (std::vector<long long>{200 + 200 + 440, 200}));
    EXPECT_EQ(played.first, (std::vector<qsizetype>{0, 3}));
}

TEST(Chunks, StepsMoveByAChunkAndTheHighlightCoversIt)
{
    ReadingSession session;
    ReadingOptions options;
    options.words_at_once = 2;
    session.set_options(options);
    session._prepare(QStringLiteral("one two three four five"));
    EXPECT_EQ(session.shown_text(), "one two");
    EXPECT_EQ(session.chunk_last(), 1);
    session._forward();
    EXPECT_EQ(session.index(), 2);
    EXPECT_EQ(session.shown_text(), "three four");
    session._forward();
    EXPECT_EQ(session.shown_text(), "five");
    session._forward();
    EXPECT_EQ(session.index(), 4); // already at the last word
    session._back();
    EXPECT_EQ(session.index(), 2);
    session._back();
    EXPECT_EQ(session.index(), 0);
    // A seek lands on any word, and the chunk starts there.
    session._seek_to_index(1);
    EXPECT_EQ(session.shown_text(), "two three");
    // Back to one word at once: the same word, alone.
    session.set_options({});
    EXPECT_EQ(session.shown_text(), "two");
    EXPECT_EQ(session.chunk_last(), 1);
}

TEST(StepBack, StartsUpToFiveWordsBackWithinTheSentence)
{
    const WordList words =
        tokenize(QStringLiteral("One two three four five six seven eight. Nine ten eleven."));
    const struct
    {
        qsizetype index;
        qsizetype start;
    } cases[] = {
        {0, 0}, {3, 0}, {5, 0}, {7, 2}, {8, 8}, {9, 8}, {10, 8},
    };
    for (const auto &c : cases)
        EXPECT_EQ(step_back_start(words, c.index), c.start) << c.index;
    EXPECT_EQ(step_back_start(WordList(), 0), 0);
}

TEST(StepBack, OnlyPlayAfterAPauseGoesBack)
{
    ReadingSession session;
    ReadingOptions options;
    options.step_back = true;
    session.set_options(options);
    session._prepare(QStringLiteral("w0 w1 w2 w3 w4 w5 w6 w7 w8 w9 w10 w11"));
    session._move_to(8); // a seek before the first Play
    ASSERT_TRUE(session._play());
    EXPECT_EQ(session.index(), 8) << "not the first Play";
    session._tick();
    session._tick();
    session._pause();
    EXPECT_EQ(session.index(), 10);
    ASSERT_TRUE(session._play());
    EXPECT_EQ(session.index(), 5) << "five back after a pause";
    session._pause();
    session._seek_to_index(9);
    ASSERT_TRUE(session._play());
    EXPECT_EQ(session.index(), 9) << "not after a seek";
    session._toggle_play();
    session._toggle_play();
    EXPECT_EQ(session.index(), 4);
    // Off, a pause and Play go on where it stopped.
    session.set_options({});
    session._pause();
    ASSERT_TRUE(session._play());
    EXPECT_EQ(session.index(), 4);
    // A new Prepare starts at word 1 again.
    session._pause();
    session.set_options(options);
    session._prepare(QStringLiteral("a b c"));
    ASSERT_TRUE(session._play());
    EXPECT_EQ(session.index(), 0);
}

TEST(TimeLeft, EqualsTheSumOfTheDelaysStillToComeWithEveryCombination)
{
    // Punctuation, paragraph ends, a long number, a word in parts and accented letters.
    const QString text = QStringLiteral(
        "It began at 12,500 feet, said the pilot; nobody\n\nbelieved him. "
        "Supercalifragilisticexpialidocious was the word\u2029of the day: cafe\u0301 "
        "and cre\u0300me, one two three four five six. End");
    for (int mask = 0; mask < 16; ++mask)
        for (int at_once = 1; at_once <= WORDS_AT_ONCE_MAX; ++at_once) {
            ReadingOptions options;
            options.long_word_time = (mask & 1) != 0;
            options.paragraph_pause = (mask & 2) != 0;
            options.step_back = (mask & 4) != 0;
            options.words_at_once = at_once;
            const PaceSettings pacing{(mask & 8) ? 137.0 : 420.0, (mask & 8) != 0, 2.7};
            const Played played = play_through(text, options, pacing);
            ASSERT_FALSE(played.delay.empty());
            long long still = 0;
            for (std::size_t k = played.delay.size(); k-- > 0;) {
                EXPECT_EQ(played.left[k], still)
                    << "mask " << mask << " at once " << at_once << " item " << k;
                still += played.delay[k];
                EXPECT_GT(played.delay[k], 0);
            }
        }
}

} // namespace
} // namespace zelvo

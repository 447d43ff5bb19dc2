/*
 * Checks the time left and the progress line made from it. A token belongs to one of six pace
 * classes, so count_pace_classes can count a text once, class_delays gives one delay per class for
 * the current settings, and time_left_ms combines the two without visiting the words again. The
 * tests compare that shortcut with the plain sum of word_delay_ms at every position, for short and
 * long texts and for words shown in several parts. The rest covers how time, percentage and
 * grouped numbers are written.
 */
#include "core/progress.h"

#include "core/pacing.h"
#include "core/pivot.h"

#include <QString>
#include <QStringList>

#include <gtest/gtest.h>

#include <cstdint>

namespace zelvo {
namespace {

// Every setting the three controls can reach that changes a delay differently: the ends of the
// speed slider, a value between steps, the check box both ways, a factor that shows rounded.
const PaceSettings SETTINGS[] = {
    {300, false, 2.0}, {300, true, 2.0},   {80, true, 4.0},     {900, true, 1.2},
    {350, true, 2.04}, {300.9, true, 2.7}, {137.5, false, 3.3}, {600, true, 1.0},
};

// A reproducible text: words of every pace class, digits of other scripts, and the tokens
// whose class is easy to get wrong.
WordList mixed_words(int count)
{
    static const char16_t *const tricky[] = {
        u"1,000", u"1,001",  u"1000.5", u"0.5e4",   u"1E+3",     u"(1500)", u"1500)",
        u"€2000", u"$-1500", u"-$1500", u"2000€",   u"１２３４", u"٣٠٠٠.",  u"5000-",
        u"1500…", u"end.\"", u"word—",  u"word–",   u"a;",       u"b:",     u"c!",
        u"d?",    u"1e999",  u"-5000",  u"99,999!", u"12,3456",  u"+2024,", u"…"};
    QStringList tokens;
    // Unsigned arithmetic wraps at 32 bits, which this generator relies on; the fixed start value
    // gives the same words on each run.
    std::uint32_t state = 2024;
    auto next = [&state] {
        state = state * 1664525u + 1013904223u;
        // Drops the low eight bits, which repeat after short periods in a generator of this kind
        // and would make the small remainders below follow a pattern.
        return state >> 8;
    };
    for (int i = 0; i < count; ++i) {
        // About one token in ten comes from the tricky list and one in ten is a number below 5000.
        // The others are words with a full stop, comma, semicolon or, when the blank is drawn and
        // trimmed away, nothing at the end.
        const std::uint32_t kind = next() % 10;
        if (kind == 0)
            tokens << QString::fromUtf16(tricky[next() % std::size(tricky)]);
        else if (kind == 1)
            tokens << QString::number(next() % 5000);
        else
            tokens << QStringLiteral("word%1").arg(next() % 100) +
                          QStringView(u" .,;").sliced(next() % 4, 1).toString().trimmed();
    }
    // No token contains a blank, so the list has exactly count words, which the tests below rely
    // on.
    return tokenize(tokens.join(QLatin1Char(' ')));
}

// Reference for the time after the word at index, whose own delay is left out; -1 therefore covers
// the whole text. Each word is added once, which fits mixed_words because its tokens are short
// enough to be shown in one part.
long long summed_word_by_word(const WordList &words, qsizetype index, const PaceSettings &s)
{
    long long ms = 0;
    for (qsizetype k = index + 1; k < words.size(); ++k)
        ms += word_delay_ms(s.speed_value, s.long_number_pause, s.factor, words[k]);
    return ms;
}

// The class is 2 for comma-like endings or 4 for sentence ends, plus 1 for a long number:
// "$1,500," is 2 + 1 = 3 and "2024." is 4 + 1 = 5. In "5000-" the hyphen keeps the token from
// being read as a number, so just the 2 remains.
TEST(PaceClass, PunctuationAndLongNumbers)
{
    const struct
    {
        const char16_t *token;
        int pace_class;
    } cases[] = {
        {u"reading", 0},  {u"2024", 1},   {u"however,", 2}, {u"$1,500,", 3}, {u"end.", 4},
        {u"2024.", 5},    {u"1,000", 0},  {u"1,001", 1},    {u"1E+3", 0},    {u"0.5e4", 1},
        {u"(1500)", 0},   {u"1500)", 1},  {u"€2000", 1},    {u"2000€", 0},   {u"-$1500", 0},
        {u"１２３４", 1}, {u"٣٠٠٠.", 5},  {u"5000-", 2},    {u"1500…", 0},   {u"end.\"", 0},
        {u"word—", 2},    {u"1e999", 1},  {u"-5000", 0},    {u"99,999!", 5}, {u"12,3456", 0},
        {u"...", 4},      {u"\u2026", 0},
    };
    for (const auto &c : cases)
        EXPECT_EQ(pace_class(c.token), c.pace_class) << QString::fromUtf16(c.token).toStdString();
}

TEST(PaceClass, ClassDelayIsEveryTokensOwnDelay)
{
    const WordList words = mixed_words(3000);
    for (const PaceSettings &s : SETTINGS) {
        const ClassDelays delays = class_delays(s);
        // Equality for each token is what allows a sum over classes to replace a sum over words,
        // including the rounding down of every single delay.
        for (qsizetype i = 0; i < words.size(); ++i)
            ASSERT_EQ(delays[std::size_t(pace_class(words[i]))],
                      word_delay_ms(s.speed_value, s.long_number_pause, s.factor, words[i]))
                << words[i].toString().toStdString() << " at " << s.speed_value << " wpm";
    }
}

TEST(TimeLeft, EqualsTheWordByWordSumAtEveryPosition)
{
    // Lengths around the block size of the running counts, and a text of many blocks.
    for (const int n : {0, 1, 2, 63, 64, 65, 128, 129, 1000}) {
        const WordList words = mixed_words(n);
        const PaceCounts counts = count_pace_classes(words);
        for (const PaceSettings &s : SETTINGS) {
            const ClassDelays delays = class_delays(s);
            // Summed in full once and then reduced by one word per step; a fresh sum at each index
            // would make the work grow with the square of the length.
            long long expected = summed_word_by_word(words, -1, s);
            for (qsizetype index = -1; index < words.size(); ++index) {
                if (index >= 0)
                    expected -=
                        word_delay_ms(s.speed_value, s.long_number_pause, s.factor, words[index]);
                ASSERT_EQ(time_left_ms(counts, index, delays), expected)
                    << n << " words, index " << index << ", " << s.speed_value << " wpm";
            }
            // After the last word nothing is left. For n = 0 the loop runs once, with index -1,
            // and the sum was zero from the start.
            ASSERT_EQ(expected, 0);
        }
    }
}

TEST(TimeLeft, CountsAfterAnIndexCoverTheRestOfTheText)
{
    const WordList words = mixed_words(700);
    const PaceCounts counts = count_pace_classes(words);
    const struct
    {
        // The word at index is not counted: after 63 there remain 700 - 64 = 636. Indexes below -1
        // act like -1, and those past the end give zero.
        qsizetype index;
        qsizetype words_after;
    } cases[] = {{-5, 700}, {-1, 700}, {0, 699}, {63, 636},
                 {64, 635}, {698, 1},  {699, 0}, {900, 0}};
    for (const auto &c : cases) {
        qsizetype total = 0;
        for (const qsizetype count : class_counts_after(counts, c.index))
            total += count;
        EXPECT_EQ(total, c.words_after) << c.index;
    }
}

TEST(TimeLeft, ASpeedChangeRescalesWithoutRecounting)
{
    // 10 plain words, 5 sentence ends, 5 long numbers: 300 wpm gives 200, 440 and 200 (off) ms.
    const WordList words = tokenize(QStringLiteral(
        "a b c d e f g h i j end. end. end. end. end. 2024 2025 2026 2027 2028 last"));
    // Counted once, before any settings are known; the rows below differ just in their class
    // delays. Index 0 leaves out "a", so the ten plain words are b to j and "last". At 350 wpm
    // each delay loses its fraction before it is multiplied: 171, not 171.43.
    const PaceCounts counts = count_pace_classes(words);
    const struct
    {
        PaceSettings settings;
        long long ms;
    } cases[] = {
        {{300, false, 2.0}, 10 * 200 + 5 * 440 + 5 * 200},
        {{300, true, 2.0}, 10 * 200 + 5 * 440 + 5 * 400},
        {{600, true, 2.0}, 10 * 100 + 5 * 220 + 5 * 200},
        {{350, false, 2.0}, 10 * 171 + 5 * 377 + 5 * 171},
    };
    for (const auto &c : cases)
        EXPECT_EQ(time_left_ms(counts, 0, class_delays(c.settings)), c.ms)
            << c.settings.speed_value;
}

TEST(TimeLeft, EveryPartOfALongWordCounts)
{
    // Words of 22, 31, 50 and 200 letters among short ones, with punctuation: 1, 1, 2 and 7
    // parts, each on screen for the word's own delay.
    QStringList tokens;
    // Each long word is followed by "a,", so the long ones stand at even indexes: 4 is the word of
    // 50 letters with its full stop, 6 the one of 200.
    for (const int length : {22, 31, 50, 200, 3, 50})
        tokens << QString(length, u'x') + (length == 50 ? u"."_qs : QString()) << u"a,"_qs;
    for (int i = 0; i < 70; ++i)
        tokens << u"w"_qs;
    tokens << QString(200, u'y');
    const WordList words = tokenize(tokens.join(u' '));
    const PaceCounts counts = count_pace_classes(words);
    EXPECT_EQ(counts.parts_of(0), 1);
    EXPECT_EQ(counts.parts_of(2), 1);
    EXPECT_EQ(counts.parts_of(4), 2);
    EXPECT_EQ(counts.parts_of(6), 7);
    // One for each word plus the further parts: 1 for each word of 50 letters and 6 for each of
    // 200, the last word included.
    EXPECT_EQ(counts.total_parts(), words.size() + 1 + 6 + 1 + 6);
    for (const PaceSettings &s : SETTINGS) {
        const ClassDelays delays = class_delays(s);
        // What playback still shows, part by part, from the last part backwards.
        long long expected = 0;
        for (qsizetype index = words.size() - 1; index >= 0; --index) {
            const qsizetype parts = qsizetype(word_parts(words[index]).size());
            ASSERT_EQ(counts.parts_of(index), parts);
            for (qsizetype part = parts - 1; part >= 0; --part) {
                // Checked before the part's own delay is added, because the part on screen does
                // not belong to the time left; for the last part of the last word that is 0.
                ASSERT_EQ(time_left_ms(counts, index, delays, part), expected)
                    << index << " part " << part << ", " << s.speed_value << " wpm";
                // Each part is shown for the word's whole delay, not for a share of it, so seven
                // parts take seven times as long.
                expected +=
                    word_delay_ms(s.speed_value, s.long_number_pause, s.factor, words[index]);
            }
        }
        // Before the first word, the time left is the sum over the parts of the whole text.
        EXPECT_EQ(time_left_ms(counts, -1, delays), expected);
    }
}

TEST(ProgressText, TimeLeftFormats)
{
    // Seconds round up, so 1 ms shows "1 s" and 59,001 ms already counts as a minute. Minutes
    // round to the nearest: 89 s gives 1, 90 s gives 2. The hour is split off after rounding, so
    // 59.5 minutes become "1 h 00 min" and 2 h 59 min 40 s becomes "3 h 00 min", not a count of 60
    // minutes.
    const struct
    {
        long long ms;
        const char *text;
    } cases[] = {
        {-5, "0 s"},
        {0, "0 s"},
        {1, "1 s"},
        {1000, "1 s"},
        {1001, "2 s"},
        {45'000, "45 s"},
        {59'000, "59 s"},
        {59'001, "1 min"},
        {89'000, "1 min"},
        {90'000, "2 min"},
        {14 * 60'000 + 29'000, "14 min"},
        {14 * 60'000 + 30'000, "15 min"},
        {3'569'000, "59 min"},
        {3'570'000, "1 h 00 min"},
        {2 * 3'600'000 + 5 * 60'000, "2 h 05 min"},
        {2 * 3'600'000 + 59 * 60'000 + 40'000, "3 h 00 min"},
        {100 * 3'600'000LL + 12 * 60'000, "100 h 12 min"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(format_time_left(c.ms), QString::fromUtf8(c.text)) << c.ms;
}

TEST(ProgressText, PercentRoundsButReachesHundredOnlyOnTheLastWord)
{
    // 199 of 200 is 99.5 % and would round to 100, but is held at 99 because a word is still to
    // come. 1 of 200 rounds up from 0.5 to 1, while 1 of 201 falls just below and gives 0. A count
    // of 0 gives 0 without a division.
    const struct
    {
        qsizetype position;
        qsizetype count;
        int percent;
    } cases[] = {
        {1, 1, 100},      {1, 5644, 0},      {1234, 5644, 22}, {2822, 5644, 50},
        {5643, 5644, 99}, {5644, 5644, 100}, {1, 2, 50},       {1, 200, 1},
        {1, 201, 0},      {199, 200, 99},    {0, 0, 0},        {1'700'000, 1'700'000, 100},
    };
    for (const auto &c : cases)
        EXPECT_EQ(progress_percent(c.position, c.count), c.percent)
            << c.position << " of " << c.count;
}

TEST(ProgressText, NumbersGroupedAsTheLocaleGroupsThem)
{
    // The locale affects the two counts: commas for the United States, points for Germany, no
    // grouping in the C locale. The wording of the time stays English in the German row too.
    const struct
    {
        QLocale locale;
        qsizetype position;
        qsizetype count;
        long long ms;
        QString text;
    } cases[] = {
        {QLocale(QLocale::English, QLocale::UnitedStates), 1234, 5644, 14 * 60'000,
         QStringLiteral("1,234 / 5,644 · 22% · 14 min left")},
        {QLocale(QLocale::German, QLocale::Germany), 1234, 5644, 14 * 60'000,
         QStringLiteral("1.234 / 5.644 · 22% · 14 min left")},
        {QLocale(QLocale::English, QLocale::UnitedStates), 1, 1'700'000, 45'000,
         QStringLiteral("1 / 1,700,000 · 0% · 45 s left")},
        {QLocale(QLocale::English, QLocale::UnitedStates), 5644, 5644, 0,
         QStringLiteral("5,644 / 5,644 · 100% · 0 s left")},
        {QLocale::c(), 1234, 5644, 2 * 3'600'000 + 5 * 60'000,
         QStringLiteral("1234 / 5644 · 22% · 2 h 05 min left")},
    };
    for (const auto &c : cases)
        EXPECT_EQ(progress_text(c.position, c.count, c.ms, c.locale), c.text)
            << c.locale.name().toStdString();
}

} // namespace
} // namespace zelvo

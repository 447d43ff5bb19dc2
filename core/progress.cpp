#include "progress.h"

#include "pacing.h"
#include "pivot.h"
#include "reading_options.h"

#include <algorithm>
#include <cmath>

namespace zelvo {

namespace {

constexpr long long MS_PER_SECOND = 1000;
constexpr long long SECONDS_PER_MINUTE = 60;
constexpr long long MINUTES_PER_HOUR = 60;

// One token of each class, in class order; a class's delay is this token's delay, so the
// classes can never disagree with word_delay_ms.
constexpr std::array<const char16_t *, PACE_CLASS_COUNT> CLASS_TOKENS = {
    u"a", u"1001", u"a,", u"1001,", u"a.", u"1001."};

// Whether the token may be a plain number: one can begin only with a currency sign, a sign or a
// digit (or white space, which the number reader skips). Spares the reader most words.
bool may_be_number(QStringView token)
{
    if (token.isEmpty())
        return false;
    const char16_t first = token.front().unicode();
    if (first >= 0x80 || is_token_space(first))
        return true;
    return first == u'$' || first == u'+' || first == u'-' || (first >= u'0' && first <= u'9');
}

} // namespace

int pace_class(QStringView token)
{
    const double punctuation = punctuation_multiplier(token);
    const int punctuation_class = punctuation == punctuation_multiplier(u".")   ? 2
                                  : punctuation == punctuation_multiplier(u",") ? 1
                                                                                : 0;
    // The long-number pause's own test, with the pause on and a factor above 1.
    const bool long_number =
        may_be_number(token) && large_number_delay_multiplier(token, true, 2.0) != 1.0;
    return 2 * punctuation_class + (long_number ? 1 : 0);
}

ClassDelays class_delays(const PaceSettings &settings)
{
    ClassDelays delays{};
    for (int c = 0; c < PACE_CLASS_COUNT; ++c)
        delays[std::size_t(c)] =
            word_delay_ms(settings.speed_value, settings.long_number_pause, settings.factor,
                          QStringView(CLASS_TOKENS[std::size_t(c)]));
    return delays;
}

std::array<double, PACE_CLASS_COUNT> class_multipliers(const PaceSettings &settings)
{
    std::array<double, PACE_CLASS_COUNT> multipliers{};
    for (int c = 0; c < PACE_CLASS_COUNT; ++c) {
        const QStringView token(CLASS_TOKENS[std::size_t(c)]);
        multipliers[std::size_t(c)] =
            punctuation_multiplier(token) *
            large_number_delay_multiplier(token, settings.long_number_pause, settings.factor);
    }
    return multipliers;
}

PaceCounts count_pace_classes(const WordList &words)
{
    PaceCounts counts;
    const qsizetype n = words.size();
    counts.classes.resize(std::size_t(n));
    counts.block_starts.reserve(std::size_t(n / PaceCounts::BLOCK + 1));
    counts.long_word.resize(std::size_t(n));
    counts.long_word_block_starts.reserve(counts.block_starts.capacity());
    counts.paragraph_block_starts.reserve(counts.block_starts.capacity());
    std::array<std::uint32_t, PACE_CLASS_COUNT> running{};
    std::array<double, PACE_CLASS_COUNT> long_word_running{};
    std::uint32_t paragraphs = 0;
    for (qsizetype i = 0; i < n; ++i) {
        if (i % PaceCounts::BLOCK == 0) {
            counts.block_starts.push_back(running);
            counts.long_word_block_starts.push_back(long_word_running);
            counts.paragraph_block_starts.push_back(paragraphs);
        }
        const int c = pace_class(words[i]);
        const auto factor = float(long_word_multiplier(long_word_length(words[i])));
        counts.long_word[std::size_t(i)] = factor;
        long_word_running[std::size_t(c)] += double(factor);
        if (words.ends_paragraph(i)) {
            if (counts.paragraph_end.empty())
                counts.paragraph_end.assign(std::size_t(n), 0);
            counts.paragraph_end[std::size_t(i)] = 1;
            ++paragraphs;
        }
        counts.classes[std::size_t(i)] = std::uint8_t(c);
        const qsizetype parts = word_part_count(words[i]);
        if (parts != 1 && counts.parts.empty())
            counts.parts.assign(std::size_t(n), 1);
        if (!counts.parts.empty())
            counts.parts[std::size_t(i)] = std::uint32_t(parts);
        running[std::size_t(c)] += std::uint32_t(parts);
    }
    counts.block_starts.push_back(running);
    counts.long_word_block_starts.push_back(long_word_running);
    counts.paragraph_block_starts.push_back(paragraphs);
    for (int c = 0; c < PACE_CLASS_COUNT; ++c)
        counts.totals[std::size_t(c)] = running[std::size_t(c)];
    counts.long_word_totals = long_word_running;
    counts.paragraph_total = paragraphs;
    return counts;
}

std::array<qsizetype, PACE_CLASS_COUNT> class_counts_after(const PaceCounts &counts,
                                                           qsizetype index)
{
    const auto n = qsizetype(counts.classes.size());
    // Words before `first` are not counted: the running counts at the start of its block, plus
    // the few words of that block before it.
    const qsizetype first = std::clamp<qsizetype>(index + 1, 0, n);
    const qsizetype block = first / PaceCounts::BLOCK;
    std::array<qsizetype, PACE_CLASS_COUNT> before{};
    const auto &start = counts.block_starts[std::size_t(block)];
    for (int c = 0; c < PACE_CLASS_COUNT; ++c)
        before[std::size_t(c)] = start[std::size_t(c)];
    for (qsizetype k = block * PaceCounts::BLOCK; k < first; ++k)
        before[counts.classes[std::size_t(k)]] += counts.parts_of(k);
    std::array<qsizetype, PACE_CLASS_COUNT> after{};
    for (int c = 0; c < PACE_CLASS_COUNT; ++c)
        after[std::size_t(c)] = counts.totals[std::size_t(c)] - before[std::size_t(c)];
    return after;
}

qsizetype PaceCounts::total_parts() const
{
    qsizetype sum = 0;
    for (const qsizetype count : totals)
        sum += count;
    return sum;
}

long long time_left_ms(const PaceCounts &counts, qsizetype index, const ClassDelays &delays,
                       qsizetype part)
{
    std::array<qsizetype, PACE_CLASS_COUNT> after = class_counts_after(counts, index);
    if (index >= 0 && index < qsizetype(counts.classes.size()))
        after[counts.classes[std::size_t(index)]] +=
            std::max<qsizetype>(0, counts.parts_of(index) - 1 - part);
    long long ms = 0;
    for (int c = 0; c < PACE_CLASS_COUNT; ++c)
        ms += (long long)after[std::size_t(c)] * delays[std::size_t(c)];
    return ms;
}

QString format_time_left(long long ms)
{
    const long long seconds = (std::max(0LL, ms) + MS_PER_SECOND - 1) / MS_PER_SECOND;
    if (seconds < SECONDS_PER_MINUTE)
        return QStringLiteral("%1 s").arg(seconds);
    const long long minutes = (seconds + SECONDS_PER_MINUTE / 2) / SECONDS_PER_MINUTE;
    if (minutes < MINUTES_PER_HOUR)
        return QStringLiteral("%1 min").arg(minutes);
    return QStringLiteral("%1 h %2 min")
        .arg(minutes / MINUTES_PER_HOUR)
        .arg(minutes % MINUTES_PER_HOUR, 2, 10, QLatin1Char('0'));
}

int progress_percent(qsizetype position, qsizetype count)
{
    if (count <= 0)
        return 0;
    position = std::clamp<qsizetype>(position, 0, count);
    if (position == count)
        return 100;
    // Exact in integers: the nearest whole percent, a half up, held below 100.
    const long long percent = (200LL * position + count) / (2LL * count);
    return int(std::min(percent, 99LL));
}

QString progress_text(qsizetype position, qsizetype count, long long ms_left, const QLocale &locale)
{
    return QStringLiteral("%1 / %2 · %3% · %4 left")
        .arg(locale.toString(qlonglong(position)), locale.toString(qlonglong(count)),
             QString::number(progress_percent(position, count)), format_time_left(ms_left));
}

} // namespace zelvo

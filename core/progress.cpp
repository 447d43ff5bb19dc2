#include "progress.h"

#include "pacing.h"
#include "pivot.h"
#include "reading_options.h"

#include <algorithm>
#include <cmath>
#include <cstring>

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
    PaceCounter counter(words.size());
    for (qsizetype i = 0; i < words.size(); ++i)
        counter.add(words[i], words.ends_paragraph(i));
    return counter.finish();
}

namespace {

// How many distinct words PaceCounter keeps: far more than a book uses, far less memory than
// a text made of nothing but distinct words would take.
constexpr qsizetype SEEN_WORDS_MAX = qsizetype(1) << 16;

// The longest plain word whose long-word factor is looked up rather than computed.
constexpr qsizetype TABLED_LENGTH = 64;

// What pace_class, long_word_length and the factor of a word of plain ASCII letters and
// punctuation come to, from tables made with those same functions.
struct AsciiTables
{
    std::array<bool, 128> punctuation{};
    std::array<float, TABLED_LENGTH + 1> long_word{};

    AsciiTables()
    {
        for (char16_t c = 0; c < 128; ++c)
            punctuation[c] = QChar::isPunct(c);
        for (qsizetype length = 0; length <= TABLED_LENGTH; ++length)
            long_word[std::size_t(length)] = float(long_word_multiplier(length));
    }
};

const AsciiTables &ascii_tables()
{
    static const AsciiTables tables;
    return tables;
}

// Whether the tables give the word's pace: ASCII only, and not a number's start (whose class
// needs the number read).
bool plain_ascii(QStringView word) noexcept
{
    const char16_t first = word.front().unicode();
    if ((first >= u'0' && first <= u'9') || first == u'$' || first == u'+' || first == u'-')
        return false;
    for (const QChar c : word)
        if (c.unicode() >= 0x80)
            return false;
    return true;
}

// PaceCounter's recent words: enough slots that a book's common words with their marks seldom
// share one (with 256 the core bench's book took 56 ms for the one walk, with 1024 51 ms).
constexpr int RECENT_SLOT_BITS = 10;

// The slot of a short word in PaceCounter's recent words: from its ends, its middle and its
// length, which tell apart "word", "word," and "words".
std::size_t recent_slot(const char16_t *units, std::size_t size) noexcept
{
    const std::uint32_t mixed = (std::uint32_t(units[0]) * 0x9E37u) ^
                                (std::uint32_t(units[size - 1]) * 0x85EBu) ^
                                (std::uint32_t(units[size / 2]) * 0xC2B3u) ^ std::uint32_t(size);
    return std::size_t((mixed * 0x9E3779B1u) >> (32 - RECENT_SLOT_BITS));
}

} // namespace

PaceCounter::PaceCounter(qsizetype expected_words) : m_recent(std::size_t(1) << RECENT_SLOT_BITS)
{
    m_counts.classes.reserve(std::size_t(expected_words));
    m_counts.long_word.reserve(std::size_t(expected_words));
}

PaceCounter::WordPace PaceCounter::pace_of(QStringView word)
{
    // Most words of a book are short and met often: their pace is looked up first.
    RecentWord *recent = nullptr;
    if (!word.isEmpty() && word.size() <= RECENT_UNITS) {
        const auto *units = reinterpret_cast<const char16_t *>(word.utf16());
        const auto size = std::size_t(word.size());
        recent = &m_recent[recent_slot(units, size)];
        if (recent->length == word.size() &&
            std::memcmp(recent->units.data(), units, size * sizeof(char16_t)) == 0)
            return recent->pace;
    }
    const WordPace pace = uncached_pace_of(word);
    if (recent) {
        std::memcpy(recent->units.data(), word.utf16(),
                    std::size_t(word.size()) * sizeof(char16_t));
        recent->length = word.size();
        recent->pace = pace;
    }
    return pace;
}

PaceCounter::WordPace PaceCounter::uncached_pace_of(QStringView word)
{
    if (!word.isEmpty() && word.size() <= TABLED_LENGTH && plain_ascii(word)) {
        const AsciiTables &tables = ascii_tables();
        int punctuation = 0;
        switch (word.back().unicode()) {
        case u'.':
        case u'!':
        case u'?':
            punctuation = 2;
            break;
        case u',':
        case u';':
        case u':':
        case u'-':
            punctuation = 1;
            break;
        default:
            break;
        }
        // Clusters are units in plain ASCII (no CR: it separates tokens).
        qsizetype begin = 0, end = word.size();
        while (begin < end && tables.punctuation[word[begin].unicode()])
            ++begin;
        while (end > begin && tables.punctuation[word[end - 1].unicode()])
            --end;
        const qsizetype length = begin == end ? word.size() : end - begin;
        // Up to 18 units a word is shown whole.
        const auto parts = std::uint32_t(word.size() <= 18 ? 1 : word_part_count(word));
        return WordPace{std::uint8_t(2 * punctuation), parts,
                        tables.long_word[std::size_t(length)]};
    }
    if (const auto seen = m_seen.constFind(word); seen != m_seen.constEnd())
        return *seen;
    const WordPace pace{std::uint8_t(pace_class(word)), std::uint32_t(word_part_count(word)),
                        float(long_word_multiplier(long_word_length(word)))};
    if (m_seen.size() < SEEN_WORDS_MAX)
        m_seen.insert(word, pace);
    return pace;
}

void PaceCounter::add(QStringView word, bool ends_paragraph)
{
    const qsizetype i = m_size++;
    if (i % PaceCounts::BLOCK == 0) {
        m_counts.block_starts.push_back(m_running);
        m_counts.long_word_block_starts.push_back(m_long_word_running);
        m_counts.paragraph_block_starts.push_back(m_paragraphs);
    }
    const WordPace pace = pace_of(word);
    m_counts.classes.push_back(pace.pace_class);
    m_counts.long_word.push_back(pace.long_word);
    m_long_word_running[pace.pace_class] += double(pace.long_word);
    // Both lists stay empty until a word needs them, then hold every word.
    if (ends_paragraph && m_paragraphs++ == 0)
        m_counts.paragraph_end.assign(std::size_t(i), 0);
    if (m_paragraphs > 0)
        m_counts.paragraph_end.push_back(ends_paragraph ? 1 : 0);
    if (pace.parts != 1 && !m_parted) {
        m_parted = true;
        m_counts.parts.assign(std::size_t(i), 1);
    }
    if (m_parted)
        m_counts.parts.push_back(pace.parts);
    m_running[pace.pace_class] += pace.parts;
}

PaceCounts PaceCounter::finish()
{
    m_counts.block_starts.push_back(m_running);
    m_counts.long_word_block_starts.push_back(m_long_word_running);
    m_counts.paragraph_block_starts.push_back(m_paragraphs);
    for (int c = 0; c < PACE_CLASS_COUNT; ++c)
        m_counts.totals[std::size_t(c)] = m_running[std::size_t(c)];
    m_counts.long_word_totals = m_long_word_running;
    m_counts.paragraph_total = m_paragraphs;
    m_seen.clear();
    return std::move(m_counts);
}

PaceCountsJoin::PaceCountsJoin(std::vector<PaceCounts> &pieces, const WordList &words)
    : m_pieces(pieces), m_words(words)
{
    const qsizetype n = words.size();
    Running running;
    bool parted = false;
    qsizetype offset = 0;
    for (const PaceCounts &piece : pieces) {
        m_offsets.push_back(offset);
        m_before.push_back(running);
        const auto count = qsizetype(piece.classes.size());
        running.paragraphs += std::uint32_t(words.paragraph_end_count(offset, offset + count));
        offset += count;
        // Every factor is at least 0.8 as a float, so a multiple of 2^-24, and a text of up to
        // 2^30 units sums to less than 2^29: every sum is exact in a double, and adding a
        // piece's sum equals adding its words one by one.
        for (int c = 0; c < PACE_CLASS_COUNT; ++c) {
            running.parts[std::size_t(c)] += std::uint32_t(piece.totals[std::size_t(c)]);
            running.long_word[std::size_t(c)] += piece.long_word_totals[std::size_t(c)];
        }
        parted = parted || !piece.parts.empty();
    }
    m_counts.classes.resize(std::size_t(n));
    m_counts.long_word.resize(std::size_t(n));
    if (parted)
        m_counts.parts.resize(std::size_t(n));
    if (running.paragraphs > 0)
        m_counts.paragraph_end.resize(std::size_t(n));
    // A block's start for every BLOCK words, and one more for the end.
    const std::size_t blocks = std::size_t((n + PaceCounts::BLOCK - 1) / PaceCounts::BLOCK) + 1;
    m_counts.block_starts.resize(blocks);
    m_counts.long_word_block_starts.resize(blocks);
    m_counts.paragraph_block_starts.resize(blocks);
    m_counts.block_starts.back() = running.parts;
    m_counts.long_word_block_starts.back() = running.long_word;
    m_counts.paragraph_block_starts.back() = running.paragraphs;
    for (int c = 0; c < PACE_CLASS_COUNT; ++c)
        m_counts.totals[std::size_t(c)] = running.parts[std::size_t(c)];
    m_counts.long_word_totals = running.long_word;
    m_counts.paragraph_total = running.paragraphs;
}

void PaceCountsJoin::fill(std::size_t k)
{
    const PaceCounts &piece = m_pieces[k];
    const qsizetype begin = m_offsets[k];
    const auto count = qsizetype(piece.classes.size());
    const auto at = std::ptrdiff_t(begin);
    std::copy(piece.classes.begin(), piece.classes.end(), m_counts.classes.begin() + at);
    std::copy(piece.long_word.begin(), piece.long_word.end(), m_counts.long_word.begin() + at);
    if (!m_counts.parts.empty()) {
        if (piece.parts.empty())
            std::fill_n(m_counts.parts.begin() + at, count, 1u);
        else
            std::copy(piece.parts.begin(), piece.parts.end(), m_counts.parts.begin() + at);
    }
    const bool paragraphs = !m_counts.paragraph_end.empty();
    Running running = m_before[k];
    for (qsizetype i = 0; i < count; ++i) {
        const qsizetype word = begin + i;
        const bool ends = paragraphs && m_words.ends_paragraph(word);
        if (word % PaceCounts::BLOCK == 0) {
            const auto block = std::size_t(word / PaceCounts::BLOCK);
            m_counts.block_starts[block] = running.parts;
            m_counts.long_word_block_starts[block] = running.long_word;
            m_counts.paragraph_block_starts[block] = running.paragraphs;
        }
        if (paragraphs)
            m_counts.paragraph_end[std::size_t(word)] = ends ? 1 : 0;
        const std::uint8_t c = piece.classes[std::size_t(i)];
        running.parts[c] += piece.parts.empty() ? 1u : piece.parts[std::size_t(i)];
        running.long_word[c] += double(piece.long_word[std::size_t(i)]);
        running.paragraphs += ends ? 1 : 0;
    }
}

PaceCounts PaceCountsJoin::finish()
{
    return std::move(m_counts);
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

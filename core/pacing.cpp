#include "pacing.h"

#include "text_space.h"
#include "tokenizer.h"

#include <QChar>

#include <charconv>
#include <climits>
#include <cmath>
#include <limits>
#include <string>

namespace zelvo {

namespace {

constexpr double SENTENCE_END_MULTIPLIER = 2.2;
constexpr double CLAUSE_MULTIPLIER = 1.35;
constexpr double NEUTRAL_MULTIPLIER = 1.0;
constexpr double LONG_NUMBER_THRESHOLD = 1000;
constexpr int MIN_WPM = 30;
constexpr int MAX_WPM = 1200;
constexpr double MS_PER_MINUTE = 60000.0;
constexpr int MIN_DELAY_MS = 15;

// Reads text code point by code point; digits of any script (category Nd) by their value.
class Cursor
{
public:
    explicit Cursor(QStringView s) : m_s(s) {}

    bool at_end() const noexcept { return m_pos >= m_s.size(); }
    qsizetype pos() const noexcept { return m_pos; }
    void seek(qsizetype pos) noexcept { m_pos = pos; }
    QStringView rest() const noexcept { return m_s.sliced(m_pos); }

    /// True and steps over it when the next character is `c` (a BMP character).
    bool take(char16_t c) noexcept
    {
        if (at_end() || m_s[m_pos].unicode() != c)
            return false;
        ++m_pos;
        return true;
    }
    /// The decimal value of the digit at the cursor, or -1; steps over it only if it is one.
    int take_digit() noexcept
    {
        if (at_end())
            return -1;
        char32_t c = m_s[m_pos].unicode();
        qsizetype units = 1;
        if (QChar::isHighSurrogate(c) && m_pos + 1 < m_s.size() &&
            m_s[m_pos + 1].isLowSurrogate()) {
            c = QChar::surrogateToUcs4(char16_t(c), m_s[m_pos + 1].unicode());
            units = 2;
        }
        if (QChar::category(c) != QChar::Number_DecimalDigit)
            return -1;
        m_pos += units;
        return QChar::digitValue(c);
    }
    /// Appends up to `most` digits (ASCII) to out and returns how many were taken.
    int take_digits(std::string &out, int most = INT_MAX)
    {
        int count = 0;
        while (count < most) {
            const int d = take_digit();
            if (d < 0)
                break;
            out.push_back(char('0' + d));
            ++count;
        }
        return count;
    }

private:
    QStringView m_s;
    qsizetype m_pos = 0;
};

bool is_tail_char(char16_t c) noexcept
{
    switch (c) {
    case u'.':
    case u',':
    case u';':
    case u':':
    case u'!':
    case u'?':
    case u'%':
    case u')':
    case u'"':
    case u'\'':
    case u']':
        return true;
    default:
        return false;
    }
}

// The whole-number part: exact comma groups of three when they follow one to three
// digits, otherwise one plain run of digits.
bool take_whole_part(Cursor &in, std::string &out)
{
    const qsizetype start = in.pos();
    const std::size_t kept = out.size();
    const int lead = in.take_digits(out, 4);
    if (lead >= 1 && lead <= 3) {
        int groups = 0;
        for (;;) {
            const qsizetype before = in.pos();
            const std::size_t size = out.size();
            if (in.take(u',') && in.take_digits(out, 3) == 3) {
                ++groups;
                continue;
            }
            in.seek(before);
            out.resize(size);
            break;
        }
        if (groups > 0)
            return true;
    }
    in.seek(start);
    out.resize(kept);
    return in.take_digits(out) > 0;
}

// Reads the ASCII number text; a value beyond a double becomes infinity, one below it zero.
double read_number(const std::string &text)
{
    double value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc::result_out_of_range)
        return value;

    // Out of range: find the decimal magnitude from the digits and the exponent.
    const bool negative = text[0] == '-';
    std::size_t i = (text[0] == '-' || text[0] == '+') ? 1 : 0;
    long long magnitude = -1;
    bool seen_nonzero = false;
    long long int_digits = 0;
    for (std::size_t k = i; k < text.size() && text[k] >= '0' && text[k] <= '9'; ++k)
        ++int_digits;
    long long position = int_digits - 1; // power of ten of the digit at i
    for (; i < text.size() && text[i] != 'e' && text[i] != 'E'; ++i) {
        if (text[i] == '.')
            continue;
        if (text[i] != '0' && !seen_nonzero) {
            magnitude = position;
            seen_nonzero = true;
        }
        --position;
    }
    long long exponent = 0;
    if (i < text.size()) {
        ++i;
        bool exp_negative = false;
        if (text[i] == '+' || text[i] == '-')
            exp_negative = text[i++] == '-';
        for (; i < text.size(); ++i)
            exponent = std::min<long long>(exponent * 10 + (text[i] - '0'), 1'000'000'000'000LL);
        if (exp_negative)
            exponent = -exponent;
    }
    const double huge = std::numeric_limits<double>::infinity();
    const double result = seen_nonzero && magnitude + exponent > 0 ? huge : 0.0;
    return negative ? -result : result;
}

} // namespace

double punctuation_multiplier(QStringView token) noexcept
{
    if (token.isEmpty())
        return NEUTRAL_MULTIPLIER;
    switch (token.back().unicode()) {
    case u'.':
    case u'!':
    case u'?':
        return SENTENCE_END_MULTIPLIER;
    case u',':
    case u';':
    case u':':
    case u'\u2014':
    case u'\u2013':
    case u'-':
        return CLAUSE_MULTIPLIER;
    default:
        return NEUTRAL_MULTIPLIER;
    }
}

std::optional<double> parse_token_as_number(QStringView token)
{
    Cursor in(trim_token_space(token));
    // At most one currency sign, and only before the sign.
    (void)(in.take(u'$') || in.take(u'\u20AC') || in.take(u'\u00A3') || in.take(u'\u00A5'));
    while (!in.at_end() && is_token_space(in.rest().front().unicode()))
        in.seek(in.pos() + 1);

    std::string number;
    if (in.take(u'-'))
        number.push_back('-');
    else
        in.take(u'+'); // from_chars takes no plus sign; it changes nothing anyway
    if (!take_whole_part(in, number))
        return std::nullopt;

    // A fraction or an exponent counts only with at least one digit after it.
    const qsizetype before_fraction = in.pos();
    number.push_back('.');
    if (!(in.take(u'.') && in.take_digits(number) > 0)) {
        in.seek(before_fraction);
        number.pop_back();
    }
    const qsizetype before_exponent = in.pos();
    const std::size_t size = number.size();
    if (in.take(u'e') || in.take(u'E')) {
        number.push_back('e');
        if (in.take(u'+'))
            number.push_back('+');
        else if (in.take(u'-'))
            number.push_back('-');
        if (in.take_digits(number) == 0) {
            in.seek(before_exponent);
            number.resize(size);
        }
    }

    for (const QChar c : trim_token_space(in.rest()))
        if (!is_tail_char(c.unicode()))
            return std::nullopt;
    return read_number(number);
}

double large_number_delay_multiplier(QStringView token, bool enabled, double factor)
{
    if (!enabled || factor <= NEUTRAL_MULTIPLIER)
        return NEUTRAL_MULTIPLIER;
    const std::optional<double> value = parse_token_as_number(token);
    if (!value || *value <= LONG_NUMBER_THRESHOLD)
        return NEUTRAL_MULTIPLIER;
    return factor;
}

int word_delay_ms(double speed_value, bool long_number_pause, double factor, QStringView token)
{
    double wpm = std::trunc(speed_value);
    if (!(wpm >= MIN_WPM)) // also NaN
        wpm = MIN_WPM;
    if (wpm > MAX_WPM)
        wpm = MAX_WPM;
    const double base = MS_PER_MINUTE / wpm;
    const double mult = punctuation_multiplier(token) *
                        large_number_delay_multiplier(token, long_number_pause, factor);
    const double delay = std::floor(base * mult);
    if (!(delay >= MIN_DELAY_MS)) // also NaN
        return MIN_DELAY_MS;
    if (delay >= double(INT_MAX))
        return INT_MAX;
    return int(delay);
}

} // namespace zelvo

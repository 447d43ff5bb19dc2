/*
 * Checks how long a word stays on screen and the two multipliers behind that time. word_delay_ms
 * starts from 60,000 ms divided by the words per minute, then lengthens the result for closing
 * punctuation and, when switched on, for numbers above one thousand. The later tests take the
 * parts singly: punctuation_multiplier looks at the end of the token, parse_token_as_number
 * decides whether it reads as a number, and large_number_delay_multiplier turns that value into
 * the factor or 1.0.
 */
#include "core/pacing.h"

#include <QString>

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace zelvo {
namespace {

struct DelayCase
{
    const char16_t *token;
    double wpm;
    bool long_numbers;
    double factor;
    // Milliseconds with the fraction dropped: at 900 wpm a plain word has 66.67 ms and gets 66.
    int delay;
};

TEST(Delay, WorkedExamplesAndSpeeds)
{
    // Multipliers combine: "2024." at 300 wpm with factor 2.7 is 200 × 2.2 × 2.7 = 1188. A speed
    // of 300.9 counts as 300, since 60,000 / 300.9 would drop to 199. "1,000" gets no long pause
    // because the value must lie above 1000, and "(1500)" gets none because the leading bracket
    // keeps it from being read as a number.
    const DelayCase cases[] = {
        {u"reading", 300, false, 2.0, 200},
        {u"reading", 300, true, 4.0, 200},
        {u"end.", 300, true, 2.0, 440},
        {u"however,", 300, false, 2.0, 270},
        {u"2024", 300, false, 2.0, 200},
        {u"2024", 300, true, 2.0, 400},
        {u"2024.", 300, true, 2.0, 880},
        {u"2024", 300, true, 2.04, 408},
        {u"2024.", 300, true, 2.7, 1188},
        {u"1,000", 300, true, 2.0, 200},
        {u"1,001", 300, true, 2.0, 400},
        {u"$1,500,", 300, true, 2.0, 540},
        {u"1500%", 300, true, 3.0, 600},
        {u"(1500)", 300, true, 2.0, 200},
        {u"1e5", 300, true, 2.0, 400},
        {u"-5000", 300, true, 2.0, 200},
        {u"end.\"", 300, true, 2.0, 200},
        {u"word", 350, false, 2.0, 171},
        {u"end.", 350, false, 2.0, 377},
        {u"word", 900, false, 2.0, 66},
        {u"end.", 900, false, 2.0, 146},
        {u"word", 80, false, 2.0, 750},
        {u"end.", 80, false, 2.0, 1650},
        {u"5000.", 80, true, 4.0, 6600},
        {u"word", 300.9, false, 2.0, 200},
        {u"5000", 300, false, 4.0, 200}, // check box off: no long pause
        {u"5000", 300, true, 1.0, 200},  // factor at 1.0: the token is not read
        // Outside the sliders' ranges the clamps and the floor still hold.
        {u"word", 5, false, 2.0, 2000},
        {u"word", 100000, false, 2.0, 50},
        {u"word", std::numeric_limits<double>::quiet_NaN(), false, 2.0, 2000},
        {u"5000", 1200, true, 0.1, 50},
    };
    for (const DelayCase &c : cases)
        EXPECT_EQ(word_delay_ms(c.wpm, c.long_numbers, c.factor, c.token), c.delay)
            << QString::fromUtf16(c.token).toStdString() << " at " << c.wpm;
}

TEST(Delay, NeverBelowFifteenNorUndefinedForWildFactors)
{
    // A factor below 1 does not shorten the delay: the 50 ms of 1200 wpm stay as they are.
    EXPECT_EQ(word_delay_ms(1200, true, 0.001, u"5000"), 50);
    // An infinite product is held at the largest int; converting it to int directly would be
    // undefined behaviour.
    EXPECT_EQ(word_delay_ms(1200, true, std::numeric_limits<double>::infinity(), u"5000"),
              std::numeric_limits<int>::max());
    // NaN as a factor ends at the floor of 15 ms, unlike NaN as a speed, which gives 2000 ms in
    // the table above.
    EXPECT_EQ(word_delay_ms(1200, true, std::numeric_limits<double>::quiet_NaN(), u"5000"), 15);
}

// A closing quote or bracket after the full stop hides it, so "end.)" keeps 1.0. The one-character
// ellipsis gets 1.0 as well, while three separate dots end in a full stop and get 2.2.
TEST(Punctuation, OnlyTheLastCharacterCounts)
{
    const struct
    {
        const char16_t *token;
        double multiplier;
    } cases[] = {
        {u"end.", 2.2},     {u"what?", 2.2},      {u"wow!", 2.2},    {u"so...", 2.2},
        {u"a,", 1.35},      {u"a;", 1.35},        {u"a:", 1.35},     {u"a\u2014", 1.35},
        {u"a\u2013", 1.35}, {u"a-", 1.35},        {u"word", 1.0},    {u"end.)", 1.0},
        {u"so\u2026", 1.0}, {u"a\u2010", 1.0},    {u"a\u2212", 1.0}, {u"end.\u201d", 1.0},
        {u".x", 1.0},       {u"\U0001F600", 1.0},
    };
    for (const auto &c : cases)
        EXPECT_EQ(punctuation_multiplier(c.token), c.multiplier)
            << QString::fromUtf16(c.token).toStdString();
}

TEST(Number, ReadsPlainNumbersOnly)
{
    const double inf = std::numeric_limits<double>::infinity();
    const struct
    {
        const char16_t *token;
        // No value means the token is not a number, which differs from a value of zero: "1e-999"
        // is read and gives 0.0.
        std::optional<double> value;
    } cases[] = {
        {u"2024", 2024},
        {u"2024.", 2024},
        {u"1,000", 1000},
        {u"1,001", 1001},
        {u"1E+3", 1000},
        {u"1000.5", 1000.5},
        {u"0.5e4", 5000},
        {u"12,345.67", 12345.67},
        {u"1,234,567", 1234567},
        {u"+42", 42},
        {u"-5000", -5000},
        {u"\u20ac2000", 2000},
        {u"$-1500", -1500},
        {u"\u00a3+7", 7},
        {u"\u00a51e3", 1000},
        {u"1500)", 1500},
        {u"2500'", 2500},
        {u"99,999!", 99999},
        {u"1500%", 1500},
        {u"42\"]", 42},
        {u"1.5e", std::nullopt}, // an exponent needs a digit; "e" is no tail character
        {u"1.5.", 1.5},
        {u"\uff11\uff12\uff13\uff14", 1234}, // full-width digits
        {u"\u0661\u0662\u0663", 123},        // Arabic-Indic digits
        {u"\U0001D7CF\U0001D7D0", 12},       // mathematical bold digits, outside the BMP
        {u"1e999", inf},
        {u"-1e999", -inf},
        {u"1e-999", 0.0},
        {u"0.000e999", 0.0},
        {u"1,23", std::nullopt},
        {u"1234,567", std::nullopt},
        {u"12,3456", std::nullopt},
        {u".5", std::nullopt},
        {u"2000\u20ac", std::nullopt},
        {u"-$1500", std::nullopt},
        {u"$$5", std::nullopt},
        {u"1500s", std::nullopt},
        {u"1500\u2026", std::nullopt},
        {u"5000-", std::nullopt},
        {u"(1500)", std::nullopt},
        {u"1500\u201d", std::nullopt},
        {u"", std::nullopt},
        {u"$", std::nullopt},
        {u"-", std::nullopt},
        {u"abc", std::nullopt},
        {u"+-5", std::nullopt},
    };
    for (const auto &c : cases) {
        const std::optional<double> got = parse_token_as_number(c.token);
        const std::string name = QString::fromUtf16(c.token).toStdString();
        if (!c.value) {
            EXPECT_FALSE(got.has_value()) << name << " gave " << got.value_or(0);
        } else {
            // Fatal, because reading through an empty optional on the next line would be
            // undefined.
            ASSERT_TRUE(got.has_value()) << name;
            // Exact comparison also works for the infinite rows, where a tolerance check would
            // compute infinity minus infinity and fail.
            EXPECT_EQ(*got, *c.value) << name;
        }
    }
}

// The bound is strict and signed: 1000 gives 1.0, 1000.5 gives the factor, and a huge negative
// number gives 1.0. An overflow to infinity still counts as large.
TEST(Number, LongPauseOnlyAboveOneThousand)
{
    EXPECT_EQ(large_number_delay_multiplier(u"1e999", true, 3.0), 3.0);
    EXPECT_EQ(large_number_delay_multiplier(u"1000", true, 3.0), 1.0);
    EXPECT_EQ(large_number_delay_multiplier(u"1000.5", true, 3.0), 3.0);
    EXPECT_EQ(large_number_delay_multiplier(u"1001", false, 3.0), 1.0);
    EXPECT_EQ(large_number_delay_multiplier(u"-1e999", true, 3.0), 1.0);
}

} // namespace
} // namespace zelvo

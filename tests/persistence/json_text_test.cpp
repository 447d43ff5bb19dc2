/*
 * Checks the JSON reader and writer, first apart and then against each other. Reading tests feed
 * text and expect a value or nothing; writing tests compare the exact bytes. The round trip joins
 * the two: random values are written, read back, compared and written again. The rule behind many
 * cases is that whatever the reader accepts must survive a later save, so input that could not be
 * written back faithfully is refused at reading.
 */
#include "persistence/json_text.h"

#include "core/utf8.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <random>

namespace zelvo {
namespace {

// Reads and writes in one step. Written text ends in a newline, so the bare "ERROR" cannot be
// mistaken for output.
std::string formatted(std::string_view text)
{
    const std::optional<Prefs> value = parse_json_text(text);
    return value ? format_json_text(*value) : "ERROR";
}

// ---- reading ----

TEST(JsonRead, RejectsWhatIsNotOneJsonValue)
{
    // The last group is refused for its value, not its syntax: 1e400 would overflow to infinity,
    // and half a surrogate pair has no UTF-8 form.
    const char *const texts[] = {
        "",
        " ",
        "\xEF\xBB\xBF{}", // byte-order mark
        "{\"a\": 1,}",    // trailing comma
        "[1,]",
        "[,1]",
        "{,}",
        "01", // leading zero
        "-",
        "1.",
        ".5",
        "+1",
        "1e",
        "0x10",
        "-NaN",
        "nan",
        "infinity",
        "{\"a\" 1}",
        "{a: 1}",
        "\"tab\there\"", // raw control character
        "\"\\x41\"",     // unknown escape
        "\"\\u12G4\"",
        "\"\\ud800\\u12G4\"",
        "\"open",
        "\"\xC0\xAF\"",         // overlong UTF-8
        "\"\xED\xA0\x80\"",     // encoded surrogate
        "\"\xF5\x80\x80\x80\"", // beyond U+10FFFF
        "\"\xE2\x82\"",         // cut short
        "\f{}",                 // form feed is no JSON white space
        "{} {}",
        "[1] x",
        // Values the writer could not carry along unchanged.
        "NaN",
        "[Infinity]",
        "-Infinity",
        "1e400",
        "{\"a\": -1e400}",
        "\"\\ud800\"",
        "\"\\udc00\\ud800x\"",
        "\"\\ud800\\u0041\"",
    };
    for (const char *text : texts)
        EXPECT_EQ(parse_json_text(text), std::nullopt) << text;
}

TEST(JsonRead, ANulByteAnywhere_MakesTheTextUnreadable)
{
    // Built around the NUL: a literal holding one would end at it.
    const std::string nul(1, '\0');
    // The second text hides further data behind the NUL. A reader that stopped there would accept
    // "{}", and the next save would drop the rest.
    const std::string texts[] = {
        "{}" + nul,
        "{}" + nul + "{\"doc_bookmarks\": {}}",
        nul + "{}",
        "{\"a\": 1" + nul + "}",
        "{\"a\": \"x" + nul + "y\"}",
        "[1, 2]" + nul + nul,
    };
    // The size identifies the failing case, as the text itself would be cut at the NUL when
    // printed.
    for (const std::string &text : texts)
        EXPECT_EQ(parse_json_text(text), std::nullopt) << text.size();
}

TEST(JsonRead, RepeatedKeys_LaterValueFirstPlace)
{
    EXPECT_EQ(parse_json_text(R"({"a":1,"b":2,"a":3})")->dump(), R"({"a":3,"b":2})");
    // The same in an object large enough for the hashed check.
    std::string text = "{";
    // Fifty distinct keys, k0 to k49, then k7 again: 50 members must remain, with k7 still in the
    // eighth place.
    for (int i = 0; i < 50; ++i)
        text += "\"k" + std::to_string(i) + "\": " + std::to_string(i) + ",";
    text += "\"k7\": \"last\"}";
    const Prefs value = *parse_json_text(text);
    // The underlying container is needed to look at members by place instead of by key.
    const auto &members = value.get_ref<const Prefs::object_t &>();
    ASSERT_EQ(members.size(), 50u);
    EXPECT_EQ(members.begin()->first, "k0");
    EXPECT_EQ((members.begin() + 7)->first, "k7");
    EXPECT_EQ((members.begin() + 7)->second, "last");
}

TEST(JsonRead, NumbersAndLiterals)
{
    // An integer has no negative zero, so "-0" loses its sign, while "-0.0" is a double and keeps
    // it. An exponent also makes a number a double, hence the ".0" after 1E5. Underflow to zero is
    // accepted, unlike overflow.
    EXPECT_EQ(formatted("-0"), "0\n");
    EXPECT_EQ(formatted("-0.0"), "-0.0\n");
    EXPECT_EQ(formatted("1E5"), "100000.0\n");
    EXPECT_EQ(formatted("1e-400"), "0.0\n");
    EXPECT_EQ(formatted("18446744073709551615"), "18446744073709551615\n");
    EXPECT_EQ(formatted("-9223372036854775808"), "-9223372036854775808\n");
    // Beyond 64 bits an integer becomes a double.
    EXPECT_EQ(parse_json_text("18446744073709551616")->get<double>(), 18446744073709551616.0);
    EXPECT_EQ(formatted("[true, false, null]"), "[\n  true,\n  false,\n  null\n]\n");
}

TEST(JsonRead, SurrogatePairEscape_IsOneCharacter)
{
    // The two escapes combine to 0x10000 + (0x3D << 10) + 0x200 = U+1F600, which takes four bytes
    // in UTF-8.
    EXPECT_EQ(parse_json_text(R"("\ud83d\ude00")")->get<std::string>(), "\xF0\x9F\x98\x80");
}

TEST(JsonRead, NestingLimit)
{
    const auto nested = [](int depth) {
        return std::string(std::size_t(depth), '[') + std::string(std::size_t(depth), ']');
    };
    // Both texts are well formed, so only the limit of 1000 levels can tell them apart.
    EXPECT_TRUE(parse_json_text(nested(1000)));
    EXPECT_FALSE(parse_json_text(nested(1001)));
    // A very deep text must come back as a plain refusal and not exhaust the call stack.
    EXPECT_FALSE(parse_json_text(std::string(100000, '[')));
}

// ---- writing ----

TEST(JsonWrite, Layout)
{
    const Prefs value =
        *parse_json_text(R"({"a": [], "b": {}, "c": [1, [2, {}], {"d": null}], "e": {"f": true}})");
    // Empty containers stay on one line; others put each element on its own line, two spaces
    // deeper per level.
    EXPECT_EQ(format_json_text(value), R"({
  "a": [],
  "b": {},
  "c": [
    1,
    [
      2,
      {}
    ],
    {
      "d": null
    }
  ],
  "e": {
    "f": true
  }
}
)");
    EXPECT_EQ(format_json_text(Prefs::object()), "{}\n");
}

TEST(JsonWrite, Floats_ReadBackAsTheSameValue)
{
    // Includes the smallest and the largest positive double, where a writer with too few digits
    // would lose the value.
    for (const double value : {12.0, 0.1, -2.5, 1e15, 1e16, 123456789.125, 0.00001, -0.0, 5e-324,
                               1.7976931348623157e308}) {
        const std::string text = format_json_text(Prefs(value));
        const std::optional<Prefs> back = parse_json_text(text);
        ASSERT_TRUE(back) << text;
        EXPECT_EQ(back->get<double>(), value) << text;
        // Compared apart because -0.0 == 0.0 holds, so the check above would miss a lost sign.
        EXPECT_EQ(std::signbit(back->get<double>()), std::signbit(value)) << text;
    }
}

TEST(JsonWrite, StringEscapes)
{
    // The value is a std::string, so that one with a NUL can be given with its length. Characters
    // above U+FFFF become a surrogate pair, and a byte that is no UTF-8 becomes U+FFFD instead of
    // failing the write.
    const struct
    {
        std::string value;
        const char *text;
    } cases[] = {
        {"a\"b\\c/d", R"("a\"b\\c/d")"},
        {"\b\f\n\r\t", R"("\b\f\n\r\t")"},
        {std::string("\x00\x01\x1f\x7f", 4), R"("\u0000\u0001\u001f\u007f")"},
        {"Caf\xC3\xA9 \xE2\x80\x93", R"("Caf\u00e9 \u2013")"},
        {"\xEF\xBF\xBF", R"("\uffff")"},
        {"\xF0\x9F\x98\x80", R"("\ud83d\ude00")"},
        {"\xF4\x8F\xBF\xBF", R"("\udbff\udfff")"},
        {"bad \xFF byte", R"("bad \ufffd byte")"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(format_json_text(Prefs(c.value)), std::string(c.text) + "\n") << c.text;
    EXPECT_EQ(format_json_text(Prefs{{"\xC3\xA9", 1}}), "{\n  \"\\u00e9\": 1\n}\n");
}

// ---- round trip ----

class RandomJson
{
public:
    explicit RandomJson(std::uint64_t seed, bool small_numbers = false)
        : m_rng(seed), m_small_numbers(small_numbers)
    {}

    // Draws a random value, nesting through itself. The two container kinds are the last two
    // numbers, so from depth 4 on drawing from six leaves them out and the recursion ends.
    Prefs value(int depth)
    {
        const int kinds = depth >= 4 ? 6 : 8;
        switch (pick(kinds)) {
        case 0:
            return nullptr;
        case 1:
            return pick(2) == 0;
        case 2:
            return integer();
        case 3:
        case 4:
            return floating();
        case 5:
            return text();
        case 6: {
            Prefs array = Prefs::array();
            for (int n = pick(5); n > 0; --n)
                array.push_back(value(depth + 1));
            return array;
        }
        default: {
            Prefs object = Prefs::object();
            // A key drawn twice overwrites its earlier value, so the object may end up smaller
            // than n.
            for (int n = pick(5); n > 0; --n)
                object[text()] = value(depth + 1);
            return object;
        }
        }
    }

private:
    // Gives 0 to n - 1; n must be above zero. The slight bias of the remainder does not matter
    // here.
    int pick(int n) { return int(m_rng() % std::uint64_t(n)); }

    Prefs integer()
    {
        if (m_small_numbers)
            return std::int64_t(pick(2000001)) - 1000000;
        switch (pick(4)) {
        case 0:
            return std::int64_t(pick(201)) - 100;
        case 1:
            return std::int64_t(m_rng());
        case 2:
            // The set top bit puts the number at 2^63 or above, where only an unsigned 64-bit
            // integer can hold it.
            return std::uint64_t(m_rng()) | (std::uint64_t(1) << 63);
        default:
            // A shift of 0 to 63 bits spreads the numbers over all lengths; unshifted draws would
            // nearly all be huge.
            return std::int64_t(m_rng() >> pick(64));
        }
    }

    Prefs floating()
    {
        if (m_small_numbers || pick(2) == 0)
            return double(std::int64_t(pick(2001)) - 1000) / double(1 << pick(12)) *
                   std::pow(10.0, pick(41) - 20);
        // Random bits reach tiny and huge doubles alike. Patterns for infinity or NaN are drawn
        // again, since JSON cannot hold them.
        for (;;) {
            const double v = std::bit_cast<double>(std::uint64_t(m_rng()));
            if (std::isfinite(v))
                return v;
        }
    }

    std::string text()
    {
        std::string out;
        for (int n = pick(12); n > 0; --n) {
            char32_t c;
            // Half the draws give printable ASCII, 0x20 to 0x7E. The others aim at control
            // characters, characters that often need escaping, and the two-, three- and four-byte
            // ranges of UTF-8.
            switch (pick(10)) {
            case 0:
                c = char32_t(pick(0x20));
                break;
            case 1:
                c = U"\"\\/\x7f"[pick(4)];
                break;
            case 2:
                c = char32_t(0x80 + pick(0x780));
                break;
            case 3:
                c = char32_t(0x800 + pick(0xF800));
                // Surrogates lie inside this range but are not characters and would make the
                // string invalid UTF-8, which the writer does not keep unchanged.
                if (c >= 0xD800 && c <= 0xDFFF)
                    c = 0xFFFD;
                break;
            case 4:
                c = char32_t(0x10000 + pick(0x100000));
                break;
            default:
                c = char32_t(0x20 + pick(0x5F));
            }
            append_utf8(out, c);
        }
        return out;
    }

    std::mt19937_64 m_rng;
    bool m_small_numbers;
};

TEST(JsonRoundTrip, RandomValues_WrittenAndReadBackUnchanged)
{
    // The fixed seed makes each run draw the same values, so a failure can be repeated.
    RandomJson random(20240611);
    for (int i = 0; i < 2000; ++i) {
        const Prefs value = random.value(0);
        const std::string text = format_json_text(value);
        ASSERT_EQ(text.back(), '\n');
        // As plain char, bytes from 0x80 up could be negative and would pass the comparison.
        for (const unsigned char c : text)
            ASSERT_LT(c, 0x80) << "the written form is pure ASCII: " << text;
        const std::optional<Prefs> back = parse_json_text(text);
        ASSERT_TRUE(back) << text;
        EXPECT_EQ(*back, value) << text;
        EXPECT_EQ(format_json_text(*back), text) << "a second save writes the same bytes";
    }
}

} // namespace
} // namespace zelvo

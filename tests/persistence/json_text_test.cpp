#include "persistence/json_text.h"

#include "prefs_test_support.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <random>

namespace zelvo {
namespace {

using test::read_file;
using test::write_file;
namespace fs = std::filesystem;

std::string formatted(std::string_view text)
{
    const std::optional<Prefs> value = parse_json_text(text);
    return value ? format_json_text(*value) : "ERROR";
}

// ---- reading ----

TEST(JsonRead, RejectsWhatPythonRejects)
{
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
    };
    for (const char *text : texts)
        EXPECT_EQ(parse_json_text(text), std::nullopt) << text;
}

TEST(JsonRead, RepeatedKeys_LaterValueFirstPlace)
{
    EXPECT_EQ(parse_json_text(R"({"a":1,"b":2,"a":3})")->dump(), R"({"a":3,"b":2})");
    // The same in an object large enough for the hashed check.
    std::string text = "{";
    for (int i = 0; i < 50; ++i)
        text += "\"k" + std::to_string(i) + "\": " + std::to_string(i) + ",";
    text += "\"k7\": \"last\"}";
    const Prefs value = *parse_json_text(text);
    const auto &members = value.get_ref<const Prefs::object_t &>();
    ASSERT_EQ(members.size(), 50u);
    EXPECT_EQ(members.begin()->first, "k0");
    EXPECT_EQ((members.begin() + 7)->first, "k7");
    EXPECT_EQ((members.begin() + 7)->second, "last");
}

TEST(JsonRead, NumbersAndLiterals)
{
    EXPECT_EQ(formatted("-0"), "0\n");
    EXPECT_EQ(formatted("-0.0"), "-0.0\n");
    EXPECT_EQ(formatted("1E5"), "100000.0\n");
    EXPECT_EQ(formatted("1e400"), "Infinity\n");
    EXPECT_EQ(formatted("-1e400"), "-Infinity\n");
    EXPECT_EQ(formatted("1e-400"), "0.0\n");
    EXPECT_EQ(formatted("0.000000000000000000000000000001e-400"), "0.0\n");
    EXPECT_EQ(formatted("100000000000000000000000e-30"), "1e-07\n");
    EXPECT_EQ(formatted("18446744073709551615"), "18446744073709551615\n");
    EXPECT_EQ(formatted("-9223372036854775808"), "-9223372036854775808\n");
    // Beyond 64 bits an integer becomes a double (Python would keep every digit).
    EXPECT_EQ(formatted("18446744073709551616"), "1.8446744073709552e+19\n");
    EXPECT_EQ(formatted("[NaN, Infinity, -Infinity]"), "[\n  NaN,\n  Infinity,\n  -Infinity\n]\n");
    EXPECT_TRUE(std::isnan(parse_json_text("NaN")->get<double>()));
}

TEST(JsonRead, SurrogateEscapes)
{
    EXPECT_EQ(parse_json_text(R"("\ud83d\ude00")")->get<std::string>(), "\xF0\x9F\x98\x80");
    // Lone surrogates are kept and written back as they came.
    EXPECT_EQ(formatted(R"("\ud800")"), "\"\\ud800\"\n");
    EXPECT_EQ(formatted(R"("\udc00\ud800x")"), "\"\\udc00\\ud800x\"\n");
    EXPECT_EQ(formatted(R"("\ud800\u0041")"), "\"\\ud800A\"\n");
}

TEST(JsonRead, NestingLimit)
{
    const auto nested = [](int depth) {
        return std::string(std::size_t(depth), '[') + std::string(std::size_t(depth), ']');
    };
    EXPECT_TRUE(parse_json_text(nested(1000)));
    EXPECT_FALSE(parse_json_text(nested(1001)));
    EXPECT_FALSE(parse_json_text(std::string(100000, '[')));
}

// ---- writing ----

TEST(JsonWrite, Layout)
{
    const Prefs value =
        *parse_json_text(R"({"a": [], "b": {}, "c": [1, [2, {}], {"d": null}], "e": {"f": true}})");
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

TEST(JsonWrite, FloatsAsPythonRepr)
{
    const struct
    {
        double value;
        const char *text;
    } cases[] = {
        {12.0, "12.0"},
        {0.1, "0.1"},
        {-2.5, "-2.5"},
        {1e15, "1000000000000000.0"},
        {1e16, "1e+16"},
        {1.5e16, "1.5e+16"},
        {123456789.125, "123456789.125"},
        {0.0001, "0.0001"},
        {0.00001, "1e-05"},
        {1.5e-7, "1.5e-07"},
        {1e100, "1e+100"},
        {-0.0, "-0.0"},
        {0.0, "0.0"},
        {5e-324, "5e-324"},
        {1.7976931348623157e308, "1.7976931348623157e+308"},
        {std::numeric_limits<double>::infinity(), "Infinity"},
        {std::numeric_limits<double>::quiet_NaN(), "NaN"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(format_json_text(Prefs(c.value)), std::string(c.text) + "\n") << c.text;
}

TEST(JsonWrite, StringEscapes)
{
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

// ---- against Python 3's json module ----

class RandomJson
{
public:
    explicit RandomJson(std::uint64_t seed, bool small_numbers = false)
        : m_rng(seed), m_small_numbers(small_numbers)
    {}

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
            for (int n = pick(5); n > 0; --n)
                object[text()] = value(depth + 1);
            return object;
        }
        }
    }

private:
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
            return std::uint64_t(m_rng()) | (std::uint64_t(1) << 63);
        default:
            return std::int64_t(m_rng() >> pick(64));
        }
    }

    Prefs floating()
    {
        if (m_small_numbers || pick(2) == 0)
            return double(std::int64_t(pick(2001)) - 1000) / double(1 << pick(12)) *
                   std::pow(10.0, pick(41) - 20);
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
                if (c >= 0xD800 && c <= 0xDFFF)
                    c = 0xFFFD;
                break;
            case 4:
                c = char32_t(0x10000 + pick(0x100000));
                break;
            default:
                c = char32_t(0x20 + pick(0x5F));
            }
            append(out, c);
        }
        return out;
    }

    static void append(std::string &out, char32_t c)
    {
        if (c < 0x80) {
            out.push_back(char(c));
        } else if (c < 0x800) {
            out.push_back(char(0xC0 | (c >> 6)));
            out.push_back(char(0x80 | (c & 0x3F)));
        } else if (c < 0x10000) {
            out.push_back(char(0xE0 | (c >> 12)));
            out.push_back(char(0x80 | ((c >> 6) & 0x3F)));
            out.push_back(char(0x80 | (c & 0x3F)));
        } else {
            out.push_back(char(0xF0 | (c >> 18)));
            out.push_back(char(0x80 | ((c >> 12) & 0x3F)));
            out.push_back(char(0x80 | ((c >> 6) & 0x3F)));
            out.push_back(char(0x80 | (c & 0x3F)));
        }
    }

    std::mt19937_64 m_rng;
    bool m_small_numbers;
};

// Reads each in_{i}.json of a folder as UTF-8 text with Python 3's json module and writes
// what json.dumps(indent=2, ensure_ascii=True) gives, plus a line feed, or ERROR.
constexpr const char *PYTHON_REFERENCE = R"(import json, os, sys
folder, count = sys.argv[1], int(sys.argv[2])
for i in range(count):
    try:
        with open(os.path.join(folder, "in_%d.json" % i), encoding="utf-8") as f:
            value = json.load(f)
        text = json.dumps(value, indent=2, ensure_ascii=True) + "\n"
    except Exception:
        text = "ERROR"
    with open(os.path.join(folder, "out_%d.json" % i), "wb") as f:
        f.write(text.encode("ascii"))
)";

class JsonVsPython : public test::PrefsTest
{
protected:
    /// Python's answer for each input text.
    std::vector<std::string> python_answers(const std::vector<std::string> &inputs)
    {
        const fs::path folder = root / "python";
        for (std::size_t i = 0; i < inputs.size(); ++i)
            write_file(folder / ("in_" + std::to_string(i) + ".json"), inputs[i]);
        write_file(root / "reference.py", PYTHON_REFERENCE);
        EXPECT_TRUE(test::run_python(root / "reference.py",
                                     {folder.string(), std::to_string(inputs.size())}));
        std::vector<std::string> answers;
        for (std::size_t i = 0; i < inputs.size(); ++i)
            answers.push_back(read_file(folder / ("out_" + std::to_string(i) + ".json")));
        return answers;
    }
};

TEST_F(JsonVsPython, RandomValues_WrittenFormMatches)
{
    if (!test::python_available())
        GTEST_SKIP() << "no Python 3";
    RandomJson random(20240611);
    std::vector<Prefs> values;
    std::vector<std::string> inputs;
    for (int i = 0; i < 400; ++i) {
        values.push_back(random.value(0));
        inputs.push_back(values.back().dump()); // an independent writer's UTF-8 JSON
    }
    const std::vector<std::string> answers = python_answers(inputs);
    for (std::size_t i = 0; i < values.size(); ++i) {
        const std::string ours = format_json_text(values[i]);
        ASSERT_EQ(ours, answers[i]) << "input: " << inputs[i];
        EXPECT_EQ(parse_json_text(ours), values[i]) << "reads back: " << inputs[i];
    }
}

TEST_F(JsonVsPython, DamagedTexts_ReadLikePython)
{
    if (!test::python_available())
        GTEST_SKIP() << "no Python 3";
    std::vector<std::string> inputs = {
        R"({"a": "\ud800", "b": "\udc00\ud83d\ude00", "c": "\ud83d\u0041"})",
        R"([NaN, Infinity, -Infinity, 1e400, -1e400, 1e-400, -0, -0.0, 1E+2])",
        R"({"a": 1, "b": 2, "a": {"x": 1, "x": [2]}})",
        "\xEF\xBB\xBF{}",
        " \t\r\n{\"a\" \r\n:\t1 }\r\n",
        "\"\x7f\"",
        "{\"a\":\"\\/\"}",
    };
    RandomJson random(77, true);
    std::mt19937 rng(99);
    const std::string alphabet = " ,:{}[]\"\\0123456789eE.-+nultrfaNIy\t\n\r\x80\xC3\xA9\xFF";
    for (int i = 0; i < 600; ++i) {
        std::string text = i % 2 ? format_json_text(random.value(0)) : random.value(0).dump();
        for (int n = 1 + int(rng() % 3); n > 0 && !text.empty(); --n) {
            const std::size_t at = rng() % text.size();
            switch (rng() % 3) {
            case 0:
                text.erase(at, 1);
                break;
            case 1:
                text.insert(at, 1, alphabet[rng() % alphabet.size()]);
                break;
            default:
                text[at] = alphabet[rng() % alphabet.size()];
            }
        }
        inputs.push_back(text);
    }
    const std::vector<std::string> answers = python_answers(inputs);
    int accepted = 0;
    for (std::size_t i = 0; i < inputs.size(); ++i) {
        EXPECT_EQ(formatted(inputs[i]), answers[i]) << "input: " << inputs[i];
        accepted += answers[i] != "ERROR";
    }
    EXPECT_GT(accepted, 50) << "the damaged texts should not all be rejected";
}

} // namespace
} // namespace zelvo

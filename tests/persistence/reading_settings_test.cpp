/*
 * Checks both directions between stored preferences and ReadingSettings. Going in, a JSON text is
 * parsed by parse_json_text and read by reading_settings_from, which must give usable settings
 * even for odd input. Going out, reading_settings_keys compares chosen settings with earlier ones,
 * and format_json_text turns the differences into text that is compared character by character.
 * The cases sit in tables, with the JSON text added to the failure message, and the last test
 * sends one set of settings through both directions.
 */
#include "persistence/reading_settings.h"

#include "persistence/json_text.h"

#include <gtest/gtest.h>

namespace zelvo {
namespace {

// Two rules meet here. A number outside its range moves to the nearest limit, so a wpm of 5000
// gives 900 and -1 gives 80; a value of the wrong type is not converted, so the string "420" gives
// the default 300.
TEST(ReadingSettings, RestoredClampedAndDefaulted)
{
    const struct
    {
        const char *prefs;
        // The braces fill wpm, long_number_pause and long_number_factor by position. The remaining
        // members keep their defaults and are not compared in this test.
        ReadingSettings expected;
    } cases[] = {
        {R"({})", {300, false, 2.0}},
        {R"([])", {300, false, 2.0}},
        {R"({"wpm": 420, "long_number_pause": true, "long_number_factor": 3.5})", {420, true, 3.5}},
        {R"({"wpm": 420.5})", {420.5, false, 2.0}},
        {R"({"wpm": 5000, "long_number_factor": 9})", {900, false, 4.0}},
        {R"({"wpm": -1, "long_number_factor": 0})", {80, false, 1.2}},
        {R"({"wpm": 1e400})", {300, false, 2.0}}, // beyond the double range: unreadable file
        {R"({"wpm": "420", "long_number_factor": "3"})", {300, false, 2.0}},
        {R"({"wpm": null, "long_number_factor": [3]})", {300, false, 2.0}},
        {R"({"wpm": true, "long_number_pause": 1})", {300, false, 2.0}},
        {R"({"long_number_pause": "true"})", {300, false, 2.0}},
        {R"({"long_number_pause": false})", {300, false, 2.0}},
    };
    for (const auto &c : cases) {
        const std::optional<Prefs> prefs = parse_json_text(c.prefs);
        // A text that does not parse leaves prefs empty. The empty object then stands in for it,
        // so the 1e400 case ends at the same defaults as {}.
        const ReadingSettings read = reading_settings_from(prefs.value_or(Prefs::object()));
        EXPECT_EQ(read.wpm, c.expected.wpm) << c.prefs;
        EXPECT_EQ(read.long_number_pause, c.expected.long_number_pause) << c.prefs;
        EXPECT_EQ(read.long_number_factor, c.expected.long_number_factor) << c.prefs;
    }
}

TEST(ReadingSettings, OnlyChangedOptionsAreSaved_WholeNumbersAsIntegers)
{
    const ReadingSettings before;
    // Equal settings give an empty object, not null.
    EXPECT_EQ(reading_settings_keys(before, before), Prefs::object());
    // Although wpm can hold 420.5, a whole value is written as 420 without a decimal part.
    EXPECT_EQ(format_json_text(reading_settings_keys({420, false, 2.0}, before)),
              "{\n  \"wpm\": 420\n}\n");
    // The expected text also fixes the key order, with the pause before the factor, which is not
    // alphabetical. The wpm of 300 equals the earlier value and so leaves no key.
    EXPECT_EQ(format_json_text(reading_settings_keys({300, true, 2.5}, before)),
              "{\n  \"long_number_pause\": true,\n  \"long_number_factor\": 2.5\n}\n");
    EXPECT_EQ(format_json_text(reading_settings_keys({333.33, false, 2.0}, before)),
              "{\n  \"wpm\": 333.33\n}\n");
}

TEST(ReadingSettings, WordSize_HeldToItsRange_SavedWhenChanged)
{
    const struct
    {
        const char *prefs;
        double word_size;
    } cases[] = {
        {R"({})", 100},
        {R"({"word_size": 130})", 130},
        {R"({"word_size": 10})", 50},
        {R"({"word_size": 9000})", 400},
        {R"({"word_size": "120"})", 100},
    };
    for (const auto &c : cases) {
        const std::optional<Prefs> prefs = parse_json_text(c.prefs);
        // Stops before the dereference below, which needs a parsed value.
        ASSERT_TRUE(prefs) << c.prefs;
        EXPECT_EQ(reading_settings_from(*prefs).word_size, c.word_size) << c.prefs;
    }
    // The fourth position is word_size. The three values before it equal the defaults, so 80 is
    // the one key written.
    EXPECT_EQ(format_json_text(reading_settings_keys({300, false, 2.0, 80}, ReadingSettings{})),
              "{\n  \"word_size\": 80\n}\n");
}

TEST(ReadingSettings, Theme_OneOfItsNames_ElseSystem_SavedWhenChanged)
{
    const struct
    {
        const char *prefs;
        const char *theme;
    } cases[] = {
        {R"({})", "system"},
        {R"({"theme": "sepia"})", "sepia"},
        {R"({"theme": "dark"})", "dark"},
        // A name a newer version may know, another case, another type: the start value.
        {R"({"theme": "solarized"})", "system"},
        {R"({"theme": "Dark"})", "system"},
        {R"({"theme": 2})", "system"},
        {R"({"theme": null})", "system"},
    };
    for (const auto &c : cases) {
        const std::optional<Prefs> prefs = parse_json_text(c.prefs);
        ASSERT_TRUE(prefs) << c.prefs;
        EXPECT_EQ(reading_settings_from(*prefs).theme, c.theme) << c.prefs;
    }
    // Starts from the defaults, so the theme is the single difference to be saved.
    ReadingSettings dark;
    dark.theme = "dark";
    EXPECT_EQ(format_json_text(reading_settings_keys(dark, ReadingSettings{})),
              "{\n  \"theme\": \"dark\"\n}\n");
}

TEST(ReadingSettings, CleanUpText_OnlyAJsonTrueTurnsItOn_SavedWhenChanged)
{
    const struct
    {
        const char *prefs;
        bool clean;
    } cases[] = {
        {R"({})", false},
        {R"({"clean_up_text": true})", true},
        {R"({"clean_up_text": false})", false},
        {R"({"clean_up_text": "true"})", false},
        {R"({"clean_up_text": 1})", false},
    };
    for (const auto &c : cases) {
        const std::optional<Prefs> prefs = parse_json_text(c.prefs);
        ASSERT_TRUE(prefs) << c.prefs;
        EXPECT_EQ(reading_settings_from(*prefs).clean_up_text, c.clean) << c.prefs;
    }
    ReadingSettings clean;
    clean.clean_up_text = true;
    EXPECT_EQ(format_json_text(reading_settings_keys(clean, ReadingSettings{})),
              "{\n  \"clean_up_text\": true\n}\n");
}

TEST(ReadingSettings, ReadingMenuOptions_OffUnlessStored_ChunkSizeHeldToOneToThree)
{
    const struct
    {
        const char *prefs;
        bool long_word_time;
        bool paragraph_pause;
        // Numbers are held to 1 to 3 and made whole: 7 gives 3, 0 gives 1 and 2.4 gives 2. The
        // string "2" is no number and gives the default 1.
        int words_at_once;
        bool step_back;
    } cases[] = {
        {R"({})", false, false, 1, false},
        {R"({"long_word_time": true, "paragraph_pause": true, "words_at_once": 3,
             "step_back_on_resume": true})",
         true, true, 3, true},
        {R"({"words_at_once": 2})", false, false, 2, false},
        {R"({"words_at_once": 7})", false, false, 3, false}, // a larger size of a later version
        {R"({"words_at_once": 0})", false, false, 1, false},
        {R"({"words_at_once": 2.4})", false, false, 2, false},
        {R"({"words_at_once": "2", "long_word_time": 1, "paragraph_pause": "yes",
             "step_back_on_resume": null})",
         false, false, 1, false},
    };
    for (const auto &c : cases) {
        const std::optional<Prefs> prefs = parse_json_text(c.prefs);
        ASSERT_TRUE(prefs) << c.prefs;
        const ReadingSettings read = reading_settings_from(*prefs);
        EXPECT_EQ(read.long_word_time, c.long_word_time) << c.prefs;
        EXPECT_EQ(read.paragraph_pause, c.paragraph_pause) << c.prefs;
        EXPECT_EQ(read.words_at_once, c.words_at_once) << c.prefs;
        EXPECT_EQ(read.step_back_on_resume, c.step_back) << c.prefs;
    }
    ReadingSettings chunks;
    chunks.words_at_once = 2;
    EXPECT_EQ(format_json_text(reading_settings_keys(chunks, ReadingSettings{})),
              "{\n  \"words_at_once\": 2\n}\n");
}

TEST(ReadingSettings, WhatIsSavedReadsBackTheSame)
{
    // All ten values differ from their defaults, so all ten must be saved; one left at its default
    // would read back right even if its key were never written. They also lie inside their ranges,
    // as 612.5 does between 80 and 900, since a clamped value would not compare equal.
    const ReadingSettings chosen{612.5, true, 1.25, 70, "light", true, true, true, 3, true};
    const Prefs saved = reading_settings_keys(chosen, ReadingSettings{});
    const std::optional<Prefs> read = parse_json_text(format_json_text(saved));
    ASSERT_TRUE(read);
    EXPECT_EQ(reading_settings_from(*read), chosen);
}

} // namespace
} // namespace zelvo

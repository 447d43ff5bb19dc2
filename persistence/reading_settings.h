#pragma once

#include "persistence/prefs_store.h"

#include <string>

namespace zelvo {

/// The speed slider's range and start value, in words per minute.
inline constexpr double SPEED_WPM_MIN = 80;
inline constexpr double SPEED_WPM_MAX = 900;
inline constexpr double SPEED_WPM_DEFAULT = 300;
/// The long-number factor slider's range and start value.
inline constexpr double LONG_NUMBER_FACTOR_MIN = 1.2;
inline constexpr double LONG_NUMBER_FACTOR_MAX = 4.0;
inline constexpr double LONG_NUMBER_FACTOR_DEFAULT = 2.0;

/// The word display's size in percent of its normal size: its range (the width the 31 cells
/// must fit may hold it lower), its start value and its step.
inline constexpr double WORD_SIZE_MIN = 50;
inline constexpr double WORD_SIZE_MAX = 400;
inline constexpr double WORD_SIZE_DEFAULT = 100;
inline constexpr double WORD_SIZE_STEP = 10;

/// The colour schemes, by the names they are stored under; the first is the start value.
inline constexpr const char *THEME_KEYS[] = {"system", "light", "dark", "sepia"};

/// How many words the Reading menu may show at once.
inline constexpr int WORDS_AT_ONCE_STORED_MAX = 3;

/// The reading options that survive a restart, stored under "wpm", "long_number_pause",
/// "long_number_factor", "word_size", "theme", "clean_up_text", "long_word_time",
/// "paragraph_pause", "words_at_once" and "step_back_on_resume"; a reading option added later
/// gets its own key here, read with the same rule: a missing or unusable value gives the
/// control's start value.
struct ReadingSettings
{
    double wpm = SPEED_WPM_DEFAULT;
    bool long_number_pause = false;
    double long_number_factor = LONG_NUMBER_FACTOR_DEFAULT;
    double word_size = WORD_SIZE_DEFAULT;
    std::string theme = THEME_KEYS[0];
    /// "Clean Up Text": the loaders give cleaned text.
    bool clean_up_text = false;
    bool long_word_time = false;
    bool paragraph_pause = false;
    int words_at_once = 1;
    bool step_back_on_resume = false;

    friend bool operator==(const ReadingSettings &, const ReadingSettings &) = default;
};

/// The reading options of a preferences map. A number is held to its slider's range (the words
/// at once rounded to a whole count of 1 .. 3); any other value, or none, gives the start
/// value; a switch counts only as a JSON boolean; the theme only as one of its names.
ReadingSettings reading_settings_from(const Prefs &prefs);

/// The keys to save for now: those of the options that differ from before.
Prefs reading_settings_keys(const ReadingSettings &now, const ReadingSettings &before);

} // namespace zelvo

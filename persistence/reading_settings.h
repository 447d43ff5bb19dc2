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

/// The reading options that survive a restart, stored under "wpm", "long_number_pause",
/// "long_number_factor", "word_size", "theme" and "clean_up_text"; a reading option added later
/// gets its own key here, read with the same rule: a missing or unusable value gives the control's
/// start value.
struct ReadingSettings
{
    double wpm = SPEED_WPM_DEFAULT;
    bool long_number_pause = false;
    double long_number_factor = LONG_NUMBER_FACTOR_DEFAULT;
    double word_size = WORD_SIZE_DEFAULT;
    std::string theme = THEME_KEYS[0];
    /// "Clean Up Text": the loaders give cleaned text.
    bool clean_up_text = false;

    friend bool operator==(const ReadingSettings &, const ReadingSettings &) = default;
};

/// The reading options of a preferences map. A number is held to its slider's range; any
/// other value, or none, gives the start value; a switch counts only as a JSON boolean; the
/// theme only as one of its names.
ReadingSettings reading_settings_from(const Prefs &prefs);

/// The keys to save for now: those of the options that differ from before.
Prefs reading_settings_keys(const ReadingSettings &now, const ReadingSettings &before);

} // namespace zelvo

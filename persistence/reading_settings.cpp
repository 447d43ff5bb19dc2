/*
 * Turns a preferences map into a complete set of reading options and, the other way, two sets of
 * options into the keys that changed between them. Reading starts from the defaults of
 * ReadingSettings and checks each value by itself, so one bad value does not affect the others.
 * Both directions use the same key names, which have to stay in step.
 */
#include "persistence/reading_settings.h"

#include <algorithm>
#include <cmath>
#include <iterator>

namespace zelvo {

namespace {

double number_in(const Prefs &prefs, const char *key, double low, double high, double fallback)
{
    const auto it = prefs.find(key);
    if (it == prefs.end() || !it->is_number())
        return fallback;
    const double value = it->get<double>();
    // NaN would pass through std::clamp, as it compares false with both bounds. For "wpm", 1200
    // gives 900, while the string "1200" gives the fallback of 300.
    return std::isfinite(value) ? std::clamp(value, low, high) : fallback;
}

bool switch_in(const Prefs &prefs, const char *key)
{
    const auto it = prefs.find(key);
    return it != prefs.end() && it->is_boolean() && it->get<bool>();
}

/// A whole value as an integer, so that the file reads 420 rather than 420.0.
Prefs stored_number(double value)
{
    // Below 1e15 a whole double converts to long long exactly; the bound also keeps infinity,
    // which equals its own truncation, away from the cast.
    if (std::trunc(value) == value && std::abs(value) < 1e15)
        return static_cast<long long>(value);
    return value;
}

} // namespace

ReadingSettings reading_settings_from(const Prefs &prefs)
{
    ReadingSettings settings;
    if (!prefs.is_object())
        return settings;
    settings.wpm = number_in(prefs, "wpm", SPEED_WPM_MIN, SPEED_WPM_MAX, SPEED_WPM_DEFAULT);
    settings.long_number_pause = switch_in(prefs, "long_number_pause");
    settings.long_number_factor = number_in(prefs, "long_number_factor", LONG_NUMBER_FACTOR_MIN,
                                            LONG_NUMBER_FACTOR_MAX, LONG_NUMBER_FACTOR_DEFAULT);
    settings.word_size =
        number_in(prefs, "word_size", WORD_SIZE_MIN, WORD_SIZE_MAX, WORD_SIZE_DEFAULT);
    if (const auto it = prefs.find("theme"); it != prefs.end() && it->is_string()) {
        const auto &name = it->get_ref<const std::string &>();
        // The names are compared by content, since one side is a std::string; an unknown name
        // leaves the start value in place.
        if (std::ranges::find(THEME_KEYS, name) != std::end(THEME_KEYS))
            settings.theme = name;
    }
    // Unlike with switch_in, a missing or non-boolean value leaves the member's own initial value
    // instead of giving false.
    if (const auto it = prefs.find("clean_up_text"); it != prefs.end() && it->is_boolean())
        settings.clean_up_text = it->get<bool>();
    settings.long_word_time = switch_in(prefs, "long_word_time");
    settings.paragraph_pause = switch_in(prefs, "paragraph_pause");
    // Held to the range first, then rounded with halves going up: 1.5 gives 2, and 7 gives 3.
    settings.words_at_once =
        int(std::lround(number_in(prefs, "words_at_once", 1, WORDS_AT_ONCE_STORED_MAX, 1)));
    settings.step_back_on_resume = switch_in(prefs, "step_back_on_resume");
    return settings;
}

Prefs reading_settings_keys(const ReadingSettings &now, const ReadingSettings &before)
{
    // Equal settings give an empty object. An option set back to its start value is still written,
    // as the comparison is with before and not with the defaults.
    Prefs keys = Prefs::object();
    if (now.wpm != before.wpm)
        keys["wpm"] = stored_number(now.wpm);
    if (now.long_number_pause != before.long_number_pause)
        keys["long_number_pause"] = now.long_number_pause;
    if (now.long_number_factor != before.long_number_factor)
        keys["long_number_factor"] = stored_number(now.long_number_factor);
    if (now.word_size != before.word_size)
        keys["word_size"] = stored_number(now.word_size);
    if (now.theme != before.theme)
        keys["theme"] = now.theme;
    if (now.clean_up_text != before.clean_up_text)
        keys["clean_up_text"] = now.clean_up_text;
    if (now.long_word_time != before.long_word_time)
        keys["long_word_time"] = now.long_word_time;
    if (now.paragraph_pause != before.paragraph_pause)
        keys["paragraph_pause"] = now.paragraph_pause;
    if (now.words_at_once != before.words_at_once)
        keys["words_at_once"] = now.words_at_once;
    if (now.step_back_on_resume != before.step_back_on_resume)
        keys["step_back_on_resume"] = now.step_back_on_resume;
    return keys;
}

} // namespace zelvo

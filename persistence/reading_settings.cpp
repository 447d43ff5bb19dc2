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
    return std::isfinite(value) ? std::clamp(value, low, high) : fallback;
}

/// A whole value as an integer, so that the file reads 420 rather than 420.0.
Prefs stored_number(double value)
{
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
    if (const auto it = prefs.find("long_number_pause"); it != prefs.end() && it->is_boolean())
        settings.long_number_pause = it->get<bool>();
    settings.long_number_factor = number_in(prefs, "long_number_factor", LONG_NUMBER_FACTOR_MIN,
                                            LONG_NUMBER_FACTOR_MAX, LONG_NUMBER_FACTOR_DEFAULT);
    settings.word_size =
        number_in(prefs, "word_size", WORD_SIZE_MIN, WORD_SIZE_MAX, WORD_SIZE_DEFAULT);
    if (const auto it = prefs.find("theme"); it != prefs.end() && it->is_string()) {
        const auto &name = it->get_ref<const std::string &>();
        if (std::ranges::find(THEME_KEYS, name) != std::end(THEME_KEYS))
            settings.theme = name;
    }
    if (const auto it = prefs.find("clean_up_text"); it != prefs.end() && it->is_boolean())
        settings.clean_up_text = it->get<bool>();
    return settings;
}

Prefs reading_settings_keys(const ReadingSettings &now, const ReadingSettings &before)
{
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
    return keys;
}

} // namespace zelvo

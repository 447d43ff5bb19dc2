// The reading options that survive a restart: the speed, the longer pause for long numbers
// and its factor, the word's size, the theme, whether loaded text is cleaned up and the Reading
// menu's options. Restored at start; written when they change, at most once a second while a
// slider is dragged, and at close.
#include "app/rsvp_app.h"

#include "core/reading_session.h"
#include "ui/playback_panel.h"
#include "ui/real_slider.h"
#include "ui/theme.h"
#include "ui/word_display.h"

#include <QAction>
#include <QCheckBox>
#include <QTimer>

#include <algorithm>
#include <cmath>

namespace zelvo {

namespace {

/// While a control keeps changing, its value is written at most this often.
constexpr qint64 SETTINGS_SAVE_INTERVAL_MS = 1000;

} // namespace

void RSVPApp::_restore_reading_settings(const Prefs &prefs)
{
    const ReadingSettings stored = reading_settings_from(prefs);
    wpm_scale->set_value(stored.wpm);
    long_number_var->setChecked(stored.long_number_pause);
    long_number_scale->set_value(stored.long_number_factor);
    _word_size = stored.word_size;
    word_text->set_size_scale(_word_size / 100);
    _theme = theme_named(QString::fromStdString(stored.theme));
    _apply_theme();
    _reading->set_options(ReadingOptions{stored.long_word_time, stored.paragraph_pause,
                                         stored.words_at_once, stored.step_back_on_resume});
    // What the file holds: only what differs from it is written, so a start writes nothing.
    _saved_settings = stored;

    _settings_save_timer = new QTimer(this);
    _settings_save_timer->setObjectName(QStringLiteral("settings_save_timer"));
    _settings_save_timer->setSingleShot(true);
    connect(_settings_save_timer, &QTimer::timeout, this, &RSVPApp::_save_reading_settings);
    connect(_playback_panel, &PlaybackPanel::wpm_changed, this,
            &RSVPApp::_on_reading_settings_changed);
    connect(_playback_panel, &PlaybackPanel::long_number_changed, this,
            &RSVPApp::_on_reading_settings_changed);
}

void RSVPApp::_on_reading_settings_changed()
{
    if (_settings_save_timer->isActive())
        return; // the write due takes the latest values
    if (!_settings_clock.isValid() || _settings_clock.hasExpired(SETTINGS_SAVE_INTERVAL_MS)) {
        _save_reading_settings();
        return;
    }
    _settings_save_timer->start(int(SETTINGS_SAVE_INTERVAL_MS - _settings_clock.elapsed()));
}

void RSVPApp::_save_reading_settings()
{
    if (PrefsChange change = _reading_settings_change()) {
        _settings_clock.start();
        _save_prefs(std::move(change));
    }
}

PrefsChange RSVPApp::_reading_settings_change()
{
    if (_settings_save_timer)
        _settings_save_timer->stop();
    const ReadingOptions &options = _reading->options();
    ReadingSettings now;
    now.wpm = wpm_scale->value();
    now.long_number_pause = long_number_var->isChecked();
    now.long_number_factor = long_number_scale->value();
    now.word_size = _word_size;
    now.theme = theme_key(_theme).toStdString();
    now.clean_up_text = clean_up_action->isChecked();
    now.long_word_time = options.long_word_time;
    now.paragraph_pause = options.paragraph_pause;
    now.words_at_once = options.words_at_once;
    now.step_back_on_resume = options.step_back;
    const Prefs keys = reading_settings_keys(now, _saved_settings);
    if (keys.empty())
        return {};
    _saved_settings = now;
    return [keys](Prefs &prefs) { set_prefs_keys(prefs, keys); };
}

void RSVPApp::_set_theme(ThemeName theme)
{
    if (theme == _theme)
        return;
    _theme = theme;
    _apply_theme();
    _on_reading_settings_changed();
}

void RSVPApp::_apply_theme()
{
    const ThemeColours colours = theme_colours(_theme, desktop_palette());
    apply_theme_palette(colours);
    // At once, not when the palette's change events come round.
    _reader_panel->apply_theme(colours);
    for (QAction *action : _theme_actions)
        action->setChecked(theme_named(action->data().toString()) == _theme);
}

void RSVPApp::_change_word_size(double step)
{
    // The size on show, in percent, where the fit to the area holds the word below the size
    // chosen (a window too narrow for 52 pt): a smaller step goes down from there, so that the
    // first press already shows. Full screen fills the width as a share of it instead.
    const double shown = _full_screen
                             ? _word_size
                             : std::min(_word_size, 100 * word_text->point_size() / _mono.second);
    const bool held_by_fit = shown < _word_size - 0.5;
    double next = WORD_SIZE_DEFAULT;
    if (step < 0)
        next = (std::ceil(shown / -step - 0.01) - 1) * -step;
    else if (step > 0)
        next = _word_size + step;
    next = std::clamp(next, WORD_SIZE_MIN, WORD_SIZE_MAX);
    // Larger only while the word can still grow: the fit to the area is the upper bound, and a
    // step past it shows the word as large as the fit lets it be.
    const bool can_grow = _full_screen ? word_text->fits_at(next / 100) : !held_by_fit;
    if (next == _word_size || (step > 0 && !can_grow))
        return;
    _word_size = next;
    word_text->set_size_scale(_word_size / 100);
    _on_reading_settings_changed();
}

} // namespace zelvo

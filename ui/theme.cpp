/*
 * Turns a theme name into a full set of colours and keeps the set in use for the whole program.
 * theme_colours builds a set without applying it; apply_theme_palette stores it as the current one
 * and gives its window palette to the application. The desktop's palette is read once, before that
 * first replacement, because the System theme is built on it. Quiet texts carry their kind as a
 * property, so they can be found and recoloured when the theme changes.
 */
#include "theme.h"

#include <QApplication>
#include <QVariant>
#include <QWidget>

#include <algorithm>
#include <array>
#include <cmath>

namespace zelvo {

namespace {

// Read in both directions, by theme_key and theme_named, so a new theme needs just one row here
// for its key.
constexpr std::array<std::pair<ThemeName, const char *>, 4> THEME_KEYS{{
    {ThemeName::System, "system"},
    {ThemeName::Light, "light"},
    {ThemeName::Dark, "dark"},
    {ThemeName::Sepia, "sepia"},
}};

/// The word display's and the context panel's own colours, as the program has always drawn them.
constexpr QRgb DISPLAY_BACKGROUND = 0x1a1a1a;
constexpr QRgb DISPLAY_TEXT = 0xe8e8e8;
constexpr QRgb PIVOT = 0xff3333;
constexpr QRgb CONTEXT_BACKGROUND = 0x222222;
constexpr QRgb CONTEXT_TEXT = 0xc8c8c8;
constexpr QRgb CONTEXT_CURRENT = 0x7ecbff;

// make_palette's callers fill this by position, so the order of the fields is the order of the
// numbers in each theme's list.
struct WindowColours
{
    QRgb window, text, base, alternate_base, button, highlight, highlighted_text, placeholder, link,
        disabled_text;
};

QPalette make_palette(const WindowColours &c)
{
    // QPalette derives the light, mid and dark shades of the bevels from the button colour.
    QPalette palette{QColor(c.button), QColor(c.window)};
    // QColor ignores the alpha byte of a QRgb, so numbers written as 0x1e1e1e still give opaque
    // colours.
    const auto all = [&palette](QPalette::ColorRole role, QRgb colour) {
        palette.setColor(QPalette::All, role, QColor(colour));
    };
    all(QPalette::WindowText, c.text);
    all(QPalette::Text, c.text);
    all(QPalette::ButtonText, c.text);
    all(QPalette::Base, c.base);
    all(QPalette::AlternateBase, c.alternate_base);
    all(QPalette::ToolTipBase, c.base);
    all(QPalette::ToolTipText, c.text);
    all(QPalette::Highlight, c.highlight);
    all(QPalette::HighlightedText, c.highlighted_text);
    all(QPalette::PlaceholderText, c.placeholder);
    all(QPalette::Link, c.link);
    all(QPalette::LinkVisited, c.link);
    all(QPalette::BrightText, c.highlighted_text);
    // Has to follow the calls above, which set the disabled group too and would overwrite these
    // greys.
    for (QPalette::ColorRole role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText})
        palette.setColor(QPalette::Disabled, role, QColor(c.disabled_text));
    return palette;
}

bool is_dark(const QPalette &palette)
{
    // Lightness runs from 0 to 255: a window of 0xf2f2f2 has 242 and counts as light, one of
    // 0x2b2b2b has 43 and counts as dark.
    return palette.color(QPalette::Window).lightness() < 128;
}

// Undoes the sRGB encoding of a channel from 0 to 1, with a straight line near black and a power
// curve above it. Luminance may be summed from linear channels only.
double linear(double channel)
{
    return channel <= 0.04045 ? channel / 12.92 : std::pow((channel + 0.055) / 1.055, 2.4);
}

double luminance(const QColor &colour)
{
    // The weights add up to 1, so black gives 0 and white gives 1.
    return 0.2126 * linear(colour.redF()) + 0.7152 * linear(colour.greenF()) +
           0.0722 * linear(colour.blueF());
}

/// Where a quiet text keeps its kind.
constexpr char QUIET_PROPERTY[] = "zelvo_quiet_text";

QColor quiet_colour(QuietText kind, const ThemeColours &colours)
{
    switch (kind) {
    case QuietText::Description:
        return colours.description;
    case QuietText::Hint:
        return colours.hint;
    case QuietText::Faint:
        return colours.faint;
    }
    // Reached by a number outside the enum, which is possible because the kind is cast from a
    // stored int.
    return colours.hint;
}

void set_foreground(QWidget *widget, const QColor &colour)
{
    // Starts from the widget's own palette, so the other roles keep their colours.
    QPalette palette = widget->palette();
    palette.setColor(QPalette::WindowText, colour);
    widget->setPalette(palette);
}

ThemeColours &current()
{
    // Made at the first call and not at program start, since it reads the application's palette.
    // Until a theme is applied, the System theme is the current one.
    static ThemeColours colours = theme_colours(ThemeName::System, desktop_palette());
    return colours;
}

} // namespace

QString theme_key(ThemeName name)
{
    for (const auto &[theme, key] : THEME_KEYS)
        if (theme == name)
            return QLatin1String(key);
    return QStringLiteral("system");
}

ThemeName theme_named(const QString &key)
{
    // The match is exact: "dark" gives Dark, while "Dark", an empty key or an unknown one ends at
    // System.
    for (const auto &[theme, name] : THEME_KEYS)
        if (key == QLatin1String(name))
            return theme;
    return ThemeName::System;
}

ThemeColours theme_colours(ThemeName name, const QPalette &desktop)
{
    ThemeColours c;
    switch (name) {
    case ThemeName::System: {
        // System takes the word display and context colours from Dark and then puts the desktop's
        // palette in place of Dark's window palette. On a dark desktop the quiet greys of Dark
        // stay as well. The call goes one level deep, as the Dark case makes none of its own.
        c = theme_colours(ThemeName::Dark, desktop);
        c.window = desktop;
        if (!is_dark(desktop)) {
            // The greys the window has always had on a light desktop.
            c.description = QColor(0x444444);
            c.hint = QColor(0x666666);
            c.faint = QColor(0x888888);
        }
        return c;
    }
    case ThemeName::Light:
        c.window = make_palette({0xf2f2f2, 0x1e1e1e, 0xffffff, 0xf7f7f7, 0xe4e4e4, 0x2f6fb6,
                                 0xffffff, 0x6b6b6b, 0x0b57d0, 0x8a8a8a});
        c.display_background = QColor(0xfbfbf8);
        c.display_text = QColor(0x1a1a1a);
        c.pivot = QColor(0xc41e1e);
        c.context_background = QColor(0xffffff);
        c.context_text = QColor(0x333333);
        c.context_current = QColor(0x0b57d0);
        c.description = QColor(0x3a3a3a);
        c.hint = QColor(0x5f5f5f);
        c.faint = QColor(0x696969);
        return c;
    case ThemeName::Dark:
        c.window = make_palette({0x2b2b2b, 0xe6e6e6, 0x1f1f1f, 0x262626, 0x3a3a3a, 0x3d7fd6,
                                 0xffffff, 0x9a9a9a, 0x8ab4f8, 0x7a7a7a});
        c.display_background = QColor(DISPLAY_BACKGROUND);
        c.display_text = QColor(DISPLAY_TEXT);
        c.pivot = QColor(PIVOT);
        c.context_background = QColor(CONTEXT_BACKGROUND);
        c.context_text = QColor(CONTEXT_TEXT);
        c.context_current = QColor(CONTEXT_CURRENT);
        c.description = QColor(0xc8c8c8);
        c.hint = QColor(0xa6a6a6);
        c.faint = QColor(0x9c9c9c);
        return c;
    case ThemeName::Sepia:
        c.window = make_palette({0xf1e7d0, 0x3b2e20, 0xfbf5e6, 0xf6eedb, 0xe6d9bc, 0x8b5a2b,
                                 0xffffff, 0x7a6851, 0x1f5d8c, 0x9a8a72});
        c.display_background = QColor(0xf4ecd8);
        c.display_text = QColor(0x3b2f23);
        c.pivot = QColor(0xa8201a);
        c.context_background = QColor(0xfbf5e6);
        c.context_text = QColor(0x4a3b2a);
        c.context_current = QColor(0x1f5d8c);
        c.description = QColor(0x4a3b2a);
        c.hint = QColor(0x6b5a45);
        c.faint = QColor(0x725f4a);
        return c;
    }
    return c;
}

const QPalette &desktop_palette()
{
    // Taken before the program sets a palette of its own, so System can go back to it.
    static const QPalette desktop = QGuiApplication::palette();
    return desktop;
}

const ThemeColours &current_theme()
{
    return current();
}

void apply_theme_palette(const ThemeColours &colours)
{
    desktop_palette(); // kept before it is replaced
    // Stored before setPalette, which sends change events to the widgets: a handler that asks for
    // current_theme() then gets the new colours.
    current() = colours;
    QApplication::setPalette(colours.window);
}

void mark_quiet(QWidget *widget, QuietText kind)
{
    // The kind is stored and not the colour, so that a later theme can look up its own colour for
    // it.
    widget->setProperty(QUIET_PROPERTY, int(kind));
    set_foreground(widget, quiet_colour(kind, current_theme()));
}

void recolour_quiet_texts(const QWidget *root, const ThemeColours &colours)
{
    // Searches all levels below root but not root itself, so a marked root keeps its colour.
    for (QWidget *widget : root->findChildren<QWidget *>()) {
        const QVariant kind = widget->property(QUIET_PROPERTY);
        // A widget that was not marked has no such property, and its invalid value leaves it
        // untouched.
        if (kind.isValid())
            set_foreground(widget, quiet_colour(QuietText(kind.toInt()), colours));
    }
}

double contrast_ratio(const QColor &a, const QColor &b)
{
    const double la = luminance(a);
    const double lb = luminance(b);
    // The lighter colour goes on top, so the order of the arguments does not matter. Equal colours
    // give 1, and black with white gives 1.05 / 0.05 = 21; the added 0.05 also keeps black from
    // dividing by zero.
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

} // namespace zelvo

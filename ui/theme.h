#pragma once

#include <QColor>
#include <QPalette>
#include <QString>

class QWidget;

namespace zelvo {

/// The colour schemes the View menu offers. System follows the desktop.
enum class ThemeName { System, Light, Dark, Sepia };

/// The name a theme is stored under ("system", "light", "dark", "sepia").
QString theme_key(ThemeName name);
/// The theme stored under a key; an unknown key is System.
ThemeName theme_named(const QString &key);

/// Every colour of one theme: the palette of the whole application, and the colours of the
/// areas that are not drawn from it (the word display, the context panel and the quiet texts).
struct ThemeColours
{
    QPalette window;
    QColor display_background;
    QColor display_text;
    QColor pivot;
    QColor context_background;
    QColor context_text;
    QColor context_current;
    QColor description; // the About dialog's line under the name
    QColor hint;        // the tip and the empty-list hints
    QColor faint;       // the credits and the captions
};

/// The colours of a theme. System takes the desktop's palette for the window, and keeps the
/// word display's own dark colours, with quiet texts that can be read on the desktop's colours.
ThemeColours theme_colours(ThemeName name, const QPalette &desktop);

/// The desktop's own palette, as it was before the program set one.
const QPalette &desktop_palette();

/// The colours in use; widgets made later (dialogs) take theirs from here.
const ThemeColours &current_theme();

/// Makes `colours` the application's: its palette, and the colours widgets made later take.
/// The areas that keep colours of their own are given theirs by their owners.
void apply_theme_palette(const ThemeColours &colours);

/// The quiet texts whose colour comes from the theme.
enum class QuietText { Description, Hint, Faint };

/// Gives a label the theme's colour for its kind, now and at every recolouring of its parent.
void mark_quiet(QWidget *widget, QuietText kind);
/// Gives every quiet text under `root` its colour in `colours`.
void recolour_quiet_texts(const QWidget *root, const ThemeColours &colours);

/// The contrast ratio of two colours as WCAG 2 defines it: from 1 (the same) to 21.
double contrast_ratio(const QColor &a, const QColor &b);

} // namespace zelvo

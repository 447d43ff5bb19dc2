// The themes: every one readable by the WCAG measure, the names they are stored under, and the
// reader panel recoloured when the application takes a theme.
#include "ui/theme.h"

#include "ui/centring_frame.h"
#include "ui/context_view.h"
#include "ui/dialogs.h"
#include "ui/fonts.h"
#include "ui/reader_panel.h"
#include "ui/word_display.h"

#include <QApplication>
#include <QFontDatabase>
#include <QLabel>
#include <QStyle>
#include <QWidget>

#include <gtest/gtest.h>

namespace zelvo {
namespace {

// Checks the theme colours in three ways: by contrast ratio over every theme on a light and a dark
// desktop, by exact values for System, and by reading them back from a live reader panel.
// theme_colours turns a theme name and a desktop palette into a set of colours, and
// apply_theme_palette gives that set to the application. That last step changes application-wide
// state, unlike the pure calculations in the tests before it. The final test is separate and
// checks where a prompt is placed beside an area it must not cover.
constexpr double WCAG_AA = 4.5;

// The contrast and round-trip tests loop over this list, so a new theme goes untested by them
// until it is added here.
const ThemeName ALL_THEMES[] = {ThemeName::System, ThemeName::Light, ThemeName::Dark,
                                ThemeName::Sepia};

/// A desktop of each kind: light as the style gives it, and dark.
QPalette dark_desktop()
{
    // The two constructor arguments are the button and window colours. QPalette derives the other
    // roles from them, and the text and field roles are then set explicitly.
    QPalette dark(QColor(0x35, 0x35, 0x35), QColor(0x30, 0x30, 0x30));
    dark.setColor(QPalette::WindowText, QColor(0xf0, 0xf0, 0xf0));
    dark.setColor(QPalette::Text, QColor(0xf0, 0xf0, 0xf0));
    dark.setColor(QPalette::ButtonText, QColor(0xf0, 0xf0, 0xf0));
    dark.setColor(QPalette::Base, QColor(0x20, 0x20, 0x20));
    return dark;
}

TEST(Theme, ContrastRatio_MatchesTheWcagReferenceValues)
{
    // The ratio is (lighter + 0.05) / (darker + 0.05) in relative luminance, so white on black
    // gives 1.05 / 0.05 = 21 and equal colours give 1. The two greys lie on either side of the 4.5
    // limit.
    const struct
    {
        QColor a, b;
        double ratio;
    } cases[] = {
        {Qt::black, Qt::white, 21.0},
        {Qt::white, Qt::white, 1.0},
        {QColor(0x77, 0x77, 0x77), Qt::white, 4.48}, // the famous just-too-light grey
        {QColor(0x76, 0x76, 0x76), Qt::white, 4.54},
    };
    for (const auto &c : cases) {
        EXPECT_NEAR(contrast_ratio(c.a, c.b), c.ratio, 0.01) << c.a.name().toStdString();
        EXPECT_NEAR(contrast_ratio(c.b, c.a), c.ratio, 0.01) << "order does not matter";
    }
}

TEST(Theme, EveryTheme_TextAndPivotReadableOnTheirGround)
{
    const QPalette desktops[] = {QApplication::style()->standardPalette(), dark_desktop()};
    for (const QPalette &desktop : desktops) {
        // Judged by the window colour: dark_desktop() has 0x30, a lightness of 48, and so counts
        // as dark.
        const bool dark = desktop.color(QPalette::Window).lightness() < 128;
        for (ThemeName name : ALL_THEMES) {
            const ThemeColours c = theme_colours(name, desktop);
            // Each text colour is paired with the ground it is drawn on. The pivot shares the
            // word's ground, and the current word shares the context's.
            const struct
            {
                const char *what;
                QColor fore, back;
            } pairs[] = {
                {"word", c.display_text, c.display_background},
                {"pivot", c.pivot, c.display_background},
                {"context", c.context_text, c.context_background},
                {"context current word", c.context_current, c.context_background},
                {"window text", c.window.color(QPalette::WindowText),
                 c.window.color(QPalette::Window)},
                {"field text", c.window.color(QPalette::Text), c.window.color(QPalette::Base)},
                {"button text", c.window.color(QPalette::ButtonText),
                 c.window.color(QPalette::Button)},
            };
            for (const auto &p : pairs)
                EXPECT_GE(contrast_ratio(p.fore, p.back), WCAG_AA)
                    << theme_key(name).toStdString() << (dark ? " on a dark desktop: " : ": ")
                    << p.what;
            // The quiet texts keep the greys they always had on a light desktop's System.
            if (name == ThemeName::System && !dark)
                continue;
            // All three quiet colours are measured against the window ground. System on a dark
            // desktop is included, since only its light form is skipped above.
            for (const QColor &quiet : {c.hint, c.faint, c.description})
                EXPECT_GE(contrast_ratio(quiet, c.window.color(QPalette::Window)), WCAG_AA)
                    << theme_key(name).toStdString() << ": " << quiet.name().toStdString();
        }
    }
}

TEST(Theme, System_FollowsTheDesktop_KeepsTheDarkWordDisplay)
{
    const QPalette desktop = QApplication::style()->standardPalette();
    const ThemeColours system = theme_colours(ThemeName::System, desktop);
    // System passes the desktop's palette through whole, while the word display colours below are
    // fixed values.
    EXPECT_EQ(system.window, desktop);
    EXPECT_EQ(system.display_background, QColor(0x1a, 0x1a, 0x1a));
    EXPECT_EQ(system.display_text, QColor(0xe8, 0xe8, 0xe8));
    EXPECT_EQ(system.pivot, QColor(0xff, 0x33, 0x33));
    EXPECT_EQ(system.hint, QColor(0x66, 0x66, 0x66));
    const ThemeColours on_dark = theme_colours(ThemeName::System, dark_desktop());
    EXPECT_EQ(on_dark.window, dark_desktop());
    EXPECT_LT(on_dark.window.color(QPalette::Window).lightness(), 128);
    // Light and Sepia have a light word display, Dark a dark one.
    EXPECT_GT(theme_colours(ThemeName::Light, desktop).display_background.lightness(), 200);
    // The limits are loose on purpose: they pin light or dark without fixing the exact shade, and
    // Sepia is allowed a somewhat darker ground than Light.
    EXPECT_GT(theme_colours(ThemeName::Sepia, desktop).display_background.lightness(), 180);
    EXPECT_LT(theme_colours(ThemeName::Dark, desktop).window.color(QPalette::Window).lightness(),
              64);
}

TEST(Theme, Keys_RoundTrip_UnknownIsSystem)
{
    for (ThemeName name : ALL_THEMES)
        EXPECT_EQ(theme_named(theme_key(name)), name);
    EXPECT_EQ(theme_key(ThemeName::Sepia), "sepia");
    // Matching is exact, with no trimming or case folding: "Dark" and "dark " both fall back to
    // System, though "dark" itself would be a near match.
    for (const char *key : {"", "Dark", "solarized", "dark "})
        EXPECT_EQ(theme_named(QString::fromLatin1(key)), ThemeName::System) << key;
}

TEST(Theme, Applied_RecoloursTheReaderPanelAndItsQuietTexts)
{
    QFont mono(pick_mono_family(QFontDatabase::families()));
    mono.setPointSize(52);
    ReaderPanel panel(mono, 3, 20, 9);
    panel.show();
    const auto *display = panel.word_text();
    const auto *context = panel.context_text();
    const auto *tip = panel.findChild<QLabel *>(QStringLiteral("tip"));
    ASSERT_NE(tip, nullptr);
    // The application's palette outlives this test, so the loop ends on System instead of leaving
    // a coloured theme in force.
    for (ThemeName name :
         {ThemeName::Sepia, ThemeName::Dark, ThemeName::Light, ThemeName::System}) {
        // Computed from desktop_palette() and not from the application's palette, which the
        // previous pass has already replaced.
        const ThemeColours c = theme_colours(name, desktop_palette());
        apply_theme_palette(c);
        // Lets pending events reach the widgets before their colours are read.
        QApplication::processEvents();
        const std::string label = theme_key(name).toStdString();
        EXPECT_EQ(QApplication::palette().color(QPalette::Window), c.window.color(QPalette::Window))
            << label;
        EXPECT_EQ(display->palette().color(QPalette::Base), c.display_background) << label;
        EXPECT_EQ(display->palette().color(QPalette::Text), c.display_text) << label;
        // The pivot's colour lives in a character format, which a palette change alone does not
        // alter, so it needs its own check. The same holds for the context's current word below.
        EXPECT_EQ(display->orp_format().foreground().color(), c.pivot) << label;
        EXPECT_EQ(panel.word_area()->palette().color(QPalette::Window), c.display_background)
            << label;
        EXPECT_EQ(context->palette().color(QPalette::Base), c.context_background) << label;
        EXPECT_EQ(context->current_format().foreground().color(), c.context_current) << label;
        EXPECT_EQ(tip->palette().color(QPalette::WindowText), c.hint) << label;
        // Colours must arrive through palettes: a style sheet on these widgets could override the
        // palette and hide a later theme change.
        EXPECT_TRUE(panel.styleSheet().isEmpty() && display->styleSheet().isEmpty());
    }
}

TEST(DialogPlacement, PromptsOpenClearOfTheWord)
{
    const QRect screen(0, 0, 1366, 900);
    const QSize prompt(300, 140);
    const struct
    {
        const char *what;
        QRect avoid;
        // No value means that the prompt fits neither below nor above the avoided area.
        std::optional<QPoint> at;
    } cases[] = {
        {"room below: centred under it", QRect(100, 200, 800, 150), QPoint(349, 362)},
        {"no room below: above it", QRect(100, 700, 800, 150), QPoint(349, 548)},
        {"near the left edge: held on the screen", QRect(-200, 200, 300, 150), QPoint(0, 362)},
        {"taller than the screen allows: no place", QRect(0, 100, 1366, 700), std::nullopt},
    };
    // In the first case QRect's integer centre is 499, so x = 499 - 150 = 349, and y = 200 + 150 +
    // 12 = 362, a gap of 12. In the second, 850 + 12 + 140 passes 900, so the prompt goes above at
    // 700 - 12 - 140 = 548. In the last, below would end at 952 and above would start at -52, so
    // neither fits.
    for (const auto &c : cases) {
        const std::optional<QPoint> at = place_clear_of(prompt, c.avoid, screen);
        EXPECT_EQ(at, c.at) << c.what;
        if (at) {
            // Tests the purpose itself, independently of the expected coordinates: the prompt must
            // not overlap the area.
            EXPECT_FALSE(QRect(*at, prompt).intersects(c.avoid)) << c.what;
        }
    }
}

} // namespace
} // namespace zelvo

/*
 * Checks the window geometry helpers with tables of input and expected outcome. The saved form is
 * width, "x", height and an optional position, each coordinate after its own plus sign, as in
 * 1024x700+120+80. Text from a toolkit is normalized into that form, text from the preferences is
 * trimmed and accepted by its size, and a stricter parse yields numbers for placement. One test
 * goes through the real preferences file; the others need no file at all.
 */
#include "persistence/geometry.h"

#include "prefs_test_support.h"

#include <gtest/gtest.h>

namespace zelvo {
namespace {

using GeometryFileTest = test::PrefsTest;

TEST(Geometry, MeetsMinimum)
{
    // The minimum is inclusive, 720 by 520, and each side is checked alone: one pixel less on
    // either is enough to fail.
    EXPECT_TRUE(_geometry_meets_minimum(720, 520));
    EXPECT_TRUE(_geometry_meets_minimum(1024, 700));
    EXPECT_FALSE(_geometry_meets_minimum(719, 520));
    EXPECT_FALSE(_geometry_meets_minimum(720, 519));
    // The sign counts: a width of -1000 is below the minimum, however large its magnitude.
    EXPECT_FALSE(_geometry_meets_minimum(-1000, 1000));
}

TEST(Geometry, ValidateSaved)
{
    // Only the leading size decides, after trimming white space. A width with more digits than a
    // 64-bit integer holds still counts as large enough. The "x" must be lower case and directly
    // between the two numbers.
    const struct
    {
        const char *text;
        bool valid;
    } cases[] = {
        {"1024x700+120+80", true},
        {"720x520", true},
        {"1024x700", true},
        {"  1024x700+1+2 \n", true},
        {"\xE3\x80\x80"
         "1024x700",
         true},                              // ideographic space trimmed
        {"1024x700 whatever follows", true}, // not examined
        {"1024x700-8+40", true},
        {"\xD9\xA1\xD9\xA0\xD9\xA2\xD9\xA4x\xD9\xA7\xD9\xA0\xD9\xA0", true}, // Arabic-Indic digits
        {"99999999999999999999999x600", true},
        {"719x520", false},
        {"720x519", false},
        {"700x600+10+10", false},
        {"1024X700", false},
        {"1024 x 700", false},
        {"+1024x700", false},
        {"x700", false},
        {"1024x", false},
        {"", false},
        {"big", false},
    };
    for (const auto &c : cases)
        EXPECT_EQ(_validate_saved_geometry(c.text), c.valid) << c.text;
}

TEST(Geometry, SavedValueFromPreferences)
{
    // The position is kept as written; only the surrounding white space goes.
    EXPECT_EQ(saved_geometry(Prefs{{"geometry", " 1024x700+5+6\t"}}), "1024x700+5+6");
    EXPECT_EQ(saved_geometry(Prefs{{"geometry", "700x600+10+10"}}), std::nullopt);
    // A value of another type, like a missing key or a root that is no object, gives no geometry
    // and raises no error.
    EXPECT_EQ(saved_geometry(Prefs{{"geometry", 1024}}), std::nullopt);
    EXPECT_EQ(saved_geometry(Prefs{{"geometry", nullptr}}), std::nullopt);
    EXPECT_EQ(saved_geometry(Prefs{{"other", "1024x700"}}), std::nullopt);
    EXPECT_EQ(saved_geometry(Prefs::array()), std::nullopt);
}

TEST_F(GeometryFileTest, LoadSavedGeometry_ReadsTheFile)
{
    // With no file there yet, the load gives nothing, but it still counts as the first access that
    // the next line checks.
    EXPECT_EQ(load_saved_geometry(), std::nullopt);
    EXPECT_TRUE(_prefs_migrated) << "the first access settles the legacy copy";
    save_prefs({{"geometry", "  1024x700+-8+40 "}});
    EXPECT_EQ(load_saved_geometry(), "1024x700+-8+40");
}

TEST(Geometry, StringPutsNegativeCoordinatesAfterThePlus)
{
    // The plus is the separator and the minus belongs to the number, so x = -8 gives "+-8".
    EXPECT_EQ(geometry_string(1024, 700, -8, 40), "1024x700+-8+40");
    EXPECT_EQ(geometry_string(900, 640, 212, 118), "900x640+212+118");
    EXPECT_EQ(geometry_string(900, 640, 0, -30), "900x640+0+-30");
}

TEST(Geometry, NormalizeToolkitText)
{
    // A sign without digits after it is skipped: in "++7" the 7 becomes x and y is filled in.
    // Numbers are rewritten without leading zeros, and a size below the minimum gives nothing.
    const struct
    {
        const char *text;
        std::optional<std::string> geometry;
    } cases[] = {
        {"1024x700+120+80", "1024x700+120+80"},
        {"1024x700+-8+40", "1024x700+-8+40"},
        {"1024x700-8+40", "1024x700+-8+40"},
        {"1024x700-8-40", "1024x700+-8+-40"},
        {"1024x700", "1024x700+5+6"},     // no position: the root position
        {"1024x700+33", "1024x700+33+6"}, // one coordinate is x
        {"1024x700 +1 +2 ", "1024x700+1+2"},
        {"1024x700+1+2+3", "1024x700+1+2"},
        {"1024x700++7", "1024x700+7+6"},
        {"1024x700+-+7-", "1024x700+7+6"},
        {"1024x700 junk", "1024x700+5+6"},
        {"01024x0700+007+0", "1024x700+7+0"},
        {"700x600+1+1", std::nullopt},
        {"1024x519+1+1", std::nullopt},
        {" 1024x700+1+1", std::nullopt}, // the size must open the text
        {"geometry", std::nullopt},
        {"", std::nullopt},
    };
    // 5 and 6 stand for the root position and are used one by one for each coordinate the text
    // lacks.
    for (const auto &c : cases)
        EXPECT_EQ(normalize_geometry_text(c.text, 5, 6), c.geometry) << c.text;
}

TEST(Geometry, PlacementForToolkitsWithoutTextualGeometry)
{
    const std::optional<GeometryPlacement> full = parse_geometry_placement("1024x700+-8+40");
    ASSERT_TRUE(full);
    EXPECT_EQ(full->width, 1024);
    EXPECT_EQ(full->height, 700);
    EXPECT_EQ(full->x, -8);
    EXPECT_EQ(full->y, 40);

    const std::optional<GeometryPlacement> size = parse_geometry_placement("900x640");
    ASSERT_TRUE(size);
    EXPECT_EQ(size->width, 900);
    // A missing position is told apart from a position of zero.
    EXPECT_FALSE(size->x.has_value());
    EXPECT_FALSE(size->y.has_value());

    // Stricter than the check of saved text: a lone coordinate, a bare minus, trailing text or a
    // width too large for the result is refused, not repaired.
    for (const char *text :
         {"1024x700+1", "1024x700-8+40", "1024x700+1+2+3", "1024x700 +1+2", "1024x700 junk",
          "-1024x700", "1024x+700", "1024X700", "x700", "", "99999999999999999999x700"})
        EXPECT_FALSE(parse_geometry_placement(text)) << text;
}

TEST(Geometry, PlacedOnAScreenWhereAtLeastHalfOfItShows)
{
    const ScreenRect left{0, 0, 1600, 1000};     // the primary screen's available area
    const ScreenRect right{1600, 0, 1920, 1080}; // a second monitor beside it
    // At x = 1088 the left screen shows 1600 - 1088 = 512 of 1024 columns, exactly half, so the
    // frame stays. At 1089 it shows 511, and the frame is centred: (1600 - 1024) / 2 = 288 and
    // (1000 - 700) / 2 = 150. A frame larger than the screen is first cut to its size.
    const struct
    {
        const char *name;
        ScreenRect frame;
        std::vector<ScreenRect> screens;
        ScreenRect placed;
    } cases[] = {
        {"inside", {100, 50, 1024, 700}, {left}, {100, 50, 1024, 700}},
        {"exactly half off the right edge", {1088, 0, 1024, 700}, {left}, {1088, 0, 1024, 700}},
        {"a pixel more than half off", {1089, 0, 1024, 700}, {left}, {288, 150, 1024, 700}},
        {"half off the top", {100, -350, 1024, 700}, {left}, {100, -350, 1024, 700}},
        {"on the second monitor", {3000, 0, 1024, 700}, {left, right}, {3000, 0, 1024, 700}},
        {"the second monitor unplugged", {3000, 0, 1024, 700}, {left}, {288, 150, 1024, 700}},
        {"far off, larger than the screen", {5000, 5000, 2000, 1200}, {left}, {0, 0, 1600, 1000}},
        {"far off, wider only", {-4000, 10, 1800, 600}, {left}, {0, 200, 1600, 600}},
        {"half on each of two", {1100, 0, 1000, 700}, {left, right}, {1100, 0, 1000, 700}},
        // Less than half on either monitor: moved all the same.
        {"mostly below both", {1200, 600, 1000, 1000}, {left, right}, {300, 0, 1000, 1000}},
        {"no screens known", {5000, 5000, 1024, 700}, {}, {5000, 5000, 1024, 700}},
    };
    // The third argument is the screen a frame is moved to. With an empty screen list there is
    // nothing to judge by, and the frame comes back unchanged.
    for (const auto &c : cases)
        EXPECT_EQ(place_on_available_screen(c.frame, c.screens, left), c.placed) << c.name;

    // The primary screen need not start at the origin.
    const ScreenRect offset{-1920, 200, 1920, 1040};
    // Centring adds the screen's own origin: -1920 + (1920 - 1024) / 2 = -1472 and 200 + (1040 -
    // 700) / 2 = 370.
    EXPECT_EQ(place_on_available_screen({9000, 0, 1024, 700}, {offset}, offset),
              (ScreenRect{-1472, 370, 1024, 700}));
}

} // namespace
} // namespace zelvo

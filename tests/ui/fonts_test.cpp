/*
 * Checks the choice of a fixed-width family from a list of installed names, and the size and
 * weight of the font built by system_font. The lists are passed in by hand, so the family tests do
 * not depend on the machine's fonts.
 */
#include "ui/fonts.h"

#include <gtest/gtest.h>

namespace zelvo {
namespace {

TEST(PickMonoFamily, FirstInstalledCandidateInOrder)
{
    // The candidates' order decides, not the installed list's: Consolas wins although it comes
    // second in its row, and Menlo beats both of its neighbours.
    const struct
    {
        QStringList installed;
        QString expected;
    } cases[] = {
        {{"DejaVu Sans", "DejaVu Sans Mono"}, "DejaVu Sans Mono"},
        {{"DejaVu Sans Mono", "Consolas"}, "Consolas"},
        {{"Courier New", "Menlo", "Consolas"}, "Menlo"},
        {{"Courier New"}, "Courier New"},
        {{"Courier"}, "Courier"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(pick_mono_family(c.installed), c.expected)
            << c.installed.join(", ").toStdString();
}

TEST(PickMonoFamily, NoneInstalled_AsksForCourier)
{
    EXPECT_EQ(pick_mono_family({}), "Courier");
    EXPECT_EQ(pick_mono_family({"Liberation Mono", "Noto Sans"}), "Courier");
}

TEST(PickMonoFamily, ComparesExactly)
{
    EXPECT_EQ(pick_mono_family({"menlo", "dejavu sans mono", "DejaVuSansMono"}), "Courier");
}

TEST(SystemFont, TakesThePointSizeAndWeight)
{
    const QFont font = system_font(13, true);
    EXPECT_EQ(font.pointSize(), 13);
    EXPECT_TRUE(font.bold());
    EXPECT_FALSE(system_font(9).bold());
}

} // namespace
} // namespace zelvo

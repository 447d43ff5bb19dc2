// A PDF's outline as qpdf reads it: entries with their level and page, however they name the
// page; a broken outline gives what can be read of it and never an error.
#include "sources/pdf_outline.h"
#include "tests/support/print_qstring.h"
#include "tools/make_test_pdf.h"

#include <QByteArray>

#include <gtest/gtest.h>

#include <tuple>
#include <vector>

namespace zelvo {
namespace {

using test_pdf::BrokenOutline;

using Entry = std::tuple<QString, int, int>; // title, level, page

// Turns the outline into tuples, which compare with == as a whole, so one check covers titles,
// levels, pages and order.
std::vector<Entry> entries_of(const std::string &pdf)
{
    std::vector<Entry> entries;
    for (const PdfOutlineEntry &e : pdf_outline(QByteArray::fromStdString(pdf)))
        entries.emplace_back(e.title, e.level, e.page);
    return entries;
}

TEST(PdfOutline, NestedEntries_ByPageNameOrAction_InOutlineOrder)
{
    // Levels count from 1 and pages from 0: {"Section 2.1", 3, 3} is an entry at the third level
    // that leads to the fourth page.
    const std::vector<Entry> expected = {
        {QStringLiteral("Part One"), 1, 0},       {QStringLiteral("Chapter 1"), 2, 1},
        {QStringLiteral("Chapter 2"), 2, 2},      {QStringLiteral("Section 2.1"), 3, 3},
        {QStringLiteral("Part Two: café"), 1, 4},
    };
    EXPECT_EQ(entries_of(test_pdf::make_outlined_book_pdf()), expected);
}

TEST(PdfOutline, TitlesOnOneLine_UntitledLeftOutButNotTheirChildren)
{
    using Link = test_pdf::OutlineEntry::Link;
    // The first entry has an empty title and is left out, yet its child keeps level 2 instead of
    // moving up. In the child's title the line break and the spaces around it become one space and
    // the ends are trimmed, which gives "Inner entry".
    const std::string pdf = test_pdf::make_test_pdf(
        {{{"a"}}, {{"b"}}},
        {{"", 0, Link::direct, {{"  Inner\r\n  entry ", 1, Link::named}}}, {"Last", 1}});
    const std::vector<Entry> expected = {{QStringLiteral("Inner entry"), 2, 1},
                                         {QStringLiteral("Last"), 1, 1}};
    EXPECT_EQ(entries_of(pdf), expected);
}

TEST(PdfOutline, NoOutlineOrNoPdf_GivesNone)
{
    EXPECT_TRUE(entries_of(test_pdf::make_test_pdf({{{"no outline"}}})).empty());
    EXPECT_TRUE(entries_of(test_pdf::make_test_pdf({})).empty());
    EXPECT_TRUE(entries_of("not a PDF at all").empty());
    EXPECT_TRUE(entries_of("").empty());
    // The first third of a book whose whole outline has five entries: how many survive is left
    // open, as long as the call returns and gives no more than those five.
    const std::string book = test_pdf::make_outlined_book_pdf();
    EXPECT_TRUE(entries_of(book.substr(0, book.size() / 3)).size() <= 5u) << "cut short";
}

TEST(PdfOutline, BrokenOutlines_GiveWhatCanBeReadAndNeverFail)
{
    const std::vector<test_pdf::Page> pages = {{{"one"}}, {{"two"}}};
    // The counts are upper limits, so reading fewer entries also passes. For looping_entries the
    // limit also means that the walk must end, and for bad_destinations that an entry without a
    // usable page is not listed.
    const struct
    {
        BrokenOutline how;
        std::size_t most; // entries it may give at most
    } cases[] = {
        {BrokenOutline::missing_object, 0},  {BrokenOutline::not_a_dictionary, 0},
        {BrokenOutline::looping_entries, 3}, {BrokenOutline::bad_destinations, 0},
        {BrokenOutline::damaged_object, 1},
    };
    for (const auto &c : cases) {
        const std::vector<Entry> entries =
            entries_of(test_pdf::make_broken_outline_pdf(pages, c.how));
        EXPECT_LE(entries.size(), c.most) << int(c.how);
        // Page 0 is the first page; a damaged entry must not come out with a made-up page such as
        // -1.
        for (const Entry &e : entries)
            EXPECT_EQ(std::get<2>(e), 0) << int(c.how) << ": every entry there leads to page 1";
    }
}

} // namespace
} // namespace zelvo

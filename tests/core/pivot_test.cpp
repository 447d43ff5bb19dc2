#include "core/pivot.h"
#include "core/tokenizer.h"

#include <gtest/gtest.h>

namespace zelvo {
namespace {

TEST(Pivot, FillsAndPivotByLength)
{
    struct Case
    {
        int length, pivot, left, line_length;
    };
    // Both sides of every bound, the 21/22 step where the right fill runs out, and a long word.
    const Case cases[] = {{1, 0, 15, 31},  {2, 1, 14, 31},  {5, 1, 14, 31},  {6, 2, 13, 31},
                          {9, 2, 13, 31},  {10, 3, 12, 31}, {13, 3, 12, 31}, {14, 4, 11, 31},
                          {17, 4, 11, 31}, {18, 5, 10, 31}, {21, 5, 10, 31}, {22, 5, 10, 32},
                          {30, 5, 10, 40}};
    for (const Case &c : cases) {
        QString word;
        for (int i = 0; i < c.length; ++i)
            word += QChar(u'a' + i % 26);
        EXPECT_EQ(orp_index(word), c.pivot) << c.length;
        const DisplayLine d = pivot_for_word(word);
        EXPECT_EQ(d.pivot_column, PIVOT_INDEX);
        EXPECT_EQ(d.line.size(), c.line_length) << c.length;
        EXPECT_EQ(d.line.left(c.left), QString(c.left, u' ')) << c.length;
        EXPECT_EQ(d.line.mid(c.left, c.length), word) << "the word is never cut";
        EXPECT_EQ(d.line.trimmed(), word);
        EXPECT_EQ(d.line[PIVOT_INDEX], word[c.pivot]) << c.length;
        EXPECT_EQ(d.pivot_utf16, PIVOT_INDEX);
    }
}

TEST(Pivot, WorkedWords)
{
    const struct
    {
        QString word;
        QChar pivot;
    } cases[] = {{u"I"_qs, u'I'}, {u"reading"_qs, u'a'}, {u"end."_qs, u'n'}, {u"word,"_qs, u'o'}};
    for (const auto &c : cases) {
        const DisplayLine d = pivot_for_word(c.word);
        EXPECT_EQ(d.line.size(), DISPLAY_SLOTS);
        EXPECT_EQ(d.line[PIVOT_INDEX], c.pivot) << c.word.toStdString();
    }
    EXPECT_EQ(pivot_for_word(u"reading"_qs).line,
              QString(13, u' ') + u"reading"_qs + QString(11, u' '));
}

TEST(Pivot, ColumnsCountCodePoints)
{
    // A combining accent is a column of its own.
    const DisplayLine accent = pivot_for_word(u"e\u0301t\u00e9"_qs); // 4 code points
    EXPECT_EQ(accent.line.size(), 31);
    EXPECT_EQ(accent.line[PIVOT_INDEX], QChar(0x0301));

    // Characters outside the BMP are one column each, two UTF-16 units.
    const QString emoji = u"\U0001F600\U0001F601\U0001F602ab"_qs; // 5 code points, pivot is 2nd
    const DisplayLine d = pivot_for_word(emoji);
    EXPECT_EQ(code_point_count(d.line), DISPLAY_SLOTS);
    EXPECT_EQ(d.pivot_utf16, 15 + 1); // 14 blanks, then the first emoji's two units
    EXPECT_EQ(d.pivot_utf16_length, 2);
    EXPECT_EQ(d.line.mid(d.pivot_utf16, 2), u"\U0001F601"_qs);
    EXPECT_EQ(code_point_count(QStringView(d.line).left(d.pivot_utf16)), PIVOT_INDEX);
}

} // namespace
} // namespace zelvo

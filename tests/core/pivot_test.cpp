/*
 * Checks how a word is placed on the display line and how a word too long for it is divided.
 * orp_index picks the pivot character from the word's length, and pivot_for_word pads the line
 * with blanks so that this character lands in column PIVOT_INDEX whatever the word. Columns count
 * user-perceived characters, while the offsets in DisplayLine count UTF-16 units, so the tests
 * check both. The WordParts tests compare word_parts, word_part_count and word_part_text with each
 * other and glue the parts together again to show that nothing is lost.
 */
#include "core/pivot.h"
#include "core/tokenizer.h"

#include <QStringList>

#include <gtest/gtest.h>

namespace zelvo {
namespace {

TEST(Pivot, FillsAndPivotByLength)
{
    struct Case
    {
        // left is the number of blanks before the word, 15 minus the pivot. The line is 31 columns
        // long until left plus length exceeds that: 10 + 21 = 31, but 10 + 22 = 32 and 10 + 30 =
        // 40.
        int length, pivot, left, line_length;
    };
    // Both sides of every bound, the 21/22 step where the right fill runs out, and a long word.
    const Case cases[] = {{1, 0, 15, 31},  {2, 1, 14, 31},  {5, 1, 14, 31},  {6, 2, 13, 31},
                          {9, 2, 13, 31},  {10, 3, 12, 31}, {13, 3, 12, 31}, {14, 4, 11, 31},
                          {17, 4, 11, 31}, {18, 5, 10, 31}, {21, 5, 10, 31}, {22, 5, 10, 32},
                          {30, 5, 10, 40}};
    for (const Case &c : cases) {
        QString word;
        // Neighbouring letters differ, so a pivot that is off by one column shows up as a wrong
        // letter.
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
        // With one UTF-16 unit per column, the unit offset and the column agree; the test with
        // combined characters below separates them.
        EXPECT_EQ(d.pivot_utf16, PIVOT_INDEX);
    }
}

TEST(Pivot, WorkedWords)
{
    // Punctuation counts towards the length: "end." has four characters, so its pivot is index 1,
    // the n.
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
    // 13 + 7 + 11 = 31 columns; the pivot of a seven-letter word is index 2, and 13 + 2 = 15.
    EXPECT_EQ(pivot_for_word(u"reading"_qs).line,
              QString(13, u' ') + u"reading"_qs + QString(11, u' '));
}

TEST(Pivot, ColumnsCountUserPerceivedCharacters)
{
    // Each column holds one character as a reader sees it: a letter with its marks, an emoji
    // sequence, a flag, a conjunct.
    const struct
    {
        QString word;
        // The word as it should be divided, one entry per column; the pivot below is an index into
        // this list, not into the UTF-16 units.
        QStringList characters;
        int pivot;
    } cases[] = {
        {u"e\u0301t\u00e9"_qs, {u"e\u0301"_qs, u"t"_qs, u"\u00e9"_qs}, 1},
        {u"\U0001F600\U0001F601\U0001F602ab"_qs,
         {u"\U0001F600"_qs, u"\U0001F601"_qs, u"\U0001F602"_qs, u"a"_qs, u"b"_qs},
         1},
        {u"\U0001F468\u200D\U0001F469\u200D\U0001F467\u200D\U0001F466ab"_qs,
         {u"\U0001F468\u200D\U0001F469\u200D\U0001F467\u200D\U0001F466"_qs, u"a"_qs, u"b"_qs},
         1},
        {u"\U0001F1E9\U0001F1EA\U0001F1EB\U0001F1F7\U0001F1EE\U0001F1F9"_qs,
         {u"\U0001F1E9\U0001F1EA"_qs, u"\U0001F1EB\U0001F1F7"_qs, u"\U0001F1EE\U0001F1F9"_qs},
         1},
        {u"\U0001F44D\U0001F3FD\U0001F44D\U0001F3FF"_qs,
         {u"\U0001F44D\U0001F3FD"_qs, u"\U0001F44D\U0001F3FF"_qs},
         1},
        // Devanagari "kshatriya": the conjuncts ksha and tri are one character each.
        {u"\u0915\u094D\u0937\u0924\u094D\u0930\u093F\u092F"_qs,
         {u"\u0915\u094D\u0937"_qs, u"\u0924\u094D\u0930\u093F"_qs, u"\u092F"_qs},
         1},
        // Six accented letters: the pivot is the third character, not the third code point.
        {u"a\u0308o\u0308u\u0308e\u0301i\u0302c\u0327"_qs,
         {u"a\u0308"_qs, u"o\u0308"_qs, u"u\u0308"_qs, u"e\u0301"_qs, u"i\u0302"_qs, u"c\u0327"_qs},
         2},
    };
    for (const auto &c : cases) {
        const std::string name = c.word.toStdString();
        EXPECT_EQ(grapheme_count(c.word), c.characters.size()) << name;
        EXPECT_EQ(orp_index(c.word), c.pivot) << name;
        const DisplayLine d = pivot_for_word(c.word);
        // The line has its 31 columns although its size in UTF-16 units is larger.
        EXPECT_EQ(grapheme_count(d.line), DISPLAY_SLOTS) << name;
        // Just blanks of one unit each precede the word, so its unit offset equals its column.
        EXPECT_EQ(d.word_utf16, PIVOT_INDEX - c.pivot) << name;
        EXPECT_EQ(d.line.mid(d.word_utf16, c.word.size()), c.word) << name;
        EXPECT_EQ(d.line.mid(d.pivot_utf16, d.pivot_utf16_length), c.characters[c.pivot]) << name;
        EXPECT_EQ(grapheme_count(QStringView(d.line).left(d.pivot_utf16)), PIVOT_INDEX) << name;
    }
}

QString letters(int length)
{
    QString word;
    for (int i = 0; i < length; ++i)
        word += QChar(u'a' + i % 26);
    return word;
}

// The parts glued together without their hyphens.
QString joined(QStringView word, const std::vector<WordPart> &parts)
{
    QString all;
    // start and length are UTF-16 offsets into the word and leave out the added hyphen.
    for (const WordPart &part : parts)
        all += word.sliced(part.start, part.length);
    return all;
}

TEST(WordParts, LongWordsComeInFewEvenPartsWithEveryLetter)
{
    // A part holds 31 letters, or 30 when it carries a hyphen, so two parts reach 30 + 31 = 61 and
    // 62 needs a third. Six parts reach 5 × 30 + 31 = 181, so 200 letters take seven. The
    // remainder goes to the later parts: 3 × 28 + 4 × 29 = 200.
    const struct
    {
        int length;
        std::vector<int> parts; // letters per part
    } cases[] = {{1, {1}},       {21, {21}},         {22, {22}},
                 {31, {31}},     {32, {16, 16}},     {50, {25, 25}},
                 {61, {30, 31}}, {62, {20, 21, 21}}, {200, {28, 28, 28, 29, 29, 29, 29}}};
    for (const auto &c : cases) {
        const QString word = letters(c.length);
        const std::vector<WordPart> parts = word_parts(word);
        // Fatal, because the loop below uses the same index for both lists.
        ASSERT_EQ(parts.size(), c.parts.size()) << c.length;
        EXPECT_EQ(word_part_count(word), qsizetype(c.parts.size())) << c.length;
        EXPECT_EQ(joined(word, parts), word) << "every letter, in order: " << c.length;
        for (std::size_t k = 0; k < parts.size(); ++k) {
            EXPECT_EQ(parts[k].length, c.parts[k]) << c.length << " part " << k;
            const bool last = k + 1 == parts.size();
            EXPECT_EQ(parts[k].hyphen, !last);
            const QString text = word_part_text(word, parts[k]);
            EXPECT_EQ(text.endsWith(u'-'), !last);
            // Each part, hyphen included, is at most 31 letters: 25 after the pivot, which fit
            // the 15.5 columns there at 60 % of the font size.
            EXPECT_LE(text.size(), 31) << c.length;
        }
    }
}

TEST(WordParts, OtherScriptsAreSplitBetweenCharactersByTheirWidth)
{
    QString family, cjk, accents, arabic;
    for (int i = 0; i < 30; ++i)
        family += u"\U0001F468\u200D\U0001F469\u200D\U0001F467"_qs;
    for (int i = 0; i < 40; ++i)
        cjk += QChar(0x4E00 + i);
    // 45 characters in 90 units: two parts are enough when characters are counted, whereas 90
    // plain letters would need three.
    for (int i = 0; i < 45; ++i)
        accents += u"e\u0301"_qs;
    for (int i = 0; i < 20; ++i)
        arabic += u"\u0645\u0633\u062A"_qs;
    // The 100,000 letters follow the same sum as the shorter words: 3,333 parts of 30 and a last
    // one of up to 31 reach 100,021, while one part fewer reaches 99,991.
    const struct
    {
        QString word;
        qsizetype parts;
    } cases[] = {
        {cjk.left(18), 1}, // 18 wide characters still fit at the smallest size
        {cjk.left(19), 2}, {cjk, 3},    {family, 2},
        {accents, 2},      {arabic, 2}, {QString(100'000, u'x'), 3'334},
    };
    for (const auto &c : cases) {
        const std::vector<WordPart> parts = word_parts(c.word);
        EXPECT_EQ(qsizetype(parts.size()), c.parts) << c.word.size();
        EXPECT_EQ(word_part_count(c.word), c.parts) << c.word.size();
        EXPECT_EQ(joined(c.word, parts), c.word);
        qsizetype characters = 0;
        for (const WordPart &part : parts)
            characters += grapheme_count(c.word.sliced(part.start, part.length));
        // A character cut by a part's end would be counted once on each side, making the sum
        // larger than the word's own count.
        EXPECT_EQ(characters, grapheme_count(c.word)) << "no character is split";
    }
}

} // namespace
} // namespace zelvo

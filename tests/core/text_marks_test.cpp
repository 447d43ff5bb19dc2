// Chapters placed on the word list, and what "Go to" makes of what the user types.
#include "core/text_marks.h"

#include <QLocale>

#include <gtest/gtest.h>

#include <optional>

namespace zelvo {
namespace {

TEST(TextMarks, ChaptersStartAtTheFirstWordFromTheirOffset_EmptyOnesDropped)
{
    // The words are one (0), two (1), three (2), four (3) and five (4). Mark C points at the blank
    // before "four" and so starts at word 3; mark D points at the end of the text and gets no
    // chapter.
    const QString text = QStringLiteral("one two\n\nthree four\n\nfive");
    const WordList words = tokenize(text);
    const std::vector<TextMark> marks = {
        {QStringLiteral("A"), 1, 0},
        {QStringLiteral("B"), 2, text.indexOf(QStringLiteral("three"))},
        // Between two words: the next word.
        {QStringLiteral("C"), 1, text.indexOf(QStringLiteral("four")) - 1},
        // After the last word: nothing of it to read.
        {QStringLiteral("D"), 1, text.size()},
    };
    const std::vector<Chapter> chapters = chapters_of(marks, words);
    // ASSERT rather than EXPECT, since the lines below index the three chapters.
    ASSERT_EQ(chapters.size(), 3u);
    EXPECT_EQ(chapters[0].first_word, 0);
    EXPECT_EQ(chapters[1].first_word, 2);
    EXPECT_EQ(chapters[1].level, 2);
    EXPECT_EQ(chapters[2].first_word, 3);
    EXPECT_EQ(chapter_at(chapters, 0), 0);
    EXPECT_EQ(chapter_at(chapters, 2), 1);
    // Word 4 starts no chapter itself; it belongs to the last one that starts at or before it, at
    // word 3.
    EXPECT_EQ(chapter_at(chapters, 4), 2);
    // A word ahead of the first chapter belongs to none, which is reported as -1.
    EXPECT_EQ(chapter_at({{QStringLiteral("late"), 1, 3}}, 1), -1);
}

TEST(GoToTarget, EachFormAndWhatIsOutOfRange)
{
    // The first word of each page, counted from 0, while users count pages from 1: "p. 3" reads
    // pages[2] and gives 40. Two pages may share a first word, as the first two do here.
    const std::vector<qsizetype> pages = {0, 0, 40, 90};
    const struct
    {
        const char *input;
        bool pdf;
        // Word indexes count from 0, so " 250 " gives 249. A percentage is taken of the 1,000
        // words: 40% gives 400, while 100% would give 1,000 and is held to the last word, 999.
        std::optional<qsizetype> index;
        const char *error;
    } cases[] = {
        {"1", false, 0, ""},
        {" 250 ", false, 249, ""},
        {"1000", false, 999, ""},
        {"0", false, std::nullopt, "There is no word 0: the text has words 1 to 1,000."},
        {"1001", false, std::nullopt, "There is no word 1,001: the text has words 1 to 1,000."},
        {"40%", false, 400, ""},
        {"0%", false, 0, ""},
        {"100 %", false, 999, ""},
        {"12.5%", false, 125, ""},
        {"101%", false, std::nullopt, "A percentage goes from 0% to 100%."},
        {"p. 3", true, 40, ""},
        {"P 4", true, 90, ""},
        {"page 1", true, 0, ""},
        {"p.5", true, std::nullopt, "There is no page 5: the PDF has pages 1 to 4."},
        {"p. 0", true, std::nullopt, "There is no page 0: the PDF has pages 1 to 4."},
        {"p. 3", false, std::nullopt, "This text has no pages: only a PDF has."},
        {"forty", false, std::nullopt,
         "Enter a word number, a percentage such as 40% or, for a PDF, a page such as p. 120."},
        {"-3", false, std::nullopt,
         "Enter a word number, a percentage such as 40% or, for a PDF, a page such as p. 120."},
    };
    // The numbers in the messages are grouped as the locale groups digits.
    const QLocale before;
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    for (const auto &c : cases) {
        QString error;
        // An empty page list is what marks the text as having no pages.
        const std::optional<qsizetype> index = go_to_target(
            QString::fromUtf8(c.input), 1000, c.pdf ? pages : std::vector<qsizetype>{}, error);
        EXPECT_EQ(index, c.index) << c.input;
        EXPECT_EQ(error.toStdString(), c.error) << c.input;
    }
    // The default locale is shared by the whole process, so it is put back for later tests. The
    // loop uses EXPECT, which does not leave the function, so a failed row still reaches this
    // line.
    QLocale::setDefault(before);
}

} // namespace
} // namespace zelvo

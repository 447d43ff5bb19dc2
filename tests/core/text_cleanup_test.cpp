/*
 * Runs clean_up_words over small tables of texts with line-end hyphens, soft hyphens and loose
 * punctuation, and compares the whole result, white space included. Each row is turned from UTF-8
 * into a QString, and its name is printed when it fails. The function is called with a small fixed
 * dictionary, with an empty WordCheck, and with a list of offsets that it rewrites in place to fit
 * the cleaned text.
 */
#include "core/text_cleanup.h"

#include <QSet>

#include <gtest/gtest.h>

namespace zelvo {
namespace {

/// A small dictionary of the words the cases use.
WordCheck dictionary()
{
    // Static, so the lambda returned below can use the set without capturing it and after this
    // function has ended.
    static const QSet<QString> words = {
        QStringLiteral("developed"), QStringLiteral("self"),      QStringLiteral("aware"),
        QStringLiteral("well"),      QStringLiteral("known"),     QStringLiteral("cooperation"),
        QStringLiteral("co"),        QStringLiteral("operation"), QStringLiteral("programs"),
        QStringLiteral("the"),       QStringLiteral("project")};
    // The lookup lowers the word first, so entries in the set must be lower case or they would not
    // be found.
    return [](const QString &word) { return words.contains(word.toLower()); };
}

struct Case
{
    const char *name;
    const char *text;
    const char *cleaned;
};

TEST(CleanUpWords, BrokenWordsJoinAndCompoundsKeepTheirHyphen)
{
    // The dictionary decides between joining and keeping the hyphen. "selfaware" is not in it but
    // "self" and "aware" are, so that hyphen stays; "cooperation" is in it along with "co" and
    // "operation", and the joined word wins.
    const Case cases[] = {
        {"broken word", "programs devel-\noped by", "programs developed by"},
        {"parts that are no words", "a frobni-\ncated thing", "a frobnicated thing"},
        {"true compound", "is self-\naware now", "is self-aware now"},
        {"joined word wins over its parts", "co-\noperation", "cooperation"},
        {"punctuation after the second part", "(devel-\noped), then", "(developed), then"},
        {"across a blank line", "devel-\n\noped", "developed"},
        {"white space around the break", "devel-  \n  oped", "developed"},
        {"hyphen within a line stays", "well- known", "well- known"},
        {"name after the break keeps it", "Anglo-\nSaxon", "Anglo-Saxon"},
        {"dash of its own is no broken word", "pages 3 -\n5", "pages 3 -\n5"},
        {"next line starts with a digit", "page-\n44", "page-\n44"},
        {"soft hyphen inside a word", "devel\u00ADoped", "developed"},
        {"soft hyphen at a line end", "the devel\u00AD\noped project", "the developed project"},
        {"soft hyphen alone", "a \u00AD b", "a b"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(clean_up_words(QString::fromUtf8(c.text), dictionary()),
                  QString::fromUtf8(c.cleaned))
            << c.name;
}

TEST(CleanUpWords, WithoutDictionary_LowerCaseContinuationJoins)
{
    // With no words to look up, the letter after the break decides: the "o" of "oped" joins, the
    // "S" of "Saxon" keeps the hyphen.
    const Case cases[] = {
        {"lower case after the break", "devel-\noped", "developed"},
        {"upper case after the break", "Anglo-\nSaxon", "Anglo-Saxon"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(clean_up_words(QString::fromUtf8(c.text), WordCheck()),
                  QString::fromUtf8(c.cleaned))
            << c.name;
}

TEST(CleanUpWords, PunctuationStaysOnItsWord)
{
    // A gap closes only on the side where the mark attaches: "Install #\nThen" loses its blank but
    // keeps the line break, and " . , " keeps its outer blanks.
    const Case cases[] = {
        {"comma and full stop on their own lines", "call\n,\nthen stop\n.", "call,\nthen stop."},
        {"French spacing", "Il dit\u00A0: \u00AB\u00A0oui\u00A0\u00BB ; puis\u00A0?",
         "Il dit: \u00ABoui\u00BB; puis?"},
        {"opening marks join the word after", "a ( b ) \u201C c \u201D \u00BF d ?",
         "a (b) \u201Cc\u201D \u00BFd?"},
        {"a lone mark first in the text", ". start", ".start"},
        {"an opening mark last in the text", "end (", "end("},
        {"heading anchor", "Install #\nThen", "Install#\nThen"},
        {"ellipsis", "wait \u2026 more", "wait\u2026 more"},
        {"marks that stand between words", "Files - Docs \u2014 salt & pepper / more",
         "Files - Docs \u2014 salt & pepper / more"},
        {"bullet", "list \u2022 item", "list \u2022item"},
        {"only marks", " . , ", " ., "},
        {"words untouched", "  two words\n\n", "  two words\n\n"},
        {"empty", "", ""},
    };
    for (const Case &c : cases)
        EXPECT_EQ(clean_up_words(QString::fromUtf8(c.text), dictionary()),
                  QString::fromUtf8(c.cleaned))
            << c.name;
}

TEST(CleanUpWords, PlacesMoveWithTheirWords)
{
    // Each place is the start of a word in the text before cleaning, as a page's start is.
    const struct
    {
        const char *name;
        const char *text;
        std::vector<qsizetype> places;
        // In the first row the join drops "-\n", so "b" moves from 15 to 13; closing up the
        // brackets drops two blanks more, so "d" moves from 24 to 20.
        std::vector<qsizetype> moved;
    } cases[] = {
        {"text before the places shrinks",
         "a devel-\noped\n\nb ( c )\n\nd",
         {0, 15, 24},
         {0, 13, 20}},
        {"word joined across the place: the next word", "bro-\nken here", {5}, {7}},
        {"lone mark at the place joins the word before", "end\n\n. next", {5}, {5}},
        {"opening mark at the place leads its word", "end\n\n( next )", {5}, {5}},
        {"place after the last word: the end", "one two\n\n", {9}, {9}},
        {"leading white space", "  one", {0}, {2}},
    };
    for (const auto &c : cases) {
        // A copy, because the call overwrites the offsets and the table is const.
        std::vector<qsizetype> places = c.places;
        const QString cleaned = clean_up_words(QString::fromUtf8(c.text), dictionary(), &places);
        EXPECT_EQ(places, c.moved) << c.name << ": " << cleaned.toStdString();
    }
}

} // namespace
} // namespace zelvo

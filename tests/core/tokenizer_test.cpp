#include "core/tokenizer.h"

#include <QCryptographicHash>
#include <QStringList>

#include <gtest/gtest.h>

#include <random>

namespace zelvo {
namespace {

QStringList tokens_of(const QString &text)
{
    const WordList words = tokenize(text);
    QStringList out;
    for (qsizetype i = 0; i < words.size(); ++i)
        out << words[i].toString();
    return out;
}

QString from_ucs4(char32_t c)
{
    return QString::fromUcs4(&c, 1);
}

// The separators as listed for users, kept apart from the implementation's own test.
bool listed_separator(char32_t c)
{
    return (c >= 0x09 && c <= 0x0D) || (c >= 0x1C && c <= 0x1F) || c == 0x20 || c == 0x85 ||
           c == 0xA0 || c == 0x1680 || (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 ||
           c == 0x202F || c == 0x205F || c == 0x3000;
}

TEST(Tokenize, SplitsOnExactlyTheTwentyNineSeparators)
{
    int separators = 0;
    for (char32_t c = 1; c <= 0x10FFFF; ++c) {
        if (c >= 0xD800 && c <= 0xDFFF)
            continue;
        const bool expected = listed_separator(c);
        separators += expected;
        ASSERT_EQ(is_token_space(c), expected) << std::hex << unsigned(c);
    }
    EXPECT_EQ(separators, 29);

    // And through tokenize itself, for each separator and some look-alikes that are not.
    for (char32_t c : {0x09u,   0x0Au,   0x0Bu,   0x0Cu,   0x0Du,   0x1Cu,   0x1Du,
                       0x1Eu,   0x1Fu,   0x20u,   0x85u,   0xA0u,   0x1680u, 0x2000u,
                       0x2005u, 0x200Au, 0x2028u, 0x2029u, 0x202Fu, 0x205Fu, 0x3000u})
        EXPECT_EQ(tokens_of(u"ab"_qs + from_ucs4(c) + u"cd"_qs), QStringList({u"ab"_qs, u"cd"_qs}))
            << std::hex << unsigned(c);
    for (char32_t c : {0x200Bu, 0x2060u, 0xFEFFu, 0x180Eu, 0xADu, 0x08u, 0x0Eu, 0x1Bu, 0x7Fu})
        EXPECT_EQ(tokens_of(u"ab"_qs + from_ucs4(c) + u"cd"_qs).size(), 1)
            << std::hex << unsigned(c);
}

TEST(Tokenize, TextsWithoutWordsGiveTheEmptyList)
{
    EXPECT_TRUE(tokenize(QString()).empty());
    EXPECT_TRUE(tokenize(u" \t\r\n\n \u3000\u2029 "_qs).empty());
}

TEST(Tokenize, LineEndsAndBlankRunsLeaveNoTrace)
{
    const QStringList expected{u"one"_qs, u"two"_qs, u"three"_qs};
    for (const QString &text :
         {u"one two three"_qs, u"  one two three  "_qs, u"one\r\ntwo\rthree\n"_qs,
          u"one\n\n\n\ntwo\t\fthree"_qs, u"\u2028one\u0085two\u2029three"_qs})
        EXPECT_EQ(tokens_of(text), expected) << text.toStdString();
}

TEST(Tokenize, PunctuationStaysWithTheWordItTouches)
{
    EXPECT_EQ(tokens_of(u"\u201cWell,\u201d she said \u2014 (quietly) well-known end."_qs),
              QStringList({u"\u201cWell,\u201d"_qs, u"she"_qs, u"said"_qs, u"\u2014"_qs,
                           u"(quietly)"_qs, u"well-known"_qs, u"end."_qs}));
    EXPECT_EQ(
        tokens_of(u"no\u00A0break narrow\u202Fspace zero\u200Bwidth"_qs),
        QStringList({u"no"_qs, u"break"_qs, u"narrow"_qs, u"space"_qs, u"zero\u200Bwidth"_qs}));
}

TEST(Tokenize, TokensAreExactPiecesOfTheText)
{
    // Enough tokens to fill more than one storage chunk, with pairs and odd characters.
    QString text;
    std::mt19937 rng(7);
    const QString pieces[] = {u"word"_qs, u"caf\u00e9,"_qs, u"\U0001F600x"_qs, u"-"_qs,
                              u"\u00ad"_qs};
    const QString gaps[] = {u" "_qs, u"\r\n"_qs, u"\u00a0\u3000"_qs, u"\t"_qs};
    QStringList expected;
    for (int i = 0; i < 300000; ++i) {
        const QString &piece = pieces[rng() % 5];
        expected << piece;
        text += piece + gaps[rng() % 4];
    }
    const WordList words = tokenize(text);
    ASSERT_EQ(words.size(), expected.size());
    for (qsizetype i = 0; i < words.size(); ++i) {
        ASSERT_EQ(words[i], expected[i]) << i;
        ASSERT_EQ(text.sliced(words.utf16_offset(i), words.utf16_length(i)), expected[i]);
    }
}

TEST(CodePointCount, CountsPairsOnceAndLoneSurrogatesAsOne)
{
    EXPECT_EQ(code_point_count(u""), 0);
    EXPECT_EQ(code_point_count(u"\U0001F600"), 1);
    EXPECT_EQ(code_point_count(u"e\u0301"), 2);
    const char16_t lone[] = {u'a', 0xD800, u'b', 0xDC00, 0xD83D, 0xDE00, 0xD800};
    EXPECT_EQ(code_point_count(QStringView(lone, 7)), 6);
}

TEST(Fingerprint, KnownDigests)
{
    EXPECT_EQ(_doc_text_fingerprint(QString()),
              u"e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"_qs);
    EXPECT_EQ(_doc_text_fingerprint(u"abc"_qs),
              u"ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"_qs);
    // A lone surrogate is hashed as "?".
    const char16_t lone[] = {u'a', 0xD800, u'b'};
    EXPECT_EQ(_doc_text_fingerprint(QString(reinterpret_cast<const QChar *>(lone), 3)),
              _doc_text_fingerprint(u"a?b"_qs));
}

TEST(Fingerprint, AgreesWithQtsUtf8AcrossPieceBoundaries)
{
    // The text is hashed in pieces of 16 Ki units: put pairs and lone halves right on the seams.
    std::mt19937 rng(11);
    const QString alphabet[] = {u"a"_qs,
                                u" "_qs,
                                u"\u00e9"_qs,
                                u"\u20ac"_qs,
                                u"\U0001F600"_qs,
                                QString(QChar(0xD800)),
                                QString(QChar(0xDFFF)),
                                u"\r\n"_qs};
    QString tail;
    while (tail.size() < 40000)
        tail += alphabet[rng() % 8];
    for (qsizetype lead : {16382, 16383, 16384, 32767}) {
        for (const QString &special :
             {u"\U0001F600"_qs, QString(QChar(0xD800)), QString(QChar(0xDFFF)), QString()}) {
            const QString text = QString(lead, u'a') + special + tail;
            const QByteArray expected =
                QCryptographicHash::hash(text.toUtf8(), QCryptographicHash::Sha256).toHex();
            EXPECT_EQ(_doc_text_fingerprint(text), QString::fromLatin1(expected)) << lead;
        }
    }
}

TEST(Fingerprint, DependsOnEveryCharacterNotOnTheWords)
{
    const QString fp = _doc_text_fingerprint(u"one two"_qs);
    EXPECT_EQ(fp.size(), 64);
    EXPECT_EQ(fp, fp.toLower());
    EXPECT_NE(fp, _doc_text_fingerprint(u"one two\n"_qs));
    EXPECT_NE(fp, _doc_text_fingerprint(u"one  two"_qs));
    EXPECT_EQ(tokens_of(u"one two"_qs), tokens_of(u"one two\n"_qs));
}

} // namespace
} // namespace zelvo

/*
 * Checks how text is cut into words, counted in code points and reduced to a fingerprint, against
 * expectations that do not come from the code under test: a separate list of separators, hand-cut
 * sentences, known digests and Qt's own UTF-8 and SHA-256. Words are compared as copied strings
 * and also through their UTF-16 offsets and lengths, which must lead back to the same piece of the
 * source text. The random texts use fixed seeds, so each run sees the same input. Surrogates,
 * paired and lone, recur throughout because offsets count units while a pair is one character.
 */
#include "core/tokenizer.h"
#include "core/unspaced_words.h"

#include <QCryptographicHash>
#include <QStringList>

#include <gtest/gtest.h>

#include <random>
#include <vector>

namespace zelvo {
namespace {

QStringList tokens_of(const QString &text)
{
    const WordList words = tokenize(text);
    QStringList out;
    // Each word is copied into a string of its own, so the result does not depend on the word
    // list, which ends with this function.
    for (qsizetype i = 0; i < words.size(); ++i)
        out << words[i].toString();
    return out;
}

QString from_ucs4(char32_t c)
{
    // A code point above U+FFFF becomes two units here, so the result's size may be 1 or 2.
    return QString::fromUcs4(&c, 1);
}

// The separators as listed for users, kept apart from the implementation's own test.
bool listed_separator(char32_t c)
{
    // The ranges and single values add up to 29: 5 + 4 in the two control ranges, 11 from U+2000
    // to U+200A, and 9 single ones.
    return (c >= 0x09 && c <= 0x0D) || (c >= 0x1C && c <= 0x1F) || c == 0x20 || c == 0x85 ||
           c == 0xA0 || c == 0x1680 || (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 ||
           c == 0x202F || c == 0x205F || c == 0x3000;
}

TEST(Tokenize, SplitsOnExactlyTheTwentyNineSeparators)
{
    int separators = 0;
    for (char32_t c = 1; c <= 0x10FFFF; ++c) {
        // Surrogate values are not characters by themselves, so they are left out of the sweep.
        if (c >= 0xD800 && c <= 0xDFFF)
            continue;
        const bool expected = listed_separator(c);
        separators += expected;
        // An assertion, not an expectation: a wrong range would otherwise report a failure for
        // each of its many code points.
        ASSERT_EQ(is_token_space(c), expected) << std::hex << unsigned(c);
    }
    // Guards the list itself: the same mistaken edit in the list and in the implementation would
    // pass the comparison above but change this count.
    EXPECT_EQ(separators, 29);

    // And through tokenize itself, for each separator and some look-alikes that are not.
    for (char32_t c : {0x09u,   0x0Au,   0x0Bu,   0x0Cu,   0x0Du,   0x1Cu,   0x1Du,
                       0x1Eu,   0x1Fu,   0x20u,   0x85u,   0xA0u,   0x1680u, 0x2000u,
                       0x2005u, 0x200Au, 0x2028u, 0x2029u, 0x202Fu, 0x205Fu, 0x3000u})
        EXPECT_EQ(tokens_of(u"ab"_qs + from_ucs4(c) + u"cd"_qs), QStringList({u"ab"_qs, u"cd"_qs}))
            << std::hex << unsigned(c);
    // Invisible characters that do not cut, and the direct neighbours of the control ranges: 0x08
    // and 0x0E lie just outside 0x09 to 0x0D, 0x1B just below 0x1C. One token means the text
    // stayed whole.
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
    // No-break spaces cut like plain ones, although they forbid a line break; the zero-width space
    // does not cut and stays inside its word.
    EXPECT_EQ(
        tokens_of(u"no\u00A0break narrow\u202Fspace zero\u200Bwidth"_qs),
        QStringList({u"no"_qs, u"break"_qs, u"narrow"_qs, u"space"_qs, u"zero\u200Bwidth"_qs}));
}

TEST(Tokenize, TokensAreExactPiecesOfTheText)
{
    // Enough tokens to fill more than one storage chunk, with pairs and odd characters.
    QString text;
    std::mt19937 rng(7);
    // The emoji takes two units, so its piece is 3 units long; offsets counted in code points
    // would drift from the first such piece on.
    const QString pieces[] = {u"word"_qs, u"caf\u00e9,"_qs, u"\U0001F600x"_qs, u"-"_qs,
                              u"\u00ad"_qs};
    // No gap is empty, so neighbouring pieces cannot merge, and the gaps of two separators must
    // not yield an empty word between them.
    const QString gaps[] = {u" "_qs, u"\r\n"_qs, u"\u00a0\u3000"_qs, u"\t"_qs};
    QStringList expected;
    for (int i = 0; i < 300000; ++i) {
        const QString &piece = pieces[rng() % 5];
        expected << piece;
        text += piece + gaps[rng() % 4];
    }
    const WordList words = tokenize(text);
    // Must stop the test on a mismatch, since the loop below uses the same index for both lists.
    ASSERT_EQ(words.size(), expected.size());
    for (qsizetype i = 0; i < words.size(); ++i) {
        ASSERT_EQ(words[i], expected[i]) << i;
        ASSERT_EQ(text.sliced(words.utf16_offset(i), words.utf16_length(i)), expected[i]);
    }
}

TEST(Tokenize, TextWrittenWithoutSpacesIsCutIntoItsWords)
{
    const struct
    {
        const char16_t *text;
        // The expected words in order; joined, they give back the text except for its blanks.
        std::vector<const char16_t *> words;
    } cases[] = {
        // Chinese
        {u"\u6211\u4eec\u660e\u5929\u53bb\u5317\u4eac\u3002",
         {u"\u6211\u4eec", u"\u660e\u5929", u"\u53bb", u"\u5317\u4eac\u3002"}},
        {u"\u6211\u559c\u6b22\u5403\u82f9\u679c\u548c\u9999\u8549\u3002",
         {u"\u6211", u"\u559c\u6b22", u"\u5403", u"\u82f9\u679c", u"\u548c",
          u"\u9999\u8549\u3002"}},
        // Japanese: kanji, hiragana and katakana
        {u"\u4eca\u65e5\u306f\u5929\u6c17\u304c\u3044\u3044\u3067\u3059\u3002",
         {u"\u4eca\u65e5", u"\u306f", u"\u5929\u6c17", u"\u304c", u"\u3044\u3044",
          u"\u3067\u3059\u3002"}},
        {u"\u6771\u4eac\u30bf\u30ef\u30fc\u306b", {u"\u6771\u4eac\u30bf\u30ef\u30fc", u"\u306b"}},
        // Thai: the blank between phrases still cuts
        {u"\u0e2a\u0e27\u0e31\u0e2a\u0e14\u0e35\u0e04\u0e23\u0e31\u0e1a "
         u"\u0e1c\u0e21\u0e0a\u0e37\u0e48\u0e2d\u0e2a\u0e21\u0e0a\u0e32\u0e22",
         {u"\u0e2a\u0e27\u0e31\u0e2a\u0e14\u0e35", u"\u0e04\u0e23\u0e31\u0e1a", u"\u0e1c\u0e21",
          u"\u0e0a\u0e37\u0e48\u0e2d", u"\u0e2a\u0e21\u0e0a\u0e32\u0e22"}},
        {u"\u0e09\u0e31\u0e19\u0e23\u0e31\u0e01\u0e1b\u0e23\u0e30\u0e40\u0e17\u0e28\u0e44\u0e17"
         u"\u0e22",
         {u"\u0e09\u0e31\u0e19", u"\u0e23\u0e31\u0e01",
          u"\u0e1b\u0e23\u0e30\u0e40\u0e17\u0e28\u0e44\u0e17\u0e22"}},
        // Khmer
        {u"\u1797\u17b6\u179f\u17b6\u1781\u17d2\u1798\u17c2\u179a\u1782\u17ba",
         {u"\u1797\u17b6\u179f\u17b6\u1781\u17d2\u1798\u17c2\u179a", u"\u1782\u17ba"}},
        // Punctuation: closing marks with the word before, opening ones with the word after
        {u"\u201c\u4f60\u597d\u201d\u4ed6\u8bf4\u3002",
         {u"\u201c\u4f60\u597d\u201d", u"\u4ed6", u"\u8bf4\u3002"}},
        {u"\uff08\u6ce8\uff09\u8fd9\u662f\u300c\u6d4b\u8bd5\u300d\u3002",
         {u"\uff08\u6ce8\uff09", u"\u8fd9", u"\u662f", u"\u300c\u6d4b\u8bd5\u300d\u3002"}},
        // Other words inside such a token stay whole
        {u"iPhone\u624b\u673a e-mail\u5730\u5740(\u4e2d\u6587)",
         {u"iPhone", u"\u624b\u673a", u"e-mail", u"\u5730\u5740", u"(\u4e2d\u6587)"}},
        // Scripts written with spaces are cut at the spaces only
        {u"\uc548\ub155\ud558\uc138\uc694 \uc138\uacc4, caf\u00e9-bar \u2014 \u201cok\u201d",
         {u"\uc548\ub155\ud558\uc138\uc694", u"\uc138\uacc4,", u"caf\u00e9-bar", u"\u2014",
          u"\u201cok\u201d"}},
    };
    for (const auto &c : cases) {
        const QString text = QString::fromUtf16(c.text);
        QStringList expected;
        for (const char16_t *word : c.words)
            expected << QString::fromUtf16(word);
        EXPECT_EQ(tokens_of(text), expected) << text.toStdString();

        // Each word is an exact piece of the text, in order.
        const WordList words = tokenize(text);
        // The end of the previous word, in UTF-16 units. A word may start exactly there, as no
        // blank need lie between two words, or later, but never before it. The first case gives
        // starts 0, 2, 4 and 5 and ends at 8, the text's length.
        qsizetype after = 0;
        for (qsizetype i = 0; i < words.size(); ++i) {
            EXPECT_GE(words.utf16_offset(i), after);
            EXPECT_EQ(text.sliced(words.utf16_offset(i), words.utf16_length(i)), words[i]);
            after = words.utf16_offset(i) + words.utf16_length(i);
        }
    }
}

TEST(Tokenize, ScriptsWithoutSpacesAreFoundWhereverTheyStand)
{
    // After any number of units below them, and outside the first plane (U+20000, U+1B000:
    // pairs). The symbols and marks of those scripts outside it are passed over alike.
    for (const QString &letter : {u"\u4e2d"_qs, u"\U00020000"_qs, u"\U0001B000"_qs, u"\u0e01"_qs}) {
        // Moves the letter through 40 successive positions, so a search that takes several units
        // at a time meets it at each place within a step.
        for (int k = 0; k < 40; ++k) {
            // Three units that must not match follow the run of k, the last being U+0DFF, directly
            // below the Thai block. With k = 2 the letter is at index 5; for a pair that is the
            // index of its first half.
            const QString text = QString(k, u'a') + u"\u201c\u00e9\u0dff"_qs + letter + u"x"_qs;
            EXPECT_EQ(find_unspaced_script(text), k + 3) << k;
            const QString symbols = QString(k, u'a') + u"\U0001F200\U00016FE3"_qs + u"x"_qs;
            // The text's size is the answer for "none found"; here it is k + 5, two pairs and the
            // x.
            EXPECT_EQ(find_unspaced_script(symbols), symbols.size()) << k;
        }
    }
    // Placed last in its text below, so the search meets a high half with no unit after it.
    const QString lone_surrogate(QChar(0xD800));
    for (const QString &text :
         {QString(), u"plain caf\u00e9 \u2014 \u0436\u0438\u0437\u043d\u044c"_qs,
          u"\uac00\U0001F600"_qs + lone_surrogate})
        EXPECT_EQ(find_unspaced_script(text), text.size()) << text.toStdString();
}

TEST(CodePointCount, CountsPairsOnceAndLoneSurrogatesAsOne)
{
    EXPECT_EQ(code_point_count(u""), 0);
    EXPECT_EQ(code_point_count(u"\U0001F600"), 1);
    // A letter and its combining accent count as two, though they show as one character.
    EXPECT_EQ(code_point_count(u"e\u0301"), 2);
    // Counted as a, lone high, b, lone low, one pair, lone high: 6 from 7 units. The array has no
    // terminator, so its length is passed along.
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
    // Lone halves are drawn separately, but a high one followed by a low one joins into a valid
    // pair, so the tail holds both kinds.
    const QString alphabet[] = {u"a"_qs,
                                u" "_qs,
                                u"\u00e9"_qs,
                                u"\u20ac"_qs,
                                u"\U0001F600"_qs,
                                QString(QChar(0xD800)),
                                QString(QChar(0xDFFF)),
                                u"\r\n"_qs};
    QString tail;
    // At 40000 units the tail reaches over further seams behind the one the lead aims at.
    while (tail.size() < 40000)
        tail += alphabet[rng() % 8];
    // With a lead of 16383 the special pair has its halves at 16383 and 16384, split by the first
    // seam; 32767 does the same at the second. 16382 ends the pair just before the seam, 16384
    // starts it right after.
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
    // SHA-256 gives 32 bytes, two hex digits each.
    EXPECT_EQ(fp.size(), 64);
    EXPECT_EQ(fp, fp.toLower());
    EXPECT_NE(fp, _doc_text_fingerprint(u"one two\n"_qs));
    EXPECT_NE(fp, _doc_text_fingerprint(u"one  two"_qs));
    // Both texts give the same words, yet their fingerprints differ above, so a fingerprint made
    // from the words would fail here.
    EXPECT_EQ(tokens_of(u"one two"_qs), tokens_of(u"one two\n"_qs));
}

} // namespace
} // namespace zelvo

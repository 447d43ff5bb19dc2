#include "core/pivot.h"
#include "core/prepare_text.h"
#include "core/reading_options.h"

#include <QThreadPool>

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

namespace zelvo {
namespace {

// The counts as the separate pass over a finished list made them, word by word, without the
// one walk's tables and remembered words.
PaceCounts reference_counts(const WordList &words)
{
    PaceCounts counts;
    const qsizetype n = words.size();
    counts.classes.resize(std::size_t(n));
    counts.long_word.resize(std::size_t(n));
    // Running sums per pace class over the words handled so far; the block lists below store
    // copies of them.
    std::array<std::uint32_t, PACE_CLASS_COUNT> running{};
    std::array<double, PACE_CLASS_COUNT> long_word_running{};
    std::uint32_t paragraphs = 0;
    for (qsizetype i = 0; i < n; ++i) {
        // Stored before word i is added, so entry b covers the words before b × BLOCK, and entry 0
        // is all zeros.
        if (i % PaceCounts::BLOCK == 0) {
            counts.block_starts.push_back(running);
            counts.long_word_block_starts.push_back(long_word_running);
            counts.paragraph_block_starts.push_back(paragraphs);
        }
        const int c = pace_class(words[i]);
        // Rounded to float first and added up as double from that rounded value, so the sums match
        // the stored factors exactly.
        const auto factor = float(long_word_multiplier(long_word_length(words[i])));
        counts.long_word[std::size_t(i)] = factor;
        long_word_running[std::size_t(c)] += double(factor);
        if (words.ends_paragraph(i)) {
            // The list stays empty for a text without paragraph ends and is filled with zeros at
            // the first one. An empty list therefore means that no word ends a paragraph.
            if (counts.paragraph_end.empty())
                counts.paragraph_end.assign(std::size_t(n), 0);
            counts.paragraph_end[std::size_t(i)] = 1;
            ++paragraphs;
        }
        counts.classes[std::size_t(i)] = std::uint8_t(c);
        const qsizetype parts = word_part_count(words[i]);
        // The same saving for parts: the list is made at the first word that does not have exactly
        // one part, and the words before it get their 1 from the fill.
        if (parts != 1 && counts.parts.empty())
            counts.parts.assign(std::size_t(n), 1);
        if (!counts.parts.empty())
            counts.parts[std::size_t(i)] = std::uint32_t(parts);
        // Adds parts, not words: a word shown in two parts counts twice in its class.
        running[std::size_t(c)] += std::uint32_t(parts);
    }
    // One closing entry after the last word. With n = 2 × BLOCK the entries stand for 0, BLOCK and
    // 2 × BLOCK words; an empty text has this one entry of zeros.
    counts.block_starts.push_back(running);
    counts.long_word_block_starts.push_back(long_word_running);
    counts.paragraph_block_starts.push_back(paragraphs);
    // The totals equal the closing block entry, since both are taken after the last word.
    for (int c = 0; c < PACE_CLASS_COUNT; ++c)
        counts.totals[std::size_t(c)] = running[std::size_t(c)];
    counts.long_word_totals = long_word_running;
    counts.paragraph_total = paragraphs;
    return counts;
}

// The numbers of pieces the text is cut into besides prepare_text's own choice: the one walk,
// and pieces tokenized on the pool's threads and joined, so that every seam is met on any
// machine.
constexpr int PIECE_COUNTS[] = {1, 2, 3, 7};

void expect_same_words(const WordList &walked, const WordList &words)
{
    ASSERT_EQ(walked.size(), words.size());
    EXPECT_EQ(walked.span_bytes(), words.span_bytes());
    for (qsizetype i = 0; i < words.size(); ++i) {
        ASSERT_EQ(walked.utf16_offset(i), words.utf16_offset(i)) << i;
        ASSERT_EQ(walked.utf16_length(i), words.utf16_length(i)) << i;
        ASSERT_EQ(walked.ends_paragraph(i), words.ends_paragraph(i)) << i;
    }
}

void expect_same_counts(const PaceCounts &counts, const PaceCounts &expected)
{
    EXPECT_EQ(counts.classes, expected.classes);
    EXPECT_EQ(counts.parts, expected.parts);
    EXPECT_EQ(counts.block_starts, expected.block_starts);
    EXPECT_EQ(counts.totals, expected.totals);
    EXPECT_EQ(counts.long_word, expected.long_word);
    EXPECT_EQ(counts.long_word_block_starts, expected.long_word_block_starts);
    EXPECT_EQ(counts.long_word_totals, expected.long_word_totals);
    EXPECT_EQ(counts.paragraph_end, expected.paragraph_end);
    EXPECT_EQ(counts.paragraph_block_starts, expected.paragraph_block_starts);
    EXPECT_EQ(counts.paragraph_total, expected.paragraph_total);
}

// The one walk and the walk in pieces against the separate passes: fingerprint, tokenize,
// count_pace_classes.
void expect_same_as_separate_passes(const QString &text, const std::string &name,
                                    const std::vector<qsizetype> &paragraph_ends = {})
{
    SCOPED_TRACE(name);
    const QString fingerprint = _doc_text_fingerprint(text);
    WordList words = tokenize(text);
    add_paragraph_ends(words, paragraph_ends);
    const PaceCounts expected = reference_counts(words);

    const auto expect_same = [&](const PreparedText &walked) {
        EXPECT_EQ(walked.doc_fp, fingerprint);
        expect_same_words(walked.words, words);
        expect_same_counts(walked.counts, expected);
    };
    {
        SCOPED_TRACE("prepare_text");
        expect_same(prepare_text(text, paragraph_ends));
    }
    // With few threads the thread that hashes encodes the pieces itself; with many the walks
    // write their UTF-8 for it.
    QThreadPool *pool = QThreadPool::globalInstance();
    const int threads = pool->maxThreadCount();
    for (const int limit : {threads, 2}) {
        pool->setMaxThreadCount(limit);
        for (const int pieces : PIECE_COUNTS) {
            SCOPED_TRACE("pieces " + std::to_string(pieces) + ", threads " + std::to_string(limit));
            expect_same(prepare_text_in_pieces(text, paragraph_ends, pieces));
        }
    }
    pool->setMaxThreadCount(threads);
    // And the session's own counts, which are made the same way for a list made already.
    const PaceCounts counted = count_pace_classes(words);
    EXPECT_EQ(counted.classes, expected.classes);
    EXPECT_EQ(counted.long_word, expected.long_word);
    EXPECT_EQ(counted.parts, expected.parts);
}

QString from_ucs4(char32_t c)
{
    return QString::fromUcs4(&c, 1);
}

TEST(PrepareText, EqualsTheSeparatePassesOnTheTokenizerTexts)
{
    const QString lone_high(QChar(0xD800));
    const QString lone_low(QChar(0xDFFF));
    // The list goes from no words at all (empty, blanks alone) through mixed line ends and scripts
    // written without spaces to numbers, words long enough for several parts, combined characters
    // and lone surrogates.
    QStringList texts = {
        QString(),
        u" \t\r\n\n \u3000\u2029 "_qs,
        u"one two three"_qs,
        u"  one two three  "_qs,
        u"one\r\ntwo\rthree\n"_qs,
        u"one\n\n\n\ntwo\t\fthree"_qs,
        u"\u2028one\u0085two\u2029three"_qs,
        u"\u201cWell,\u201d she said \u2014 (quietly) well-known end."_qs,
        u"no\u00A0break narrow\u202Fspace zero\u200Bwidth"_qs,
        u"\u6211\u4eec\u660e\u5929\u53bb\u5317\u4eac\u3002"_qs,
        u"\u4eca\u65e5\u306f\u5929\u6c17\u304c\u3044\u3044\u3067\u3059\u3002"_qs,
        u"\u0e2a\u0e27\u0e31\u0e2a\u0e14\u0e35\u0e04\u0e23\u0e31\u0e1a "
        u"\u0e1c\u0e21\u0e0a\u0e37\u0e48\u0e2d\u0e2a\u0e21\u0e0a\u0e32\u0e22"_qs,
        u"\u1797\u17b6\u179f\u17b6\u1781\u17d2\u1798\u17c2\u179a\u1782\u17ba"_qs,
        u"\u201c\u4f60\u597d\u201d\u4ed6\u8bf4\u3002"_qs,
        u"iPhone\u624b\u673a e-mail\u5730\u5740(\u4e2d\u6587)"_qs,
        u"\uc548\ub155\ud558\uc138\uc694 \uc138\uacc4, caf\u00e9-bar \u2014 \u201cok\u201d"_qs,
        u"Price $1,500.00, 2024 and -3e5; \u20ac12,345 or 1001. Done!"_qs,
        u"Antidisestablishmentarianism pneumonoultramicroscopicsilicovolcanoconiosis "
        u"\u201cSupercalifragilisticexpialidocious!\u201d"_qs,
        u"e\u0301t\u00e9 \U0001F600\U0001F600 \U0001F1E9\U0001F1EA \u0915\u094d\u0937"_qs,
        u"a"_qs + lone_high + u" b"_qs + lone_low + u"c "_qs + lone_high,
    };
    // Blanks and line separators stand beside characters that merely resemble them, such as the
    // zero-width space U+200B and the soft hyphen U+00AD. Whether "ab" and "cd" become one word or
    // two is left to tokenize; the walk has to decide likewise.
    for (char32_t c : {0x09u,   0x0Au,   0x0Bu,   0x0Cu,   0x0Du,   0x1Cu,   0x1Fu,   0x20u,
                       0x85u,   0xA0u,   0x1680u, 0x2000u, 0x200Au, 0x2028u, 0x2029u, 0x202Fu,
                       0x205Fu, 0x3000u, 0x200Bu, 0x2060u, 0xFEFFu, 0x180Eu, 0xADu})
        texts << u"ab"_qs + from_ucs4(c) + u"cd"_qs;
    // Scripts without spaces after any number of units before them, and at block seams.
    for (const QString &letter : {u"\u4e2d"_qs, u"\U00020000"_qs, u"\u0e01"_qs})
        for (int k = 0; k < 40; k += 3)
            texts << QString(k, u'a') + u"\u201c\u00e9\u0dff"_qs + letter + u"x y\n\nz"_qs;
    for (qsizetype i = 0; i < texts.size(); ++i)
        expect_same_as_separate_passes(texts[i], "text " + std::to_string(i));
}

TEST(PrepareText, EqualsTheSeparatePassesAcrossPieceSeams)
{
    // Texts are hashed in pieces of 16 Ki units: pairs, lone halves, line ends and an unspaced
    // script right on the seams, and texts of more than one chunk of spans.
    std::mt19937 rng(11);
    // Lone high and low halves are drawn independently, so they can also meet and form a valid
    // pair.
    const QString alphabet[] = {u"a"_qs,
                                u" "_qs,
                                u"\u00e9"_qs,
                                u"\u20ac"_qs,
                                u"\U0001F600"_qs,
                                QString(QChar(0xD800)),
                                QString(QChar(0xDFFF)),
                                u"\r\n"_qs,
                                u"\n\n"_qs};
    // Made once and appended to every case below. At 40,000 units or more it carries the text over
    // further seams after the one under test.
    QString tail;
    while (tail.size() < 40000)
        tail += alphabet[rng() % std::size(alphabet)];
    // A piece has 16,384 units. After a lead of 16,383 the emoji's first half is the last unit of
    // one piece and its second half the first unit of the next; 16,382 puts the pair just before
    // the seam, 16,384 just after it, and 32,767 splits it at the second seam.
    for (qsizetype lead : {16382, 16383, 16384, 32767}) {
        for (const QString &special : {u"\U0001F600"_qs, QString(QChar(0xD800)),
                                       QString(QChar(0xDFFF)), u"\u4e2d\u6587"_qs, QString()}) {
            QString text(lead, u'a');
            // Splits the lead into two words, so that a word boundary also lies well inside a
            // piece.
            text[lead / 2] = u' ';
            expect_same_as_separate_passes(text + special + tail, "lead " + std::to_string(lead));
        }
    }
}

TEST(PrepareText, EqualsTheSeparatePassesWhereThePiecesMeet)
{
    // A text is cut into pieces at the first white space at or after each even share: each
    // case is put so that the middle of the text falls a few units before, on or after it, with
    // blanks around it or with one long word on either side.
    struct Case
    {
        const char *name;
        QString seam;
    };
    const Case cases[] = {
        {"unspaced run", u"\u4e2d\u6587\u5b57\u7b26\u4e32\u3002\u4ed6\u8bf4"_qs},
        {"unspaced run between blanks", u" \u4eca\u65e5\u306f\u5929\u6c17 "_qs},
        {"unspaced run after a blank line", u"\n\n\u0e2a\u0e27\u0e31\u0e2a\u0e14\u0e35 "_qs},
        {"CR LF", u"end.\r\nnext"_qs},
        {"CR LF twice", u"end.\r\n\r\nnext"_qs},
        {"blank line with blanks on it", u"end. \n \t \n next"_qs},
        {"paragraph separator", u"end.\u2029next"_qs},
        {"pair", u" \U0001F600\U0001F600 "_qs},
        {"lone high half", u" a"_qs + QChar(0xD800) + u" "_qs},
        {"long word", u" "_qs + QString(70, u'w') + u" "_qs},
        {"ideographic space", u"\u3000\u3000\u4e2d\u3000"_qs},
    };
    for (const Case &c : cases) {
        for (const bool blanks : {true, false}) {
            const QString filler = blanks ? u"ab cd ef gh "_qs : u"abcdefghijkl"_qs;
            for (int shift = -6; shift <= 6; ++shift) {
                constexpr qsizetype half = 600;
                QString text;
                while (text.size() < half + shift)
                    text += filler;
                text.truncate(half + shift);
                text += c.seam;
                while (text.size() < 2 * half + c.seam.size())
                    text += filler;
                const std::string name = std::string(c.name) +
                                         (blanks ? " in words" : " in a word") + " at " +
                                         std::to_string(shift);
                expect_same_as_separate_passes(text, name);
                expect_same_as_separate_passes(text, name + " with ends",
                                               {half, half + shift, text.size()});
            }
        }
    }
}

TEST(PrepareText, EqualsTheSeparatePassesWithEmptyPieces)
{
    // Cuts that find no white space before the next share or the end leave pieces without
    // tokens, first, in the middle or last.
    const QString word(50000, u'x');
    const QString texts[] = {
        word,
        u"  "_qs + word,
        word + u"\n\n"_qs,
        u"a b\n\n"_qs + word + u" c d"_qs,
        u"a "_qs + word + u"\u4e2d\u6587 "_qs + word + u" b"_qs,
        QString(50000, u' '),
        u"a"_qs + QString(50000, u'\n') + u"b"_qs,
        u"one two"_qs,
        u"x"_qs,
        QString(),
    };
    for (std::size_t i = 0; i < std::size(texts); ++i)
        expect_same_as_separate_passes(texts[i], "text " + std::to_string(i));
}

TEST(PrepareText, LeavesATextOfRawDataAsItIs)
{
    // A text over memory the caller owns is read where it lies, by every piece at once: none of
    // them may copy it into the string while the others read it.
    std::u16string units;
    while (units.size() < 100000)
        units += u"raw words, \u4e2d\u6587\u5b57 and\r\n\r\nmore ";
    const QString text = QString::fromRawData(reinterpret_cast<const QChar *>(units.data()),
                                              qsizetype(units.size()));
    const QString copy(text.constData(), text.size());
    const QString fingerprint = _doc_text_fingerprint(copy);
    const qsizetype count = tokenize(copy).size();
    for (const int pieces : {1, 7}) {
        SCOPED_TRACE("pieces " + std::to_string(pieces));
        const PreparedText prepared = prepare_text_in_pieces(text, {}, pieces);
        EXPECT_EQ(text.constData(), reinterpret_cast<const QChar *>(units.data()));
        EXPECT_EQ(prepared.doc_fp, fingerprint);
        EXPECT_EQ(prepared.words.size(), count);
    }
}

TEST(PrepareText, FinishesOnAPoolThreadThatHasThePoolToItself)
{
    // Prepare runs on a worker of the global pool while a load goes on: the helpers it asks
    // for cannot start while it holds the only thread, and it must not wait for them.
    QThreadPool *pool = QThreadPool::globalInstance();
    ASSERT_TRUE(pool->waitForDone(60000));
    const int threads = pool->maxThreadCount();
    pool->setMaxThreadCount(1);
    QString text;
    while (text.size() < 200000)
        text += u"a few words, \u4e2d\u6587 and a line end\n"_qs;
    PreparedText prepared;
    pool->start([&] { prepared = prepare_text_in_pieces(text, {}, 7); });
    const bool done = pool->waitForDone(60000);
    pool->setMaxThreadCount(threads);
    ASSERT_TRUE(done);
    EXPECT_EQ(prepared.doc_fp, _doc_text_fingerprint(text));
    EXPECT_EQ(prepared.words.size(), tokenize(text).size());
}

TEST(PrepareText, EqualsTheSeparatePassesOnRandomTexts)
{
    const QString pieces[] = {
        u"word"_qs,
        u"word,"_qs,
        u"end."_qs,
        u"why?"_qs,
        u"dash-"_qs,
        u"1,500"_qs,
        u"2024."_qs,
        u"$3,000,000"_qs,
        u"-1e9"_qs,
        u"+7"_qs,
        u"caf\u00e9"_qs,
        u"\u0436\u0438\u0437\u043d\u044c;"_qs,
        u"\u201cquoted\u201d"_qs,
        u"\U0001F600"_qs,
        u"\u2014"_qs,
        u"\u4e2d\u6587\u5b57"_qs,
        u"\u0e44\u0e17\u0e22"_qs,
        u"(...)"_qs,
        u"!!!"_qs,
        u"e\u0301"_qs,
        u"\u0661\u0662\u0663\u0664"_qs,
        u"incomprehensibilities"_qs,
        u"abcdefghijklmnopqrstuvwxyzabcdefghijklmnopqrstuvwxyzabcdefghijklmn"_qs,
        QString(QChar(0xDBFF)),
        u"x\u00adz"_qs};
    // A plain blank is listed three times to make it more frequent. The empty gap joins two pieces
    // directly, which yields tokens such as "word,1,500" that the list of pieces does not contain.
    const QString gaps[] = {u" "_qs,    u" "_qs,        u" "_qs,      u"\n"_qs,
                            u"\n\n"_qs, u"\r\n\r\n"_qs, u"\u2029"_qs, u" \n \n"_qs,
                            u"\t"_qs,   u"\u3000"_qs,   u""_qs};
    // A fixed seed, and a generator whose sequence the C++ standard lays down, so a failing text
    // number names the same text on the next run.
    std::mt19937 rng(2026);
    for (int t = 0; t < 60; ++t) {
        QString text;
        // Fifty short texts of 0 to 399 pieces, then ten of 40,000 to 59,999. A count of 0 leaves
        // the text empty or with just a leading gap.
        const int count = t < 50 ? int(rng() % 400) : 40000 + int(rng() % 20000);
        if (rng() % 3 == 0)
            text += gaps[rng() % std::size(gaps)];
        for (int k = 0; k < count; ++k) {
            text += pieces[rng() % std::size(pieces)];
            text += gaps[rng() % std::size(gaps)];
        }
        expect_same_as_separate_passes(text, "random text " + std::to_string(t));
        // With block ends given beside the text, as a web page's or a book's come: anywhere,
        // in order, some twice.
        std::vector<qsizetype> ends;
        // Up to 49 ends; the + 1 in the draw lets an end fall on text.size(), just behind the last
        // unit.
        for (int k = int(rng() % 50); k > 0; --k)
            ends.push_back(qsizetype(rng() % std::uint32_t(text.size() + 1)));
        std::sort(ends.begin(), ends.end());
        expect_same_as_separate_passes(text, "random text with ends " + std::to_string(t), ends);
    }
}

} // namespace
} // namespace zelvo

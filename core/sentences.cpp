#include "core/sentences.h"

#include <unicode/brkiter.h>
#include <unicode/locid.h>
#include <unicode/utext.h>

#include <algorithm>
#include <iterator>
#include <memory>
#include <string_view>
#include <vector>

namespace zelvo {

namespace {

// Titles and Latin abbreviations that the standard English list leaves out, though they end a
// sentence far more rarely than they stand inside one. ICU's own filter does not take
// abbreviations with inner full stops ("U.S.") as a break's end, so these are matched here, as
// whole tokens after any opening bracket or quotation mark.
constexpr std::u16string_view MORE_ABBREVIATIONS[] = {
    u"Dr.",  u"Drs.", u"Mrs.", u"Ms.",  u"Messrs.", u"St.",   u"Jr.",  u"Sr.",  u"Gen.",
    u"Sen.", u"Rep.", u"Gov.", u"Sgt.", u"Fig.",    u"Figs.", u"Vol.", u"e.g.", u"E.g.",
    u"i.e.", u"I.e.", u"cf.",  u"Cf.",  u"vs.",     u"viz.",  u"a.m.", u"p.m.", u"A.M.",
    u"P.M.", u"U.S.", u"U.K.", u"U.N.", u"E.U.",    u"Ph.D.",
};

bool is_more_abbreviation(QStringView token) noexcept
{
    while (!token.isEmpty() && (token.front().category() == QChar::Punctuation_Open ||
                                token.front().category() == QChar::Punctuation_InitialQuote))
        token = token.sliced(1);
    const std::u16string_view word(reinterpret_cast<const char16_t *>(token.utf16()),
                                   std::size_t(token.size()));
    return std::find(std::begin(MORE_ABBREVIATIONS), std::end(MORE_ABBREVIATIONS), word) !=
           std::end(MORE_ABBREVIATIONS);
}

// The document's language is not known: English, with the standard exceptions of its
// abbreviations ("Mr.", "Prof.", "Jan."). The locale keyword asks ICU for them.
icu::BreakIterator *open_sentence_breaks()
{
    UErrorCode status = U_ZERO_ERROR;
    icu::BreakIterator *breaks =
        icu::BreakIterator::createSentenceInstance(icu::Locale("en@ss=standard"), status);
    if (U_FAILURE(status)) {
        delete breaks;
        return nullptr;
    }
    return breaks;
}

// Opening the iterator reads its rules and the exceptions: once per thread.
icu::BreakIterator *sentence_breaks()
{
    thread_local const std::unique_ptr<icu::BreakIterator> breaks(open_sentence_breaks());
    return breaks.get();
}

// Tokens read past the last candidate, for the rules that look ahead ("etc. and" is no end:
// a lower-case word follows).
constexpr qsizetype LOOKAHEAD_TOKENS = 8;
// Tokens searched first around the position; doubled while no sentence start is found.
constexpr qsizetype FIRST_REACH = 64;

// The positions j in (first, last] at which a sentence starts: ICU puts a sentence break in
// the blanks between token j - 1 and token j, or right at token j's start (text written without
// spaces). Only the text from token first to a little past token last is read, its blanks and
// line ends all made plain spaces: as in the word list, lines leave no trace.
std::vector<qsizetype> sentence_starts(const WordList &words, qsizetype first, qsizetype last)
{
    std::vector<qsizetype> starts;
    icu::BreakIterator *breaks = sentence_breaks();
    if (!breaks || first >= last)
        return starts;
    const qsizetype end_token = std::min(last + LOOKAHEAD_TOKENS, words.size() - 1);
    const qsizetype base = words.utf16_offset(first);
    const qsizetype end = words.utf16_offset(end_token) + words.utf16_length(end_token);
    QString window = words.text().sliced(base, end - base);
    for (QChar &c : window)
        if (is_token_space(c.unicode()))
            c = u' ';

    UErrorCode status = U_ZERO_ERROR;
    UText *text = utext_openUChars(nullptr, reinterpret_cast<const UChar *>(window.utf16()),
                                   window.size(), &status);
    breaks->setText(text, status);
    if (U_FAILURE(status)) {
        utext_close(text);
        return starts;
    }
    qsizetype j = first + 1;
    for (int32_t b = breaks->next(); b != icu::BreakIterator::DONE && j <= last;
         b = breaks->next()) {
        const qsizetype at = base + b;
        while (j <= last && words.utf16_offset(j) < at)
            ++j;
        if (j > last)
            break;
        // A break inside token j - 1 starts no word.
        if (words.utf16_offset(j - 1) + words.utf16_length(j - 1) <= at &&
            !is_more_abbreviation(words[j - 1]))
            starts.push_back(j);
    }
    // The iterator must not keep a text that is gone.
    static const icu::UnicodeString nothing;
    breaks->setText(nothing);
    utext_close(text);
    return starts;
}

} // namespace

bool ends_sentence(QStringView token) noexcept
{
    if (token.isEmpty())
        return false;
    const QChar last = token.back();
    return last == u'.' || last == u'!' || last == u'?';
}

qsizetype previous_sentence_start(const WordList &words, qsizetype index)
{
    const qsizetype count = words.size();
    if (count == 0 || index <= 0)
        return 0;
    // A position past the end counts from the last word, so the answer is always a position.
    const qsizetype top = std::min(index, count) - 1;
    qsizetype last = top;
    for (qsizetype reach = FIRST_REACH; last > 0; reach *= 2) {
        const qsizetype first = std::max<qsizetype>(0, last - reach);
        const std::vector<qsizetype> starts = sentence_starts(words, first, last);
        if (!starts.empty())
            return starts.back();
        last = first;
    }
    return 0;
}

qsizetype next_sentence_start(const WordList &words, qsizetype index)
{
    const qsizetype count = words.size();
    if (count == 0)
        return 0;
    qsizetype first = std::max<qsizetype>(index, 0);
    for (qsizetype reach = FIRST_REACH; first < count - 1; reach *= 2) {
        const qsizetype last = std::min(first + reach, count - 1);
        const std::vector<qsizetype> starts = sentence_starts(words, first, last);
        if (!starts.empty())
            return starts.front();
        first = last;
    }
    return count - 1;
}

} // namespace zelvo

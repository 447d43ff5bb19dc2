#include "core/unspaced_words.h"

#include <QChar>

#include <unicode/ubrk.h>

#include <bit>
#include <memory>

namespace zelvo {

namespace {

// No letter of those scripts lies below Thai.
constexpr char16_t FIRST_UNSPACED_UNIT = 0x0E00;

inline bool is_high_surrogate(char16_t u) noexcept
{
    return u >= 0xD800 && u <= 0xDBFF;
}
inline bool is_low_surrogate(char16_t u) noexcept
{
    return u >= 0xDC00 && u <= 0xDFFF;
}

// The character that begins at p[i], a lone surrogate as itself.
inline char32_t code_point_at(const char16_t *p, qsizetype i, qsizetype n) noexcept
{
    const char16_t u = p[i];
    if (is_high_surrogate(u) && i + 1 < n && is_low_surrogate(p[i + 1]))
        return 0x10000 + ((char32_t(u) - 0xD800) << 10) + (p[i + 1] - 0xDC00);
    return u;
}

inline bool is_unspaced_at(const char16_t *p, qsizetype i, qsizetype n) noexcept
{
    return p[i] >= FIRST_UNSPACED_UNIT && is_unspaced_script(code_point_at(p, i, n));
}

bool has_unspaced_script(const char16_t *p, qsizetype begin, qsizetype end) noexcept
{
    for (qsizetype i = begin; i < end; ++i)
        if (is_unspaced_at(p, i, end))
            return true;
    return false;
}

// An opening bracket or quotation mark belongs to the word after it.
inline bool is_opening_mark(char16_t u) noexcept
{
    const QChar::Category c = QChar::category(char32_t(u));
    return c == QChar::Punctuation_Open || c == QChar::Punctuation_InitialQuote;
}

struct BreakIteratorClose
{
    void operator()(UBreakIterator *iterator) const noexcept { ubrk_close(iterator); }
};
using WordBreaks = std::unique_ptr<UBreakIterator, BreakIteratorClose>;

// Opening an iterator loads its rules: one per thread, kept for every later token.
UBreakIterator *word_breaks() noexcept
{
    thread_local const WordBreaks breaks = [] {
        UErrorCode status = U_ZERO_ERROR;
        WordBreaks opened(ubrk_open(UBRK_WORD, "", nullptr, 0, &status));
        return U_SUCCESS(status) ? std::move(opened) : WordBreaks();
    }();
    return breaks.get();
}

struct Segment
{
    qsizetype begin;
    qsizetype end;
    bool unspaced;
};

} // namespace

bool is_unspaced_script(char32_t c) noexcept
{
    // Below the Han radicals, only Thai, Lao, Myanmar and Khmer: the punctuation, symbols and
    // letters of other scripts up there need no look into the script table.
    if (c < 0x2E80)
        return (c >= 0x0E00 && c < 0x0F00) || (c >= 0x1000 && c < 0x10A0) ||
               (c >= 0x1780 && c < 0x1A00);
    // Beyond the first plane, only the kana supplements and the Han extensions, as the search
    // eight units at a time looks at them: the marks and the enclosed symbols of those scripts
    // there (U+16FE2, U+1F200) are no letters, and a token must be judged alike wherever they
    // stand in it.
    if (c >= 0x10000 && !(c >= 0x1AC00 && c < 0x1B400) && !(c >= 0x20000 && c < 0x32400))
        return false;
    switch (QChar::script(c)) {
    case QChar::Script_Han:
    case QChar::Script_Hiragana:
    case QChar::Script_Katakana:
    case QChar::Script_Thai:
    case QChar::Script_Lao:
    case QChar::Script_Khmer:
    case QChar::Script_Myanmar:
        return true;
    default:
        return false;
    }
}

qsizetype find_unspaced_script(QStringView text) noexcept
{
    const auto *p = reinterpret_cast<const char16_t *>(text.utf16());
    const qsizetype n = text.size();
    qsizetype i = 0;
#if defined(__SSE2__)
    // A pair's low half at the start of a block was judged with its high half already, and
    // alone is no letter.
    for (; i + 8 <= n; i += 8) {
        const __m128i units = _mm_loadu_si128(reinterpret_cast<const __m128i *>(p + i));
        unsigned candidates = unsigned(_mm_movemask_epi8(unspaced_candidates(units)));
        while (candidates != 0) {
            const qsizetype k = i + std::countr_zero(candidates) / 2;
            candidates &= candidates - 1;
            candidates &= candidates - 1; // two mask bits a unit
            if (is_unspaced_script(code_point_at(p, k, n)))
                return k;
        }
    }
#endif
    for (; i < n; ++i)
        if (is_unspaced_at(p, i, n))
            return i;
    return n;
}

void split_unspaced_words(QStringView token, std::vector<TokenPiece> &pieces)
{
    const auto *p = reinterpret_cast<const char16_t *>(token.utf16());
    const qsizetype n = token.size();
    UBreakIterator *breaks = word_breaks();
    UErrorCode status = U_ZERO_ERROR;
    if (breaks)
        ubrk_setText(breaks, p, int32_t(n), &status);
    if (!breaks || U_FAILURE(status)) {
        pieces.push_back({0, n}); // no ICU data: the token as it stands
        return;
    }

    // ICU's segments are words, and runs of punctuation or symbols between them. A cut falls
    // between two words of which at least one is of those scripts: before the first opening
    // mark between them, else right before the second word.
    qsizetype piece_begin = 0;
    bool have_word = false;
    Segment word{0, 0, false};
    qsizetype begin = ubrk_first(breaks);
    for (qsizetype end = ubrk_next(breaks); end != UBRK_DONE;
         begin = end, end = ubrk_next(breaks)) {
        const bool unspaced = has_unspaced_script(p, begin, end);
        if (!unspaced && ubrk_getRuleStatus(breaks) < UBRK_WORD_NONE_LIMIT)
            continue; // punctuation, symbols
        if (have_word && (word.unspaced || unspaced)) {
            qsizetype cut = begin;
            for (qsizetype i = word.end; i < begin; ++i) {
                if (is_opening_mark(p[i])) {
                    cut = i;
                    break;
                }
            }
            pieces.push_back({piece_begin, cut - piece_begin});
            piece_begin = cut;
        }
        have_word = true;
        word = {begin, end, unspaced};
    }
    pieces.push_back({piece_begin, n - piece_begin});
}

} // namespace zelvo

#pragma once

// Words of the scripts that are written without spaces between them (Han, Hiragana, Katakana,
// Thai, Lao, Khmer, Myanmar): a run of such text between two blanks is a clause or a whole
// paragraph, and only a dictionary tells where its words end.

#include <QStringView>

#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace zelvo {

/// Whether c belongs to one of the scripts written without spaces between words.
bool is_unspaced_script(char32_t c) noexcept;

#if defined(__SSE2__)
/// Lanes of 0xFFFF where a UTF-16 unit may begin a letter of those scripts: it lies in one of
/// their blocks, or is the high half of a pair that leads there. A quick test that leaves out
/// Latin, Greek, Cyrillic, Arabic, Indic, Hangul, the common punctuation and most emoji;
/// is_unspaced_script decides for the rest.
inline __m128i unspaced_candidates(__m128i units) noexcept
{
    auto in = [units](unsigned short low, unsigned short span) {
        const __m128i shifted = _mm_sub_epi16(units, _mm_set1_epi16(short(low)));
        const __m128i over = _mm_subs_epu16(shifted, _mm_set1_epi16(short(span)));
        return _mm_cmpeq_epi16(over, _mm_setzero_si128());
    };
    const __m128i bmp = _mm_or_si128(_mm_or_si128(in(0x0E00, 0x0BFF),   // Thai to Khmer
                                                  in(0x2E80, 0x717F)),  // Han, kana, CJK marks
                                     _mm_or_si128(in(0xA9E0, 0x009F),   // Myanmar extensions
                                                  in(0xF900, 0x06FF))); // compatibility forms
    // High halves of pairs: kana in plane 1 (not its emoji), Han in planes 2 and 3.
    return _mm_or_si128(bmp, _mm_or_si128(in(0xD82B, 0x0001), in(0xD840, 0x0048)));
}
#endif

/// Where the first character of such a script begins in text, in UTF-16 units; text.size()
/// when there is none. Text far from them is passed over eight units at a time.
qsizetype find_unspaced_script(QStringView text) noexcept;

/// A piece of a token: where it starts in the token, in UTF-16 units, and how long it is.
struct TokenPiece
{
    qsizetype offset;
    qsizetype length;
};

/// Cuts a token (a piece of text without blanks) into its words with ICU's word break
/// iterator, into pieces: exact, non-empty, in order, together the whole token. The token is
/// cut only next to a word of those scripts; a run of other letters ("e-mail", "iPhone") stays
/// whole. Punctuation stays with the word it touches: closing marks with the word before,
/// opening ones with the word after.
void split_unspaced_words(QStringView token, std::vector<TokenPiece> &pieces);

} // namespace zelvo

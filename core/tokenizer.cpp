#include "tokenizer.h"
#include "unspaced_words.h"
#include "utf8.h"

#include <openssl/evp.h>

#include <algorithm>
#include <array>
#include <bit>

#include <cstdlib>
#include <new>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#if defined(__linux__)
#include <sys/mman.h>
#endif

namespace zelvo {

namespace {

// No separator is a surrogate, so UTF-16 units can be tested one by one.
inline bool is_space_unit(char16_t u) noexcept
{
    if (u > 0x20 && u < 0x85)
        return false; // the common case: printable ASCII
    return is_token_space(u);
}

inline bool is_high_surrogate(char16_t u) noexcept
{
    return u >= 0xD800 && u <= 0xDBFF;
}
inline bool is_low_surrogate(char16_t u) noexcept
{
    return u >= 0xDC00 && u <= 0xDFFF;
}

// Books are scanned 16 UTF-16 units at a time; one bit per unit.
constexpr qsizetype BLOCK = 16;

#if defined(__SSE2__)
// Packs the 16 units at p to bytes; bit k of the result is set when unit k is not ASCII.
inline unsigned ascii_block(const char16_t *p, __m128i &bytes) noexcept
{
    const __m128i lo = _mm_loadu_si128(reinterpret_cast<const __m128i *>(p));
    const __m128i hi = _mm_loadu_si128(reinterpret_cast<const __m128i *>(p + 8));
    bytes = _mm_packus_epi16(lo, hi); // right for the ASCII lanes, the only ones used
    // Units are unsigned: a surrogate would pass a signed test for "below 0x80".
    const __m128i ceiling = _mm_set1_epi16(0x7F);
    const __m128i ascii_lo = _mm_cmpeq_epi16(_mm_subs_epu16(lo, ceiling), _mm_setzero_si128());
    const __m128i ascii_hi = _mm_cmpeq_epi16(_mm_subs_epu16(hi, ceiling), _mm_setzero_si128());
    return ~unsigned(_mm_movemask_epi8(_mm_packs_epi16(ascii_lo, ascii_hi))) & 0xFFFFu;
}
#endif

#if defined(__SSE2__)
// Lanes of 0xFFFF where a unit is in [low, low + span].
inline __m128i in_range16(__m128i units, short low, short span) noexcept
{
    const __m128i shifted = _mm_sub_epi16(units, _mm_set1_epi16(low));
    const __m128i over = _mm_subs_epu16(shifted, _mm_set1_epi16(span));
    return _mm_cmpeq_epi16(over, _mm_setzero_si128());
}

// Lanes of 0xFFFF where a unit is one of the separators.
inline __m128i spaces16(__m128i u) noexcept
{
    auto is = [u](short c) { return _mm_cmpeq_epi16(u, _mm_set1_epi16(c)); };
    const __m128i ascii = _mm_or_si128(in_range16(u, 0x09, 4), in_range16(u, 0x1C, 4));
    const __m128i latin = _mm_or_si128(is(0x85), is(0xA0));
    const __m128i spaces = _mm_or_si128(in_range16(u, 0x2000, 10), in_range16(u, 0x2028, 1));
    const __m128i others =
        _mm_or_si128(_mm_or_si128(is(0x1680), is(0x202F)), _mm_or_si128(is(0x205F), is(0x3000)));
    return _mm_or_si128(_mm_or_si128(ascii, latin), _mm_or_si128(spaces, others));
}
#endif

// Bit k set when unit p[k] separates tokens.
inline unsigned space_mask(const char16_t *p) noexcept
{
#if defined(__SSE2__)
    const __m128i lo = _mm_loadu_si128(reinterpret_cast<const __m128i *>(p));
    const __m128i hi = _mm_loadu_si128(reinterpret_cast<const __m128i *>(p + 8));
    return unsigned(_mm_movemask_epi8(_mm_packs_epi16(spaces16(lo), spaces16(hi))));
#else
    unsigned mask = 0;
    for (int k = 0; k < BLOCK; ++k)
        mask |= unsigned(is_space_unit(p[k])) << k;
    return mask;
#endif
}

// Whether any of the 16 units at p may begin a letter of a script written without spaces.
inline bool has_unspaced_candidate(const char16_t *p) noexcept
{
#if defined(__SSE2__)
    const __m128i lo = _mm_loadu_si128(reinterpret_cast<const __m128i *>(p));
    const __m128i hi = _mm_loadu_si128(reinterpret_cast<const __m128i *>(p + 8));
    // Most blocks hold nothing in Thai to Khmer or from U+2E80 on (Han and later), which is
    // quicker to see: curly quotes and dashes lie between.
    const auto far = [](__m128i u) {
        const __m128i above = _mm_subs_epu16(u, _mm_set1_epi16(0x2E7F));
        const __m128i shifted = _mm_sub_epi16(u, _mm_set1_epi16(0x0E00));
        const __m128i south_east =
            _mm_cmpeq_epi16(_mm_subs_epu16(shifted, _mm_set1_epi16(0x0BFF)), _mm_setzero_si128());
        return _mm_or_si128(above, south_east);
    };
    const __m128i any = _mm_or_si128(far(lo), far(hi));
    if (_mm_movemask_epi8(_mm_cmpeq_epi8(any, _mm_setzero_si128())) == 0xFFFF)
        return false;
    return _mm_movemask_epi8(_mm_or_si128(unspaced_candidates(lo), unspaced_candidates(hi))) != 0;
#else
    for (int k = 0; k < BLOCK; ++k)
        if (p[k] >= 0x0E00)
            return true;
    return false;
#endif
}

// Encodes in[0, n) as UTF-8 into out (room for 3 bytes a unit) and returns the end.
// A surrogate pair becomes one four-byte sequence, a lone surrogate a '?'.
// The caller never ends a piece between the two halves of a pair.
char *encode_utf8(const char16_t *in, qsizetype n, char *out) noexcept
{
    qsizetype i = 0;
    while (i < n) {
#if defined(__SSE2__)
        // Runs of ASCII are narrowed sixteen units at a time; a block that holds other
        // units still stores its ASCII prefix (the bytes past it are overwritten next).
        while (i + BLOCK <= n) {
            __m128i bytes;
            const unsigned others = ascii_block(in + i, bytes);
            _mm_storeu_si128(reinterpret_cast<__m128i *>(out), bytes);
            const int ascii = others == 0 ? int(BLOCK) : std::countr_zero(others);
            out += ascii;
            i += ascii;
            if (ascii < BLOCK)
                break;
        }
#endif
        if (i >= n)
            break;
        const char16_t u = in[i++];
        if (is_high_surrogate(u) && i < n && is_low_surrogate(in[i]))
            out = write_utf8(0x10000 + ((char32_t(u) - 0xD800) << 10) + (in[i++] - 0xDC00), out);
        else if (is_high_surrogate(u) || is_low_surrogate(u))
            *out++ = '?';
        else
            out = write_utf8(u, out);
    }
    return out;
}

} // namespace

qsizetype code_point_count(QStringView text) noexcept
{
    const auto *p = reinterpret_cast<const char16_t *>(text.utf16());
    const qsizetype n = text.size();
    qsizetype pairs = 0;
    for (qsizetype i = 0; i + 1 < n; ++i) {
        if (is_high_surrogate(p[i]) && is_low_surrogate(p[i + 1])) {
            ++pairs;
            ++i;
        }
    }
    return n - pairs;
}

WordList::Chunk WordList::new_chunk(qsizetype capacity, bool large_pages)
{
    const std::size_t bytes = std::size_t(capacity) * sizeof(Span);
    if (capacity < CHUNK_SIZE) {
        void *memory = std::malloc(std::max<std::size_t>(bytes, 1));
        if (!memory)
            throw std::bad_alloc();
        return Chunk(static_cast<Span *>(memory));
    }
    void *memory = std::aligned_alloc(bytes, bytes);
    if (!memory)
        throw std::bad_alloc();
#if defined(__linux__) && defined(MADV_HUGEPAGE)
    if (large_pages)
        madvise(memory, bytes, MADV_HUGEPAGE); // only a hint; ignored where large pages are off
#else
    (void)large_pages;
#endif
    return Chunk(static_cast<Span *>(memory));
}

void WordList::ChunkFree::operator()(Span *chunk) const noexcept
{
    std::free(chunk);
}

std::size_t WordList::span_bytes() const noexcept
{
    return m_chunks.size() * std::size_t(m_chunk_capacity) * sizeof(Span) +
           m_chunks.capacity() * sizeof(m_chunks[0]);
}

WordList split_at_spaces(const QString &text)
{
    WordList list = WordList::split(text, nullptr);
    mark_paragraph_ends(list);
    return list;
}

WordList WordList::split(const QString &text, qsizetype *first_unspaced)
{
    WordList list;
    list.m_text = text; // shared, not copied
    list.m_chunk_capacity = std::min(WordList::CHUNK_SIZE, (text.size() + 1) / 2);
    const auto *p = reinterpret_cast<const char16_t *>(text.utf16());
    const qsizetype n = text.size();

    // One pass over blocks of separator bits: a token starts where a non-separator follows a
    // separator (or the text's start) and ends at the next separator.
    bool in_token = false;
    qsizetype start = 0;
    unsigned previous_space = 1;
    auto take_events = [&](qsizetype base, unsigned spaces, int width) {
        const unsigned all = width == 32 ? ~0u : (1u << width) - 1;
        const unsigned before = ((spaces << 1) | previous_space) & all;
        unsigned starts = ~spaces & before & all;
        unsigned ends = spaces & ~before & all;
        while (starts | ends) {
            if (in_token) {
                const int k = std::countr_zero(ends);
                ends &= ends - 1;
                list.append(start, base + k - start);
            } else {
                const int k = std::countr_zero(starts);
                starts &= starts - 1;
                start = base + k;
            }
            in_token = !in_token;
        }
        previous_space = (spaces >> (width - 1)) & 1u;
    };

    // The search for an unspaced script looks closer only at blocks that may hold one.
    bool searching = first_unspaced != nullptr;
    qsizetype unspaced = n;
    qsizetype i = 0;
    for (; i + BLOCK <= n; i += BLOCK) {
        take_events(i, space_mask(p + i), BLOCK);
        if (searching && has_unspaced_candidate(p + i)) {
            // One unit more, for a pair that the block's end cuts in two.
            const qsizetype found =
                find_unspaced_script(QStringView(p + i, std::min(BLOCK + 1, n - i)));
            if (found < BLOCK) {
                unspaced = i + found;
                searching = false;
            }
        }
    }
    if (searching && i < n)
        unspaced = i + find_unspaced_script(QStringView(p + i, n - i));
    if (first_unspaced)
        *first_unspaced = unspaced;
    if (i < n) {
        unsigned spaces = 0;
        const int width = int(n - i);
        for (int k = 0; k < width; ++k)
            spaces |= unsigned(is_space_unit(p[i + k])) << k;
        take_events(i, spaces, width);
    }
    if (in_token)
        list.append(start, n - start);
    return list;
}

WordList tokenize(const QString &text)
{
    qsizetype first = 0;
    WordList spaced = WordList::split(text, &first);
    if (first == text.size()) {
        mark_paragraph_ends(spaced);
        return spaced; // nearly all text: no letter of those scripts
    }

    WordList list;
    list.m_text = spaced.m_text;
    // A token may now be as short as one unit.
    list.m_chunk_capacity = std::min(WordList::CHUNK_SIZE, text.size());
    std::vector<TokenPiece> pieces;
    for (qsizetype i = 0; i < spaced.size(); ++i) {
        const WordList::Span s = spaced.span(i);
        const QStringView token = spaced[i];
        if (qsizetype(s.offset) + s.length <= first ||
            find_unspaced_script(token) == token.size()) {
            list.append(s.offset, s.length);
            continue;
        }
        pieces.clear();
        split_unspaced_words(token, pieces);
        for (const TokenPiece &piece : pieces)
            list.append(s.offset + piece.offset, piece.length);
    }
    mark_paragraph_ends(list);
    return list;
}

namespace {

// The text is encoded and hashed piece by piece: a second whole copy of a book would cost more
// than the hash itself.
constexpr qsizetype HASH_PIECE = 16 * 1024;

// Where a piece of the text that starts at `from` ends: HASH_PIECE units on, or one unit short
// of that when a pair would be cut.
qsizetype piece_end(const char16_t *p, qsizetype from, qsizetype n) noexcept
{
    qsizetype end = std::min(from + HASH_PIECE, n);
    if (end < n && is_high_surrogate(p[end - 1]))
        --end;
    return end;
}

} // namespace

TextHash::TextHash()
    : m_ctx(EVP_MD_CTX_new()),
      m_buffer(std::make_unique_for_overwrite<char[]>(std::size_t(HASH_PIECE + 1) * 3))
{
    if (!m_ctx)
        throw std::bad_alloc();
    EVP_DigestInit_ex(m_ctx, EVP_sha256(), nullptr);
}

TextHash::~TextHash()
{
    EVP_MD_CTX_free(m_ctx);
}

void TextHash::add_text(QStringView piece)
{
    const auto *p = reinterpret_cast<const char16_t *>(piece.utf16());
    const qsizetype n = piece.size();
    for (qsizetype i = 0; i < n;) {
        const qsizetype end = piece_end(p, i, n);
        const char *bytes_end = encode_utf8(p + i, end - i, m_buffer.get());
        EVP_DigestUpdate(m_ctx, m_buffer.get(), std::size_t(bytes_end - m_buffer.get()));
        i = end;
    }
}

void TextHash::add_utf8(const char *bytes, std::size_t size)
{
    EVP_DigestUpdate(m_ctx, bytes, size);
}

QString TextHash::hex()
{
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int digest_len = 0;
    EVP_DigestFinal_ex(m_ctx, digest, &digest_len);
    static constexpr char HEX[] = "0123456789abcdef";
    QString hex(qsizetype(digest_len) * 2, Qt::Uninitialized);
    QChar *out = hex.data();
    for (unsigned int k = 0; k < digest_len; ++k) {
        out[2 * k] = QLatin1Char(HEX[digest[k] >> 4]);
        out[2 * k + 1] = QLatin1Char(HEX[digest[k] & 0x0F]);
    }
    return hex;
}

QString _doc_text_fingerprint(const QString &raw)
{
    TextHash hash;
    hash.add_text(raw);
    return hash.hex();
}

// The one walk of tokenize_and_fingerprint: the same cut as WordList::split and tokenize, the
// same paragraph ends as mark_paragraph_ends and the same bytes hashed as _doc_text_fingerprint,
// piece by piece.
class TextWalk
{
public:
    // Walks text[from, to); from and to lie at white space or the text's ends. The text is read
    // through constData: utf16() would copy a text of raw or static data into the QString, which
    // the walks of several pieces at once must not do.
    TextWalk(const QString &text, qsizetype from, qsizetype to, const TokenVisitor &visit)
        : m_p(reinterpret_cast<const char16_t *>(text.constData())), m_from(from), m_n(to),
          m_visit(visit)
    {
        m_list.m_text = text;
        m_list.m_chunk_capacity = std::min(WordList::CHUNK_SIZE, (m_n - m_from + 1) / 2);
        m_unspaced = m_n;
    }

    // The walk, hashing each piece on the way when hash is given, or writing its UTF-8 to
    // utf8 (which gets room for 3 bytes a unit) when that is given.
    WordList run(TextHash *hash, char **utf8)
    {
        qsizetype block = m_from; // where the next block of the cut starts
        for (qsizetype hashed = m_from; hashed < m_n || block < m_n;) {
            const qsizetype end = hashed < m_n ? piece_end(m_p, hashed, m_n) : m_n;
            if (hash && hashed < end)
                hash->add_text(QStringView(m_p + hashed, end - hashed));
            if (utf8 && hashed < end)
                *utf8 = encode_utf8(m_p + hashed, end - hashed, *utf8);
            hashed = end;
            for (; block + BLOCK <= end; block += BLOCK) {
                search(block, std::min(BLOCK + 1, m_n - block), true);
                take_events(block, space_mask(m_p + block), int(BLOCK));
            }
            if (end == m_n && block < m_n) {
                search(block, m_n - block, false);
                unsigned spaces = 0;
                const int width = int(m_n - block);
                for (int k = 0; k < width; ++k)
                    spaces |= unsigned(is_space_unit(m_p[block + k])) << k;
                take_events(block, spaces, width);
                block = m_n;
            }
            visit_known();
        }
        if (m_in_token)
            emit_token(m_start, m_n - m_start);
        visit_known();
        if (m_visited < m_list.size())
            visit_word(m_visited, m_n);
        if (!m_paragraph_bits.empty())
            m_paragraph_bits.resize(std::size_t((m_list.size() + 63) / 64), 0);
        m_list.m_paragraph_ends = std::move(m_paragraph_bits);
        return std::move(m_list);
    }

    bool found_unspaced() const noexcept { return !m_searching; }

private:
    // The search of split for the first letter of a script written without spaces, at the same
    // blocks; a whole block looks one unit further, for a pair its end cuts in two.
    void search(qsizetype at, qsizetype length, bool whole_block)
    {
        if (!m_searching)
            return;
        if (whole_block) {
            if (!has_unspaced_candidate(m_p + at))
                return;
            const qsizetype found = find_unspaced_script(QStringView(m_p + at, length));
            if (found >= BLOCK)
                return;
            found_unspaced(at + found);
        } else {
            const qsizetype found = find_unspaced_script(QStringView(m_p + at, length));
            if (found < length)
                found_unspaced(at + found);
        }
    }

    void found_unspaced(qsizetype at)
    {
        m_unspaced = at;
        m_searching = false;
        // tokenize's own list: a token may now be as short as one unit. Only a list of one
        // chunk has less room than that, so one chunk at most is moved.
        const qsizetype capacity = std::min(WordList::CHUNK_SIZE, m_n - m_from);
        if (m_list.m_chunk_capacity >= capacity)
            return;
        if (!m_list.m_chunks.empty()) {
            WordList::Chunk wider = WordList::new_chunk(capacity);
            std::copy_n(m_list.m_chunks.front().get(), m_list.m_size, wider.get());
            m_list.m_chunks.front() = std::move(wider);
        }
        m_list.m_chunk_capacity = capacity;
    }

    void take_events(qsizetype base, unsigned spaces, int width)
    {
        const unsigned all = width == 32 ? ~0u : (1u << width) - 1;
        const unsigned before = ((spaces << 1) | m_previous_space) & all;
        unsigned starts = ~spaces & before & all;
        unsigned ends = spaces & ~before & all;
        while (starts | ends) {
            if (m_in_token) {
                const int k = std::countr_zero(ends);
                ends &= ends - 1;
                emit_token(m_start, base + k - m_start);
            } else {
                const int k = std::countr_zero(starts);
                starts &= starts - 1;
                m_start = base + k;
            }
            m_in_token = !m_in_token;
        }
        m_previous_space = (spaces >> (width - 1)) & 1u;
    }

    // A token of split, cut further as tokenize cuts it once a script without spaces is seen
    // at or before its end.
    void emit_token(qsizetype offset, qsizetype length)
    {
        const QStringView token(m_p + offset, length);
        if (offset + length <= m_unspaced || find_unspaced_script(token) == token.size()) {
            m_list.append(offset, length);
            return;
        }
        m_pieces.clear();
        split_unspaced_words(token, m_pieces);
        for (const TokenPiece &piece : m_pieces)
            m_list.append(offset + piece.offset, piece.length);
    }

    // Every token but the last in the list: the next one's start ends its gap.
    void visit_known()
    {
        for (; m_visited + 1 < m_list.size(); ++m_visited)
            visit_word(m_visited, m_list.utf16_offset(m_visited + 1));
    }

    void visit_word(qsizetype i, qsizetype gap_end)
    {
        const WordList::Span s = m_list.span(i);
        const qsizetype gap_begin = qsizetype(s.offset) + s.length;
        const bool ends = gap_ends_paragraph(QStringView(m_p + gap_begin, gap_end - gap_begin));
        if (ends) {
            const auto word = std::size_t(i >> 6);
            if (m_paragraph_bits.size() <= word)
                m_paragraph_bits.resize(word + 1, 0);
            m_paragraph_bits[word] |= std::uint64_t(1) << (i & 63);
        }
        if (m_visit)
            m_visit(QStringView(m_p + s.offset, s.length), ends);
    }

    const char16_t *m_p;
    qsizetype m_from;
    qsizetype m_n; ///< where the walk ends
    const TokenVisitor &m_visit;
    WordList m_list;
    bool m_in_token = false;
    qsizetype m_start = 0;
    unsigned m_previous_space = 1;
    bool m_searching = true;
    qsizetype m_unspaced;
    std::vector<TokenPiece> m_pieces;
    qsizetype m_visited = 0;
    std::vector<std::uint64_t> m_paragraph_bits;
};

WordList tokenize_and_fingerprint(const QString &text, QString &doc_fp, const TokenVisitor &visit)
{
    TextHash hash;
    WordList words = TextWalk(text, 0, text.size(), visit).run(&hash, nullptr);
    doc_fp = hash.hex();
    return words;
}

TokenizedPiece tokenize_piece(const QString &text, qsizetype from, qsizetype to,
                              const TokenVisitor &visit, bool with_utf8)
{
    TextWalk walk(text, from, to, visit);
    TokenizedPiece piece;
    char *out = nullptr;
    if (with_utf8) {
        piece.utf8 = std::make_unique_for_overwrite<char[]>(std::size_t(to - from) * 3);
        out = piece.utf8.get();
    }
    piece.words = walk.run(nullptr, with_utf8 ? &out : nullptr);
    piece.utf8_size = with_utf8 ? std::size_t(out - piece.utf8.get()) : 0;
    piece.unspaced = walk.found_unspaced();
    return piece;
}

WordListJoin::WordListJoin(const QString &text, std::vector<TokenizedPiece> &pieces)
    : m_pieces(pieces)
{
    const qsizetype n = text.size();
    m_list.m_text = text;
    bool unspaced = false;
    qsizetype size = 0;
    m_offsets.reserve(pieces.size());
    for (const TokenizedPiece &piece : pieces) {
        m_offsets.push_back(size);
        size += piece.words.size();
        unspaced = unspaced || piece.unspaced;
    }
    // The room tokenize leaves: a token may be one unit long once an unspaced script is cut.
    m_list.m_chunk_capacity = std::min(WordList::CHUNK_SIZE, unspaced ? n : (n + 1) / 2);
    // One by one, so that the list of chunks grows as it does when tokenize appends.
    for (qsizetype at = 0; at < size; at += WordList::CHUNK_SIZE)
        m_list.m_chunks.push_back(WordList::new_chunk(m_list.m_chunk_capacity, false));
    m_list.m_size = size;

    // The paragraph ends, shifted to where each piece's tokens now stand; the white space after
    // a piece's last token runs on into the next piece, so its end is judged again.
    std::vector<std::uint64_t> bits(std::size_t((size + 63) / 64), 0);
    bool any = false;
    const auto *p = reinterpret_cast<const char16_t *>(text.constData());
    for (std::size_t k = 0; k < pieces.size(); ++k) {
        const WordList &words = pieces[k].words;
        const qsizetype count = words.size();
        if (count == 0)
            continue;
        const qsizetype offset = m_offsets[k];
        const auto shift = unsigned(offset & 63);
        for (std::size_t w = 0; w < words.m_paragraph_ends.size(); ++w) {
            std::uint64_t word = words.m_paragraph_ends[w];
            if (w + 1 == std::size_t((count + 63) / 64) && (count & 63) != 0)
                word &= (std::uint64_t(1) << (count & 63)) - 1;
            if (word == 0)
                continue;
            const std::size_t at = std::size_t(offset >> 6) + w;
            bits[at] |= word << shift;
            if (shift != 0 && (word >> (64 - shift)) != 0)
                bits[at + 1] |= word >> (64 - shift);
        }
        const qsizetype last = offset + count - 1;
        const WordList::Span s = words.span(count - 1);
        const qsizetype gap_begin = qsizetype(s.offset) + s.length;
        qsizetype gap_end = n;
        for (std::size_t next = k + 1; next < pieces.size(); ++next) {
            if (!pieces[next].words.empty()) {
                gap_end = pieces[next].words.utf16_offset(0);
                break;
            }
        }
        const std::uint64_t bit = std::uint64_t(1) << (last & 63);
        if (gap_ends_paragraph(QStringView(p + gap_begin, gap_end - gap_begin)))
            bits[std::size_t(last >> 6)] |= bit;
        else
            bits[std::size_t(last >> 6)] &= ~bit;
    }
    for (const std::uint64_t word : bits)
        any = any || word != 0;
    if (any)
        m_list.m_paragraph_ends = std::move(bits);
}

void WordListJoin::copy(std::size_t k)
{
    const WordList &words = m_pieces[k].words;
    qsizetype to = m_offsets[k];
    for (qsizetype i = 0; i < words.size(); ++i, ++to)
        m_list.m_chunks[std::size_t(to >> WordList::CHUNK_BITS)]
                       [std::size_t(to & (WordList::CHUNK_SIZE - 1))] = words.span(i);
}

WordList WordListJoin::finish()
{
    return std::move(m_list);
}

qsizetype WordList::paragraph_end_count(qsizetype begin, qsizetype end) const noexcept
{
    qsizetype count = 0;
    const auto words = qsizetype(m_paragraph_ends.size());
    for (qsizetype w = begin >> 6; w < words && w << 6 < end; ++w) {
        std::uint64_t bits = m_paragraph_ends[std::size_t(w)];
        if (w == begin >> 6)
            bits &= ~std::uint64_t(0) << (begin & 63);
        if ((w + 1) << 6 > end)
            bits &= (std::uint64_t(1) << (end & 63)) - 1;
        count += std::popcount(bits);
    }
    return count;
}

} // namespace zelvo

#pragma once

#include <QString>
#include <QStringView>

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

struct evp_md_ctx_st; // OpenSSL's EVP_MD_CTX

namespace zelvo {

/// True for the 29 code points that separate tokens, and for no other.
constexpr bool is_token_space(char32_t c) noexcept
{
    if (c < 0x80)
        return (c >= 0x09 && c <= 0x0D) || (c >= 0x1C && c <= 0x20);
    switch (c) {
    case 0x0085:
    case 0x00A0:
    case 0x1680:
    case 0x2028:
    case 0x2029:
    case 0x202F:
    case 0x205F:
    case 0x3000:
        return true;
    default:
        return c >= 0x2000 && c <= 0x200A;
    }
}

/// Number of code points in a piece of UTF-16 text; a lone surrogate counts as one.
qsizetype code_point_count(QStringView text) noexcept;

/// The ordered tokens of one text. The text is kept once; each token is a span into it,
/// so a book of a million words costs about eight bytes a word beyond the text itself.
class WordList
{
public:
    WordList() = default;

    qsizetype size() const noexcept { return m_size; }
    bool empty() const noexcept { return m_size == 0; }

    /// The token at position i (0 <= i < size()), a view into text().
    QStringView operator[](qsizetype i) const noexcept
    {
        const Span s = span(i);
        return QStringView(m_text).sliced(s.offset, s.length);
    }
    /// Where token i starts in text(), in UTF-16 units, and how many units it takes.
    qsizetype utf16_offset(qsizetype i) const noexcept { return span(i).offset; }
    qsizetype utf16_length(qsizetype i) const noexcept { return span(i).length; }

    const QString &text() const noexcept { return m_text; }

    /// Bytes held for the spans, beyond the text itself.
    std::size_t span_bytes() const noexcept;

    /// Whether token i ends a paragraph: a blank line or a paragraph separator (U+2029) stands
    /// between it and the next token. Known for lists made by tokenize and split_at_spaces.
    bool ends_paragraph(qsizetype i) const noexcept
    {
        const auto word = std::size_t(i >> 6);
        return word < m_paragraph_ends.size() && ((m_paragraph_ends[word] >> (i & 63)) & 1u);
    }
    /// How many of the tokens begin .. end - 1 end a paragraph (0 <= begin <= end <= size()).
    qsizetype paragraph_end_count(qsizetype begin, qsizetype end) const noexcept;

private:
    friend WordList split_at_spaces(const QString &text);
    friend WordList tokenize(const QString &text);
    friend void mark_paragraph_ends(WordList &words);
    friend void add_paragraph_ends(WordList &words, const std::vector<qsizetype> &ends);
    friend class TextWalk;
    friend class WordListJoin;

    /// split_at_spaces, which also finds, when first_unspaced is given, where the first letter
    /// of a script written without spaces stands (text.size() when nowhere): in the same pass,
    /// while each block of the text is at hand.
    static WordList split(const QString &text, qsizetype *first_unspaced);

    struct Span
    {
        std::uint32_t offset;
        std::uint32_t length;
    };
    // Fixed-size chunks of 2 MiB: growing never copies, no capacity is left over but in the
    // last, and the system can back each chunk with one large page (first-touched memory is
    // slow; a book's list would otherwise take thousands of page faults).
    static constexpr int CHUNK_BITS = 18;
    static constexpr qsizetype CHUNK_SIZE = qsizetype(1) << CHUNK_BITS;
    struct ChunkFree
    {
        void operator()(Span *chunk) const noexcept;
    };
    using Chunk = std::unique_ptr<Span[], ChunkFree>;
    // A text of n units holds at most (n + 1) / 2 tokens: a short text gets one small chunk.
    // Without large_pages a full chunk is faulted in page by page, as several threads that
    // fill it at once can share the work; one large page is faulted in by one thread at once.
    static Chunk new_chunk(qsizetype capacity, bool large_pages = true);

    Span span(qsizetype i) const noexcept
    {
        return m_chunks[std::size_t(i >> CHUNK_BITS)][std::size_t(i & (CHUNK_SIZE - 1))];
    }
    void append(qsizetype offset, qsizetype length)
    {
        const qsizetype slot = m_size & (CHUNK_SIZE - 1);
        if (slot == 0)
            m_chunks.push_back(new_chunk(m_chunk_capacity));
        m_chunks.back()[std::size_t(slot)] = Span{std::uint32_t(offset), std::uint32_t(length)};
        ++m_size;
    }

    QString m_text;
    std::vector<Chunk> m_chunks;
    qsizetype m_chunk_capacity = CHUNK_SIZE; // smaller only when one chunk is sure to suffice
    qsizetype m_size = 0;
    std::vector<std::uint64_t> m_paragraph_ends; ///< one bit a token; empty when none ends one
};

/// Whether the white space between two tokens (or after the last) ends a paragraph: the one
/// place that rule lives.
bool gap_ends_paragraph(QStringView gap) noexcept;

/// Finds, from the white space between the tokens, which tokens end a paragraph.
void mark_paragraph_ends(WordList &words);
/// Also marks as ending a paragraph the last token before each of the offsets into the text
/// (in order), when a later token follows it: where a source's blocks end.
void add_paragraph_ends(WordList &words, const std::vector<qsizetype> &ends);

/// Cuts text at every run of whitespace (is_token_space) into its tokens, in order.
/// Tokens are exact, non-empty pieces of the text; text of only whitespace gives none.
/// Texts longer than 4 Gi UTF-16 units are not supported.
WordList split_at_spaces(const QString &text);

/// The word list: the tokens of split_at_spaces, where each token that holds letters of a
/// script written without spaces (Han, Hiragana, Katakana, Thai, Lao, Khmer, Myanmar) is cut
/// further into its words (split_unspaced_words). Other tokens stay exactly as they are.
WordList tokenize(const QString &text);

/// SHA-256 of the text's UTF-8 (a lone surrogate encoded as "?"), as 64 lowercase hex digits.
QString _doc_text_fingerprint(const QString &raw);

/// The hash of _doc_text_fingerprint fed in order: pieces of the text, none ending between the
/// halves of a pair, or the UTF-8 that tokenize_piece wrote of them.
class TextHash
{
public:
    TextHash();
    ~TextHash();
    TextHash(const TextHash &) = delete;
    TextHash &operator=(const TextHash &) = delete;

    void add_text(QStringView piece);
    void add_utf8(const char *bytes, std::size_t size);
    /// The digest as 64 lowercase hex digits; the hash is spent.
    QString hex();

private:
    evp_md_ctx_st *m_ctx;
    std::unique_ptr<char[]> m_buffer;
};

/// Called for each token of a walk, in order, once the white space after it is known.
using TokenVisitor = std::function<void(QStringView token, bool ends_paragraph)>;

/// tokenize and _doc_text_fingerprint in one walk over the text: each piece is encoded, hashed
/// and cut while it is in the cache, and each token is handed to visit as soon as whether it
/// ends a paragraph is known. The same results as the two apart.
WordList tokenize_and_fingerprint(const QString &text, QString &doc_fp, const TokenVisitor &visit);

/// The word list of one piece of a text, as tokenize_and_fingerprint walks it but unhashed.
struct TokenizedPiece
{
    /// The tokens of the piece, their offsets into the whole text.
    WordList words;
    /// Whether a letter of a script written without spaces stands in the piece.
    bool unspaced = false;
    /// The piece's UTF-8 as _doc_text_fingerprint hashes it, when asked for.
    std::unique_ptr<char[]> utf8;
    std::size_t utf8_size = 0;
};

/// The tokens of text[from, to), each handed to visit in order, where from and to lie at white
/// space or the text's ends, so that no token crosses them and no unspaced run is split
/// otherwise than in the whole. Whether the piece's last token ends a paragraph is judged from
/// the white space up to `to` only: WordListJoin judges it again.
/// With with_utf8 the walk also writes the piece's UTF-8 (room for 3 bytes a unit is taken).
TokenizedPiece tokenize_piece(const QString &text, qsizetype from, qsizetype to,
                              const TokenVisitor &visit, bool with_utf8);

/// The lists of the consecutive pieces of one text, joined into the list tokenize makes of the
/// whole: the same spans, paragraph ends and room. Made on one thread, then copy() of each piece
/// may run on several at once, then finish().
class WordListJoin
{
public:
    /// pieces cover the whole text, in order; they are kept until finish.
    WordListJoin(const QString &text, std::vector<TokenizedPiece> &pieces);
    /// Copies piece k's spans into the joined list; different pieces may be copied at once.
    void copy(std::size_t k);
    /// The joined list while it is made: its size and paragraph ends are known from the start,
    /// a piece's spans once it is copied.
    const WordList &words() const noexcept { return m_list; }
    WordList finish();

private:
    std::vector<TokenizedPiece> &m_pieces;
    std::vector<qsizetype> m_offsets; ///< where each piece's tokens start in the joined list
    WordList m_list;
};

} // namespace zelvo

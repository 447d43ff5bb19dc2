#include "tokenizer.h"

#include <openssl/evp.h>

#include <algorithm>
#include <array>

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

// Encodes in[0, n) as UTF-8 into out (room for 3 bytes a unit) and returns the end.
// A surrogate pair becomes one four-byte sequence, a lone surrogate a '?'.
// The caller never ends a piece between the two halves of a pair.
char *encode_utf8(const char16_t *in, qsizetype n, char *out) noexcept
{
    qsizetype i = 0;
    while (i < n) {
        // Runs of ASCII are copied in blocks so the compiler can vectorise the narrowing.
        while (i + 8 <= n) {
            char16_t any = 0;
            for (int k = 0; k < 8; ++k)
                any |= in[i + k];
            if (any >= 0x80)
                break;
            for (int k = 0; k < 8; ++k)
                out[k] = char(in[i + k]);
            out += 8;
            i += 8;
        }
        if (i >= n)
            break;
        const char16_t u = in[i++];
        if (u < 0x80) {
            *out++ = char(u);
        } else if (u < 0x800) {
            *out++ = char(0xC0 | (u >> 6));
            *out++ = char(0x80 | (u & 0x3F));
        } else if (is_high_surrogate(u) && i < n && is_low_surrogate(in[i])) {
            const char32_t c = 0x10000 + ((char32_t(u) - 0xD800) << 10) + (in[i++] - 0xDC00);
            *out++ = char(0xF0 | (c >> 18));
            *out++ = char(0x80 | ((c >> 12) & 0x3F));
            *out++ = char(0x80 | ((c >> 6) & 0x3F));
            *out++ = char(0x80 | (c & 0x3F));
        } else if (is_high_surrogate(u) || is_low_surrogate(u)) {
            *out++ = '?';
        } else {
            *out++ = char(0xE0 | (u >> 12));
            *out++ = char(0x80 | ((u >> 6) & 0x3F));
            *out++ = char(0x80 | (u & 0x3F));
        }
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

std::size_t WordList::span_bytes() const noexcept
{
    return m_chunks.size() * std::size_t(CHUNK_SIZE) * sizeof(Span) +
           m_chunks.capacity() * sizeof(m_chunks[0]);
}

void WordList::append(qsizetype offset, qsizetype length)
{
    const qsizetype slot = m_size & (CHUNK_SIZE - 1);
    if (slot == 0)
        m_chunks.emplace_back(new Span[CHUNK_SIZE]);
    m_chunks.back()[std::size_t(slot)] = Span{std::uint32_t(offset), std::uint32_t(length)};
    ++m_size;
}

WordList tokenize(const QString &text)
{
    WordList list;
    list.m_text = text; // shared, not copied
    const auto *p = reinterpret_cast<const char16_t *>(text.utf16());
    const qsizetype n = text.size();
    qsizetype i = 0;
    for (;;) {
        while (i < n && is_space_unit(p[i]))
            ++i;
        if (i == n)
            break;
        const qsizetype start = i;
        while (i < n && !is_space_unit(p[i]))
            ++i;
        list.append(start, i - start);
    }
    return list;
}

QString _doc_text_fingerprint(const QString &raw)
{
    // The text is encoded and hashed piece by piece: a second whole copy of a book
    // would cost more than the hash itself.
    constexpr qsizetype PIECE = 16 * 1024;
    std::array<char, PIECE * 3> buffer;

    EVP_MD_CTX *ctx = EVP_MD_CTX_new();
    EVP_DigestInit_ex(ctx, EVP_sha256(), nullptr);
    const auto *p = reinterpret_cast<const char16_t *>(raw.utf16());
    const qsizetype n = raw.size();
    for (qsizetype i = 0; i < n;) {
        qsizetype len = std::min(PIECE, n - i);
        if (i + len < n && is_high_surrogate(p[i + len - 1]))
            --len; // keep a surrogate pair in one piece
        const char *end = encode_utf8(p + i, len, buffer.data());
        EVP_DigestUpdate(ctx, buffer.data(), std::size_t(end - buffer.data()));
        i += len;
    }
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int digest_len = 0;
    EVP_DigestFinal_ex(ctx, digest, &digest_len);
    EVP_MD_CTX_free(ctx);

    static constexpr char HEX[] = "0123456789abcdef";
    QString hex(qsizetype(digest_len) * 2, Qt::Uninitialized);
    QChar *out = hex.data();
    for (unsigned int k = 0; k < digest_len; ++k) {
        out[2 * k] = QLatin1Char(HEX[digest[k] >> 4]);
        out[2 * k + 1] = QLatin1Char(HEX[digest[k] & 0x0F]);
    }
    return hex;
}

} // namespace zelvo

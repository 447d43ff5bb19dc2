#include "sources/file_bytes.h"
#include "sources/loaders.h"
#include "sources/text_file_decoder.h"

#include "core/utf8.h"

#include <algorithm>
#include <new>
#include <system_error>
#include <utility>

namespace zelvo {
namespace {

constexpr char16_t REPLACEMENT = 0xFFFD;

/// How much of a file's start tells its encoding.
constexpr qsizetype HEAD_BYTES = 4096;

/// Where UTF-8 bytes may be cut so that both sides decode as the whole would: before an ASCII
/// byte that does not follow a carriage return; 0 when there is no such place.
qsizetype safe_cut(QByteArrayView bytes)
{
    for (qsizetype p = bytes.size() - 1; p > 0; --p) {
        if (static_cast<unsigned char>(bytes[p]) < 0x80 && bytes[p - 1] != '\r')
            return p;
    }
    return 0;
}

} // namespace

QString system_failure(const QString &path, int error_number)
{
    return QStringLiteral("%1: %2").arg(
        path, QString::fromStdString(std::generic_category().message(error_number)));
}

void decode_text_piece(QByteArrayView bytes, bool at_start, QString &out)
{
    const auto *p = reinterpret_cast<const unsigned char *>(bytes.data());
    const auto *const end = p + bytes.size();
    if (at_start && end - p >= 3 && p[0] == 0xEF && p[1] == 0xBB && p[2] == 0xBF)
        p += 3;

    // Every input byte gives at most one UTF-16 unit (four bytes give a surrogate pair).
    const qsizetype before = out.size();
    out.resize(before + (end - p));
    auto *out_begin = reinterpret_cast<char16_t *>(out.data()) + before;
    auto *o = out_begin;
    while (p < end) {
        const unsigned char lead = *p;
        if (lead < 0x80) {
            ++p;
            if (lead == '\r') {
                *o++ = u'\n';
                if (p < end && *p == '\n')
                    ++p;
            } else {
                *o++ = lead;
            }
            continue;
        }
        const Utf8Step step = read_utf8(p, end);
        p += step.length;
        if (!step.valid) {
            *o++ = REPLACEMENT;
        } else if (step.code_point >= 0x10000) {
            *o++ = char16_t(0xD800 + ((step.code_point - 0x10000) >> 10));
            *o++ = char16_t(0xDC00 + ((step.code_point - 0x10000) & 0x3FF));
        } else {
            *o++ = char16_t(step.code_point);
        }
    }
    out.truncate(before + (o - out_begin));
}

qsizetype TextFileDecoder::choose_encoding(QByteArrayView head, bool whole)
{
    // Byte-order marks as byte arrays: two of them hold zero bytes.
    static constexpr char utf32le_mark[] = {'\xFF', '\xFE', '\0', '\0'};
    static constexpr char utf32be_mark[] = {'\0', '\0', '\xFE', '\xFF'};
    static constexpr char utf16le_mark[] = {'\xFF', '\xFE'};
    static constexpr char utf16be_mark[] = {'\xFE', '\xFF'};
    const auto starts = [&head](const auto &mark) {
        return head.startsWith(QByteArrayView(mark, qsizetype(sizeof mark)));
    };
    qsizetype mark = 0;
    // UTF-32 first: its little-endian mark begins like UTF-16's.
    if (starts(utf32le_mark)) {
        m_encoding = Encoding::utf32le;
        mark = 4;
    } else if (starts(utf32be_mark)) {
        m_encoding = Encoding::utf32be;
        mark = 4;
    } else if (starts(utf16le_mark)) {
        m_encoding = Encoding::utf16le;
        mark = 2;
    } else if (starts(utf16be_mark)) {
        m_encoding = Encoding::utf16be;
        mark = 2;
    } else {
        // Without a mark, UTF-16 shows as a zero in every other byte wherever the text is
        // ASCII: the high byte of each unit, second in little-endian, first in big-endian.
        const qsizetype units = std::min(head.size(), HEAD_BYTES) / 2;
        qsizetype zero_first = 0;
        qsizetype zero_second = 0;
        for (qsizetype u = 0; u < units; ++u) {
            zero_first += head[2 * u] == 0;
            zero_second += head[2 * u + 1] == 0;
        }
        // A whole file of UTF-16 has an even length; a stray zero or two is no sign.
        const bool even = !whole || head.size() % 2 == 0;
        const auto clearly = [units, even](qsizetype zeros, qsizetype others) {
            return even && zeros >= 2 && zeros * 2 > units && others * 8 < zeros;
        };
        if (clearly(zero_second, zero_first))
            m_encoding = Encoding::utf16le;
        else if (clearly(zero_first, zero_second))
            m_encoding = Encoding::utf16be;
        else
            m_encoding = Encoding::utf8;
    }
    if (m_encoding == Encoding::utf8)
        return 0;
    QStringConverter::Encoding wide = QStringConverter::Utf32BE;
    m_unit = 4;
    if (m_encoding == Encoding::utf16le || m_encoding == Encoding::utf16be)
        m_unit = 2;
    if (m_encoding == Encoding::utf16le)
        wide = QStringConverter::Utf16LE;
    else if (m_encoding == Encoding::utf16be)
        wide = QStringConverter::Utf16BE;
    else if (m_encoding == Encoding::utf32le)
        wide = QStringConverter::Utf32LE;
    // The mark is dropped here, so the decoder is told to keep anything that looks like one.
    m_wide.emplace(wide, QStringConverter::Flag::ConvertInitialBom);
    return mark;
}

QString TextFileDecoder::decode_utf32(QByteArrayView bytes)
{
    // By hand: Qt's decoder turns a unit beyond U+10FFFF into two unrelated characters.
    m_utf32_tail.append(bytes);
    const qsizetype units = m_utf32_tail.size() / 4;
    QString wide;
    wide.reserve(units * 2);
    const auto *p = reinterpret_cast<const unsigned char *>(m_utf32_tail.constData());
    const bool little = m_encoding == Encoding::utf32le;
    for (qsizetype i = 0; i < units; ++i, p += 4) {
        const char32_t unit = little ? char32_t(p[0]) | char32_t(p[1]) << 8 | char32_t(p[2]) << 16 |
                                           char32_t(p[3]) << 24
                                     : char32_t(p[3]) | char32_t(p[2]) << 8 | char32_t(p[1]) << 16 |
                                           char32_t(p[0]) << 24;
        if (unit > 0x10FFFF || (unit >= 0xD800 && unit <= 0xDFFF))
            wide.append(QChar(REPLACEMENT));
        else
            wide.append(QStringView(QChar::fromUcs4(unit)));
    }
    m_utf32_tail.remove(0, units * 4);
    return wide;
}

void TextFileDecoder::decode(QByteArrayView bytes, bool at_end, QString &out)
{
    if (m_encoding == Encoding::utf8) {
        const qsizetype cut = at_end ? bytes.size() : safe_cut(bytes);
        decode_text_piece(bytes.first(cut), m_at_start, out);
        if (cut > 0)
            m_at_start = false;
        m_held = bytes.sliced(cut).toByteArray();
        return;
    }
    // The decoder keeps a unit cut between pieces until the rest of it comes.
    m_wide_bytes += bytes.size();
    QString wide = m_unit == 4 ? decode_utf32(bytes) : m_wide->decode(bytes);
    if (at_end && m_wide_bytes % m_unit != 0)
        wide.append(QChar(REPLACEMENT)); // a unit cut off by the end of the file
    const qsizetype before = out.size();
    out.resize(before + wide.size() + 2); // a held high surrogate and the end's replacement
    QChar *const begin = out.data() + before;
    QChar *o = begin;
    for (const QChar c : std::as_const(wide)) {
        // The decoders pass surrogates through as they are (a UTF-32 unit may even name one):
        // only a pair stays, whole, whatever piece each half came in.
        if (m_high) {
            const char16_t high = std::exchange(m_high, 0);
            if (c.isLowSurrogate()) {
                *o++ = QChar(high);
                *o++ = c;
                continue;
            }
            *o++ = QChar(REPLACEMENT);
        }
        if (c.isHighSurrogate()) {
            m_high = c.unicode();
            m_after_cr = false;
            continue;
        }
        if (c == u'\n' && m_after_cr) {
            m_after_cr = false;
            continue;
        }
        m_after_cr = c == u'\r';
        *o++ = m_after_cr ? QChar(u'\n') : c.isLowSurrogate() ? QChar(REPLACEMENT) : c;
    }
    if (at_end && std::exchange(m_high, 0))
        *o++ = QChar(REPLACEMENT);
    out.truncate(before + (o - begin));
    m_held.clear();
}

void TextFileDecoder::add(QByteArrayView bytes, QString &out)
{
    if (m_encoding == Encoding::unknown) {
        if (m_held.isEmpty() && bytes.size() >= HEAD_BYTES) {
            const qsizetype mark = choose_encoding(bytes, false);
            return decode(bytes.sliced(mark), false, out);
        }
        m_held.append(bytes);
        if (m_held.size() < HEAD_BYTES)
            return;
        const QByteArray head = std::exchange(m_held, QByteArray());
        const qsizetype mark = choose_encoding(head, false);
        return decode(QByteArrayView(head).sliced(mark), false, out);
    }
    if (m_held.isEmpty())
        return decode(bytes, false, out);
    QByteArray joined = std::exchange(m_held, QByteArray());
    joined.append(bytes);
    decode(joined, false, out);
}

void TextFileDecoder::finish(QString &out)
{
    const QByteArray held = std::exchange(m_held, QByteArray());
    qsizetype mark = 0;
    if (m_encoding == Encoding::unknown)
        mark = choose_encoding(held, true);
    decode(QByteArrayView(held).sliced(mark), true, out);
}

QString decode_text_file(QByteArrayView bytes)
{
    QString text;
    TextFileDecoder decoder;
    decoder.add(bytes, text);
    decoder.finish(text);
    return text;
}

} // namespace zelvo

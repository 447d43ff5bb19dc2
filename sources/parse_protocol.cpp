/*
 * Packs typed, length-prefixed records into bytes and unpacks them from a stream that arrives in
 * pieces of any size. Each piece goes to append, then next is called until it gives no value;
 * finish comes last, when the stream has ended. One bad record sets m_refused for good, and append
 * and next then do nothing.
 */
#include "sources/parse_protocol.h"

#include "core/limits.h"

#include <algorithm>
#include <limits>

namespace zelvo {
namespace {

constexpr qsizetype HEAD_BYTES = 5;

void put_u32(char *out, std::uint32_t value)
{
    for (int i = 0; i < 4; ++i)
        out[i] = char((value >> (8 * i)) & 0xFF);
}

std::uint32_t get_u32(const char *in)
{
    std::uint32_t value = 0;
    // Where char is signed, a byte of 0x80 or more would without the unsigned cast be
    // sign-extended and set all the higher bits.
    for (int i = 0; i < 4; ++i)
        value |= std::uint32_t(static_cast<unsigned char>(in[i])) << (8 * i);
    return value;
}

/// Whether a payload of this length fits a record of this type; false for an unknown type.
bool fits(char type, std::int64_t length)
{
    switch (RecordType(type)) {
    case RecordType::page_count:
        return length == 4;
    case RecordType::page:
        return length >= 4;
    case RecordType::page_lines:
        return length >= 12;
    case RecordType::chapter:
        return length >= 8;
    case RecordType::paragraph_ends:
        return length % 4 == 0;
    case RecordType::text:
    case RecordType::book:
    case RecordType::failure:
        return true;
    case RecordType::out_of_memory:
    case RecordType::done:
        return length == 0;
    }
    return false;
}

} // namespace

int worker_cpu_seconds(int cpu_seconds, int per_page, std::int64_t pages)
{
    // At 4 seconds a page, 10 pages give 40, and 50 pages give 200, cut to 120 if that is
    // cpu_seconds. The product is taken in 64 bits so that many pages do not overflow an int.
    return int(std::clamp(std::int64_t(per_page) * std::max<std::int64_t>(1, pages),
                          std::int64_t(1), std::int64_t(std::max(1, cpu_seconds))));
}

std::int64_t max_record_payload()
{
    return 4 + 3 * MAX_INPUT_BYTES;
}

QByteArray record_bytes(RecordType type, QByteArrayView payload)
{
    QByteArray bytes(HEAD_BYTES, Qt::Uninitialized);
    bytes[0] = char(type);
    put_u32(bytes.data() + 1, std::uint32_t(payload.size()));
    bytes.append(payload);
    return bytes;
}

QByteArray number_bytes(std::uint32_t value)
{
    QByteArray bytes(4, Qt::Uninitialized);
    put_u32(bytes.data(), value);
    return bytes;
}

void RecordReader::append(const QByteArray &bytes)
{
    if (m_refused)
        return;
    // What has been read goes first, so that the buffer holds at most one record and a piece.
    m_buffer.remove(0, m_at);
    m_at = 0;
    m_buffer += bytes;
}

std::optional<Record> RecordReader::next()
{
    if (m_refused || m_buffer.size() - m_at < HEAD_BYTES)
        return std::nullopt;
    const char type = m_buffer[m_at];
    const std::int64_t length = get_u32(m_buffer.constData() + m_at + 1);
    // Tested before the payload has arrived, so that a false length is refused at once instead of
    // filling the buffer.
    if (length > max_record_payload() || !fits(type, length)) {
        m_refused = true;
        m_buffer = QByteArray();
        m_at = 0;
        return std::nullopt;
    }
    // m_at stays at the head, which the next call reads again when more bytes are there.
    if (m_buffer.size() - m_at - HEAD_BYTES < length)
        return std::nullopt;
    Record record{RecordType(type), m_buffer.mid(m_at + HEAD_BYTES, qsizetype(length))};
    // Page counts and numbers are ints on both sides.
    if ((record.type == RecordType::page_count || record.type == RecordType::page ||
         record.type == RecordType::page_lines) &&
        record_number(record) > std::uint32_t(std::numeric_limits<int>::max())) {
        m_refused = true;
        m_buffer = QByteArray();
        m_at = 0;
        return std::nullopt;
    }
    m_at += HEAD_BYTES + qsizetype(length);
    return record;
}

bool RecordReader::finish()
{
    // Whole records not yet taken count as leftovers too, so next must have run dry before this
    // call.
    if (m_at < m_buffer.size())
        m_refused = true;
    return !m_refused;
}

std::uint32_t record_number(const Record &record)
{
    return record_number_at(record, 0);
}

std::uint32_t record_number_at(const Record &record, qsizetype at)
{
    return record.payload.size() >= at + 4 ? get_u32(record.payload.constData() + at) : 0;
}

} // namespace zelvo

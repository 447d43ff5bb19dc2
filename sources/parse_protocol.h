#pragma once

// What a parser child sends its parent on its standard output: a run of records, each a type
// byte, the payload's length (four bytes, little-endian) and the payload. The child writes them
// with record_bytes and the parent reads them with RecordReader, so that what a child may send
// is decided here and nowhere else.

#include <QByteArray>
#include <QByteArrayView>

#include <cstdint>
#include <optional>

namespace zelvo {

enum class RecordType : char {
    page_count = 'N', ///< the document's number of pages (four bytes)
    page = 'P',       ///< a page number (four bytes), then the page's text in UTF-8
    /// a page number, its count of top lines and of bottom lines (four bytes each), then its
    /// lines in UTF-8, as PageLines holds them
    page_lines = 'L',
    text = 'T',           ///< a whole text in UTF-8
    book = 'B',           ///< a book's title, a line feed and its author, in UTF-8
    chapter = 'C',        ///< a chapter's level, its start (a PDF's: page), four bytes each; title
    paragraph_ends = 'G', ///< where the text's blocks end, four bytes each, in order
    failure = 'E',        ///< a failure message in UTF-8
    out_of_memory = 'M',  ///< the child ran out of memory; no payload
    done = 'D',           ///< all the child had to send is sent; no payload
};

/// A child's exit status when its processor time ran out.
inline constexpr int EXIT_CPU_LIMIT = 86;
/// A child that ran out of memory says so by its exit status too, as its record may not fit.
inline constexpr int EXIT_OUT_OF_MEMORY = 87;

/// The processor time, in seconds, of a child that reads pages pages of its document:
/// per_page for each, at least 1 and at most cpu_seconds.
int worker_cpu_seconds(int cpu_seconds, int per_page, std::int64_t pages);

/// The longest payload a child may send: a page's or a page's text of MAX_INPUT_BYTES UTF-16
/// units in UTF-8 (three bytes per unit at most) after its page number.
std::int64_t max_record_payload();

/// One record, as bytes to write.
QByteArray record_bytes(RecordType type, QByteArrayView payload = {});
/// A number as the payload of a page-count record, or as the start of a page's.
QByteArray number_bytes(std::uint32_t value);

struct Record
{
    RecordType type;
    QByteArray payload;
};

/// Takes a child's output as it arrives and gives its records one at a time. A record of an
/// unknown type, one whose payload is longer than max_record_payload() or does not fit its
/// type, a page count or page number beyond what an int holds, and output that ends inside a
/// record are refused: the reader then stays refused.
class RecordReader
{
public:
    /// Appends what the child wrote since the last call.
    void append(const QByteArray &bytes);
    /// The next whole record, or no value when there is none yet (or the output is refused).
    std::optional<Record> next();
    /// To be called when the child's output has ended: whether it ended between records.
    bool finish();

    bool refused() const noexcept { return m_refused; }

private:
    QByteArray m_buffer;
    qsizetype m_at = 0;
    bool m_refused = false;
};

/// The number at the start of a page-count or page record.
std::uint32_t record_number(const Record &record);
/// The number at byte offset at of a record's payload (0 when it is shorter).
std::uint32_t record_number_at(const Record &record, qsizetype at);

} // namespace zelvo

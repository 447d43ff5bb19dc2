// The records a parser child sends its parent: what the writer makes, the reader gives back,
// however the pipe cuts it, and what no child of ours sends is refused.
#include "sources/parse_protocol.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace zelvo {
namespace {

/// A record's head with any type byte and length, as a hostile child could write it.
QByteArray head(char type, std::uint32_t length)
{
    // Unlike record_bytes, this takes the length as given, so it can announce a payload that is
    // too long, too short for its type, or not there at all.
    QByteArray bytes(1, type);
    bytes += number_bytes(length);
    return bytes;
}

// Takes records until next() gives none. That happens both when the bytes end inside a record and
// when the stream was refused, so callers ask refused() or finish() to tell the two apart.
std::vector<Record> read_all(RecordReader &reader)
{
    std::vector<Record> records;
    while (std::optional<Record> record = reader.next())
        records.push_back(std::move(*record));
    return records;
}

TEST(ParseProtocol, RoundTrip_AnyCutOfTheStream_GivesTheRecordsInOrder)
{
    // The list includes a page with a number but no text and a text with an empty payload: both
    // are valid and must come back as records, not be dropped.
    const std::vector<Record> sent = {
        {RecordType::page_count, number_bytes(3)},
        {RecordType::page, number_bytes(0) + "First page caf\xC3\xA9"},
        {RecordType::page, number_bytes(2)},
        {RecordType::text, QByteArray("a whole text\n")},
        {RecordType::text, QByteArray()},
        {RecordType::failure, QByteArray("This is not a PDF document.")},
        {RecordType::out_of_memory, QByteArray()},
        {RecordType::done, QByteArray()},
    };
    QByteArray stream;
    for (const Record &record : sent)
        stream += record_bytes(record.type, record.payload);
    // Pieces of 1 byte cut every record at every place, the whole stream comes in a single append,
    // and the sizes between make the cuts fall at shifting places, also inside the two bytes of
    // the é.
    for (const qsizetype piece :
         {qsizetype(1), qsizetype(2), qsizetype(5), qsizetype(7), stream.size()}) {
        // A reader carries unread bytes and its refusal from one append to the next, so each piece
        // size starts with a new one.
        RecordReader reader;
        std::vector<Record> got;
        // Draining after each append makes next() meet unfinished records over and over; it must
        // give nothing then and keep the bytes for the next piece. The last piece may be shorter,
        // as mid() stops at the end.
        for (qsizetype at = 0; at < stream.size(); at += piece) {
            reader.append(stream.mid(at, piece));
            for (Record &record : read_all(reader))
                got.push_back(std::move(record));
        }
        // Fatal, because the loop below indexes got by the positions of sent.
        ASSERT_EQ(got.size(), sent.size()) << "piece " << piece;
        for (std::size_t i = 0; i < sent.size(); ++i) {
            EXPECT_EQ(got[i].type, sent[i].type) << "piece " << piece << " record " << i;
            EXPECT_EQ(got[i].payload, sent[i].payload) << "piece " << piece << " record " << i;
        }
        EXPECT_TRUE(reader.finish()) << "ended between records";
        EXPECT_FALSE(reader.refused());
    }
    // The number stands at the front of the payload: sent[1] gives 0 although page text follows
    // it, and sent[0] gives the count 3.
    EXPECT_EQ(record_number(sent[1]), 0u);
    EXPECT_EQ(record_number(sent[0]), 3u);
}

TEST(ParseProtocol, OutputEndingInsideARecord_IsRefused)
{
    const QByteArray whole = record_bytes(RecordType::text, "some text");
    // The cuts run from the type byte alone up to a record that lacks just its last byte.
    for (const qsizetype cut : {qsizetype(1), qsizetype(4), qsizetype(5), whole.size() - 1}) {
        RecordReader reader;
        reader.append(record_bytes(RecordType::page_count, number_bytes(1)));
        reader.append(whole.first(cut));
        ASSERT_EQ(read_all(reader).size(), 1u) << "the whole record before it";
        // Until finish() is called, a partial record only means that more bytes may come; finish()
        // declares the end of the output and turns the leftover into a refusal.
        EXPECT_FALSE(reader.finish()) << "cut after " << cut << " bytes";
        EXPECT_TRUE(reader.refused());
    }
}

TEST(ParseProtocol, RecordsNoChildOfOursSends_AreRefusedForGood)
{
    // The smallest length that is too large; the bound itself is allowed, as the last test here
    // checks.
    const std::uint32_t beyond = std::uint32_t(max_record_payload() + 1);
    // The first three cases consist of a head alone, so the refusal has to come from the announced
    // length, before a payload is waited for or stored. The number cases go beyond a 32-bit int:
    // 1u << 31 is 2147483648, one more than its largest value.
    const struct
    {
        const char *what;
        QByteArray bytes;
    } cases[] = {
        {"payload beyond the bound", head('T', beyond)},
        {"page beyond the bound", head('P', beyond)},
        {"largest length there is", head('E', 0xFFFFFFFFu)},
        {"unknown type", record_bytes(RecordType(char('X')), "x")},
        {"page count of three bytes", head('N', 3) + "abc"},
        {"page without its number", head('P', 2) + "ab"},
        {"done with a payload", head('D', 1) + "x"},
        {"out of memory with a payload", head('M', 4) + "oops"},
        {"page count beyond an int", record_bytes(RecordType::page_count, number_bytes(1u << 31))},
        {"page number beyond an int",
         record_bytes(RecordType::page, number_bytes(0xFFFFFFFFu) + "text")},
    };
    for (const auto &c : cases) {
        RecordReader reader;
        // A valid record goes first: it must still be handed out, which is why exactly one record
        // is expected below, and only what follows it is refused.
        reader.append(record_bytes(RecordType::page_count, number_bytes(1)));
        reader.append(c.bytes);
        EXPECT_EQ(read_all(reader).size(), 1u) << c.what;
        EXPECT_TRUE(reader.refused()) << c.what;
        // Nothing after it is taken either.
        reader.append(record_bytes(RecordType::done));
        // The appended record is valid by itself, so getting nothing here shows that the refusal
        // sticks and the reader does not look for a new start in the stream.
        EXPECT_FALSE(reader.next()) << c.what;
        EXPECT_FALSE(reader.finish()) << c.what;
    }
}

TEST(ParseProtocol, LargestPayloadAllowed_IsNotRefusedByItsHead)
{
    RecordReader reader;
    // No payload follows the head, so the reader can neither give a record nor refuse one; it has
    // to wait.
    reader.append(head('T', std::uint32_t(max_record_payload())));
    EXPECT_FALSE(reader.next()) << "waits for the payload";
    EXPECT_FALSE(reader.refused());
}

} // namespace
} // namespace zelvo

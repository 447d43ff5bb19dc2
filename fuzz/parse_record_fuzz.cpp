// What a parser child may send, as any bytes in pieces of any size: never a crash, every record
// given fits its type and the bound, and nothing is given once the reader has refused.
#include "fuzz_input.h"
#include "sources/parse_protocol.h"

#include <cstdio>
#include <cstdlib>

using namespace zelvo;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    if (size == 0)
        return 0;
    // The first byte picks how the pipe cuts the rest.
    const qsizetype piece = qsizetype(data[0]) + 1;
    const QByteArray bytes(reinterpret_cast<const char *>(data + 1), qsizetype(size - 1));
    RecordReader reader;
    for (qsizetype at = 0; at < bytes.size(); at += piece) {
        reader.append(bytes.mid(at, piece));
        while (const std::optional<Record> record = reader.next()) {
            FUZZ_CHECK(!reader.refused());
            FUZZ_CHECK(record->payload.size() <= max_record_payload());
            if (record->type == RecordType::page_count)
                FUZZ_CHECK(record->payload.size() == 4);
            if (record->type == RecordType::page)
                FUZZ_CHECK(record->payload.size() >= 4);
            if (record->type == RecordType::done || record->type == RecordType::out_of_memory)
                FUZZ_CHECK(record->payload.isEmpty());
        }
    }
    if (reader.refused())
        FUZZ_CHECK(!reader.finish());
    return 0;
}

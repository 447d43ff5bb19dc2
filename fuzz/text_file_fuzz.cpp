// Text-file bytes of any kind decode to valid UTF-16 with no carriage return left; bytes that
// are already clean UTF-8, without zero bytes, come through unchanged.
#include "fuzz_input.h"
#include "sources/loaders.h"

#include <QByteArray>

#include <cstdio>
#include <cstdlib>

using namespace zelvo;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const QByteArrayView bytes(reinterpret_cast<const char *>(data), qsizetype(size));
    const QString text = decode_text_file(bytes);
    FUZZ_CHECK(text.isValidUtf16());
    FUZZ_CHECK(!text.contains(u'\r'));

    // Zero bytes may mark UTF-16 without a byte-order mark, which is then read as such.
    const bool clean =
        !bytes.contains('\r') && !bytes.startsWith("\xEF\xBB\xBF") && !bytes.contains('\0');
    if (clean) {
        const QString direct = QString::fromUtf8(bytes);
        if (direct.toUtf8() == bytes) // well-formed: nothing was replaced
            FUZZ_CHECK(text == direct);
    }
    return 0;
}

// A PDF of any bytes read from memory: never a crash, and never a failure without a message.
#include "fuzz_input.h"
#include "sources/loaders.h"

#include <cstdio>
#include <cstdlib>

using namespace zelvo;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const LoadResult result =
        pdf_to_text(QByteArrayView(reinterpret_cast<const char *>(data), qsizetype(size)));
    FUZZ_CHECK(result.ok() != !result.error.isEmpty());
    if (result.ok())
        FUZZ_CHECK(result.text->isValidUtf16());
    return 0;
}

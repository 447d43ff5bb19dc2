// HTML of any bytes: never a crash, always a text that is valid UTF-16 and has no blank at
// either end (every piece is stripped before the pieces are joined).
#include "core/tokenizer.h"
#include "fuzz_input.h"
#include "sources/loaders.h"

#include <cstdio>
#include <cstdlib>

using namespace zelvo;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const LoadResult result =
        html_to_text(QByteArrayView(reinterpret_cast<const char *>(data), qsizetype(size)));
    FUZZ_CHECK(result.ok() != !result.error.isEmpty());
    if (!result.ok())
        return 0;
    const QString &text = *result.text;
    FUZZ_CHECK(text.isValidUtf16());
    if (!text.isEmpty()) {
        FUZZ_CHECK(!is_token_space(text.front().unicode()));
        FUZZ_CHECK(!is_token_space(text.back().unicode()));
    }
    return 0;
}

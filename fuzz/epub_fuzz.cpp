// EPUB books of any bytes: never a crash, and either a book whose text is valid UTF-16 within
// the input bound, or a readable message.
#include "core/limits.h"
#include "fuzz_input.h"
#include "sources/epub_book.h"

using namespace zelvo;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    QString error;
    const std::optional<EpubBook> book =
        read_epub(QByteArrayView(reinterpret_cast<const char *>(data), qsizetype(size)), error);
    FUZZ_CHECK(book.has_value() == error.isEmpty());
    if (!book)
        return 0;
    FUZZ_CHECK(book->text.isValidUtf16());
    FUZZ_CHECK(!book->text.trimmed().isEmpty());
    FUZZ_CHECK(book->text.size() <= MAX_INPUT_BYTES);
    return 0;
}

// Every token is non-empty, free of separators and an exact piece of the text, in order, with
// only separators between them; the fingerprint is 64 lowercase hex digits.
#include "core/tokenizer.h"
#include "core/unspaced_words.h"
#include "fuzz_input.h"

#include <cstdio>
#include <cstdlib>

using namespace zelvo;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const QString text = fuzz::utf16_from_bytes(data, size);
    const WordList words = tokenize(text);

    qsizetype next = 0; // where the gap before the next token starts
    for (qsizetype i = 0; i < words.size(); ++i) {
        const qsizetype offset = words.utf16_offset(i), length = words.utf16_length(i);
        FUZZ_CHECK(length > 0);
        FUZZ_CHECK(offset >= next && offset + length <= text.size());
        FUZZ_CHECK(words[i] == QStringView(text).sliced(offset, length));
        for (qsizetype k = next; k < offset; ++k)
            FUZZ_CHECK(is_token_space(text[k].unicode()));
        // Two tokens touch only where a run of a script written without spaces was cut into
        // its words: one of them holds a letter of such a script.
        FUZZ_CHECK(i == 0 || offset > next ||
                   find_unspaced_script(words[i - 1]) < words[i - 1].size() ||
                   find_unspaced_script(words[i]) < words[i].size());
        for (const QChar c : words[i])
            FUZZ_CHECK(!is_token_space(c.unicode()));
        next = offset + length;
    }
    for (qsizetype k = next; k < text.size(); ++k)
        FUZZ_CHECK(is_token_space(text[k].unicode()));

    const QString fp = _doc_text_fingerprint(text);
    FUZZ_CHECK(fp.size() == 64);
    for (const QChar c : fp)
        FUZZ_CHECK((c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'f'));
    return 0;
}

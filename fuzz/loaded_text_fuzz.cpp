// Any text as loaded: what the paste area shows of it is valid UTF-16 taken from the text's
// start, and the context span around every token is valid UTF-16 whose tag lies inside it on
// the token (cut with an ellipsis only when the token is longer than the limit).
#include "core/context_span.h"
#include "fuzz_input.h"
#include "ui/paste_view.h"

#include <cstdio>
#include <cstdlib>

using namespace zelvo;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const QString text = fuzz::utf16_from_bytes(data, size);
    const QString view = paste_area_view(text);
    FUZZ_CHECK(view.size() <= PASTE_SHOWN_MAX + PASTE_LINE_SHOWN_MAX + 4);
    if (view.size() == text.size())
        FUZZ_CHECK(view == text);

    const WordList words = tokenize(text);
    for (qsizetype i = 0; i < words.size() && i < 64; ++i) {
        const ContextSpan span = context_span(words, i);
        FUZZ_CHECK(span.current_utf16 >= 0 && span.current_utf16_length > 0);
        FUZZ_CHECK(span.current_utf16 + span.current_utf16_length <= span.text.size());
        const QStringView tagged =
            QStringView(span.text).sliced(span.current_utf16, span.current_utf16_length);
        // The limit counts characters: a pair of surrogates is one.
        if (code_point_count(words[i]) <= CONTEXT_TOKEN_SHOWN_MAX)
            FUZZ_CHECK(tagged == words[i]);
        else
            FUZZ_CHECK(tagged.endsWith(QChar(0x2026)) && words[i].startsWith(tagged.chopped(1)));
        FUZZ_CHECK(span.current_end - span.current_start == code_point_count(tagged));
    }
    return 0;
}

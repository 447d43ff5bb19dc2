#include "core/prepare_text.h"

namespace zelvo {

PreparedText prepare_text(const QString &text, const std::vector<qsizetype> &paragraph_ends)
{
    PreparedText prepared;
    // Most texts take five units or more a word, blank included.
    PaceCounter counter(text.size() / 5);
    if (paragraph_ends.empty()) {
        prepared.words = tokenize_and_fingerprint(
            text, prepared.doc_fp,
            [&counter](QStringView token, bool ends) { counter.add(token, ends); });
    } else {
        // A given end marks the last token that starts before it: known once the next token
        // is seen, so each token is counted one step late.
        const char16_t *start = reinterpret_cast<const char16_t *>(text.constData());
        auto next_end = paragraph_ends.begin();
        QStringView held;
        bool held_ends = false;
        prepared.words =
            tokenize_and_fingerprint(text, prepared.doc_fp, [&](QStringView token, bool ends) {
                const qsizetype offset = reinterpret_cast<const char16_t *>(token.data()) - start;
                bool marked = false;
                for (; next_end != paragraph_ends.end() && *next_end <= offset; ++next_end)
                    marked = true;
                if (!held.isNull())
                    counter.add(held, held_ends || marked);
                held = token;
                held_ends = ends;
            });
        if (!held.isNull())
            counter.add(held, held_ends);
        add_paragraph_ends(prepared.words, paragraph_ends);
    }
    prepared.counts = counter.finish();
    return prepared;
}

} // namespace zelvo

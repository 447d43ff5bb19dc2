#include "core/prepare_text.h"

namespace zelvo {

PreparedText prepare_text(const QString &text)
{
    PreparedText prepared;
    // Most texts take five units or more a word, blank included.
    PaceCounter counter(text.size() / 5);
    prepared.words = tokenize_and_fingerprint(
        text, prepared.doc_fp,
        [&counter](QStringView token, bool ends_paragraph) { counter.add(token, ends_paragraph); });
    prepared.counts = counter.finish();
    return prepared;
}

} // namespace zelvo

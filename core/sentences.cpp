#include "core/sentences.h"

#include <algorithm>

namespace zelvo {

bool ends_sentence(QStringView token) noexcept
{
    if (token.isEmpty())
        return false;
    const QChar last = token.back();
    return last == u'.' || last == u'!' || last == u'?';
}

qsizetype previous_sentence_start(const WordList &words, qsizetype index) noexcept
{
    const qsizetype count = words.size();
    if (count == 0 || index <= 0)
        return 0;
    // A position past the end counts from the last word, so the answer is always a position.
    for (qsizetype i = std::min(index, count) - 1; i > 0; --i)
        if (ends_sentence(words[i - 1]))
            return i;
    return 0;
}

qsizetype next_sentence_start(const WordList &words, qsizetype index) noexcept
{
    const qsizetype count = words.size();
    if (count == 0)
        return 0;
    for (qsizetype i = std::max<qsizetype>(index, 0) + 1; i < count; ++i)
        if (ends_sentence(words[i - 1]))
            return i;
    return count - 1;
}

} // namespace zelvo

#include "core/reading_options.h"

#include "core/pivot.h"
#include "core/sentences.h"

#include <QChar>

#include <algorithm>
#include <cmath>

namespace zelvo {

namespace {

constexpr double LONG_WORD_FLOOR = 0.8;
constexpr double LONG_WORD_NORMAL_LENGTH = 5.0;

// Whether the character at k (a UTF-16 unit, or a pair) is punctuation; `width` gets its units.
bool is_punctuation_at(QStringView s, qsizetype k, qsizetype &width)
{
    char32_t c = s[k].unicode();
    width = 1;
    if (QChar::isHighSurrogate(c) && k + 1 < s.size() && s[k + 1].isLowSurrogate()) {
        c = QChar::surrogateToUcs4(char16_t(c), s[k + 1].unicode());
        width = 2;
    }
    return QChar::isPunct(c);
}

bool is_closing_mark(char16_t c) noexcept
{
    switch (c) {
    case u')':
    case u']':
    case u'}':
    case u'"':
    case u'\'':
    case u'\u2019':
    case u'\u201D':
    case u'\u00BB':
    case u'\u203A':
        return true;
    default:
        return false;
    }
}

} // namespace

namespace {

// The clusters of text; plain ASCII without CR (nearly every word of most texts) counts units.
qsizetype cluster_count(QStringView text)
{
    const bool plain = std::all_of(text.begin(), text.end(), [](QChar c) {
        return c.unicode() < 0x80 && c.unicode() != u'\r';
    });
    return plain ? text.size() : grapheme_count(text);
}

// A word's room in a chunk: its clusters, or more than a chunk holds for a word shown in parts.
qsizetype chunk_room(QStringView token)
{
    return word_part_count(token) > 1 ? CHUNK_CLUSTERS_MAX + 1 : cluster_count(token);
}

// Whether a blank stands between words k - 1 and k in the chunk's text: not between the pieces
// of one run of a script written without spaces, which touch in the text.
bool blank_before(const WordList &words, qsizetype k)
{
    return words.utf16_offset(k) != words.utf16_offset(k - 1) + words.utf16_length(k - 1);
}

} // namespace

qsizetype long_word_length(QStringView token)
{
    qsizetype begin = 0;
    qsizetype end = token.size();
    qsizetype width = 0;
    while (begin < end && is_punctuation_at(token, begin, width))
        begin += width;
    while (end > begin) {
        const qsizetype k =
            end >= 2 && token[end - 1].isLowSurrogate() && token[end - 2].isHighSurrogate()
                ? end - 2
                : end - 1;
        if (!is_punctuation_at(token, k, width))
            break;
        end = k;
    }
    if (begin == end)
        return cluster_count(token);
    return cluster_count(token.sliced(begin, end - begin));
}

double long_word_multiplier(qsizetype length)
{
    return std::max(LONG_WORD_FLOOR, std::sqrt(double(length) / LONG_WORD_NORMAL_LENGTH));
}

bool chunk_may_continue(const WordList &words, qsizetype index)
{
    if (words.ends_paragraph(index))
        return false;
    QStringView token = words[index];
    while (!token.isEmpty() && is_closing_mark(token.back().unicode()))
        token.chop(1);
    if (token.isEmpty())
        return true;
    switch (token.back().unicode()) {
    case u'.':
    case u'!':
    case u'?':
    case u';':
    case u':':
    case u',':
    // The same marks as scripts without spaces write them.
    case u'\u3001':
    case u'\u3002':
    case u'\uFF01':
    case u'\uFF0C':
    case u'\uFF1A':
    case u'\uFF1B':
    case u'\uFF1F':
        return false;
    default:
        return true;
    }
}

qsizetype chunk_last(const WordList &words, qsizetype first, int words_at_once)
{
    qsizetype last = first;
    qsizetype clusters = chunk_room(words[first]);
    while (last - first + 1 < words_at_once && last + 1 < words.size() &&
           chunk_may_continue(words, last)) {
        const qsizetype with_next =
            clusters + (blank_before(words, last + 1) ? 1 : 0) + chunk_room(words[last + 1]);
        if (with_next > CHUNK_CLUSTERS_MAX)
            break;
        clusters = with_next;
        ++last;
    }
    return last;
}

qsizetype chunk_first_before(const WordList &words, qsizetype index, int words_at_once)
{
    if (index <= 0)
        return 0;
    index = std::min(index, words.size());
    qsizetype first = index - 1;
    qsizetype clusters = chunk_room(words[first]);
    while (index - first < words_at_once && first > 0 && chunk_may_continue(words, first - 1)) {
        const qsizetype with_previous =
            clusters + (blank_before(words, first) ? 1 : 0) + chunk_room(words[first - 1]);
        if (with_previous > CHUNK_CLUSTERS_MAX)
            break;
        clusters = with_previous;
        --first;
    }
    return first;
}

QString chunk_text(const WordList &words, qsizetype first, qsizetype last)
{
    QString text = words[first].toString();
    for (qsizetype k = first + 1; k <= last; ++k) {
        if (blank_before(words, k))
            text += QLatin1Char(' ');
        text += words[k];
    }
    return text;
}

qsizetype step_back_start(const WordList &words, qsizetype index)
{
    if (words.empty() || index <= 0)
        return 0;
    // The greatest sentence start at or before index.
    const qsizetype sentence = previous_sentence_start(words, index + 1);
    return std::max(sentence, index - STEP_BACK_WORDS);
}

} // namespace zelvo

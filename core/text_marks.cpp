/*
 * Turns places in a text into word indices by searching the ascending start offsets of its words.
 * Chapter marks go through that search once, and the chapters it yields can then be looked up by
 * word index. Typed input is tried as a word number, then a percentage, then a page, and the first
 * pattern that matches decides the result or the error. Nothing here keeps state between calls.
 */
#include "core/text_marks.h"

#include <QLocale>
#include <QRegularExpression>

#include <algorithm>
#include <cmath>

namespace zelvo {

qsizetype first_word_from(const WordList &words, qsizetype offset)
{
    qsizetype low = 0;
    qsizetype high = words.size();
    // Words before low start before offset, and words from high on start at or after it. With
    // starts 0, 4 and 9 and offset 5, mid 1 moves low to 2, then mid 2 moves high to 2, the
    // answer.
    while (low < high) {
        const qsizetype mid = low + (high - low) / 2;
        if (words.utf16_offset(mid) < offset)
            low = mid + 1;
        else
            high = mid;
    }
    return low;
}

std::vector<Chapter> chapters_of(const std::vector<TextMark> &marks, const WordList &words)
{
    std::vector<Chapter> chapters;
    for (const TextMark &mark : marks) {
        const qsizetype first = first_word_from(words, mark.offset);
        // A mark after the last word's start has no word to point to and is dropped.
        if (first < words.size())
            chapters.push_back({mark.title, std::max(1, mark.level), first});
    }
    return chapters;
}

qsizetype chapter_at(const std::vector<Chapter> &chapters, qsizetype index)
{
    qsizetype at = -1;
    // The scan runs to the end, so of chapters sharing a first word the last wins: first words 0,
    // 10, 10 and index 12 give 2.
    for (qsizetype i = 0; i < qsizetype(chapters.size()); ++i)
        if (chapters[std::size_t(i)].first_word <= index)
            at = i;
    return at;
}

std::optional<qsizetype> go_to_target(const QString &input, qsizetype word_count,
                                      const std::vector<qsizetype> &page_first_words,
                                      QString &error)
{
    // Eighteen digits at most always fit a qlonglong, so the conversions below cannot overflow.
    static const QRegularExpression word(QStringLiteral("^\\s*(\\d{1,18})\\s*$"));
    static const QRegularExpression percent(
        QStringLiteral("^\\s*(\\d{1,3}(?:[.,]\\d+)?)\\s*%\\s*$"));
    static const QRegularExpression page(QStringLiteral("^\\s*p(?:age)?\\.?\\s*(\\d{1,18})\\s*$"),
                                         QRegularExpression::CaseInsensitiveOption);
    const QLocale locale;
    if (word_count <= 0) {
        error = QStringLiteral("There is no text to go to yet.");
        return std::nullopt;
    }
    if (const auto m = word.match(input); m.hasMatch()) {
        const qlonglong number = m.captured(1).toLongLong();
        if (number < 1 || number > word_count) {
            error = QStringLiteral("There is no word %1: the text has words 1 to %2.")
                        .arg(locale.toString(number), locale.toString(qlonglong(word_count)));
            return std::nullopt;
        }
        return qsizetype(number - 1);
    }
    if (const auto m = percent.match(input); m.hasMatch()) {
        QString digits = m.captured(1);
        digits.replace(QLatin1Char(','), QLatin1Char('.'));
        const double share = digits.toDouble();
        if (share > 100) {
            error = QStringLiteral("A percentage goes from 0% to 100%.");
            return std::nullopt;
        }
        // The word at that share of the text: 0% the first, 100% the last.
        const auto index = qsizetype(std::floor(share / 100 * double(word_count)));
        // Of 5 words, 50% gives 2.5, floored to index 2; 100% gives 5, one past the end, which the
        // clamp brings back to 4.
        return std::clamp<qsizetype>(index, 0, word_count - 1);
    }
    if (const auto m = page.match(input); m.hasMatch()) {
        if (page_first_words.empty()) {
            error = QStringLiteral("This text has no pages: only a PDF has.");
            return std::nullopt;
        }
        const qlonglong number = m.captured(1).toLongLong();
        const auto pages = qlonglong(page_first_words.size());
        if (number < 1 || number > pages) {
            error = QStringLiteral("There is no page %1: the PDF has pages 1 to %2.")
                        .arg(locale.toString(number), locale.toString(pages));
            return std::nullopt;
        }
        // A page without words goes to the first word after it.
        return std::min(page_first_words[std::size_t(number - 1)], word_count - 1);
    }
    error = QStringLiteral("Enter a word number, a percentage such as 40% or, for a PDF, a page "
                           "such as p. 120.");
    return std::nullopt;
}

} // namespace zelvo

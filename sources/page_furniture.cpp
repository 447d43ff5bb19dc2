#include "sources/page_furniture.h"

#include <QStringList>

#include <algorithm>
#include <map>
#include <set>
#include <utility>
#include <vector>

namespace zelvo {
namespace {

QString roman_numeral(int value)
{
    static const std::pair<int, const char *> parts[] = {{100, "c"}, {90, "xc"}, {50, "l"},
                                                         {40, "xl"}, {10, "x"},  {9, "ix"},
                                                         {5, "v"},   {4, "iv"},  {1, "i"}};
    QString out;
    for (const auto &[amount, letters] : parts)
        for (; value >= amount; value -= amount)
            out += QLatin1String(letters);
    return out;
}

/// The value of a roman numeral written the usual way in one case ("xiv", "XIV"), or 0 when the
/// word is none ("civil", "mix").
int roman_value(QStringView word)
{
    if (word.isEmpty() || word.size() > 12)
        return 0;
    const bool lower = word.front().isLower();
    int total = 0;
    int previous = 0;
    for (qsizetype i = word.size() - 1; i >= 0; --i) {
        const QChar c = word[i];
        if (c.isLower() != lower)
            return 0;
        int value = 0;
        switch (c.toLower().unicode()) {
        case u'i':
            value = 1;
            break;
        case u'v':
            value = 5;
            break;
        case u'x':
            value = 10;
            break;
        case u'l':
            value = 50;
            break;
        case u'c':
            value = 100;
            break;
        default:
            return 0;
        }
        total += value < previous ? -value : value;
        previous = std::max(previous, value);
    }
    return total > 0 && total < 400 && roman_numeral(total) == word.toString().toLower() ? total
                                                                                         : 0;
}

/// A line with its numbers taken out: the key that the same head or foot has on every page.
struct EdgeLine
{
    QString key;
    std::vector<int> numbers;
};

EdgeLine edge_line(const QString &line)
{
    EdgeLine edge;
    const QStringList words = line.simplified().split(u' ', Qt::SkipEmptyParts);
    QStringList keyed;
    for (const QString &word : words) {
        QString key;
        qsizetype i = 0;
        while (i < word.size()) {
            if (word[i].isDigit()) {
                int value = 0;
                while (i < word.size() && word[i].isDigit()) {
                    value = std::min(value * 10 + word[i].digitValue(), 1000000);
                    ++i;
                }
                edge.numbers.push_back(value);
                key += u'#';
            } else if (word[i].isLetter()) {
                const qsizetype start = i;
                while (i < word.size() && word[i].isLetter())
                    ++i;
                const QStringView letters = QStringView(word).sliced(start, i - start);
                // "I" alone is more often the pronoun than page one.
                const int roman = letters.size() > 1 || letters != u"I" ? roman_value(letters) : 0;
                if (roman > 0) {
                    edge.numbers.push_back(roman);
                    key += u'#';
                } else {
                    key += letters;
                }
            } else {
                key += word[i++];
            }
        }
        keyed << key;
    }
    edge.key = keyed.join(u' ');
    return edge;
}

struct Occurrence
{
    int page;
    int line; // index in the page's lines
    std::vector<int> numbers;
};

} // namespace

QString join_without_furniture(const std::vector<PageLines> &pages,
                               std::vector<qsizetype> *page_starts)
{
    std::vector<QStringList> lines;
    lines.reserve(pages.size());
    // Edge lines by their text as it stands, and by their text with the numbers taken out.
    std::map<QString, std::vector<Occurrence>> literal;
    std::map<QString, std::vector<Occurrence>> numbered;
    for (std::size_t p = 0; p < pages.size(); ++p) {
        lines.push_back(pages[p].text.split(u'\n'));
        const QStringList &page = lines.back();
        const int count = int(page.size());
        const int top = std::clamp(pages[p].top, 0, count);
        const int bottom = std::clamp(pages[p].bottom, 0, count - top);
        for (int i = 0; i < count; ++i) {
            if (i >= top && i < count - bottom)
                continue;
            const QString simple = page[i].simplified();
            if (simple.isEmpty())
                continue;
            literal[simple].push_back({int(p), i, {}});
            EdgeLine edge = edge_line(simple);
            if (!edge.numbers.empty())
                numbered[edge.key].push_back({int(p), i, std::move(edge.numbers)});
        }
    }

    std::vector<std::set<int>> dropped(pages.size());
    // A line that repeats as it stands is a running head or foot.
    const std::size_t fewest = pages.size() <= 4 ? 2 : 3;
    for (const auto &[line, found] : literal) {
        std::set<int> on_pages;
        for (const Occurrence &o : found)
            on_pages.insert(o.page);
        if (on_pages.size() >= fewest)
            for (const Occurrence &o : found)
                dropped[std::size_t(o.page)].insert(o.line);
    }
    // A number that advances with the pages is a page number: any of the line's numbers whose
    // distance from the page's place is shared by another page.
    for (const auto &[key, found] : numbered) {
        const std::size_t positions = found.front().numbers.size();
        for (std::size_t j = 0; j < positions; ++j) {
            std::map<int, std::set<int>> pages_at_offset;
            for (const Occurrence &o : found)
                pages_at_offset[o.numbers[j] - o.page].insert(o.page);
            for (const Occurrence &o : found)
                if (pages_at_offset[o.numbers[j] - o.page].size() >= 2)
                    dropped[std::size_t(o.page)].insert(o.line);
        }
    }

    QString text;
    for (std::size_t p = 0; p < pages.size(); ++p) {
        QStringList kept;
        for (int i = 0; i < int(lines[p].size()); ++i)
            if (!dropped[p].count(i))
                kept << lines[p][i];
        if (p > 0) {
            // A word broken across the page break stays joinable as at any line end.
            const bool broken = text.size() >= 2 && text[text.size() - 2].isLetter() &&
                                (text.back() == u'-' || text.back() == QChar(0x00AD));
            text += broken ? QStringLiteral("\n") : QStringLiteral("\n\n");
        }
        if (page_starts)
            page_starts->push_back(text.size());
        text += kept.join(u'\n');
    }
    return text;
}

} // namespace zelvo

/*
 * Cuts a long text down to what an editor can lay out, in two passes: the first looks for a reason
 * to cut, the second builds the shortened copy.
 */
#include "paste_view.h"

#include <algorithm>

namespace zelvo {

namespace {

constexpr QChar ELLIPSIS(0x2026);

/// n, moved back by one when it would split a surrogate pair of text.
qsizetype whole_characters(QStringView text, qsizetype n)
{
    if (n > 0 && n < text.size() && text[n - 1].isHighSurrogate() && text[n].isLowSurrogate())
        return n - 1;
    return n;
}

} // namespace

QString paste_area_view(const QString &text)
{
    const QStringView all(text);
    // Stops at the first line that is too long; line breaks do not count towards a line's length.
    bool fits = all.size() <= PASTE_SHOWN_MAX;
    for (qsizetype start = 0; fits && start < all.size();) {
        qsizetype end = all.indexOf(QLatin1Char('\n'), start);
        if (end < 0)
            end = all.size();
        fits = end - start <= PASTE_LINE_SHOWN_MAX;
        start = end + 1;
    }
    if (fits)
        return text; // shared, not copied

    QString view;
    // The total is checked only between lines, so the last line may start at 999,999 units and add
    // 10,000, an ellipsis and a break; the closing break and ellipsis then make 1,010,003, within
    // the reserve.
    view.reserve(PASTE_SHOWN_MAX + PASTE_LINE_SHOWN_MAX + 4);
    qsizetype start = 0;
    while (start < all.size()) {
        if (view.size() >= PASTE_SHOWN_MAX) {
            view.append(QLatin1Char('\n'));
            view.append(ELLIPSIS);
            break;
        }
        qsizetype end = all.indexOf(QLatin1Char('\n'), start);
        const bool last = end < 0;
        if (last)
            end = all.size();
        const QStringView line = all.sliced(start, end - start);
        if (line.size() > PASTE_LINE_SHOWN_MAX) {
            view.append(line.first(whole_characters(line, PASTE_LINE_SHOWN_MAX)));
            view.append(ELLIPSIS);
        } else {
            view.append(line);
        }
        if (!last)
            view.append(QLatin1Char('\n'));
        start = end + 1;
    }
    return view;
}

} // namespace zelvo

/*
 * Checks the shortened copy of a pasted text that is meant for display: long lines and long texts
 * are cut and marked with an ellipsis, and anything within the limits comes back unchanged.
 */
#include "ui/paste_view.h"

#include <gtest/gtest.h>

namespace zelvo {
namespace {

const QChar ELLIPSIS(0x2026);

TEST(PasteAreaView, OrdinaryText_ShownWholeAndNotCopied)
{
    const QString text =
        QStringLiteral("one\r\ntwo\u2029three\uFDD0four\n") + QString(PASTE_LINE_SHOWN_MAX, u'x');
    const QString view = paste_area_view(text);
    EXPECT_EQ(view, text);
    // Equal content is not enough here: both strings must share one buffer, which shows that no
    // copy was made.
    EXPECT_TRUE(view.isSharedWith(text));
}

TEST(PasteAreaView, GiantLine_CutWithAnEllipsis)
{
    const QString text =
        QStringLiteral("head\n") + QString(10'000'000, u'g') + QStringLiteral("\ntail");
    EXPECT_EQ(paste_area_view(text), QStringLiteral("head\n") +
                                         QString(PASTE_LINE_SHOWN_MAX, u'g') + ELLIPSIS +
                                         QStringLiteral("\ntail"));

    // A pair of surrogates at the cut stays whole, or goes whole.
    QString astral(PASTE_LINE_SHOWN_MAX - 1, u'a');
    // The pair's first half falls on the last unit allowed and its second half just past it, so
    // the whole pair is dropped.
    astral += QStringLiteral("\U0001D518 and more");
    const QString view = paste_area_view(astral);
    EXPECT_TRUE(view.isValidUtf16());
    EXPECT_EQ(view, QString(PASTE_LINE_SHOWN_MAX - 1, u'a') + ELLIPSIS);
}

TEST(PasteAreaView, GiantText_ShowsItsStartAndAnEllipsisLine)
{
    QString text;
    const QString line = QString(99, u'w') + u'\n';
    while (text.size() < 3 * PASTE_SHOWN_MAX)
        text += line;
    const QString view = paste_area_view(text);
    EXPECT_GE(view.size(), PASTE_SHOWN_MAX);
    // The cut may run on to the end of a line, and the line break and ellipsis add two more.
    EXPECT_LE(view.size(), PASTE_SHOWN_MAX + line.size() + 2);
    EXPECT_TRUE(text.startsWith(view.chopped(2)));
    EXPECT_TRUE(view.endsWith(QStringLiteral("\n") + ELLIPSIS));
}

} // namespace
} // namespace zelvo

#pragma once
// Measures of how the main window fits its size: which controls the user cannot reach, and
// how many columns of the word display show whole.

#include "app/rsvp_app.h"
#include "core/pivot.h"
#include "ui/bookmark_list.h"
#include "ui/centring_frame.h"
#include "ui/real_slider.h"
#include "ui/word_display.h"

#include <QCheckBox>
#include <QCoreApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QStringList>
#include <QTextCursor>

#include <algorithm>
#include <vector>

namespace zelvo::test {

/// The window's parts these measures look at, found by their object names.
inline QScrollArea *panels_scroll(const RSVPApp &w)
{
    return w.findChild<QScrollArea *>(QStringLiteral("panels_scroll"));
}
inline WordDisplay *word_display(const RSVPApp &w)
{
    return w.findChild<WordDisplay *>(QStringLiteral("word_text"));
}
/// The dark area that the word display is centred in and fitted to.
inline CentringFrame *word_area(const RSVPApp &w)
{
    return w.findChild<CentringFrame *>(QStringLiteral("word_area_inner"));
}

/// Every shown control and text of the window: buttons, fields, lists, sliders, labels.
inline std::vector<QWidget *> user_controls(RSVPApp &w)
{
    std::vector<QWidget *> all;
    const QScrollArea *scroll = panels_scroll(w);
    for (QWidget *widget : w.findChildren<QWidget *>()) {
        if (!widget->isVisible() || widget->isWindow() || !scroll->isAncestorOf(widget))
            continue;
        if (qobject_cast<QPushButton *>(widget) || qobject_cast<QCheckBox *>(widget) ||
            qobject_cast<QLineEdit *>(widget) || qobject_cast<QPlainTextEdit *>(widget) ||
            qobject_cast<BookmarkList *>(widget) || qobject_cast<RealSlider *>(widget) ||
            qobject_cast<QLabel *>(widget))
            all.push_back(widget);
    }
    return all;
}

/// The controls that the scroll area cannot bring wholly into view, or that reach past the
/// window's right edge, each as "class name"; the view is scrolled back to the top after.
inline QStringList unreachable_controls(RSVPApp &w)
{
    QScrollArea *scroll = panels_scroll(w);
    QWidget *viewport = scroll->viewport();
    QStringList unreachable;
    for (QWidget *control : user_controls(w)) {
        scroll->ensureWidgetVisible(control, 0, 0);
        QCoreApplication::processEvents();
        const QRect place(control->mapTo(viewport, QPoint(0, 0)), control->size());
        const int right = control->mapTo(&w, QPoint(control->width(), 0)).x();
        if (!viewport->rect().contains(place) || right > w.width())
            unreachable << QStringLiteral("%1 %2").arg(
                QLatin1String(control->metaObject()->className()), control->objectName());
    }
    scroll->ensureVisible(0, 0, 0, 0);
    return unreachable;
}

/// How many of the DISPLAY_SLOTS columns of a full display line lie wholly inside the word
/// area, as the display lays them out; shows a token that fills every column to count.
inline int visible_word_columns(RSVPApp &w)
{
    const QString filling(DISPLAY_SLOTS - PIVOT_INDEX + 5, QLatin1Char('m')); // 21 letters
    WordDisplay *display = word_display(w);
    const CentringFrame *area = word_area(w);
    display->show_line(pivot_for_word(filling));
    QCoreApplication::processEvents();
    const QPoint origin = display->viewport()->mapTo(area, QPoint(0, 0));
    const int area_right = std::min(area->width(), w.width() - area->mapTo(&w, QPoint(0, 0)).x());
    int visible = 0;
    for (int column = 0; column < DISPLAY_SLOTS; ++column) {
        QTextCursor start(display->document());
        start.setPosition(column);
        QTextCursor end(display->document());
        end.setPosition(column + 1);
        const int left = origin.x() + display->cursorRect(start).x();
        const int right = origin.x() + display->cursorRect(end).x();
        const bool in_view = right <= origin.x() + display->viewport()->width() + 1;
        if (left >= 0 && right <= area_right && in_view)
            ++visible;
    }
    display->clear_line();
    return visible;
}

} // namespace zelvo::test

#include "word_display.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QFontMetricsF>
#include <QScrollBar>

#include <algorithm>
#include <cmath>

namespace zelvo {

namespace {
constexpr int MARGIN_X = 8;
constexpr int MARGIN_Y = 24;

// A screen reader meets the display as a label whose text is the word alone: the blanks
// that place the pivot letter mean nothing when spoken, and the area's own text interface
// would offer them.
class WordDisplayAccessible : public QAccessibleWidget
{
public:
    explicit WordDisplayAccessible(WordDisplay *display)
        : QAccessibleWidget(display, QAccessible::StaticText)
    {}

    QString text(QAccessible::Text t) const override
    {
        if (t == QAccessible::Name || t == QAccessible::Value)
            return static_cast<const WordDisplay *>(widget())->word();
        return QAccessibleWidget::text(t);
    }
};

QAccessibleInterface *word_display_accessible(const QString &, QObject *object)
{
    if (auto *display = dynamic_cast<WordDisplay *>(object))
        return new WordDisplayAccessible(display);
    return nullptr;
}

// The display's width for a font: DISPLAY_SLOTS columns, measured as the toolkit measures a
// column (the "0"), and the inner margins.
QSize display_size(const QFont &font)
{
    const QFontMetricsF metrics(font);
    const int width = int(std::ceil(DISPLAY_SLOTS * metrics.horizontalAdvance(QLatin1Char('0'))));
    const int height = int(std::ceil(metrics.height()));
    return {width + 2 * MARGIN_X, height + 2 * MARGIN_Y};
}

// Tells an active screen reader that the spoken text changed; costs nothing without one.
void announce(WordDisplay *display)
{
    if (!QAccessible::isActive())
        return;
    QAccessibleEvent event(display, QAccessible::NameChanged);
    QAccessible::updateAccessibility(&event);
}
} // namespace

WordDisplay::WordDisplay(const QFont &mono, QWidget *parent)
    : TextArea(mono, parent), m_full(mono), m_orp(bold_tag(QColor(0xff, 0x33, 0x33)))
{
    setFrameShape(QFrame::NoFrame);
    setLineWrapMode(QTextEdit::NoWrap);
    set_inner_margins(MARGIN_X, MARGIN_Y, MARGIN_X, MARGIN_Y);
    set_colours(QColor(0x1a, 0x1a, 0x1a), QColor(0xe8, 0xe8, 0xe8));
    m_size = display_size(mono);
    setFixedSize(m_size);
    [[maybe_unused]] static const bool factory_installed =
        (QAccessible::installFactory(&word_display_accessible), true);
}

void WordDisplay::fit_to_width(int width)
{
    QFont fitted = m_full;
    const int full_width = display_size(m_full).width();
    if (width < full_width) {
        // Columns scale with the size; hinting may round them up, so step down until they fit.
        const double text = std::max(1, width - 2 * MARGIN_X);
        double size = m_full.pointSizeF() * text / double(full_width - 2 * MARGIN_X);
        fitted.setPointSizeF(size);
        while (size > 1 && display_size(fitted).width() > width) {
            size *= 0.995;
            fitted.setPointSizeF(size);
        }
    }
    if (fitted.pointSizeF() != font().pointSizeF())
        apply_font(fitted);
}

void WordDisplay::apply_font(const QFont &fitted)
{
    setFont(fitted);
    document()->setDefaultFont(fitted);
    m_orp = bold_tag(QColor(0xff, 0x33, 0x33));
    m_size = display_size(fitted);
    setFixedSize(m_size);
    if (!m_display.line.isEmpty())
        draw();
}

void WordDisplay::show_line(const DisplayLine &display)
{
    m_display = display;
    draw();
    announce(this);
}

void WordDisplay::draw()
{
    // Only the first DISPLAY_SLOTS columns can be seen (the area is never scrolled); the line is
    // drawn a little beyond and no further, since laying out a token of megabytes would hold
    // the window for seconds.
    QStringView line(m_display.line);
    qsizetype drawn = 0;
    for (qsizetype columns = 0; drawn < line.size() && columns < DRAWN_COLUMNS; ++columns)
        drawn += (line[drawn].isHighSurrogate() && drawn + 1 < line.size() &&
                  line[drawn + 1].isLowSurrogate())
                     ? 2
                     : 1;
    line = line.first(drawn);
    const qsizetype at = m_display.pivot_utf16;
    const qsizetype length = m_display.pivot_utf16_length;
    rewrite(line.first(at), line.sliced(at, length), line.sliced(at + length), m_orp);
    // The line is always shown from its first column, whatever was shown before.
    horizontalScrollBar()->setValue(0);
    verticalScrollBar()->setValue(0);
}

void WordDisplay::clear_line()
{
    erase();
    m_display = DisplayLine();
    announce(this);
}

QString WordDisplay::word() const
{
    // The blanks on both sides are ASCII spaces, which no word contains.
    const QString &line = m_display.line;
    qsizetype first = 0, end = line.size();
    while (first < end && line.at(first) == QLatin1Char(' '))
        ++first;
    while (end > first && line.at(end - 1) == QLatin1Char(' '))
        --end;
    return line.sliced(first, end - first);
}

} // namespace zelvo

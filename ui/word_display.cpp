#include "word_display.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QFontMetricsF>
#include <QScrollBar>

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
    : TextArea(mono, parent), m_orp(bold_tag(QColor(0xff, 0x33, 0x33)))
{
    setFrameShape(QFrame::NoFrame);
    setLineWrapMode(QTextEdit::NoWrap);
    set_inner_margins(MARGIN_X, MARGIN_Y, MARGIN_X, MARGIN_Y);
    set_colours(QColor(0x1a, 0x1a, 0x1a), QColor(0xe8, 0xe8, 0xe8));

    // DISPLAY_SLOTS columns of the font, measured as the toolkit measures a column: the "0".
    const QFontMetricsF metrics(mono);
    const int width = int(std::ceil(DISPLAY_SLOTS * metrics.horizontalAdvance(QLatin1Char('0'))));
    const int height = int(std::ceil(metrics.height()));
    m_size = QSize(width + 2 * MARGIN_X, height + 2 * MARGIN_Y);
    setFixedSize(m_size);
    [[maybe_unused]] static const bool factory_installed =
        (QAccessible::installFactory(&word_display_accessible), true);
}

void WordDisplay::show_line(const DisplayLine &display)
{
    // Only the first DISPLAY_SLOTS columns can be seen (the area is never scrolled); the line is
    // drawn a little beyond and no further, since laying out a token of megabytes would hold
    // the window for seconds.
    QStringView line(display.line);
    qsizetype drawn = 0;
    for (qsizetype columns = 0; drawn < line.size() && columns < DRAWN_COLUMNS; ++columns)
        drawn += (line[drawn].isHighSurrogate() && drawn + 1 < line.size() &&
                  line[drawn + 1].isLowSurrogate())
                     ? 2
                     : 1;
    line = line.first(drawn);
    const qsizetype at = display.pivot_utf16;
    const qsizetype length = display.pivot_utf16_length;
    rewrite(line.first(at), line.sliced(at, length), line.sliced(at + length), m_orp);
    m_line = display.line;
    announce(this);
    // The line is always shown from its first column, whatever was shown before.
    horizontalScrollBar()->setValue(0);
    verticalScrollBar()->setValue(0);
}

void WordDisplay::clear_line()
{
    erase();
    m_line.clear();
    announce(this);
}

QString WordDisplay::word() const
{
    // The blanks on both sides are ASCII spaces, which no word contains.
    qsizetype first = 0, end = m_line.size();
    while (first < end && m_line.at(first) == QLatin1Char(' '))
        ++first;
    while (end > first && m_line.at(end - 1) == QLatin1Char(' '))
        --end;
    return m_line.sliced(first, end - first);
}

} // namespace zelvo

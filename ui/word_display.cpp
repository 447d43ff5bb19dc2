#include "word_display.h"

#include <QFontMetricsF>
#include <QScrollBar>

#include <cmath>

namespace zelvo {

namespace {
constexpr int MARGIN_X = 8;
constexpr int MARGIN_Y = 24;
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
}

void WordDisplay::show_line(const DisplayLine &display)
{
    const QStringView line(display.line);
    const qsizetype at = display.pivot_utf16;
    const qsizetype length = display.pivot_utf16_length;
    rewrite(line.first(at), line.sliced(at, length), line.sliced(at + length), m_orp);
    // The line is always shown from its first column, whatever was shown before.
    horizontalScrollBar()->setValue(0);
    verticalScrollBar()->setValue(0);
}

} // namespace zelvo

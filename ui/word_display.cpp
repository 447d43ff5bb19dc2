#include "word_display.h"

#include "ui/theme.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QFontMetricsF>
#include <QPainter>
#include <QScrollBar>

#include <algorithm>
#include <cmath>

namespace zelvo {

namespace {
constexpr int MARGIN_X = 8;
constexpr int MARGIN_Y = 24;
/// How far past its normal size the word may grow when it fills a screen's width.
constexpr double FILL_SIZE_CAP = 10;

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

// Whether the word is written in a script whose letters join or form conjuncts: there a bold
// pivot letter would be shaped apart from its neighbours, so it is only coloured.
bool joins(QStringView word)
{
    for (qsizetype k = 0; k < word.size(); ++k) {
        char32_t c = word[k].unicode();
        if (word[k].isHighSurrogate() && k + 1 < word.size())
            c = QChar::surrogateToUcs4(word[k], word[k + 1]);
        switch (QChar::script(c)) {
        case QChar::Script_Arabic:
        case QChar::Script_Syriac:
        case QChar::Script_Nko:
        case QChar::Script_Mongolian:
        case QChar::Script_Mandaic:
        case QChar::Script_Adlam:
        case QChar::Script_Devanagari:
        case QChar::Script_Bengali:
        case QChar::Script_Gurmukhi:
        case QChar::Script_Gujarati:
        case QChar::Script_Oriya:
        case QChar::Script_Tamil:
        case QChar::Script_Telugu:
        case QChar::Script_Kannada:
        case QChar::Script_Malayalam:
        case QChar::Script_Sinhala:
            return true;
        default:
            break;
        }
    }
    return false;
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
    : TextArea(mono, parent), m_made(mono), m_full(mono), m_pivot_colour(current_theme().pivot),
      m_orp(bold_tag(m_pivot_colour))
{
    setFrameShape(QFrame::NoFrame);
    setLineWrapMode(QTextEdit::NoWrap);
    set_inner_margins(MARGIN_X, MARGIN_Y, MARGIN_X, MARGIN_Y);
    set_colours(current_theme().display_background, current_theme().display_text);
    m_size = display_size(mono);
    setFixedSize(m_size);
    [[maybe_unused]] static const bool factory_installed =
        (QAccessible::installFactory(&word_display_accessible), true);
}

void WordDisplay::set_size_scale(double scale)
{
    m_scale_choice = scale;
    m_full = m_made;
    m_full.setPointSizeF(m_made.pointSizeF() * scale);
    if (m_fit_width >= 0)
        fit_to_width(m_fit_width);
    else if (m_full.pointSizeF() != font().pointSizeF())
        apply_font(m_full);
}

void WordDisplay::set_fill(bool fill)
{
    if (fill == m_fill)
        return;
    m_fill = fill;
    if (m_fit_width >= 0)
        fit_to_width(m_fit_width);
    else if (!fill)
        apply_font(m_full);
}

bool WordDisplay::fits_at(double scale) const
{
    if (m_fill)
        return scale <= 1; // the whole width is already the largest
    if (m_fit_width < 0)
        return true;
    QFont scaled = m_made;
    scaled.setPointSizeF(m_made.pointSizeF() * scale);
    return display_size(scaled).width() <= m_fit_width;
}

void WordDisplay::fit_to_width(int width)
{
    m_fit_width = width;
    // Filling, the cap is as large as any screen could want, and the chosen size is a share
    // of the width rather than of the normal size.
    QFont cap = m_full;
    if (m_fill)
        cap.setPointSizeF(m_made.pointSizeF() * FILL_SIZE_CAP);
    QFont fitted = cap;
    const int full_width = display_size(cap).width();
    if (width < full_width) {
        // Columns scale with the size; hinting may round them up, so step down until they fit.
        const double text = std::max(1, width - 2 * MARGIN_X);
        double size = cap.pointSizeF() * text / double(full_width - 2 * MARGIN_X);
        if (m_fill)
            size *= std::min(1.0, m_scale_choice);
        fitted.setPointSizeF(size);
        while (size > 1 && display_size(fitted).width() > width) {
            size *= 0.995;
            fitted.setPointSizeF(size);
        }
        // The estimate may also fall short: up again while a step larger fits, below the cap,
        // so that the fit does not depend on the size it was estimated from (a share of the
        // filled width chosen smaller stays as chosen).
        const bool whole_fit = !m_fill || m_scale_choice >= 1;
        QFont larger = fitted;
        larger.setPointSizeF(size * 1.005);
        while (whole_fit && larger.pointSizeF() < cap.pointSizeF() &&
               display_size(larger).width() <= width) {
            fitted = larger;
            size = larger.pointSizeF();
            larger.setPointSizeF(size * 1.005);
        }
    }
    if (fitted.pointSizeF() != font().pointSizeF())
        apply_font(fitted);
}

void WordDisplay::apply_font(const QFont &fitted)
{
    setFont(fitted);
    document()->setDefaultFont(fitted);
    m_orp = bold_tag(m_pivot_colour);
    m_size = display_size(fitted);
    setFixedSize(m_size);
    if (!m_display.line.isEmpty())
        draw();
}

void WordDisplay::set_theme(const QColor &background, const QColor &text, const QColor &pivot)
{
    set_colours(background, text);
    m_pivot_colour = pivot;
    m_orp = bold_tag(pivot);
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
    const qsizetype at = std::min(m_display.pivot_utf16, line.size());
    const qsizetype length = std::min(m_display.pivot_utf16_length, line.size() - at);
    rewrite(line.first(at), line.sliced(at, length), line.sliced(at + length), m_orp);
    // The line is always shown from its first column, whatever was shown before.
    horizontalScrollBar()->setValue(0);
    verticalScrollBar()->setValue(0);
    lay_out_word(line);
    viewport()->update();
}

void WordDisplay::lay_out_word(QStringView drawn_line)
{
    m_word.clearLayout();
    m_pivot.clear();
    m_scale = 1;
    QStringView word = drawn_line.sliced(std::min(m_display.word_utf16, drawn_line.size()));
    while (!word.isEmpty() && word.back() == QLatin1Char(' '))
        word.chop(1);
    if (word.isEmpty())
        return;
    const QString text = word.toString();
    const qsizetype pivot = std::min(m_display.pivot_utf16 - m_display.word_utf16, word.size());
    const qsizetype pivot_end = std::min(pivot + m_display.pivot_utf16_length, word.size());

    m_word.setText(text);
    m_word.setFont(font());
    QTextOption option(Qt::AlignLeft | Qt::AlignAbsolute);
    option.setWrapMode(QTextOption::NoWrap);
    option.setTextDirection(text.isRightToLeft() ? Qt::RightToLeft : Qt::LeftToRight);
    m_word.setTextOption(option);
    // Bold is another font, which would split the run; where letters join, colour alone marks
    // the pivot, drawn over the one shaped run.
    const bool bold_pivot = !joins(word);
    QTextCharFormat plain;
    plain.setForeground(m_plain_format.foreground());
    QTextCharFormat pivot_format;
    pivot_format.setForeground(m_orp.foreground());
    QList<QTextLayout::FormatRange> formats{{0, int(text.size()), plain}};
    if (bold_pivot && pivot_end > pivot)
        formats.append({int(pivot), int(pivot_end - pivot), m_orp});
    m_word.setFormats(formats);
    m_pivot = {{int(pivot), int(pivot_end - pivot), pivot_format}};
    m_word.beginLayout();
    QTextLine shaped = m_word.createLine();
    // Wide enough for any word on one line.
    shaped.setLineWidth(1e9);
    m_word.endLayout();

    const double start_x = shaped.cursorToX(int(pivot));
    const double end_x = shaped.cursorToX(int(pivot_end));
    m_pivot_middle = (start_x + end_x) / 2;
    // Each side of the pivot character's middle has the room from the pivot column's middle to
    // its edge of the area.
    const double left_room = pivot_column_middle() - MARGIN_X;
    const double right_room = m_size.width() - MARGIN_X - pivot_column_middle();
    const double left = m_pivot_middle;
    const double right = shaped.naturalTextWidth() - m_pivot_middle;
    if (left > left_room)
        m_scale = std::min(m_scale, left_room / left);
    if (right > right_room)
        m_scale = std::min(m_scale, right_room / right);
}

double WordDisplay::pivot_column_middle() const
{
    const double column = QFontMetricsF(font()).horizontalAdvance(QLatin1Char('0'));
    return MARGIN_X + (PIVOT_INDEX + 0.5) * column;
}

QRectF WordDisplay::word_rect() const
{
    if (m_word.lineCount() == 0)
        return {};
    const QTextLine shaped = m_word.lineAt(0);
    const double middle = pivot_column_middle();
    const double top = MARGIN_Y + QFontMetricsF(font()).ascent() - m_scale * shaped.ascent();
    return {middle - m_scale * m_pivot_middle, top, m_scale * shaped.naturalTextWidth(),
            m_scale * shaped.height()};
}

void WordDisplay::paintEvent(QPaintEvent *)
{
    if (m_word.lineCount() == 0)
        return;
    QPainter painter(viewport());
    painter.setRenderHint(QPainter::TextAntialiasing);
    // The pivot character's middle on the pivot column's middle, on the baseline of the
    // display's font; a smaller word shrinks toward that point.
    painter.translate(pivot_column_middle() - MARGIN_X, QFontMetricsF(font()).ascent());
    painter.scale(m_scale, m_scale);
    painter.setPen(m_plain_format.foreground().color());
    const QTextLine shaped = m_word.lineAt(0);
    m_word.draw(&painter, QPointF(-m_pivot_middle, -shaped.ascent()), m_pivot);
}

void WordDisplay::clear_line()
{
    erase();
    m_display = DisplayLine();
    m_word.clearLayout();
    m_pivot.clear();
    m_scale = 1;
    viewport()->update();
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

#include "context_view.h"

#include "ui/theme.h"

#include <QAbstractTextDocumentLayout>
#include <QFontMetricsF>
#include <QMouseEvent>
#include <QScrollBar>
#include <QTextCursor>
#include <QTextDocument>

#include <algorithm>
#include <cmath>

namespace zelvo {

namespace {
constexpr int MARGIN_X = 10;
constexpr int MARGIN_Y = 8;
constexpr int MAX_CENTRING_PASSES = 40;
constexpr double CENTRED_WITHIN_PX = 2.5;
} // namespace

ContextView::ContextView(const QFont &font, QWidget *parent)
    : TextArea(font, parent), m_current(bold_tag(current_theme().context_current))
{
    setFrameStyle(QFrame::Box | QFrame::Plain);
    setLineWidth(1);
    setLineWrapMode(QTextEdit::WidgetWidth);
    setWordWrapMode(QTextOption::WordWrap);
    set_inner_margins(MARGIN_X, MARGIN_Y, MARGIN_X, MARGIN_Y);
    set_colours(current_theme().context_background, current_theme().context_text);
}

void ContextView::set_theme(const QColor &background, const QColor &text, const QColor &current)
{
    set_colours(background, text);
    m_current = bold_tag(current);
    // The span on show takes the new colours at once, not at the next word.
    const WritableScope writable(*this);
    QTextCursor cursor(document());
    cursor.beginEditBlock();
    cursor.select(QTextCursor::Document);
    cursor.mergeCharFormat(m_plain_format);
    if (m_tag) {
        cursor.setPosition(m_tag->start);
        cursor.setPosition(m_tag->start + m_tag->length, QTextCursor::KeepAnchor);
        cursor.setCharFormat(m_current);
    }
    cursor.endEditBlock();
}

void ContextView::set_lines(int lines)
{
    const QFontMetricsF metrics(font());
    const int text_height = int(std::ceil(lines * metrics.lineSpacing()));
    setFixedHeight(text_height + 2 * MARGIN_Y + 2 * frameWidth());
}

void ContextView::show_span(const ContextSpan &span)
{
    const QStringView text(span.text);
    rewrite(text.first(span.current_utf16),
            text.sliced(span.current_utf16, span.current_utf16_length),
            text.sliced(span.current_utf16 + span.current_utf16_length), m_current);
    m_tag = TagRange{int(span.current_utf16), int(span.current_utf16_length)};
}

void ContextView::clear_span()
{
    erase();
    m_tag.reset();
}

std::optional<int> ContextView::position_at(QPoint viewport_point) const
{
    const QPointF in_document = QPointF(viewport_point) + QPointF(horizontalScrollBar()->value(),
                                                                  verticalScrollBar()->value());
    const int position = document()->documentLayout()->hitTest(in_document, Qt::ExactHit);
    if (position < 0)
        return std::nullopt;
    return position;
}

void ContextView::mouseDoubleClickEvent(QMouseEvent *event)
{
    // The text is the program's own output: a double-click chooses a word, never selects one.
    if (event->button() == Qt::LeftButton)
        if (const std::optional<int> position = position_at(event->position().toPoint()))
            Q_EMIT double_clicked(*position);
    event->accept();
}

void ContextView::finish_layout()
{
    // Asking for the size lays out whatever the document has left for later; the scroll
    // range is then fitted to it, as the area itself would do on its next size report.
    const QSizeF size = document()->documentLayout()->documentSize();
    QScrollBar *bar = verticalScrollBar();
    const int page = viewport()->height();
    bar->setRange(0, std::max(0, int(std::ceil(size.height())) - page));
    bar->setPageStep(page);
}

std::optional<double> ContextView::tag_offset_from_middle()
{
    if (!m_tag)
        return std::nullopt;
    QTextCursor at(document());
    at.setPosition(std::min(m_tag->start, document()->characterCount() - 1));
    // The box of the character, relative to the area's top-left corner (border included).
    const QRect box = cursorRect(at).translated(viewport()->pos());
    const double area_height = std::max(1, height());
    return box.y() + box.height() / 2.0 - area_height / 2.0;
}

void ContextView::center_on_tag()
{
    if (!m_tag)
        return;
    const WritableScope writable(*this);
    finish_layout();
    QScrollBar *bar = verticalScrollBar();
    for (int pass = 0; pass < MAX_CENTRING_PASSES; ++pass) {
        const double delta = *tag_offset_from_middle();
        if (std::abs(delta) < CENTRED_WITHIN_PX)
            return;
        const int before = bar->value();
        bar->setValue(before + int(std::nearbyint(delta)));
        // At either end of the text the view cannot move further; more passes would only
        // measure the same distance again.
        if (bar->value() == before)
            return;
    }
}

} // namespace zelvo

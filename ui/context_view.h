#pragma once

#include "core/context_span.h"
#include "ui/text_area.h"

#include <optional>

namespace zelvo {

/// The context text: the span around the current token, wrapped at word boundaries, the
/// current token in the "ctx_current" format, scrolled by pixels to keep it in the middle.
class ContextView : public TextArea
{
    Q_OBJECT
public:
    explicit ContextView(const QFont &font, QWidget *parent = nullptr);

    /// Height of the area in lines of its font, border and inner margins added.
    void set_lines(int lines);
    /// The background, the text's and the current word's colours; the span on show is recoloured.
    void set_theme(const QColor &background, const QColor &text, const QColor &current);

    /// Shows a span with "ctx_current" on its current token.
    void show_span(const ContextSpan &span);
    /// Shows nothing.
    void clear_span();

    /// Where "ctx_current" lies, in document positions (UTF-16 units): start and length.
    struct TagRange
    {
        int start;
        int length;
    };
    std::optional<TagRange> tag_range() const noexcept { return m_tag; }

    /// Scrolls by whole pixels until the middle of the tagged token's first character lies
    /// less than 2.5 px from the middle of the area, or as near as the ends of the text
    /// allow; at most 40 passes. Nothing without a tag.
    void center_on_tag();

    /// Vertical distance in pixels from the middle of the area to the middle of the tagged
    /// token's first character (positive: below), or no value without a tag.
    std::optional<double> tag_offset_from_middle();

    const QTextCharFormat &current_format() const noexcept { return m_current; }

    /// The position in the text (UTF-16 units, between characters) of the character under a
    /// point of the viewport; no value when the point lies on no character.
    std::optional<int> position_at(QPoint viewport_point) const;

Q_SIGNALS:
    /// A double-click with the left button on the text, at this position.
    void double_clicked(int position);

protected:
    void mouseDoubleClickEvent(QMouseEvent *event) override;

private:
    void finish_layout();

    QTextCharFormat m_current;
    std::optional<TagRange> m_tag;
};

} // namespace zelvo

#pragma once

#include "core/pivot.h"
#include "ui/text_area.h"

namespace zelvo {

/// The one-line word display: DISPLAY_SLOTS columns of the monospace font on a dark ground,
/// the pivot letter red and bold (the "orp" format). A longer display line is cut at the
/// right edge; the area is never wrapped nor scrolled. Its size follows its font: all columns
/// always show, and the font shrinks below the size it was made with where they would not fit.
class WordDisplay : public TextArea
{
public:
    /// How many columns of a display line are drawn at most: twice the visible ones.
    static constexpr int DRAWN_COLUMNS = 2 * DISPLAY_SLOTS;

    explicit WordDisplay(const QFont &mono, QWidget *parent = nullptr);

    /// Shows a display line with "orp" on its pivot character, drawn up to DRAWN_COLUMNS.
    void show_line(const DisplayLine &display);
    /// Shows nothing.
    void clear_line();
    /// The word on show, without the blanks that place it; empty when nothing is shown.
    QString word() const;

    /// Takes the largest font size, up to the one it was made with, at which the whole display
    /// is at most `width` px wide, and redraws the line on show in it.
    void fit_to_width(int width);
    /// The point size drawn now.
    double point_size() const { return font().pointSizeF(); }

    const QTextCharFormat &orp_format() const noexcept { return m_orp; }

    QSize sizeHint() const override { return m_size; }
    QSize minimumSizeHint() const override { return m_size; }

private:
    void apply_font(const QFont &fitted);
    void draw();

    QFont m_full; // the font as made; fitting never grows past it
    QTextCharFormat m_orp;
    DisplayLine m_display; // the line on show; an empty line when nothing is shown
    QSize m_size;
};

} // namespace zelvo

#pragma once

#include "core/pivot.h"
#include "ui/text_area.h"

#include <QTextLayout>

namespace zelvo {

/// The one-line word display: DISPLAY_SLOTS columns of the monospace font on a dark ground,
/// the pivot letter red and bold (the "orp" format). The area holds the display line as text
/// with its "orp" format, and draws the word itself as one shaped run, so that a letter with
/// its marks, an emoji sequence or a conjunct stays one character, letters that join are
/// joined, and a right-to-left word reads right to left; the middle of the pivot character
/// always lies on the middle of the pivot column. A word wider than its side of the display is
/// drawn smaller until it fits, never cut. The area is never wrapped nor scrolled. Its size
/// follows its font: all columns always show, and the font shrinks below the size it was made
/// with where they would not fit.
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
    /// Makes the font `scale` times the size it was made with (1 is 100 %) and fits it again
    /// to the last width given to fit_to_width, which stays the upper bound.
    void set_size_scale(double scale);
    /// Filling, the word is as large as the width allows for all columns, the chosen size
    /// (up to 1) being a share of that; off, the chosen size caps it as usual.
    void set_fill(bool fill);
    /// The background, the text's and the pivot letter's colours; the word on show is redrawn.
    void set_theme(const QColor &background, const QColor &text, const QColor &pivot);
    /// Whether all columns at `scale` times the size made with fit the last width given to
    /// fit_to_width (true before any).
    bool fits_at(double scale) const;
    /// The point size drawn now.
    double point_size() const { return font().pointSizeF(); }
    /// The share of point_size the word on show is drawn at: 1, or less for a long word.
    double word_scale() const noexcept { return m_scale; }
    /// Where the word on show is drawn (its advance from its first to its last character), in
    /// the area's own coordinates; empty while nothing is shown.
    QRectF word_rect() const;
    /// The middle of the pivot column, in the area's own coordinates.
    double pivot_column_middle() const;

    const QTextCharFormat &orp_format() const noexcept { return m_orp; }

    QSize sizeHint() const override { return m_size; }
    QSize minimumSizeHint() const override { return m_size; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    void apply_font(const QFont &fitted);
    void draw();
    /// Shapes the word of the line on show and fits it around the pivot column.
    void lay_out_word(QStringView drawn_line);

    QFont m_made;              // the font as made
    QFont m_full;              // m_made at the chosen size; fitting never grows past it
    double m_scale_choice = 1; // the chosen size, as a share of the normal one
    bool m_fill = false;       // filling the width: the chosen size is a share of the width
    int m_fit_width = -1;      // the last width fitted to; -1 before any
    QColor m_pivot_colour;
    QTextCharFormat m_orp;
    DisplayLine m_display; // the line on show; an empty line when nothing is shown
    QSize m_size;
    QTextLayout m_word; // the word on show, shaped; no line while nothing is shown
    QList<QTextLayout::FormatRange> m_pivot; // drawn over the shaped run in the pivot colour
    double m_pivot_middle = 0;               // where the pivot character's middle lies in m_word
    double m_scale = 1;
};

} // namespace zelvo

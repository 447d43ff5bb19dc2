#pragma once

#include "core/pivot.h"
#include "ui/text_area.h"

namespace zelvo {

/// The one-line word display: DISPLAY_SLOTS columns of the monospace font on a dark ground,
/// the pivot letter red and bold (the "orp" format). A longer display line is cut at the
/// right edge; the area is never wrapped nor scrolled.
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

    const QTextCharFormat &orp_format() const noexcept { return m_orp; }

    QSize sizeHint() const override { return m_size; }
    QSize minimumSizeHint() const override { return m_size; }

private:
    QTextCharFormat m_orp;
    QString m_line; // the display line on show, for word()
    QSize m_size;
};

} // namespace zelvo

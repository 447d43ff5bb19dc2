#pragma once

#include <QStringView>
#include <QTextCharFormat>
#include <QTextEdit>

namespace zelvo {

/// A read-only text area for the program's own output in one font: never takes focus, no
/// undo history, no scroll bars (only the program scrolls it), a 0-pixel insertion cursor,
/// fixed inner margins around the text. Tags are character formats.
class TextArea : public QTextEdit
{
public:
    explicit TextArea(const QFont &font, QWidget *parent = nullptr);

    /// Space inside the area between its edge (or border) and its text.
    void set_inner_margins(int left, int top, int right, int bottom);
    /// Background and text colour of the area and of its untagged text.
    void set_colours(const QColor &background, const QColor &text);

    /// Replaces the whole text by before, tagged and after, with tag on the middle piece.
    void rewrite(QStringView before, QStringView tagged, QStringView after,
                 const QTextCharFormat &tag);
    /// Deletes all text.
    void erase();

    /// A tag of the area's font in bold, in the given colour.
    QTextCharFormat bold_tag(const QColor &colour) const;

    /// Makes a read-only area editable for its lifetime, then puts the read-only state back.
    class WritableScope
    {
    public:
        explicit WritableScope(TextArea &area);
        ~WritableScope();
        WritableScope(const WritableScope &) = delete;
        WritableScope &operator=(const WritableScope &) = delete;

    private:
        TextArea &m_area;
        bool m_was_read_only;
    };

protected:
    QTextCharFormat m_plain_format;
};

} // namespace zelvo

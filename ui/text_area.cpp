/*
 * Shows program-written text in one font, with a character format on one piece of it. set_colours
 * stores the text colour in m_plain_format, which rewrite then gives to the untagged pieces, so a
 * new colour reaches those pieces at the next rewrite. Both rewrite and erase open a WritableScope
 * for the length of their edit.
 */
#include "text_area.h"

#include <QTextCursor>
#include <QTextDocument>

namespace zelvo {

TextArea::TextArea(const QFont &font, QWidget *parent) : QTextEdit(parent)
{
    setFont(font);
    // The plain format names no font, so untagged text takes this one from the document.
    document()->setDefaultFont(font);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setReadOnly(true);
    setAcceptRichText(false);
    setUndoRedoEnabled(false); // the program rewrites the text for every word
    setFocusPolicy(Qt::NoFocus);
    setCursorWidth(0);
    setContextMenuPolicy(Qt::NoContextMenu);
    setAutoFillBackground(true);
    // The space around the text comes from set_inner_margins alone.
    document()->setDocumentMargin(0);
}

void TextArea::set_inner_margins(int left, int top, int right, int bottom)
{
    // Margins of the viewport stay in place when the text scrolls, unlike the document's own
    // margin.
    setViewportMargins(left, top, right, bottom);
}

void TextArea::set_colours(const QColor &background, const QColor &text)
{
    QPalette colours = palette();
    // All three groups get the same colours, so the area looks alike when its window loses focus
    // or it is disabled.
    for (QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled}) {
        colours.setColor(group, QPalette::Base, background);
        colours.setColor(group, QPalette::Window, background);
        colours.setColor(group, QPalette::Text, text);
        colours.setColor(group, QPalette::WindowText, text);
    }
    setPalette(colours);
    viewport()->setAutoFillBackground(true);
    m_plain_format.setForeground(text);
}

void TextArea::rewrite(QStringView before, QStringView tagged, QStringView after,
                       const QTextCharFormat &tag)
{
    const WritableScope writable(*this);
    QTextCursor cursor(document());
    // One edit block: the document is laid out once, after the last insertion.
    cursor.beginEditBlock();
    cursor.select(QTextCursor::Document);
    cursor.removeSelectedText();
    // Each piece is inserted at the cursor, which then stands after it, so the three calls must
    // keep this order. An empty piece adds nothing.
    cursor.insertText(before.toString(), m_plain_format);
    cursor.insertText(tagged.toString(), tag);
    cursor.insertText(after.toString(), m_plain_format);
    cursor.endEditBlock();
}

QTextCharFormat TextArea::bold_tag(const QColor &colour) const
{
    // The font is copied as it is now: after a change of the area's font, a tag made earlier still
    // carries the old one.
    QFont bold = font();
    bold.setBold(true);
    QTextCharFormat tag;
    tag.setForeground(colour);
    tag.setFont(bold);
    return tag;
}

void TextArea::erase()
{
    const WritableScope writable(*this);
    QTextCursor cursor(document());
    cursor.select(QTextCursor::Document);
    cursor.removeSelectedText();
}

// Remembering the earlier state lets scopes nest: an inner one finds the area already editable and
// leaves it so, and the outer one restores read-only at the end.
TextArea::WritableScope::WritableScope(TextArea &area)
    : m_area(area), m_was_read_only(area.isReadOnly())
{
    if (m_was_read_only)
        m_area.setReadOnly(false);
}

TextArea::WritableScope::~WritableScope()
{
    if (m_was_read_only)
        m_area.setReadOnly(true);
}

} // namespace zelvo

#pragma once

#include <QWidget>

#include <functional>

namespace zelvo {

/// A plain frame that keeps one child at its own size, centred both ways to the pixel. A
/// child wider than the frame is cut evenly on both sides, so the frame never asks its
/// window to grow wider for it; it asks for the child's full height, and for room around it
/// when given some. A fitting step, when given, lets the child take a size for the frame's new
/// size before it is centred.
class CentringFrame : public QWidget
{
public:
    explicit CentringFrame(QWidget *parent = nullptr);

    /// The child to centre; it becomes a child of this frame.
    void set_child(QWidget *child);
    /// Called with the frame's size whenever it changes, before the child is placed.
    void set_fit(std::function<void(QSize)> fit);
    /// Moves the child this many px right and down from the middle (left and up when
    /// negative), as far as the frame has room around it; (0, 0) centres it again.
    void set_offset(QPoint offset);
    /// The offset in use, after the frame's room held it.
    QPoint offset() const;
    /// Asks for this many px of height beyond the child's: even above and below it, or all on
    /// one side with an offset of half of it.
    void set_room(int room);
    int room() const { return m_room; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void resizeEvent(QResizeEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void place_child();

    QWidget *m_child = nullptr;
    std::function<void(QSize)> m_fit;
    QPoint m_offset;
    int m_room = 0;
};

} // namespace zelvo

#pragma once

#include <QWidget>

namespace zelvo {

/// A plain frame that keeps one child at its own size, centred both ways to the pixel. A
/// child wider than the frame is cut evenly on both sides, so the frame never asks its
/// window to grow wider for it; it asks for the child's full height.
class CentringFrame : public QWidget
{
public:
    explicit CentringFrame(QWidget *parent = nullptr);

    /// The child to centre; it becomes a child of this frame.
    void set_child(QWidget *child);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void place_child();

    QWidget *m_child = nullptr;
};

} // namespace zelvo

#pragma once

#include <QWidget>

namespace zelvo {

/// Holds one content widget at the frame's width and at least at the content's minimum
/// height. When the window is lower than its content, what does not fit is cut off at the
/// bottom instead of every panel being squeezed below its own height, and the frame never
/// asks its window to grow.
class ClipFrame : public QWidget
{
public:
    explicit ClipFrame(QWidget *parent = nullptr);

    /// The content; it becomes a child of this frame.
    void set_content(QWidget *content);
    QWidget *content() const noexcept { return m_content; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    bool event(QEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void place_content();

    QWidget *m_content = nullptr;
};

} // namespace zelvo

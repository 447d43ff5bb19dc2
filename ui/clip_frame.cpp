/*
 * Keeps one content widget at the top left corner and sizes it anew when it is set, when the frame
 * is resized and when a layout request arrives.
 */
#include "clip_frame.h"

#include <QEvent>

#include <algorithm>

namespace zelvo {

ClipFrame::ClipFrame(QWidget *parent) : QWidget(parent) {}

void ClipFrame::set_content(QWidget *content)
{
    m_content = content;
    m_content->setParent(this);
    place_content();
    updateGeometry();
}

QSize ClipFrame::sizeHint() const
{
    return m_content ? m_content->sizeHint() : QSize();
}

QSize ClipFrame::minimumSizeHint() const
{
    return QSize(0, 0);
}

bool ClipFrame::event(QEvent *event)
{
    // The content's size hints changed (a panel opened or closed): place it anew.
    if (event->type() == QEvent::LayoutRequest)
        place_content();
    return QWidget::event(event);
}

void ClipFrame::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    place_content();
}

void ClipFrame::place_content()
{
    if (!m_content)
        return;
    const QSize least = m_content->minimumSizeHint();
    // In a frame 300 px high, content with a minimum height of 420 gets 420, and its lowest 120 px
    // are cut off.
    m_content->setGeometry(0, 0, std::max(width(), least.width()),
                           std::max(height(), least.height()));
}

} // namespace zelvo

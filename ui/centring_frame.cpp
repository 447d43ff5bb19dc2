#include "centring_frame.h"

namespace zelvo {

CentringFrame::CentringFrame(QWidget *parent) : QWidget(parent)
{
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
}

void CentringFrame::set_child(QWidget *child)
{
    m_child = child;
    m_child->setParent(this);
    m_child->resize(m_child->sizeHint());
    place_child();
    updateGeometry();
}

QSize CentringFrame::sizeHint() const
{
    return m_child ? m_child->sizeHint() : QSize(0, 0);
}

QSize CentringFrame::minimumSizeHint() const
{
    // Any width, so that a narrow window cuts the child at both sides; its full height.
    return QSize(0, m_child ? m_child->height() : 0);
}

void CentringFrame::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    place_child();
}

void CentringFrame::place_child()
{
    if (!m_child)
        return;
    const QSize size = m_child->size();
    // Integer halves of a negative slack move the child left and up: an even cut both sides.
    m_child->move((width() - size.width()) / 2, (height() - size.height()) / 2);
}

} // namespace zelvo

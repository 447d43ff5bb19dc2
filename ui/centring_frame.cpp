#include "centring_frame.h"

#include <QResizeEvent>

#include <algorithm>
#include <utility>

namespace zelvo {

CentringFrame::CentringFrame(QWidget *parent) : QWidget(parent)
{
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
}

void CentringFrame::set_child(QWidget *child)
{
    m_child = child;
    m_child->setParent(this);
    // A child that takes another size of its own (a new font) is centred again at once.
    m_child->installEventFilter(this);
    m_child->resize(m_child->sizeHint());
    place_child();
    updateGeometry();
}

void CentringFrame::set_fit(std::function<void(QSize)> fit)
{
    m_fit = std::move(fit);
}

QSize CentringFrame::sizeHint() const
{
    return (m_child ? m_child->sizeHint() : QSize(0, 0)) + QSize(0, m_room);
}

QSize CentringFrame::minimumSizeHint() const
{
    // Any width, so that a narrow window cuts the child at both sides; its full height.
    return QSize(0, (m_child ? m_child->height() : 0) + m_room);
}

void CentringFrame::set_room(int room)
{
    room = std::max(0, room);
    if (room == m_room)
        return;
    m_room = room;
    updateGeometry();
}

void CentringFrame::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    // A child that changes its height there changes what this frame asks of its layout
    // (eventFilter); its width never does.
    if (m_child && m_fit)
        m_fit(size());
    place_child();
}

bool CentringFrame::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_child && event->type() == QEvent::Resize) {
        place_child();
        if (static_cast<QResizeEvent *>(event)->oldSize().height() != m_child->height())
            updateGeometry();
    }
    return QWidget::eventFilter(watched, event);
}

void CentringFrame::set_offset(QPoint offset)
{
    m_offset = offset;
    m_offset = this->offset(); // kept as held, so that a larger frame later does not add to it
    place_child();
}

QPoint CentringFrame::offset() const
{
    if (!m_child)
        return {};
    // Held so that the child stays whole inside the frame; no room, no offset.
    const auto held = [](int want, int room) {
        const int slack = std::max(0, room);
        const int middle = slack / 2;
        return std::clamp(want, -middle, slack - middle);
    };
    return {held(m_offset.x(), width() - m_child->width()),
            held(m_offset.y(), height() - m_child->height())};
}

void CentringFrame::place_child()
{
    if (!m_child)
        return;
    const QSize size = m_child->size();
    // Integer halves of a negative slack move the child left and up: an even cut both sides.
    m_child->move(QPoint((width() - size.width()) / 2, (height() - size.height()) / 2) + offset());
}

} // namespace zelvo

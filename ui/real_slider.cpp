/*
 * Keeps a real value in m_value and shows it on a QSlider that knows whole steps alone. Changes by
 * the program or the wheel are held to the range, stored, mirrored onto the slider with its
 * signals blocked, and then notified. Drags, keys and trough clicks come the other way, through
 * on_slider_moved, which turns the slider's position into a value and notifies without writing
 * back. The value therefore keeps a fraction finer than a slider step until the slider itself is
 * moved.
 */
#include "real_slider.h"

#include <QHBoxLayout>
#include <QLocale>
#include <QProxyStyle>
#include <QSignalBlocker>
#include <QSlider>
#include <QWheelEvent>

#include <algorithm>
#include <cmath>

namespace zelvo {

namespace {

// The application's style, but a left click in the trough sets the value where it lands.
class JumpOnClickStyle : public QProxyStyle
{
public:
    int styleHint(StyleHint hint, const QStyleOption *option, const QWidget *widget,
                  QStyleHintReturn *returned) const override
    {
        if (hint == QStyle::SH_Slider_AbsoluteSetButtons)
            return Qt::LeftButton;
        return QProxyStyle::styleHint(hint, option, widget, returned);
    }
};

// One notch of an ordinary mouse wheel, in eighths of a degree.
constexpr int NOTCH = 120;

} // namespace

// m_step is worked out from the member m_steps_per_unit, already raised to at least 1, so a count
// of zero cannot divide by zero. This relies on m_steps_per_unit being declared before m_step.
RealSlider::RealSlider(double from, double to, int steps_per_unit, QWidget *parent)
    : QWidget(parent), m_slider(new QSlider(Qt::Horizontal, this)), m_from(from), m_to(to),
      m_value(from), m_steps_per_unit(std::max(1, steps_per_unit)), m_step(1.0 / m_steps_per_unit)
{
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_slider);
    setFocusPolicy(Qt::NoFocus);
    m_slider->setFocusPolicy(Qt::NoFocus);
    setSizePolicy(m_slider->sizePolicy());
    sync_slider();
    m_slider->installEventFilter(this);
    connect(m_slider, &QSlider::valueChanged, this, &RealSlider::on_slider_moved);
}

void RealSlider::set_step(double step)
{
    m_step = step;
    sync_slider();
}

void RealSlider::set_preferred_width(int width)
{
    m_preferred_width = width;
    updateGeometry();
}

void RealSlider::set_jump_on_click(bool jump)
{
    if (!jump) {
        // A null style gives the slider the application's style again.
        m_slider->setStyle(nullptr);
        return;
    }
    // Owned by this widget, which outlives the slider inside it.
    auto *style = new JumpOnClickStyle;
    style->setParent(this);
    m_slider->setStyle(style);
}

QSize RealSlider::sizeHint() const
{
    QSize hint = QWidget::sizeHint();
    // A negative width means that none was asked for, and the layout's own hint stands.
    if (m_preferred_width >= 0)
        hint.setWidth(m_preferred_width);
    return hint;
}

bool RealSlider::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_slider && event->type() == QEvent::Wheel) {
        wheel(static_cast<QWheelEvent *>(event));
        // True keeps QSlider from moving on the same turn as well. Whether the turn goes on to the
        // parent depends on the accepted flag that wheel() leaves on the event.
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

void RealSlider::wheel(QWheelEvent *event)
{
    // Ignored until something here uses it, so a turn over a disabled slider still scrolls what is
    // around it.
    event->ignore();
    if (!m_slider->isEnabled())
        return;
    // Turning away from the user, or to the right, raises the value.
    const QPoint angle = event->angleDelta();
    int delta = angle.y() != 0 ? angle.y() : -angle.x();
    if (event->inverted())
        delta = -delta;
    // Fine wheels and touchpads send less than a notch at a time, so the rest is carried over.
    // Three turns of 50 add up to 50, 100 and 150: the third gives one notch and leaves 30.
    // Division rounds towards zero, so -150 likewise gives -1 and leaves -30.
    m_wheel_angle += delta;
    const int notches = m_wheel_angle / NOTCH;
    m_wheel_angle -= notches * NOTCH;
    // Part of a notch is accepted too, or the surroundings would scroll while a notch builds up.
    if (notches == 0) {
        event->accept();
        return;
    }
    const double before = m_value;
    set_value(m_value + notches * m_step);
    // At an end, the wheel goes on to scroll what holds the slider.
    if (m_value != before)
        event->accept();
    else
        m_wheel_angle = 0;
}

QString RealSlider::value_text(double v)
{
    return QString::number(v, 'g', QLocale::FloatingPointShortest);
}

void RealSlider::set_value(double v)
{
    // The upper end is raised to m_from because the constructor stores its ends unchecked, and
    // std::clamp needs them in order.
    v = std::clamp(v, m_from, std::max(m_from, m_to));
    if (v == m_value)
        return;
    m_value = v;
    sync_slider();
    Q_EMIT value_changed(value_text(m_value));
}

void RealSlider::set_range(double from, double to)
{
    m_from = from;
    m_to = std::max(from, to);
    const double held = std::clamp(m_value, m_from, m_to);
    // Noted before m_value is overwritten, so the signal goes out once the range, value and slider
    // agree. A value of 8 under a new upper end of 5 becomes 5 and is notified.
    const bool changed = held != m_value;
    m_value = held;
    sync_slider();
    if (changed)
        Q_EMIT value_changed(value_text(m_value));
}

void RealSlider::sync_slider()
{
    // The slider only mirrors m_value; its own notifications stand for the user's drags.
    const QSignalBlocker block(m_slider);
    const int steps = int(std::lround((m_to - m_from) * m_steps_per_unit));
    m_slider->setRange(0, steps);
    m_slider->setSingleStep(std::max(1, int(std::lround(m_step * m_steps_per_unit))));
    m_slider->setPageStep(std::max(1, steps / 10));
    // Rounding touches the slider alone. In a range from 100 at one step per unit, 300.9 puts the
    // slider at 201 while m_value stays 300.9.
    m_slider->setValue(int(std::lround((m_value - m_from) * m_steps_per_unit)));
}

void RealSlider::on_slider_moved(int position)
{
    // Rounding the range to whole steps can put the last position past the end: 0 to 2.5 at one
    // step per unit has 3 steps, and position 3 is held to 2.5.
    const double v = std::min(m_to, m_from + double(position) / m_steps_per_unit);
    if (v == m_value)
        return;
    m_value = v;
    Q_EMIT value_changed(value_text(m_value));
}

} // namespace zelvo

#include "real_slider.h"

#include <QHBoxLayout>
#include <QLocale>
#include <QSignalBlocker>
#include <QSlider>

#include <algorithm>
#include <cmath>

namespace zelvo {

RealSlider::RealSlider(double from, double to, int steps_per_unit, QWidget *parent)
    : QWidget(parent), m_slider(new QSlider(Qt::Horizontal, this)), m_from(from), m_to(to),
      m_value(from), m_steps_per_unit(std::max(1, steps_per_unit))
{
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_slider);
    setFocusPolicy(Qt::NoFocus);
    m_slider->setFocusPolicy(Qt::NoFocus);
    setSizePolicy(m_slider->sizePolicy());
    sync_slider();
    connect(m_slider, &QSlider::valueChanged, this, &RealSlider::on_slider_moved);
}

QString RealSlider::value_text(double v)
{
    return QString::number(v, 'g', QLocale::FloatingPointShortest);
}

void RealSlider::set_value(double v)
{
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
    m_slider->setPageStep(std::max(1, steps / 10));
    m_slider->setValue(int(std::lround((m_value - m_from) * m_steps_per_unit)));
}

void RealSlider::on_slider_moved(int position)
{
    const double v = std::min(m_to, m_from + double(position) / m_steps_per_unit);
    if (v == m_value)
        return;
    m_value = v;
    Q_EMIT value_changed(value_text(m_value));
}

} // namespace zelvo

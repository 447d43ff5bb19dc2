#pragma once

#include <QString>
#include <QWidget>

class QSlider;

namespace zelvo {

/// A horizontal slider over real values. The value set by the program is kept exactly (it may
/// rest at 300.9 or 2.04); a drag moves it in steps of 1 / steps_per_unit. Never takes focus.
class RealSlider : public QWidget
{
    Q_OBJECT
public:
    RealSlider(double from, double to, int steps_per_unit, QWidget *parent = nullptr);

    double value() const noexcept { return m_value; }
    double minimum() const noexcept { return m_from; }
    double maximum() const noexcept { return m_to; }

    /// Moves to v held to the range; notifies when the value changes.
    void set_value(double v);
    /// New ends; the value is held to them and notifies when that changes it.
    void set_range(double from, double to);

    QSlider *slider() const noexcept { return m_slider; }

    /// Shortest decimal text of a value, as change notifications carry it ("37.5", "300.9").
    static QString value_text(double v);

Q_SIGNALS:
    /// Every change of the value, by the user or the program, with the new value as text.
    void value_changed(const QString &value);

private:
    void on_slider_moved(int position);
    void sync_slider();

    QSlider *m_slider;
    double m_from;
    double m_to;
    double m_value;
    int m_steps_per_unit;
};

} // namespace zelvo

#pragma once

#include <QString>
#include <QWidget>

class QSlider;
class QWheelEvent;

namespace zelvo {

/// A horizontal slider over real values. The value set by the program is kept exactly (it may
/// rest at 300.9 or 2.04); a drag moves it in steps of 1 / steps_per_unit. A wheel notch or an
/// arrow key moves it by its step, Page Up and Page Down by a tenth of the range. Never takes
/// focus.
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

    /// What one wheel notch or arrow key adds or takes away; 1 / steps_per_unit at first.
    void set_step(double step);
    double step() const noexcept { return m_step; }
    /// The width asked for when there is room; the slider may still shrink below it.
    void set_preferred_width(int width);
    /// A left click in the trough moves the slider straight to the clicked place (instead of
    /// a page towards it), and a drag may go on from there.
    void set_jump_on_click(bool jump);

    QSize sizeHint() const override;

    /// Shortest decimal text of a value, as change notifications carry it ("37.5", "300.9").
    static QString value_text(double v);

Q_SIGNALS:
    /// Every change of the value, by the user or the program, with the new value as text.
    void value_changed(const QString &value);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void on_slider_moved(int position);
    void sync_slider();
    void wheel(QWheelEvent *event);

    QSlider *m_slider;
    double m_from;
    double m_to;
    double m_value;
    int m_steps_per_unit;
    double m_step;
    int m_preferred_width = -1;
    int m_wheel_angle = 0; // eighths of a degree turned and not yet taken as a notch
};

} // namespace zelvo

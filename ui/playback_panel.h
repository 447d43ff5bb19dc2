#pragma once

#include <QGroupBox>

class QCheckBox;
class QHBoxLayout;
class QLabel;
class QPushButton;

namespace zelvo {

class RealSlider;

/// The "Playback" panel: the speed slider, the longer pause for long numbers with its factor,
/// and the six playback buttons. The value labels beside the sliders follow them here; what the
/// values mean is the window's business.
class PlaybackPanel : public QGroupBox
{
    Q_OBJECT
public:
    explicit PlaybackPanel(QWidget *parent = nullptr);

    RealSlider *wpm_scale() const noexcept { return m_wpm_scale; }
    QLabel *wpm_label() const noexcept { return m_wpm_label; }
    QCheckBox *long_number_var() const noexcept { return m_long_number_var; }
    RealSlider *long_number_scale() const noexcept { return m_long_number_scale; }
    QLabel *ln_mult_label() const noexcept { return m_ln_mult_label; }
    QPushButton *prepare_button() const noexcept { return m_prepare_button; }
    QPushButton *play_button() const noexcept { return m_play_button; }
    QPushButton *pause_button() const noexcept { return m_pause_button; }
    QPushButton *back_button() const noexcept { return m_back_button; }
    QPushButton *forward_button() const noexcept { return m_forward_button; }
    QPushButton *restart_button() const noexcept { return m_restart_button; }

Q_SIGNALS:
    void prepare_clicked();
    void play_clicked();
    void pause_clicked();
    void back_clicked();
    void forward_clicked();
    void restart_clicked();
    /// Every change of the speed, by the user or the program, in words per minute.
    void wpm_changed(double wpm);
    /// Every change of the check box or of the factor, with both as they stand now.
    void long_number_changed(bool on, double factor);

private:
    QHBoxLayout *build_buttons();
    void show_wpm();
    void show_factor();

    QLabel *m_wpm_label = nullptr;
    RealSlider *m_wpm_scale = nullptr;
    QCheckBox *m_long_number_var = nullptr;
    QLabel *m_ln_mult_label = nullptr;
    RealSlider *m_long_number_scale = nullptr;
    QPushButton *m_prepare_button = nullptr;
    QPushButton *m_play_button = nullptr;
    QPushButton *m_pause_button = nullptr;
    QPushButton *m_back_button = nullptr;
    QPushButton *m_forward_button = nullptr;
    QPushButton *m_restart_button = nullptr;
};

} // namespace zelvo

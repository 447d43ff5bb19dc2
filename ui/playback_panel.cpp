/*
 * Builds the playback controls in a three-row grid and turns their signals into the panel's own. A
 * slider's change first refreshes the label beside it and then goes out with the slider's value;
 * the check box and the factor share one signal that carries both. Button clicks are passed on
 * unchanged, and nothing here acts on them. Both sliders are connected before they get their start
 * values, so the labels follow from the first change.
 */
#include "ui/playback_panel.h"

#include "ui/panel_layout.h"
#include "ui/real_slider.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>

#include <charconv>
#include <cmath>

namespace zelvo {

namespace {

// What a wheel notch or an arrow key moves each slider by.
constexpr double SPEED_STEP = 10;
constexpr double FACTOR_STEP = 0.1;
// The speed slider's length when there is room; it gives way in a narrow window.
constexpr int SPEED_SLIDER_WIDTH = 320;
// The preferred width is what the slider asks for, and this minimum is what the layout may squeeze
// it to.
constexpr int SPEED_SLIDER_LEAST_WIDTH = 120;

} // namespace

PlaybackPanel::PlaybackPanel(QWidget *parent) : QGroupBox(QStringLiteral("Playback"), parent)
{
    setObjectName(QStringLiteral("playback_panel"));
    // Maximum makes the height hint an upper limit, so spare height in the window goes to other
    // widgets.
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Maximum);
    QGridLayout *grid = make_grid(this, PANEL_INSET);
    // Spare width goes to column 1, which holds the speed slider; the other columns keep to what
    // their contents need.
    grid->setColumnStretch(1, 1);
    grid->setColumnStretch(4, 0);

    grid->addWidget(make_label(QStringLiteral("Speed (WPM):"), this), 0, 0, Qt::AlignLeft);
    // Each value label exists, showing its start value, before its slider is first set.
    m_wpm_label = make_label(QStringLiteral("300"), this);
    m_wpm_label->setObjectName(QStringLiteral("wpm_label"));
    set_char_width(m_wpm_label, 5);
    m_wpm_scale = new RealSlider(80, 900, 100, this);
    m_wpm_scale->setObjectName(QStringLiteral("wpm_scale"));
    m_wpm_scale->set_step(SPEED_STEP);
    m_wpm_scale->set_preferred_width(SPEED_SLIDER_WIDTH);
    m_wpm_scale->setMinimumWidth(SPEED_SLIDER_LEAST_WIDTH);
    connect(m_wpm_scale, &RealSlider::value_changed, this, [this] {
        show_wpm();
        Q_EMIT wpm_changed(m_wpm_scale->value());
    });
    grid->addLayout(padded(m_wpm_scale, QMargins(4, 0, 4, 0)), 0, 1);
    grid->addWidget(m_wpm_label, 0, 2, Qt::AlignLeft);
    // Nothing outside can be connected to wpm_changed while the constructor runs, so an owner that
    // needs the start value has to read it from wpm_scale().
    m_wpm_scale->set_value(300);

    const QMargins above(0, 4, 0, 0);
    grid->addLayout(
        padded(make_label(QStringLiteral("Longer pause if number > 1000:"), this), above), 1, 0,
        Qt::AlignLeft);
    m_long_number_var = new QCheckBox(QStringLiteral("On"), this);
    m_long_number_var->setObjectName(QStringLiteral("long_number_var"));
    // Neither a click nor Tab gives the box the focus, unlike the buttons below, which Tab can
    // reach.
    m_long_number_var->setFocusPolicy(Qt::NoFocus);
    m_long_number_var->setChecked(false);
    // The lambda reads m_long_number_scale, which is still null here and is created further down.
    // The box must therefore not be toggled before that; the setChecked(false) above is harmless,
    // as it comes before the connection and changes nothing.
    connect(m_long_number_var, &QCheckBox::toggled, this,
            [this](bool on) { Q_EMIT long_number_changed(on, m_long_number_scale->value()); });
    grid->addLayout(padded(m_long_number_var, QMargins(4, 4, 4, 0), Qt::AlignLeft), 1, 1);
    grid->addLayout(padded(make_label(QStringLiteral("×"), this), above, Qt::AlignRight), 1, 2);
    m_ln_mult_label = make_label(QStringLiteral("2.0"), this);
    m_ln_mult_label->setObjectName(QStringLiteral("ln_mult_label"));
    set_char_width(m_ln_mult_label, 4);
    grid->addLayout(padded(m_ln_mult_label, above, Qt::AlignLeft), 1, 3);
    m_long_number_scale = new RealSlider(1.2, 4.0, 1000, this);
    m_long_number_scale->setObjectName(QStringLiteral("long_number_scale"));
    m_long_number_scale->set_step(FACTOR_STEP);
    m_long_number_scale->setFixedWidth(160);
    connect(m_long_number_scale, &RealSlider::value_changed, this, [this] {
        show_factor();
        Q_EMIT long_number_changed(m_long_number_var->isChecked(), m_long_number_scale->value());
    });
    grid->addLayout(padded(m_long_number_scale, QMargins(4, 4, 4, 0), Qt::AlignLeft), 1, 4);
    // Set last, once the label and the check box that the handler uses both exist.
    m_long_number_scale->set_value(2.0);

    grid->addLayout(build_buttons(), 2, 0, 1, 5);
}

QHBoxLayout *PlaybackPanel::build_buttons()
{
    QHBoxLayout *buttons = make_row(QMargins(0, 6, 0, 6));
    m_prepare_button = make_button(QStringLiteral("Prepare"), "prepare_button", this);
    m_play_button = make_button(QStringLiteral("Play"), "play_button", this);
    m_pause_button = make_button(QStringLiteral("Pause"), "pause_button", this);
    m_back_button = make_button(QStringLiteral("Back"), "back_button", this);
    m_forward_button = make_button(QStringLiteral("Forward"), "forward_button", this);
    m_restart_button = make_button(QStringLiteral("Restart"), "restart_button", this);
    // Signal to signal: the checked flag of QPushButton::clicked is dropped, since the panel's
    // signals take no argument.
    connect(m_prepare_button, &QPushButton::clicked, this, &PlaybackPanel::prepare_clicked);
    connect(m_play_button, &QPushButton::clicked, this, &PlaybackPanel::play_clicked);
    connect(m_pause_button, &QPushButton::clicked, this, &PlaybackPanel::pause_clicked);
    connect(m_back_button, &QPushButton::clicked, this, &PlaybackPanel::back_clicked);
    connect(m_forward_button, &QPushButton::clicked, this, &PlaybackPanel::forward_clicked);
    connect(m_restart_button, &QPushButton::clicked, this, &PlaybackPanel::restart_clicked);
    add_buttons(buttons,
                {m_prepare_button, m_play_button, m_pause_button, m_back_button, m_forward_button,
                 m_restart_button},
                2);
    // Takes up the rest of the row, so the buttons stay together at the left instead of spreading
    // out.
    buttons->addStretch(1);
    return buttons;
}

void PlaybackPanel::show_wpm()
{
    // The fraction is cut off, not rounded: 299.9 shows as 299. Only the label is affected, as
    // wpm_changed carries the slider's full value.
    m_wpm_label->setText(QString::number(static_cast<long long>(std::trunc(m_wpm_scale->value()))));
}

void PlaybackPanel::show_factor()
{
    // to_chars rounds as printf does, an exact half to the even digit (2.25 gives "2.2"), and
    // always with a point, whatever the user's locale.
    char text[32];
    // to_chars writes no terminating zero, so the text's length comes from written.ptr: 2.0 gives
    // the three characters "2.0". A factor in the slider's range of 1.2 to 4.0 needs no more than
    // that, far below the buffer's 32.
    const auto written = std::to_chars(text, text + sizeof text, m_long_number_scale->value(),
                                       std::chars_format::fixed, 1);
    m_ln_mult_label->setText(QString::fromLatin1(text, written.ptr - text));
}

} // namespace zelvo

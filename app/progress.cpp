// The progress readout beside the position slider: where the reader is and how long is left.
#include "app/rsvp_app.h"

#include "core/reading_session.h"
#include "ui/real_slider.h"

#include <QCheckBox>
#include <QLabel>
#include <QLocale>

#include <algorithm>

namespace zelvo {

namespace {

/// Gap between the position slider and the readout, in px.
constexpr int READOUT_GAP = 8;
/// The longest a word can stay on screen with the controls' ranges: 80 words per minute, a
/// sentence end and a long number at the factor 4.0.
constexpr long long LONGEST_DELAY_MS = 6600;

} // namespace

QLabel *RSVPApp::_make_progress_label(QWidget *parent)
{
    progress_label = new QLabel(parent);
    progress_label->setObjectName(QStringLiteral("progress_label"));
    progress_label->setContentsMargins(READOUT_GAP, 0, 0, 0);
    progress_label->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    // A fixed size, fitted at Prepare: a new text then repaints the label alone, where a label
    // that follows its text would lay out the whole window again for every word.
    progress_label->setFixedSize(0, progress_label->fontMetrics().height());
    return progress_label;
}

void RSVPApp::_bind_progress_readout()
{
    connect(wpm_scale, &RealSlider::value_changed, this, &RSVPApp::_on_pacing_changed);
    connect(long_number_var, &QCheckBox::toggled, this, &RSVPApp::_on_pacing_changed);
    connect(long_number_scale, &RealSlider::value_changed, this, &RSVPApp::_on_pacing_changed);
    _on_pacing_changed();
}

void RSVPApp::_on_pacing_changed()
{
    _reading->set_pacing(
        PaceSettings{wpm_scale->value(), long_number_var->isChecked(), long_number_scale->value()});
    _update_progress_label();
}

void RSVPApp::_update_progress_label()
{
    if (!progress_label)
        return;
    if (_reading->empty()) {
        progress_label->clear();
        return;
    }
    const qsizetype count = _reading->words().size();
    const QLocale locale;
    if (count != _progress_fitted_for) {
        const QString widest = progress_text(count, count, LONGEST_DELAY_MS * count, locale);
        progress_label->setFixedWidth(READOUT_GAP +
                                      progress_label->fontMetrics().horizontalAdvance(widest) + 4);
        _progress_fitted_for = count;
    }
    progress_label->setText(
        progress_text(_reading->index() + 1, count, _reading->time_left_ms(), locale));
}

} // namespace zelvo

// The progress readout beside the position slider: where the reader is and how long is left.
#include "app/rsvp_app.h"

#include "core/reading_session.h"
#include "ui/playback_panel.h"
#include "ui/real_slider.h"

#include <QCheckBox>
#include <QLabel>
#include <QLocale>

#include <algorithm>

namespace zelvo {

namespace {

/// The longest a word can stay on screen with the controls' ranges: 80 words per minute, a
/// sentence end and a long number at the factor 4.0.
constexpr long long LONGEST_DELAY_MS = 6600;

} // namespace

void RSVPApp::_bind_progress_readout()
{
    connect(_playback_panel, &PlaybackPanel::wpm_changed, this, &RSVPApp::_on_pacing_changed);
    connect(_playback_panel, &PlaybackPanel::long_number_changed, this,
            &RSVPApp::_on_pacing_changed);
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
    if (!_reader_panel)
        return;
    if (_reading->empty()) {
        _reader_panel->set_progress_text(QString());
        _reader_panel->progress_label()->setToolTip(QString());
        return;
    }
    const qsizetype count = _reading->words().size();
    const QLocale locale;
    const qsizetype parts = _reading->total_parts();
    // With chapters, the readout names the one being read: "Chapter 3 of 12 · ...".
    const std::vector<Chapter> &chapters = _current_chapters();
    const auto chapter_count = qsizetype(chapters.size());
    const auto chapter_part = [&locale, chapter_count](qsizetype number) {
        // Before the first chapter (a preface outside the contents) there is none to name.
        return chapter_count == 0 || number == 0
                   ? QString()
                   : QStringLiteral("Chapter %1 of %2 · ")
                         .arg(locale.toString(qlonglong(number)),
                              locale.toString(qlonglong(chapter_count)));
    };
    if (count != _progress_fitted_for || parts != _progress_fitted_parts ||
        chapter_count != _progress_fitted_chapters) {
        // Every part of a long word is on screen for the word's delay.
        // Reading options can make a document longer than that; its whole time is the most.
        const long long longest = std::max(LONGEST_DELAY_MS * parts, _reading->document_ms());
        const QString widest =
            chapter_part(chapter_count) + progress_text(count, count, longest, locale);
        _reader_panel->fit_progress_readout(widest);
        _progress_fitted_for = count;
        _progress_fitted_parts = parts;
        _progress_fitted_chapters = chapter_count;
    }
    const qsizetype index = _reading->index();
    const qsizetype chapter = chapter_at(chapters, index);
    _reader_panel->set_progress_text(
        chapter_part(chapter + 1) +
        progress_text(index + 1, count, _reading->time_left_ms(), locale));
    QString hover;
    if (chapter >= 0) {
        const qsizetype end =
            chapter + 1 < chapter_count ? chapters[std::size_t(chapter + 1)].first_word : count;
        hover = QStringLiteral("%1 left in this chapter")
                    .arg(format_time_left(_reading->time_left_before_ms(end)));
    }
    _reader_panel->progress_label()->setToolTip(hover);
}

} // namespace zelvo

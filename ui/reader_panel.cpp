#include "ui/reader_panel.h"

#include "ui/bookmarks_box.h"
#include "ui/centring_frame.h"
#include "ui/context_view.h"
#include "ui/disclosure_label.h"
#include "ui/fonts.h"
#include "ui/panel_layout.h"
#include "ui/real_slider.h"
#include "ui/theme.h"
#include "ui/word_display.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include <cmath>

namespace zelvo {

const QString CREDITS =
    QStringLiteral("Zelvo-Reader contributors · 2026 · The Zelvo-Reader project");

const QString TIP_TEXT = QStringLiteral(
    "Tip: Source collapses when you Play (click ▶ to show paste/URL again). Drag the Position "
    "slider to jump to any word (playback pauses). Context below tracks nearby words with the "
    "current token centered. ORP (red) stays on one column. Bookmarks (b) are saved per "
    "document after Prepare. Punctuation slows slightly. Optional longer pause for plain numbers "
    "> 1000. Not typing: Space play/pause, ← / → word, ↑ / ↓ speed, Page Up / Down sentence, "
    "Home / End, Esc cancels; F1 lists all keys.");

namespace {

// What a wheel notch or an arrow key moves the context lines slider by.
constexpr double LINES_STEP = 1;
// Gap between the position slider and the readout, in px.
constexpr int READOUT_GAP = 8;

} // namespace

ReaderPanel::ReaderPanel(const QFont &word_font, int lines_min, int lines_max, int lines,
                         QWidget *parent)
    : QGroupBox(QStringLiteral("Reader"), parent)
{
    setObjectName(QStringLiteral("reader_panel"));
    auto *reader = new QVBoxLayout(this);
    reader->setContentsMargins(0, 0, 0, 0);
    reader->setSpacing(0);

    reader->addLayout(build_position_row());
    m_status_row = build_status_row();
    reader->addLayout(m_status_row);

    reader->addSpacing(16);
    reader->addWidget(build_word_area(word_font), 1);
    reader->addSpacing(16);

    m_context_header = build_context_header(lines_min, lines_max, lines);
    reader->addLayout(m_context_header);
    reader->addWidget(build_context_body(lines));
    set_context_open(true);

    QHBoxLayout *bookmarks_row = make_row(QMargins(8, 6, 8, 4));
    m_bookmarks_box = new BookmarksBox(this);
    bookmarks_row->addWidget(m_bookmarks_box);
    reader->addLayout(bookmarks_row);

    QHBoxLayout *tip_row = padded(build_tip(), QMargins(8, 0, 8, 4));
    reader->addLayout(tip_row);
    QHBoxLayout *credits_row = build_credits_row();
    reader->addLayout(credits_row);
    m_reading_only_hides = {m_status_row, bookmarks_row, tip_row, credits_row};
}

namespace {

void show_layout(const QLayout *layout, bool shown)
{
    for (int i = 0; i < layout->count(); ++i) {
        QLayoutItem *item = layout->itemAt(i);
        if (QWidget *widget = item->widget())
            widget->setVisible(shown);
        else if (const QLayout *inner = item->layout())
            show_layout(inner, shown);
    }
}

} // namespace

void ReaderPanel::set_reading_only(bool reading_only)
{
    if (reading_only == m_reading_only)
        return;
    m_reading_only = reading_only;
    // What full screen leaves out; the Cancel button of a load shows again only with a load.
    const bool loading = m_cancel_load_button->isVisible();
    for (const QLayout *layout : m_reading_only_hides)
        show_layout(layout, !reading_only);
    m_cancel_load_button->setVisible(loading && !reading_only);
    setTitle(reading_only ? QString() : QStringLiteral("Reader"));
    setFlat(reading_only);
    set_context_open(!m_context_body->isHidden());
}

void ReaderPanel::set_status(const QString &text)
{
    m_status->setText(text);
}

void ReaderPanel::set_progress_text(const QString &text)
{
    m_progress_label->setText(text);
}

void ReaderPanel::fit_progress_readout(const QString &widest)
{
    m_progress_label->setFixedWidth(READOUT_GAP +
                                    m_progress_label->fontMetrics().horizontalAdvance(widest) + 4);
}

void ReaderPanel::set_context_open(bool open)
{
    m_context_disclosure->set_open(open);
    // The body keeps its place in the layout, directly under the context header, so hiding
    // takes it out and showing puts it back there.
    m_context_body->setVisible(open);
    // Reading alone, a closed panel leaves no header either.
    show_layout(m_context_header, open || !m_reading_only);
}

QHBoxLayout *ReaderPanel::build_position_row()
{
    QHBoxLayout *row = make_row(QMargins(8, 8, 8, 4));
    row->addWidget(make_label(QStringLiteral("Position:"), this));
    row->addSpacing(8);
    m_progress_scale = new RealSlider(1, 1, 1, this);
    m_progress_scale->setObjectName(QStringLiteral("progress_scale"));
    m_progress_scale->set_jump_on_click(true);
    connect(m_progress_scale, &RealSlider::value_changed, this, &ReaderPanel::position_changed);
    row->addWidget(m_progress_scale, 1);
    row->addSpacing(8);
    m_progress_label = new QLabel(this);
    m_progress_label->setObjectName(QStringLiteral("progress_label"));
    m_progress_label->setContentsMargins(READOUT_GAP, 0, 0, 0);
    m_progress_label->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    // A fixed size, fitted at Prepare: a new text then repaints the label alone, where a label
    // that follows its text would lay out the whole window again for every word.
    m_progress_label->setFixedSize(0, m_progress_label->fontMetrics().height());
    row->addWidget(m_progress_label);
    m_progress_scale->set_value(1);
    m_progress_scale->setEnabled(false);
    return row;
}

QHBoxLayout *ReaderPanel::build_status_row()
{
    QHBoxLayout *row = make_row(QMargins(8, 0, 8, 0));
    m_status = make_label(QStringLiteral("Load or paste text, then Prepare."), this);
    m_status->setObjectName(QStringLiteral("status"));
    // Texts from outside (a bookmark's label, a file name) are shown as they are, never as markup.
    m_status->setTextFormat(Qt::PlainText);
    m_status->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    row->addWidget(m_status, 1);
    // Shown only while a load runs.
    m_cancel_load_button = make_button(QStringLiteral("Cancel"), "cancel_load_button", this);
    m_cancel_load_button->hide();
    connect(m_cancel_load_button, &QPushButton::clicked, this, &ReaderPanel::cancel_requested);
    row->addWidget(m_cancel_load_button);
    // As high as the button from the start, so that the button showing for a load moves
    // nothing below it.
    row->addStrut(m_cancel_load_button->sizeHint().height());
    return row;
}

QWidget *ReaderPanel::build_word_area(const QFont &word_font)
{
    // The word area: a dark inner frame, 12 px inside its outer frame, with the word display
    // centred to the pixel and its font fitted to the inner frame's width.
    auto *outer = new QWidget(this);
    outer->setObjectName(QStringLiteral("word_area"));
    auto *outer_layout = new QVBoxLayout(outer);
    outer_layout->setContentsMargins(12, 12, 12, 12);
    m_word_area = new CentringFrame(outer);
    m_word_area->setObjectName(QStringLiteral("word_area_inner"));
    QPalette ground = m_word_area->palette();
    ground.setColor(QPalette::Window, current_theme().display_background);
    m_word_area->setPalette(ground);
    m_word_area->setAutoFillBackground(true);
    m_word_text = new WordDisplay(word_font);
    m_word_text->setObjectName(QStringLiteral("word_text"));
    m_word_area->set_child(m_word_text);
    m_word_area->set_fit([this](QSize area) { m_word_text->fit_to_width(area.width()); });
    outer_layout->addWidget(m_word_area);
    return outer;
}

QHBoxLayout *ReaderPanel::build_context_header(int lines_min, int lines_max, int lines)
{
    QHBoxLayout *header = make_row(QMargins(8, 4, 8, 2));
    m_context_disclosure = new DisclosureLabel(system_font(13), this);
    m_context_disclosure->setObjectName(QStringLiteral("context_disclosure"));
    connect(m_context_disclosure, &DisclosureLabel::clicked, this,
            &ReaderPanel::context_toggle_requested);
    header->addWidget(m_context_disclosure);
    header->addSpacing(6);
    header->addWidget(make_label(QStringLiteral("Context"), this));
    header->addStretch(1);
    header->addWidget(make_label(QStringLiteral("Lines:"), this));
    header->addSpacing(4);
    m_context_lines_label = make_label(QString::number(lines), this);
    m_context_lines_label->setObjectName(QStringLiteral("context_lines_label"));
    m_context_lines_label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    set_char_width(m_context_lines_label, 3);
    header->addWidget(m_context_lines_label);
    m_context_lines_scale = new RealSlider(lines_min, lines_max, 100, this);
    m_context_lines_scale->setObjectName(QStringLiteral("context_lines_scale"));
    m_context_lines_scale->set_step(LINES_STEP);
    m_context_lines_scale->setFixedWidth(160);
    connect(m_context_lines_scale, &RealSlider::value_changed, this, [this](const QString &value) {
        show_context_lines();
        Q_EMIT context_lines_changed(value);
    });
    header->addLayout(padded(m_context_lines_scale, QMargins(4, 0, 4, 0)));
    m_context_lines_scale->set_value(lines);
    return header;
}

QWidget *ReaderPanel::build_context_body(int lines)
{
    m_context_body = new QWidget(this);
    m_context_body->setObjectName(QStringLiteral("context_body"));
    auto *layout = new QVBoxLayout(m_context_body);
    layout->setContentsMargins(8, 0, 8, 4);
    m_context_text = new ContextView(system_font(12), m_context_body);
    m_context_text->setObjectName(QStringLiteral("context_text"));
    m_context_text->set_lines(lines);
    connect(m_context_text, &ContextView::double_clicked, this,
            &ReaderPanel::context_double_clicked);
    layout->addWidget(m_context_text);
    return m_context_body;
}

QWidget *ReaderPanel::build_tip()
{
    auto *tip = make_label(TIP_TEXT, this);
    tip->setObjectName(QStringLiteral("tip"));
    tip->setFont(system_font(10));
    mark_quiet(tip, QuietText::Hint);
    tip->setAlignment(Qt::AlignHCenter | Qt::AlignVCenter);
    // As many centred lines as the width needs, so that all of it can be read; it never
    // makes the window wider.
    tip->setWordWrap(true);
    QSizePolicy wrapping(QSizePolicy::Ignored, QSizePolicy::Preferred);
    wrapping.setHeightForWidth(true);
    tip->setSizePolicy(wrapping);
    return tip;
}

QHBoxLayout *ReaderPanel::build_credits_row()
{
    QHBoxLayout *row = make_row(QMargins(0, 0, 0, 8));
    row->addStretch(1);
    auto *credits = make_label(CREDITS, this);
    credits->setObjectName(QStringLiteral("credits"));
    credits->setFont(system_font(9));
    mark_quiet(credits, QuietText::Faint);
    row->addWidget(credits);
    row->addSpacing(12);
    m_about_button = make_button(QStringLiteral("About…"), "about_button", this);
    connect(m_about_button, &QPushButton::clicked, this, &ReaderPanel::about_requested);
    row->addWidget(m_about_button);
    row->addStretch(1);
    return row;
}

void ReaderPanel::changeEvent(QEvent *event)
{
    QGroupBox::changeEvent(event);
    // A new application palette is a new theme: the areas with colours of their own follow it.
    if (event->type() == QEvent::PaletteChange)
        apply_theme(current_theme());
}

void ReaderPanel::apply_theme(const ThemeColours &colours)
{
    QPalette ground = m_word_area->palette();
    ground.setColor(QPalette::Window, colours.display_background);
    m_word_area->setPalette(ground);
    m_word_text->set_theme(colours.display_background, colours.display_text, colours.pivot);
    m_context_text->set_theme(colours.context_background, colours.context_text,
                              colours.context_current);
    recolour_quiet_texts(this, colours);
}

void ReaderPanel::show_context_lines()
{
    // An exact half goes to the even count.
    m_context_lines_label->setText(
        QString::number(int(std::nearbyint(m_context_lines_scale->value()))));
}

} // namespace zelvo

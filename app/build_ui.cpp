// The widget tree of the main window: source, playback and reader panels, in a scroll area.
#include "app/rsvp_app.h"

#include "app/accessibility.h"
#include "core/pivot.h"
#include "persistence/prefs_store.h"
#include "ui/centring_frame.h"
#include "ui/context_view.h"
#include "ui/disclosure_label.h"
#include "ui/fonts.h"
#include "ui/real_slider.h"
#include "ui/word_display.h"

#include <QCheckBox>
#include <QFontMetrics>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTextDocument>
#include <QVBoxLayout>

namespace zelvo {

namespace {

// Inside a labelled frame, beside its border: the frame itself adds no space of its own.
const QMargins PANEL_INSET(4, 0, 4, 0);

// What a wheel notch or an arrow key moves each slider by.
constexpr double SPEED_STEP = 10;
constexpr double FACTOR_STEP = 0.1;
constexpr double LINES_STEP = 1;
// The speed slider's length when there is room; it gives way in a narrow window.
constexpr int SPEED_SLIDER_WIDTH = 320;
constexpr int SPEED_SLIDER_LEAST_WIDTH = 120;

QPushButton *make_button(const QString &text, const char *name, QWidget *parent)
{
    auto *button = new QPushButton(text, parent);
    button->setObjectName(QLatin1String(name));
    button->setFocusPolicy(Qt::NoFocus);
    button->setAutoDefault(false);
    return button;
}

QLabel *make_label(const QString &text, QWidget *parent)
{
    return new QLabel(text, parent);
}

void set_text_colour(QWidget *widget, const QColor &colour)
{
    QPalette palette = widget->palette();
    palette.setColor(QPalette::WindowText, colour);
    widget->setPalette(palette);
}

// A label as wide as `chars` digits of its font, as the toolkit counts character widths.
void set_char_width(QLabel *label, int chars)
{
    const QFontMetrics metrics(label->font());
    label->setFixedWidth(chars * metrics.horizontalAdvance(QLatin1Char('0')) + 2 * label->margin() +
                         2);
}

// A row of widgets placed side by side with no gaps of its own, inside the given margins
// (the space around the row, in px); gaps are added where they are wanted.
QHBoxLayout *make_row(QMargins margins)
{
    auto *row = new QHBoxLayout;
    row->setContentsMargins(margins);
    row->setSpacing(0);
    return row;
}

// One widget with space of its own around it, as a grid cell or a row item.
QHBoxLayout *padded(QWidget *widget, QMargins margins, Qt::Alignment alignment = {})
{
    QHBoxLayout *cell = make_row(margins);
    cell->addWidget(widget, 0, alignment);
    if (alignment & Qt::AlignLeft)
        cell->addStretch(1);
    return cell;
}

// A grid with no gaps of its own: every space in it is a widget's own padding.
QGridLayout *make_grid(QWidget *parent, QMargins margins)
{
    auto *grid = new QGridLayout(parent);
    grid->setContentsMargins(margins);
    grid->setSpacing(0);
    return grid;
}

// Buttons side by side with `gap` px on each side of each one.
void add_buttons(QHBoxLayout *row, std::initializer_list<QPushButton *> buttons, int gap)
{
    for (QPushButton *button : buttons) {
        row->addSpacing(gap);
        row->addWidget(button);
        row->addSpacing(gap);
    }
}

} // namespace

void RSVPApp::_build_ui(const std::pair<QString, int> &mono)
{
    auto *central = new QWidget;
    central->setObjectName(QStringLiteral("central"));
    auto *panels = new QVBoxLayout(central);
    // Each panel 8 px from the sides and 4 px above and below: 8 px between two panels.
    panels->setContentsMargins(8, 4, 8, 4);
    panels->setSpacing(8);
    panels->addWidget(_build_source_panel(central));
    panels->addWidget(_build_playback_panel(central));
    panels->addWidget(_build_reader_panel(central, mono), 1);

    // A window lower than the panels at their own heights scrolls them; none is squeezed.
    panels_scroll = new QScrollArea(this);
    panels_scroll->setObjectName(QStringLiteral("panels_scroll"));
    panels_scroll->setFrameShape(QFrame::NoFrame);
    panels_scroll->setFocusPolicy(Qt::NoFocus);
    panels_scroll->setWidgetResizable(true);
    panels_scroll->setWidget(central);
    setCentralWidget(panels_scroll);
    describe_for_screen_readers(*this);
}

QGroupBox *RSVPApp::_build_source_panel(QWidget *parent)
{
    auto *panel = new QGroupBox(QString(), parent);
    panel->setObjectName(QStringLiteral("source_panel"));
    panel->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Maximum);
    QGridLayout *grid = make_grid(panel, PANEL_INSET);
    grid->setColumnStretch(1, 1);

    QHBoxLayout *header = make_row(QMargins(4, 6, 4, 4));
    _source_disclosure = new DisclosureLabel(system_font(13), panel);
    _source_disclosure->setObjectName(QStringLiteral("source_disclosure"));
    connect(_source_disclosure, &DisclosureLabel::clicked, this, &RSVPApp::_toggle_source_panel);
    header->addWidget(_source_disclosure);
    header->addSpacing(6);
    header->addWidget(make_label(QStringLiteral("Source"), panel));
    header->addStretch(1);
    grid->addLayout(header, 0, 0, 1, 5);

    source_body = new QWidget(panel);
    source_body->setObjectName(QStringLiteral("source_body"));
    QGridLayout *body = make_grid(source_body, QMargins());
    body->setColumnStretch(1, 1);
    body->addWidget(make_label(QStringLiteral("Paste text:"), source_body), 0, 0,
                    Qt::AlignLeft | Qt::AlignTop);
    text_in = new QPlainTextEdit(source_body);
    text_in->setObjectName(QStringLiteral("text_in"));
    text_in->setFont(system_font(12));
    text_in->setLineWrapMode(QPlainTextEdit::WidgetWidth);
    text_in->setWordWrapMode(QTextOption::WordWrap);
    text_in->setFocusPolicy(Qt::StrongFocus);
    // Any change but the program's own makes the area's text the one to prepare again.
    connect(text_in->document(), &QTextDocument::contentsChanged, this, [this] {
        if (!_writing_paste_text)
            _loaded_text.reset();
    });
    // 6 lines high, whatever the window's height: a low window scrolls instead.
    text_in->setFixedHeight(6 * QFontMetrics(text_in->font()).lineSpacing() +
                            2 * int(text_in->document()->documentMargin()) +
                            2 * text_in->frameWidth());
    body->addLayout(padded(text_in, QMargins(4, 4, 4, 4)), 0, 1, 1, 4);
    body->addWidget(make_label(QStringLiteral("Web URL:"), source_body), 1, 0,
                    Qt::AlignRight | Qt::AlignVCenter);
    url_var = new QLineEdit(source_body);
    url_var->setObjectName(QStringLiteral("url_var"));
    url_var->setFocusPolicy(Qt::StrongFocus);
    body->addLayout(padded(url_var, QMargins(4, 0, 4, 0)), 1, 1);
    load_url_button = make_button(QStringLiteral("Load URL"), "load_url_button", source_body);
    open_pdf_button = make_button(QStringLiteral("Open PDF…"), "open_pdf_button", source_body);
    open_text_button = make_button(QStringLiteral("Open Text…"), "open_text_button", source_body);
    int column = 2;
    for (QPushButton *button : {load_url_button, open_pdf_button, open_text_button})
        body->addLayout(padded(button, QMargins(4, 0, 4, 0)), 1, column++);
    connect(load_url_button, &QPushButton::clicked, this, &RSVPApp::_load_url);
    connect(open_pdf_button, &QPushButton::clicked, this, &RSVPApp::_load_pdf);
    connect(open_text_button, &QPushButton::clicked, this, &RSVPApp::_load_text_file);
    grid->addWidget(source_body, 1, 0, 1, 5);
    _apply_source_panel_visibility();
    return panel;
}

QGroupBox *RSVPApp::_build_playback_panel(QWidget *parent)
{
    auto *panel = new QGroupBox(QStringLiteral("Playback"), parent);
    panel->setObjectName(QStringLiteral("playback_panel"));
    panel->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Maximum);
    QGridLayout *grid = make_grid(panel, PANEL_INSET);
    grid->setColumnStretch(1, 1);
    grid->setColumnStretch(4, 0);

    grid->addWidget(make_label(QStringLiteral("Speed (WPM):"), panel), 0, 0, Qt::AlignLeft);
    // Each value label exists, showing its start value, before its slider is first set.
    _wpm_label = make_label(QStringLiteral("300"), panel);
    _wpm_label->setObjectName(QStringLiteral("wpm_label"));
    set_char_width(_wpm_label, 5);
    wpm_scale = new RealSlider(80, 900, 100, panel);
    wpm_scale->setObjectName(QStringLiteral("wpm_scale"));
    wpm_scale->set_step(SPEED_STEP);
    wpm_scale->set_preferred_width(SPEED_SLIDER_WIDTH);
    wpm_scale->setMinimumWidth(SPEED_SLIDER_LEAST_WIDTH);
    connect(wpm_scale, &RealSlider::value_changed, this, &RSVPApp::_on_wpm_changed);
    grid->addLayout(padded(wpm_scale, QMargins(4, 0, 4, 0)), 0, 1);
    grid->addWidget(_wpm_label, 0, 2, Qt::AlignLeft);
    wpm_scale->set_value(300);

    const QMargins above(0, 4, 0, 0);
    grid->addLayout(
        padded(make_label(QStringLiteral("Longer pause if number > 1000:"), panel), above), 1, 0,
        Qt::AlignLeft);
    long_number_var = new QCheckBox(QStringLiteral("On"), panel);
    long_number_var->setObjectName(QStringLiteral("long_number_var"));
    long_number_var->setFocusPolicy(Qt::NoFocus);
    long_number_var->setChecked(false);
    grid->addLayout(padded(long_number_var, QMargins(4, 4, 4, 0), Qt::AlignLeft), 1, 1);
    grid->addLayout(padded(make_label(QStringLiteral("×"), panel), above, Qt::AlignRight), 1, 2);
    _ln_mult_label = make_label(QStringLiteral("2.0"), panel);
    _ln_mult_label->setObjectName(QStringLiteral("ln_mult_label"));
    set_char_width(_ln_mult_label, 4);
    grid->addLayout(padded(_ln_mult_label, above, Qt::AlignLeft), 1, 3);
    long_number_scale = new RealSlider(1.2, 4.0, 1000, panel);
    long_number_scale->setObjectName(QStringLiteral("long_number_scale"));
    long_number_scale->set_step(FACTOR_STEP);
    long_number_scale->setFixedWidth(160);
    connect(long_number_scale, &RealSlider::value_changed, this,
            &RSVPApp::_on_long_number_mult_changed);
    grid->addLayout(padded(long_number_scale, QMargins(4, 4, 4, 0), Qt::AlignLeft), 1, 4);
    long_number_scale->set_value(2.0);

    grid->addLayout(_build_playback_buttons(panel), 2, 0, 1, 5);
    return panel;
}

QHBoxLayout *RSVPApp::_build_playback_buttons(QWidget *panel)
{
    QHBoxLayout *buttons = make_row(QMargins(0, 6, 0, 6));
    prepare_button = make_button(QStringLiteral("Prepare"), "prepare_button", panel);
    play_button = make_button(QStringLiteral("Play"), "play_button", panel);
    pause_button = make_button(QStringLiteral("Pause"), "pause_button", panel);
    back_button = make_button(QStringLiteral("Back"), "back_button", panel);
    forward_button = make_button(QStringLiteral("Forward"), "forward_button", panel);
    restart_button = make_button(QStringLiteral("Restart"), "restart_button", panel);
    connect(prepare_button, &QPushButton::clicked, this, &RSVPApp::_prepare);
    connect(play_button, &QPushButton::clicked, this, &RSVPApp::_play);
    connect(pause_button, &QPushButton::clicked, this, &RSVPApp::_pause);
    connect(back_button, &QPushButton::clicked, this, &RSVPApp::_back);
    connect(forward_button, &QPushButton::clicked, this, &RSVPApp::_forward);
    connect(restart_button, &QPushButton::clicked, this, &RSVPApp::_restart);
    add_buttons(
        buttons,
        {prepare_button, play_button, pause_button, back_button, forward_button, restart_button},
        2);
    buttons->addStretch(1);
    return buttons;
}

QGroupBox *RSVPApp::_build_reader_panel(QWidget *parent, const std::pair<QString, int> &mono)
{
    auto *panel = new QGroupBox(QStringLiteral("Reader"), parent);
    panel->setObjectName(QStringLiteral("reader_panel"));
    auto *reader = new QVBoxLayout(panel);
    reader->setContentsMargins(0, 0, 0, 0);
    reader->setSpacing(0);

    reader->addLayout(_build_position_row(panel));
    QHBoxLayout *status_row = make_row(QMargins(8, 0, 8, 0));
    status = make_label(QStringLiteral("Load or paste text, then Prepare."), panel);
    status->setObjectName(QStringLiteral("status"));
    // Texts from outside (a bookmark's label, a file name) are shown as they are, never as markup.
    status->setTextFormat(Qt::PlainText);
    status->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    status_row->addWidget(status, 1);
    _add_cancel_button(status_row);
    reader->addLayout(status_row);

    reader->addSpacing(16);
    reader->addWidget(_build_word_area(panel, mono), 1);
    reader->addSpacing(16);

    reader->addLayout(_build_context_header(panel));
    reader->addWidget(_build_context_body(panel));
    _apply_context_panel_visibility();

    QHBoxLayout *bookmarks_row = make_row(QMargins(8, 6, 8, 4));
    bookmarks_row->addWidget(_build_bookmarks_box(panel));
    reader->addLayout(bookmarks_row);

    auto *tip = make_label(TIP_TEXT, panel);
    tip->setObjectName(QStringLiteral("tip"));
    tip->setFont(system_font(10));
    set_text_colour(tip, QColor(0x66, 0x66, 0x66));
    tip->setAlignment(Qt::AlignHCenter | Qt::AlignVCenter);
    // As many centred lines as the width needs, so that all of it can be read; it never
    // makes the window wider.
    tip->setWordWrap(true);
    QSizePolicy wrapping(QSizePolicy::Ignored, QSizePolicy::Preferred);
    wrapping.setHeightForWidth(true);
    tip->setSizePolicy(wrapping);
    reader->addLayout(padded(tip, QMargins(8, 0, 8, 4)));

    reader->addLayout(_build_credits_row(panel));
    return panel;
}

QHBoxLayout *RSVPApp::_build_position_row(QWidget *panel)
{
    QHBoxLayout *row = make_row(QMargins(8, 8, 8, 4));
    row->addWidget(make_label(QStringLiteral("Position:"), panel));
    row->addSpacing(8);
    progress_scale = new RealSlider(1, 1, 1, panel);
    progress_scale->setObjectName(QStringLiteral("progress_scale"));
    progress_scale->set_jump_on_click(true);
    connect(progress_scale, &RealSlider::value_changed, this, &RSVPApp::_on_progress_scale);
    row->addWidget(progress_scale, 1);
    row->addSpacing(8);
    row->addWidget(_make_progress_label(panel));
    progress_scale->set_value(1);
    progress_scale->setEnabled(false);
    return row;
}

QWidget *RSVPApp::_build_word_area(QWidget *panel, const std::pair<QString, int> &mono)
{
    // The word area: a dark inner frame, 12 px inside its outer frame, with the word display
    // centred to the pixel and its font fitted to the inner frame's width.
    QFont mono_font(mono.first);
    mono_font.setPointSize(mono.second);
    mono_font.setStyleHint(QFont::TypeWriter);
    auto *outer = new QWidget(panel);
    outer->setObjectName(QStringLiteral("word_area"));
    auto *outer_layout = new QVBoxLayout(outer);
    outer_layout->setContentsMargins(12, 12, 12, 12);
    word_area = new CentringFrame(outer);
    word_area->setObjectName(QStringLiteral("word_area_inner"));
    QPalette dark = word_area->palette();
    dark.setColor(QPalette::Window, QColor(reader_bg));
    word_area->setPalette(dark);
    word_area->setAutoFillBackground(true);
    word_text = new WordDisplay(mono_font);
    word_text->setObjectName(QStringLiteral("word_text"));
    word_area->set_child(word_text);
    word_area->set_fit([this](QSize area) { _fit_word_display(area); });
    outer_layout->addWidget(word_area);
    return outer;
}

void RSVPApp::_fit_word_display(QSize area)
{
    // Fitted as if the panels' scroll bar were showing: the font, and with it the panels'
    // height, then does not depend on whether the bar shows, so the bar cannot come and go
    // for ever as the font changes.
    const QScrollBar *bar = panels_scroll ? panels_scroll->verticalScrollBar() : nullptr;
    const int reserve = bar && !bar->isVisible() ? bar->sizeHint().width() : 0;
    word_text->fit_to_width(area.width() - reserve);
}

QHBoxLayout *RSVPApp::_build_context_header(QWidget *panel)
{
    QHBoxLayout *header = make_row(QMargins(8, 4, 8, 2));
    _context_disclosure = new DisclosureLabel(system_font(13), panel);
    _context_disclosure->setObjectName(QStringLiteral("context_disclosure"));
    connect(_context_disclosure, &DisclosureLabel::clicked, this, &RSVPApp::_toggle_context_panel);
    header->addWidget(_context_disclosure);
    header->addSpacing(6);
    header->addWidget(make_label(QStringLiteral("Context"), panel));
    header->addStretch(1);
    header->addWidget(make_label(QStringLiteral("Lines:"), panel));
    header->addSpacing(4);
    _context_lines_label = make_label(QString::number(_context_lines), panel);
    _context_lines_label->setObjectName(QStringLiteral("context_lines_label"));
    _context_lines_label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    set_char_width(_context_lines_label, 3);
    header->addWidget(_context_lines_label);
    context_lines_scale =
        new RealSlider(CONTEXT_TEXT_LINES_MIN, CONTEXT_TEXT_LINES_MAX, 100, panel);
    context_lines_scale->setObjectName(QStringLiteral("context_lines_scale"));
    context_lines_scale->set_step(LINES_STEP);
    context_lines_scale->setFixedWidth(160);
    connect(context_lines_scale, &RealSlider::value_changed, this,
            &RSVPApp::_on_context_lines_scale);
    header->addLayout(padded(context_lines_scale, QMargins(4, 0, 4, 0)));
    context_lines_scale->set_value(_context_lines);
    return header;
}

QWidget *RSVPApp::_build_context_body(QWidget *panel)
{
    context_body = new QWidget(panel);
    context_body->setObjectName(QStringLiteral("context_body"));
    auto *layout = new QVBoxLayout(context_body);
    layout->setContentsMargins(8, 0, 8, 4);
    context_text = new ContextView(system_font(12), context_body);
    context_text->setObjectName(QStringLiteral("context_text"));
    context_text->set_lines(_context_lines);
    layout->addWidget(context_text);
    return context_body;
}

QGroupBox *RSVPApp::_build_bookmarks_box(QWidget *parent)
{
    auto *box = new QGroupBox(QStringLiteral("Bookmarks"), parent);
    box->setObjectName(QStringLiteral("bookmarks_box"));
    auto *layout = new QVBoxLayout(box);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    bookmark_listbox = new QListWidget(box);
    bookmark_listbox->setObjectName(QStringLiteral("bookmark_listbox"));
    bookmark_listbox->setFont(system_font(11));
    bookmark_listbox->setSelectionMode(QAbstractItemView::SingleSelection);
    bookmark_listbox->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    bookmark_listbox->setFocusPolicy(Qt::StrongFocus);
    // 4 rows high, whatever the window's height: a low window scrolls instead.
    bookmark_listbox->addItem(QStringLiteral("Row"));
    const int row = bookmark_listbox->sizeHintForRow(0);
    bookmark_listbox->clear();
    bookmark_listbox->setFixedHeight(4 * row + 2 * bookmark_listbox->frameWidth());
    connect(bookmark_listbox, &QListWidget::doubleClicked, this,
            &RSVPApp::_on_bookmark_double_click);
    layout->addLayout(padded(bookmark_listbox, QMargins(4, 4, 4, 2)));

    QHBoxLayout *buttons = make_row(QMargins(4, 0, 4, 6));
    mark_button = make_button(QStringLiteral("Mark…"), "mark_button", box);
    go_button = make_button(QStringLiteral("Go"), "go_button", box);
    remove_button = make_button(QStringLiteral("Remove"), "remove_button", box);
    add_buttons(buttons, {mark_button, go_button, remove_button}, 2);
    connect(mark_button, &QPushButton::clicked, this, &RSVPApp::_bookmark_add_dialog);
    connect(go_button, &QPushButton::clicked, this, &RSVPApp::_bookmark_go_selected);
    connect(remove_button, &QPushButton::clicked, this, &RSVPApp::_bookmark_remove_selected);
    buttons->addSpacing(12);
    auto *hint = make_label(QStringLiteral("Shortcut: b — mark   ·   double-click = go"), box);
    hint->setObjectName(QStringLiteral("bookmark_hint"));
    hint->setFont(system_font(10));
    set_text_colour(hint, QColor(0x66, 0x66, 0x66));
    buttons->addWidget(hint);
    buttons->addStretch(1);
    layout->addLayout(buttons);
    return box;
}

QHBoxLayout *RSVPApp::_build_credits_row(QWidget *panel)
{
    QHBoxLayout *row = make_row(QMargins(0, 0, 0, 8));
    row->addStretch(1);
    auto *credits = make_label(CREDITS, panel);
    credits->setObjectName(QStringLiteral("credits"));
    credits->setFont(system_font(9));
    set_text_colour(credits, QColor(0x88, 0x88, 0x88));
    row->addWidget(credits);
    row->addSpacing(12);
    about_button = make_button(QStringLiteral("About…"), "about_button", panel);
    connect(about_button, &QPushButton::clicked, this, &RSVPApp::_show_about);
    row->addWidget(about_button);
    row->addStretch(1);
    return row;
}

} // namespace zelvo

// The widget tree of the main window: source, playback and reader panels.
#include "app/rsvp_app.h"

#include "app/accessibility.h"
#include "core/pivot.h"
#include "persistence/prefs_store.h"
#include "ui/centring_frame.h"
#include "ui/clip_frame.h"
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
#include <QTextDocument>
#include <QVBoxLayout>

namespace zelvo {

namespace {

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

// A scrolling area `most` rows of `row` px high, which a window too low for everything may
// squeeze down to `least` rows; chrome is its border and margins.
void set_rows_high(QWidget *area, int least, int most, int row, int chrome)
{
    area->setMinimumHeight(least * row + chrome);
    area->setMaximumHeight(most * row + chrome);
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

} // namespace

void RSVPApp::_build_ui(const std::pair<QString, int> &mono)
{
    auto *clip = new ClipFrame(this);
    clip->setObjectName(QStringLiteral("clip_frame"));
    auto *central = new QWidget;
    central->setObjectName(QStringLiteral("central"));
    auto *panels = new QVBoxLayout(central);
    panels->setContentsMargins(8, 4, 8, 4);
    panels->setSpacing(8);

    // ---- Source panel -------------------------------------------------------------------
    auto *source_panel = new QGroupBox(QString(), central);
    source_panel->setObjectName(QStringLiteral("source_panel"));
    source_panel->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Maximum);
    auto *source_grid = new QGridLayout(source_panel);
    source_grid->setContentsMargins(4, 0, 4, 4);
    source_grid->setSpacing(0);
    source_grid->setColumnStretch(1, 1);

    auto *source_header = make_row(QMargins(4, 6, 4, 4));
    _source_disclosure = new DisclosureLabel(system_font(13), source_panel);
    _source_disclosure->setObjectName(QStringLiteral("source_disclosure"));
    connect(_source_disclosure, &DisclosureLabel::clicked, this, &RSVPApp::_toggle_source_panel);
    source_header->addWidget(_source_disclosure);
    source_header->addSpacing(6);
    source_header->addWidget(make_label(QStringLiteral("Source"), source_panel));
    source_header->addStretch(1);
    source_grid->addLayout(source_header, 0, 0, 1, 5);

    source_body = new QWidget(source_panel);
    source_body->setObjectName(QStringLiteral("source_body"));
    auto *body_grid = new QGridLayout(source_body);
    body_grid->setContentsMargins(0, 0, 0, 0);
    body_grid->setHorizontalSpacing(8);
    body_grid->setVerticalSpacing(4);
    body_grid->setColumnStretch(1, 1);
    body_grid->addWidget(make_label(QStringLiteral("Paste text:"), source_body), 0, 0,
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
    // 6 lines high; down to 3 when the window is too low for everything.
    set_rows_high(text_in, 3, 6, QFontMetrics(text_in->font()).lineSpacing(),
                  2 * int(text_in->document()->documentMargin()) + 2 * text_in->frameWidth());
    body_grid->addWidget(text_in, 0, 1, 1, 4);
    body_grid->addWidget(make_label(QStringLiteral("Web URL:"), source_body), 1, 0,
                         Qt::AlignRight | Qt::AlignVCenter);
    url_var = new QLineEdit(source_body);
    url_var->setObjectName(QStringLiteral("url_var"));
    url_var->setFocusPolicy(Qt::StrongFocus);
    body_grid->addWidget(url_var, 1, 1);
    load_url_button = make_button(QStringLiteral("Load URL"), "load_url_button", source_body);
    open_pdf_button = make_button(QStringLiteral("Open PDF…"), "open_pdf_button", source_body);
    open_text_button = make_button(QStringLiteral("Open Text…"), "open_text_button", source_body);
    body_grid->addWidget(load_url_button, 1, 2);
    body_grid->addWidget(open_pdf_button, 1, 3);
    body_grid->addWidget(open_text_button, 1, 4);
    connect(load_url_button, &QPushButton::clicked, this, &RSVPApp::_load_url);
    connect(open_pdf_button, &QPushButton::clicked, this, &RSVPApp::_load_pdf);
    connect(open_text_button, &QPushButton::clicked, this, &RSVPApp::_load_text_file);
    source_grid->addWidget(source_body, 1, 0, 1, 5);
    _apply_source_panel_visibility();
    panels->addWidget(source_panel);

    // ---- Playback panel -----------------------------------------------------------------
    auto *playback_panel = new QGroupBox(QStringLiteral("Playback"), central);
    playback_panel->setObjectName(QStringLiteral("playback_panel"));
    playback_panel->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Maximum);
    auto *playback_grid = new QGridLayout(playback_panel);
    playback_grid->setHorizontalSpacing(8);
    playback_grid->setVerticalSpacing(4);
    playback_grid->setColumnStretch(1, 1);
    playback_grid->setColumnStretch(4, 0);

    playback_grid->addWidget(make_label(QStringLiteral("Speed (WPM):"), playback_panel), 0, 0,
                             Qt::AlignLeft);
    // Each value label exists, showing its start value, before its slider is first set.
    _wpm_label = make_label(QStringLiteral("300"), playback_panel);
    _wpm_label->setObjectName(QStringLiteral("wpm_label"));
    set_char_width(_wpm_label, 5);
    wpm_scale = new RealSlider(80, 900, 100, playback_panel);
    wpm_scale->setObjectName(QStringLiteral("wpm_scale"));
    wpm_scale->setMinimumWidth(320);
    connect(wpm_scale, &RealSlider::value_changed, this, &RSVPApp::_on_wpm_changed);
    playback_grid->addWidget(wpm_scale, 0, 1);
    playback_grid->addWidget(_wpm_label, 0, 2, Qt::AlignLeft);
    wpm_scale->set_value(300);

    playback_grid->addWidget(
        make_label(QStringLiteral("Longer pause if number > 1000:"), playback_panel), 1, 0,
        Qt::AlignLeft);
    long_number_var = new QCheckBox(QStringLiteral("On"), playback_panel);
    long_number_var->setObjectName(QStringLiteral("long_number_var"));
    long_number_var->setFocusPolicy(Qt::NoFocus);
    long_number_var->setChecked(false);
    playback_grid->addWidget(long_number_var, 1, 1, Qt::AlignLeft);
    playback_grid->addWidget(make_label(QStringLiteral("×"), playback_panel), 1, 2, Qt::AlignRight);
    _ln_mult_label = make_label(QStringLiteral("2.0"), playback_panel);
    _ln_mult_label->setObjectName(QStringLiteral("ln_mult_label"));
    set_char_width(_ln_mult_label, 4);
    playback_grid->addWidget(_ln_mult_label, 1, 3, Qt::AlignLeft);
    long_number_scale = new RealSlider(1.2, 4.0, 1000, playback_panel);
    long_number_scale->setObjectName(QStringLiteral("long_number_scale"));
    long_number_scale->setFixedWidth(160);
    connect(long_number_scale, &RealSlider::value_changed, this,
            &RSVPApp::_on_long_number_mult_changed);
    playback_grid->addWidget(long_number_scale, 1, 4, Qt::AlignLeft);
    long_number_scale->set_value(2.0);

    auto *buttons = make_row(QMargins(0, 6, 0, 6));
    buttons->setSpacing(4);
    prepare_button = make_button(QStringLiteral("Prepare"), "prepare_button", playback_panel);
    play_button = make_button(QStringLiteral("Play"), "play_button", playback_panel);
    pause_button = make_button(QStringLiteral("Pause"), "pause_button", playback_panel);
    back_button = make_button(QStringLiteral("Back"), "back_button", playback_panel);
    forward_button = make_button(QStringLiteral("Forward"), "forward_button", playback_panel);
    restart_button = make_button(QStringLiteral("Restart"), "restart_button", playback_panel);
    connect(prepare_button, &QPushButton::clicked, this, &RSVPApp::_prepare);
    connect(play_button, &QPushButton::clicked, this, &RSVPApp::_play);
    connect(pause_button, &QPushButton::clicked, this, &RSVPApp::_pause);
    connect(back_button, &QPushButton::clicked, this, &RSVPApp::_back);
    connect(forward_button, &QPushButton::clicked, this, &RSVPApp::_forward);
    connect(restart_button, &QPushButton::clicked, this, &RSVPApp::_restart);
    for (QPushButton *button :
         {prepare_button, play_button, pause_button, back_button, forward_button, restart_button})
        buttons->addWidget(button);
    buttons->addStretch(1);
    playback_grid->addLayout(buttons, 2, 0, 1, 5);
    panels->addWidget(playback_panel);

    // ---- Reader panel -------------------------------------------------------------------
    auto *reader_panel = new QGroupBox(QStringLiteral("Reader"), central);
    reader_panel->setObjectName(QStringLiteral("reader_panel"));
    auto *reader = new QVBoxLayout(reader_panel);
    reader->setContentsMargins(0, 0, 0, 0);
    reader->setSpacing(0);

    auto *position_row = make_row(QMargins(8, 8, 8, 4));
    position_row->addWidget(make_label(QStringLiteral("Position:"), reader_panel));
    position_row->addSpacing(8);
    progress_scale = new RealSlider(1, 1, 1, reader_panel);
    progress_scale->setObjectName(QStringLiteral("progress_scale"));
    connect(progress_scale, &RealSlider::value_changed, this, &RSVPApp::_on_progress_scale);
    position_row->addWidget(progress_scale, 1);
    position_row->addWidget(_make_progress_label(reader_panel));
    reader->addLayout(position_row);
    progress_scale->set_value(1);
    progress_scale->setEnabled(false);

    auto *status_row = make_row(QMargins(8, 0, 8, 0));
    status = make_label(QStringLiteral("Load or paste text, then Prepare."), reader_panel);
    status->setObjectName(QStringLiteral("status"));
    status->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    status_row->addWidget(status, 1);
    reader->addLayout(status_row);

    // The word area: a dark inner frame, 12 px inside its outer frame, with the word display
    // centred to the pixel. The display is wider than a narrow window; it is then cut evenly
    // on both sides and never makes the window wider.
    QFont mono_font(mono.first);
    mono_font.setPointSize(mono.second);
    mono_font.setStyleHint(QFont::TypeWriter);
    auto *word_area = new QWidget(reader_panel);
    word_area->setObjectName(QStringLiteral("word_area"));
    auto *word_area_layout = new QVBoxLayout(word_area);
    word_area_layout->setContentsMargins(12, 12, 12, 12);
    auto *word_inner = new CentringFrame(word_area);
    word_inner->setObjectName(QStringLiteral("word_area_inner"));
    {
        QPalette dark = word_inner->palette();
        dark.setColor(QPalette::Window, QColor(reader_bg));
        word_inner->setPalette(dark);
        word_inner->setAutoFillBackground(true);
    }
    word_text = new WordDisplay(mono_font);
    word_text->setObjectName(QStringLiteral("word_text"));
    word_inner->set_child(word_text);
    word_area_layout->addWidget(word_inner);
    reader->addSpacing(16);
    reader->addWidget(word_area, 1);
    reader->addSpacing(16);

    auto *context_header = make_row(QMargins(8, 4, 8, 2));
    _context_disclosure = new DisclosureLabel(system_font(13), reader_panel);
    _context_disclosure->setObjectName(QStringLiteral("context_disclosure"));
    connect(_context_disclosure, &DisclosureLabel::clicked, this, &RSVPApp::_toggle_context_panel);
    context_header->addWidget(_context_disclosure);
    context_header->addSpacing(6);
    context_header->addWidget(make_label(QStringLiteral("Context"), reader_panel));
    context_header->addStretch(1);
    context_header->addWidget(make_label(QStringLiteral("Lines:"), reader_panel));
    context_header->addSpacing(4);
    _context_lines_label = make_label(QString::number(_context_lines), reader_panel);
    _context_lines_label->setObjectName(QStringLiteral("context_lines_label"));
    _context_lines_label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    set_char_width(_context_lines_label, 3);
    context_header->addWidget(_context_lines_label);
    context_header->addSpacing(4);
    context_lines_scale =
        new RealSlider(CONTEXT_TEXT_LINES_MIN, CONTEXT_TEXT_LINES_MAX, 100, reader_panel);
    context_lines_scale->setObjectName(QStringLiteral("context_lines_scale"));
    context_lines_scale->setFixedWidth(160);
    connect(context_lines_scale, &RealSlider::value_changed, this,
            &RSVPApp::_on_context_lines_scale);
    context_header->addWidget(context_lines_scale);
    context_header->addSpacing(4);
    reader->addLayout(context_header);
    context_lines_scale->set_value(_context_lines);

    context_body = new QWidget(reader_panel);
    context_body->setObjectName(QStringLiteral("context_body"));
    auto *context_layout = new QVBoxLayout(context_body);
    context_layout->setContentsMargins(8, 0, 8, 4);
    context_text = new ContextView(system_font(12), context_body);
    context_text->setObjectName(QStringLiteral("context_text"));
    context_text->set_lines(_context_lines);
    context_layout->addWidget(context_text);
    reader->addWidget(context_body);
    _apply_context_panel_visibility();

    auto *bookmarks_row = make_row(QMargins(8, 6, 8, 4));
    auto *bookmarks_box = new QGroupBox(QStringLiteral("Bookmarks"), reader_panel);
    bookmarks_box->setObjectName(QStringLiteral("bookmarks_box"));
    auto *bookmarks = new QVBoxLayout(bookmarks_box);
    bookmarks->setContentsMargins(0, 0, 0, 0);
    bookmarks->setSpacing(0);
    auto *list_row = make_row(QMargins(4, 4, 4, 2));
    bookmark_listbox = new QListWidget(bookmarks_box);
    bookmark_listbox->setObjectName(QStringLiteral("bookmark_listbox"));
    bookmark_listbox->setFont(system_font(11));
    bookmark_listbox->setSelectionMode(QAbstractItemView::SingleSelection);
    bookmark_listbox->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    bookmark_listbox->setFocusPolicy(Qt::StrongFocus);
    // 4 rows high; down to 2 when the window is too low for everything.
    set_rows_high(bookmark_listbox, 2, 4, QFontMetrics(bookmark_listbox->font()).lineSpacing() + 2,
                  2 * bookmark_listbox->frameWidth());
    connect(bookmark_listbox, &QListWidget::doubleClicked, this,
            &RSVPApp::_on_bookmark_double_click);
    list_row->addWidget(bookmark_listbox, 1);
    bookmarks->addLayout(list_row);
    auto *bookmark_buttons = make_row(QMargins(4, 0, 4, 6));
    bookmark_buttons->setSpacing(4);
    mark_button = make_button(QStringLiteral("Mark…"), "mark_button", bookmarks_box);
    go_button = make_button(QStringLiteral("Go"), "go_button", bookmarks_box);
    remove_button = make_button(QStringLiteral("Remove"), "remove_button", bookmarks_box);
    bookmark_buttons->addWidget(mark_button);
    bookmark_buttons->addWidget(go_button);
    bookmark_buttons->addWidget(remove_button);
    connect(mark_button, &QPushButton::clicked, this, &RSVPApp::_bookmark_add_dialog);
    connect(go_button, &QPushButton::clicked, this, &RSVPApp::_bookmark_go_selected);
    connect(remove_button, &QPushButton::clicked, this, &RSVPApp::_bookmark_remove_selected);
    bookmark_buttons->addSpacing(12);
    auto *hint =
        make_label(QStringLiteral("Shortcut: b — mark   ·   double-click = go"), bookmarks_box);
    hint->setObjectName(QStringLiteral("bookmark_hint"));
    hint->setFont(system_font(10));
    set_text_colour(hint, QColor(0x66, 0x66, 0x66));
    bookmark_buttons->addWidget(hint);
    bookmark_buttons->addStretch(1);
    bookmarks->addLayout(bookmark_buttons);
    bookmarks_row->addWidget(bookmarks_box);
    reader->addLayout(bookmarks_row);

    auto *tip = make_label(TIP_TEXT, reader_panel);
    tip->setObjectName(QStringLiteral("tip"));
    tip->setFont(system_font(10));
    set_text_colour(tip, QColor(0x66, 0x66, 0x66));
    tip->setWordWrap(false);
    tip->setAlignment(Qt::AlignHCenter | Qt::AlignVCenter);
    // One line of 434 characters: it is cut at both sides rather than widen the window.
    tip->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    reader->addWidget(tip);
    reader->addSpacing(4);

    auto *credits_row = make_row(QMargins(0, 0, 0, 8));
    credits_row->addStretch(1);
    auto *credits = make_label(CREDITS, reader_panel);
    credits->setObjectName(QStringLiteral("credits"));
    credits->setFont(system_font(9));
    set_text_colour(credits, QColor(0x88, 0x88, 0x88));
    credits_row->addWidget(credits);
    credits_row->addSpacing(12);
    about_button = make_button(QStringLiteral("About…"), "about_button", reader_panel);
    connect(about_button, &QPushButton::clicked, this, &RSVPApp::_show_about);
    credits_row->addWidget(about_button);
    credits_row->addStretch(1);
    reader->addLayout(credits_row);

    panels->addWidget(reader_panel, 1);
    clip->set_content(central);
    setCentralWidget(clip);
    describe_for_screen_readers(*this);
}

} // namespace zelvo

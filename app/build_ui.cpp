// The widget tree of the main window: the source, playback and reader panels in a scroll area,
// each wired to the window's handlers.
#include "app/rsvp_app.h"

#include "app/accessibility.h"
#include "persistence/prefs_store.h"
#include "sources/open_source.h"
#include "ui/bookmarks_box.h"
#include "ui/centring_frame.h"
#include "ui/fonts.h"
#include "ui/panel_layout.h"
#include "ui/playback_panel.h"
#include "ui/reader_panel.h"
#include "ui/source_panel.h"
#include "ui/theme.h"
#include "ui/word_display.h"

#include <QFont>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QScrollArea>
#include <QScrollBar>
#include <QTextDocument>
#include <QVBoxLayout>

namespace zelvo {

void RSVPApp::_build_ui(const std::pair<QString, int> &mono)
{
    auto *central = new QWidget;
    central->setObjectName(QStringLiteral("central"));
    auto *panels = new QVBoxLayout(central);
    panels->setContentsMargins(PANELS_MARGINS);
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
    panels_scroll->verticalScrollBar()->installEventFilter(this);
    _apply_panels_margins();
    setCentralWidget(panels_scroll);
    describe_for_screen_readers(*this);
}

SourcePanel *RSVPApp::_build_source_panel(QWidget *parent)
{
    auto *panel = new SourcePanel(parent);
    _source_panel = panel;
    _source_disclosure = panel->disclosure();
    source_body = panel->body();
    text_in = panel->text_in();
    url_var = panel->url_var();
    // The same bound as for an address given on the command line (QLineEdit's own default).
    url_var->setMaxLength(MAX_URL_CHARACTERS);
    load_url_button = panel->load_url_button();
    open_pdf_button = panel->open_pdf_button();
    open_text_button = panel->open_text_button();

    connect(panel, &SourcePanel::toggle_requested, this, &RSVPApp::_toggle_source_panel);
    connect(panel, &SourcePanel::load_url_requested, this, &RSVPApp::_load_url);
    connect(panel, &SourcePanel::open_pdf_requested, this, &RSVPApp::_load_pdf);
    connect(panel, &SourcePanel::open_text_requested, this, &RSVPApp::_load_text_file);
    // Any change but the program's own makes the area's text the one to prepare again.
    connect(text_in->document(), &QTextDocument::contentsChanged, this, [this] {
        if (!_writing_paste_text)
            _loaded_text.reset();
    });
    _apply_source_panel_visibility();
    return panel;
}

PlaybackPanel *RSVPApp::_build_playback_panel(QWidget *parent)
{
    auto *panel = new PlaybackPanel(parent);
    _playback_panel = panel;
    wpm_scale = panel->wpm_scale();
    _wpm_label = panel->wpm_label();
    long_number_var = panel->long_number_var();
    long_number_scale = panel->long_number_scale();
    _ln_mult_label = panel->ln_mult_label();
    prepare_button = panel->prepare_button();
    play_button = panel->play_button();
    pause_button = panel->pause_button();
    back_button = panel->back_button();
    forward_button = panel->forward_button();
    restart_button = panel->restart_button();

    connect(panel, &PlaybackPanel::prepare_clicked, this, &RSVPApp::_prepare);
    connect(panel, &PlaybackPanel::play_clicked, this, &RSVPApp::_play);
    connect(panel, &PlaybackPanel::pause_clicked, this, &RSVPApp::_pause);
    connect(panel, &PlaybackPanel::back_clicked, this, &RSVPApp::_back);
    connect(panel, &PlaybackPanel::forward_clicked, this, &RSVPApp::_forward);
    connect(panel, &PlaybackPanel::restart_clicked, this, &RSVPApp::_restart);
    return panel;
}

ReaderPanel *RSVPApp::_build_reader_panel(QWidget *parent, const std::pair<QString, int> &mono)
{
    QFont word_font(mono.first);
    word_font.setPointSize(mono.second);
    word_font.setStyleHint(QFont::TypeWriter);
    auto *panel = new ReaderPanel(word_font, CONTEXT_TEXT_LINES_MIN, CONTEXT_TEXT_LINES_MAX,
                                  _context_lines, parent);
    _reader_panel = panel;
    progress_scale = panel->progress_scale();
    progress_label = panel->progress_label();
    status = panel->status();
    cancel_load_button = panel->cancel_load_button();
    word_area = panel->word_area();
    word_text = panel->word_text();
    _context_disclosure = panel->context_disclosure();
    _context_lines_label = panel->context_lines_label();
    context_lines_scale = panel->context_lines_scale();
    context_body = panel->context_body();
    context_text = panel->context_text();
    about_button = panel->about_button();

    // Over the empty display until the first Prepare: which document Ctrl+Shift+O goes on with.
    continue_hint = new QLabel(word_area);
    continue_hint->setObjectName(QStringLiteral("continue_hint"));
    continue_hint->setTextFormat(Qt::PlainText);
    continue_hint->setAlignment(Qt::AlignCenter);
    continue_hint->setWordWrap(true);
    continue_hint->setFont(system_font(14));
    mark_quiet(continue_hint, QuietText::Hint);
    continue_hint->setAttribute(Qt::WA_TransparentForMouseEvents);
    continue_hint->hide();
    word_area->set_fit([this](QSize area) {
        _fit_word_display(area);
        continue_hint->setGeometry(QRect(QPoint(), area));
    });
    connect(panel, &ReaderPanel::position_changed, this, &RSVPApp::_on_progress_scale);
    connect(panel, &ReaderPanel::cancel_requested, this, &RSVPApp::_cancel_load);
    connect(panel, &ReaderPanel::context_toggle_requested, this, &RSVPApp::_toggle_context_panel);
    connect(panel, &ReaderPanel::context_lines_changed, this, &RSVPApp::_on_context_lines_scale);
    connect(panel, &ReaderPanel::context_double_clicked, this, &RSVPApp::_on_context_double_click);
    connect(panel, &ReaderPanel::about_requested, this, &RSVPApp::_show_about);
    _apply_context_panel_visibility();
    _wire_bookmarks_box(panel->bookmarks_box());
    return panel;
}

void RSVPApp::_wire_bookmarks_box(BookmarksBox *box)
{
    bookmark_listbox = box->bookmark_listbox();
    mark_button = box->mark_button();
    go_button = box->go_button();
    remove_button = box->remove_button();
    connect(box, &BookmarksBox::mark_requested, this, &RSVPApp::_bookmark_add_dialog);
    connect(box, &BookmarksBox::go_requested, this, &RSVPApp::_bookmark_go_selected);
    connect(box, &BookmarksBox::remove_requested, this, &RSVPApp::_bookmark_remove_selected);
    connect(box, &BookmarksBox::row_double_clicked, this, &RSVPApp::_on_bookmark_double_click);
}

void RSVPApp::_fit_word_display(QSize area)
{
    // The panels keep the scroll bar's room while it is hidden (_apply_panels_margins): the
    // width, and with it the font and the panels' height, does not depend on whether the bar
    // shows, so the bar cannot come and go for ever as the font changes.
    word_text->fit_to_width(area.width());
}

} // namespace zelvo

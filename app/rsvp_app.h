#pragma once

#include "core/prepare_text.h"
#include "core/progress.h"
#include "core/reading_options.h"
#include "core/text_marks.h"
#include "core/tokenizer.h"
#include "persistence/bookmarks.h"
#include "persistence/geometry.h"
#include "persistence/prefs_writer.h"
#include "persistence/reading_places.h"
#include "persistence/reading_settings.h"
#include "sources/loaders.h"
#include "sources/parse_job.h"
#include "ui/about_picture.h"
#include "ui/reader_panel.h"
#include "ui/theme.h"

#include <QElapsedTimer>
#include <QMainWindow>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <QMargins>

class QAction;
class QCheckBox;
class QDragEnterEvent;
class QDragMoveEvent;
class QDropEvent;
class QLabel;
class QLineEdit;
class QMenu;
class QModelIndex;
class QPlainTextEdit;
class QPushButton;
class QScrollArea;
class QTimer;

namespace zelvo {

/// Around the panels: each panel 8 px from the sides and 4 px above and below, 8 px between two.
inline constexpr QMargins PANELS_MARGINS(8, 4, 8, 4);

class BookmarkList;
class BookmarksBox;
class CentringFrame;
class ContextView;
class LatestWork;
class LoadJob;
class LoadSession;
class DisclosureLabel;
class Dialogs;
class PlaybackPanel;
class RealSlider;
class SourcePanel;
class WordDisplay;
class ReadingSession;
class RSVPAppPeer;

/// Texts up to this many UTF-16 units are prepared on the window's thread, in about a
/// millisecond; longer ones on a worker.
inline constexpr qsizetype PREPARE_IN_PLACE_UNITS = qsizetype(1) << 17;

/// DEFAULT_GEOMETRY as a size.
inline constexpr int DEFAULT_WIDTH = 900;
inline constexpr int DEFAULT_HEIGHT = 640;

/// A pause, seek or step writes the reading position this long after the last of a burst, so
/// that dragging the position slider or holding an arrow key makes one write, not one per word.
inline constexpr int POSITION_SAVE_DELAY_MS = 500;
/// While playing, the reading position is written at most this often.
inline constexpr qint64 POSITION_SAVE_WHILE_PLAYING_MS = 30'000;

/// The application's id: the desktop entry's name and the icon's, on Linux.
extern const QString APP_ID;
/// Tells the desktop which entry the program's windows belong to, so that docks and Wayland
/// sessions show its name and icon. Call once the application object exists.
void set_desktop_identity();

/// What a book calls itself: "Title — Author", the title alone without an author, empty
/// without a title.
QString book_name(const QString &title, const QString &author);

/// The speed keys change the speed by this many words per minute.
inline constexpr int WPM_KEY_STEP = 10;

/// The live window's geometry string: its frame's screen position and its client size, so that
/// moving the frame there and sizing the client puts it back. No value below 720 x 520.
std::optional<std::string> normalize_geometry_from_window(QWidget *window);

/// The main window: it builds the panels and wires them to the reading session, the loaders
/// and the stores. Its operations, under the names the design gives them, are the event
/// handlers, and playback's hand on to the session; its state is its own.
///
/// The definition is split by concern: rsvp_app.cpp (start-up, status, source panel),
/// build_ui.cpp (the panels, built and wired), playback.cpp (the session's operations and
/// what the window shows of them),
/// reader_display.cpp (word display and context panel, and the bookmark list that Prepare
/// loads and shows: _load_doc_bookmarks, _refresh_bookmark_list), loaders.cpp (the three text
/// sources), bookmarks.cpp (the bookmark commands and their saving), shortcuts.cpp (the keys),
/// menus.cpp (the menu bar and the About dialog), geometry.cpp (the window's geometry and its
/// close), progress.cpp (the progress readout), positions.cpp (remembered reading positions),
/// recent.cpp (recent sources and Continue Reading), settings.cpp (the reading options kept
/// across restarts), reading_menu.cpp (the Reading menu).
class RSVPApp : public QMainWindow
{
    Q_OBJECT
    friend class RSVPAppPeer; // the tests' one inside view
public:
    /// dialogs answers every modal dialog; without one the window uses the real ones.
    explicit RSVPApp(Dialogs *dialogs = nullptr);
    ~RSVPApp() override;

    // --- start-up and layout ---
    /// The monospace family for the word display, chosen from root's installed families.
    static std::pair<QString, int> _pick_mono_font(QWidget *root, int size = 52);
    void _build_ui(const std::pair<QString, int> &mono);
    /// The panels of the widget tree, each built, wired to the window's handlers and returned
    /// unplaced; the bookmarks box comes with the reader panel.
    SourcePanel *_build_source_panel(QWidget *parent);
    PlaybackPanel *_build_playback_panel(QWidget *parent);
    ReaderPanel *_build_reader_panel(QWidget *parent, const std::pair<QString, int> &mono);
    void _wire_bookmarks_box(BookmarksBox *box);
    /// Fits the word display's font to the word area's width.
    void _fit_word_display(QSize area);
    /// With no saved geometry: the window as tall as its content, as far as the screen allows.
    void _fit_first_start_height();
    void _set_status(const QString &msg);
    void _apply_source_panel_visibility();
    void _toggle_source_panel();
    void _collapse_source_for_reading();

    // --- reader state and playback ---
    /// Makes the paste area's text (or the loaded text) ready: at once when it is short, else
    /// on a worker while the event loop turns; a newer Prepare or load drops its result.
    void _prepare();
    /// Prepare's second half, for a text made ready: pauses, takes it as the new document,
    /// loads its bookmarks and shows its first word; then plays if Play waited for it.
    void _prepare_document(PreparedText prepared);
    void _play();
    void _pause();
    void _toggle_play();
    void _tick();
    void _back();
    void _forward();
    void _restart();
    void _configure_progress_scale_range();
    void _on_progress_scale(const QString &value);
    /// Goes to the word at index as a seek does: pauses, shows it, "Word {pos} of {count}".
    /// Nothing at all while nothing is prepared.
    void _seek_to_index(qsizetype index);
    void _go_to_first_word();
    void _go_to_last_word();
    void _go_to_previous_sentence();
    void _go_to_next_sentence();
    /// Moves the speed slider by delta words per minute, held to its range, as a drag would.
    void _change_speed(double delta);
    /// The delay of the word on screen, from the three pacing controls as they stand now.
    int _delay_ms() const;

    // --- word display and context panel ---
    void _show_current_word();
    void _clear_display();
    void _update_context_display();
    void _scroll_context_to_center_current();
    void _apply_context_panel_visibility();
    void _toggle_context_panel();
    void _on_context_lines_scale(const QString &value);

    // --- text sources (loaders.cpp) ---
    void _load_url();
    /// Puts url into the URL field and loads it; an address longer than the field holds is
    /// refused with a message, never cut.
    void _load_url_from(const QString &url);
    void _load_pdf();
    void _load_text_file();
    /// The one open dialog for both kinds of file (Ctrl+O).
    void _open_file();
    /// The PDF loader, the EPUB loader and the text loader for a path chosen already.
    void _load_pdf_path(const QString &path);
    void _load_epub_path(const QString &path);
    void _load_text_path(const QString &path);
    /// A local file through the PDF loader when it has the PDF signature, through the EPUB
    /// loader when it is a book (file_is_epub), else as text.
    void _open_local_file(const QString &path);
    /// A command-line argument or a dropped link: a web address goes into the URL field and
    /// through "Load URL", anything else is a local file.
    void _open_source(const QString &argument);
    /// The program's arguments: none opens nothing, one opens that source, more are refused.
    void _open_arguments(const QStringList &arguments);

    // --- loads in progress (load_session.cpp) ---
    /// Whether one of the loaders is at work (reading, or showing its failure). While it
    /// reads, nothing the user does reaches the window but Esc and the "Cancel" button.
    bool _load_running() const;
    /// Ends the running load; everything stays as it was before, and the status reads
    /// "Loading cancelled.".
    void _cancel_load();

    // --- bookmarks of the current document (loaded and listed in reader_display.cpp, changed
    //     in bookmarks.cpp) ---
    void _load_doc_bookmarks();
    void _refresh_bookmark_list();
    /// Saves one change to the current document's bookmarks, made to what the file holds then,
    /// and reports done, or why it was not saved; before any Prepare, reports done alone.
    void _save_doc_bookmarks(
        const std::function<void(Prefs &, const std::string &doc_fp, long long words)> &change,
        const QString &done);
    void _bookmark_add_dialog();
    void _bookmark_go_selected();
    void _on_bookmark_double_click(const QModelIndex &row);
    void _bookmark_remove_selected();
    /// Puts back the bookmark that Remove took last, once, while its document is prepared.
    void _undo_bookmark_remove();
    /// Enables the menu's undo item while there is a removal of this document to undo.
    void _update_undo_remove_action();

    // --- shortcuts (shortcuts.cpp), menu bar and About dialog (menus.cpp) ---
    void _setup_shortcuts();
    /// Whether the keyboard focus is where the user types: the paste area or a one-line entry.
    bool _typing_focus() const;
    /// Key handlers: each acts unless the user is typing, and answers whether it took the key.
    bool _on_space();
    bool _on_left();
    bool _on_right();
    bool _on_bookmark_key();
    bool _on_up();
    bool _on_down();
    bool _on_home();
    bool _on_end();
    bool _on_page_up();
    bool _on_page_down();
    bool _on_delete();
    bool _on_undo();
    bool _on_escape();
    /// Ctrl+Return: prepares wherever the focus is.
    bool _prepare_key();
    /// Opens the source panel if needed and puts the typing focus into the URL field.
    void _focus_url_field();
    /// Closes the window through its close handler, which saves the settings.
    void _quit();
    void _build_menu();
    void _build_file_menu();
    /// The Reading menu (reading_menu.cpp): the options that change what is shown and its pace.
    void _build_reading_menu();
    /// Changes the session's reading options as change says, and keeps them for the next start.
    void _change_reading_options(const std::function<void(ReadingOptions &)> &change);
    void _show_about();
    /// Opens the "Keyboard Shortcuts" window, or brings the open one forward.
    void _show_keyboard_shortcuts();

    // --- chapters and Go to (navigation.cpp) ---
    void _build_chapters_menu();
    /// Lists the chapters of the prepared document, the current one checked.
    void _rebuild_chapters_menu();
    /// The prepared document's chapters, or none when it has none (or another was prepared).
    const std::vector<Chapter> &_current_chapters() const;
    /// The same for a PDF's first words of its pages.
    const std::vector<qsizetype> &_current_page_first_words() const;
    void _next_chapter();
    void _previous_chapter();
    /// Ctrl+G: asks for a word number, a percentage or a page, and goes there as a seek does.
    void _go_to_dialog();

    // --- progress readout (progress.cpp) ---
    /// Has the readout follow the speed slider, the long-number check box and its factor.
    void _bind_progress_readout();
    void _on_pacing_changed();
    /// "1,234 / 5,644 · 22% · 14 min left" for the word on screen; empty with no words.
    void _update_progress_label();

    // --- remembered reading positions (positions.cpp) ---
    void _setup_position_saving();
    /// Reads the prepared document's stored position; word 1 of a Prepare is not yet one.
    void _load_doc_position();
    /// Writes the current position under the document's fingerprint now, if it changed since
    /// the last write.
    void _save_doc_position();
    /// Writes it after delay_ms, so that a drag or a run of steps makes one write.
    void _schedule_position_save(int delay_ms);
    /// The change that stores the current position, for a save of its own or the close's one
    /// save; none when the position has not changed.
    PrefsChange _doc_position_change();
    void _go_to_last_position();
    /// Goes to where the prepared document was left, if it was left beyond word 1, and says so
    /// after the ready text; called by every Prepare.
    void _resume_doc_position();
    void _go_to_furthest_position();
    /// Offers "Go to furthest position" while the furthest place lies beyond the current one.
    void _update_furthest_action();
    /// A double-click on the context text, at a position of its text (UTF-16 units).
    void _on_context_double_click(int position);

    // --- recent sources of the File menu (recent.cpp) ---
    void _rebuild_recent_menu();
    /// Records a successful load as the most recent source, with the fingerprint it gave; when
    /// it was reopened from the recent list, goes on where the reader left it.
    void _remember_source(SourceKind kind, const QString &source, const QString &title = {});
    void _open_recent(const RecentSource &source);
    /// Opens the most recent source, which then goes on at its place.
    void _continue_reading();
    /// Enables "Continue Reading" while the most recent source still exists; before any
    /// Prepare, the word area names it.
    void _update_continue_reading();

    // --- reading options that survive a restart (settings.cpp) ---
    /// Sets the speed and long-number controls to the stored values; the start writes nothing.
    void _restore_reading_settings(const Prefs &prefs);
    /// A control changed: written at once, or at most once a second while it keeps changing.
    void _on_reading_settings_changed();
    /// Makes the word display's font one step larger (step > 0) or smaller (step < 0), from
    /// WORD_SIZE_MIN up to what lets all columns fit; a step of 0 goes back to 100 %.
    void _change_word_size(double step);
    /// Runs `change`, then puts the word display back where it was on screen.
    void _keep_word_still(const std::function<void()> &change);
    void _apply_panels_margins();
    void _toggle_full_screen();
    void _enter_full_screen();
    void _leave_full_screen();
    /// Makes `theme` the window's colours and remembers it.
    void _set_theme(ThemeName theme);
    void _apply_theme();
    void _save_reading_settings();
    /// The change that stores the options that differ from the file; none when none does.
    PrefsChange _reading_settings_change();

    // --- drag and drop (drops.cpp) ---
    void _setup_drops();
    /// Whether a drag may be dropped here now, and the action it would take.
    bool _accept_drag(QDropEvent *event);
    /// Loads what was dropped, once the drop itself has been answered.
    void _on_drop(QDropEvent *event);
    /// Takes drags from other programs over the paste area and the URL field, which would
    /// otherwise insert the text where it fell; whether the event was taken.
    bool _filter_drop_event(QObject *watched, QEvent *event);

    // --- reader state: the reading session, and the flag under which the window's own moves
    //     of the position slider are not taken for the user's seeks ---
    /// Shows what the session says: its word, its status, and a new document's bookmarks and
    /// place; keeps the position saved as the session moves.
    void _bind_reading_session();

    // --- window geometry, restored and tracked with the geometry rules ---
    /// Binds the configure events, schedules the one idle restore and takes the close request.
    void _bind_window_geometry();
    void _apply_saved_geometry();
    /// Moves a saved place that is not at least half on a screen onto the primary screen.
    void _keep_on_a_screen(QPoint &frame, QSize &size) const;
    void _schedule_geometry_snapshot(QEvent *event);
    void _flush_geometry_snapshot();
    /// Saves the context settings and the geometry in one write, then destroys the window.
    void _on_close();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void dragEnterEvent(QDragEnterEvent *event) override;
    void dragMoveEvent(QDragMoveEvent *event) override;
    void dropEvent(QDropEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    void moveEvent(QMoveEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    // --- start-up and layout ---
    std::pair<QString, int> _mono;
    /// How many more times the first height may be fitted while the frame is still unknown.
    int _first_start_refits = 8;

    // --- loads in progress ---
    /// The limits of the children that read documents, and how many share a PDF (0: one per
    /// core for a large document).
    WorkerLimits _worker_limits;
    int _pdf_workers = 0;
    /// The running load, if any.
    LoadSession *_session = nullptr;

    // --- shortcuts (shortcuts.cpp), menu bar and About dialog (menus.cpp) ---
    /// The About picture's file; tests point it elsewhere.
    QString _about_picture_path = zelvorane_model_png();

    // --- chapters and Go to (navigation.cpp): what the last load found in its text, kept for
    //     the document it prepared ---
    std::vector<Chapter> _chapters;
    std::vector<qsizetype> _page_first_words;
    QString _marks_doc_fp;
    QMenu *chapters_menu = nullptr;

    // --- progress readout (progress.cpp) ---
    /// The word count and the count of their parts the readout's width was fitted to.
    qsizetype _progress_fitted_for = -1;
    qsizetype _progress_fitted_parts = -1;
    qsizetype _progress_fitted_chapters = 0;

    // --- remembered reading positions (positions.cpp) ---
    /// The position stored for the prepared document when it was prepared.
    std::optional<long long> _last_position;
    /// The document and position last written, or the Prepare's word 1.
    std::optional<std::pair<QString, qsizetype>> _saved_position;
    /// Set when the position left _saved_position since, even if it came back to it.
    bool _position_moved = false;
    QTimer *_position_save_timer = nullptr;
    /// Time since the last position write, which playback repeats every 30 s.
    QElapsedTimer _position_clock;
    /// How often playback writes the position; tests shorten it.
    qint64 _position_save_interval_ms = POSITION_SAVE_WHILE_PLAYING_MS;
    QAction *last_position_action = nullptr;
    QAction *undo_remove_action = nullptr;
    /// The bookmark Remove took last and its document, until it is put back.
    std::optional<Bookmark> _removed_bookmark;
    QString _removed_bookmark_doc_fp;
    QAction *furthest_position_action = nullptr;
    /// The furthest word shown of the prepared document, with the stored one; -1 before any.
    qsizetype _furthest_position = -1;

    // --- recent sources (recent.cpp) ---
    QMenu *recent_menu = nullptr;
    /// The recent source being reopened, until its load succeeds.
    std::optional<RecentSource> _reopening;
    QAction *continue_action = nullptr;
    QAction *full_screen_action = nullptr;
    /// The word area's line before any Prepare: the most recent document and the key.
    QLabel *continue_hint = nullptr;

    // --- reading options that survive a restart ---
    /// The options as the file holds them, as far as this window knows.
    ReadingSettings _saved_settings;
    QTimer *_settings_save_timer = nullptr;
    /// The word display's size in percent of its normal size.
    double _word_size = WORD_SIZE_DEFAULT;
    ThemeName _theme = ThemeName::System;
    bool _full_screen = false;
    Qt::WindowStates _state_before_full_screen;
    struct ShownBeforeFullScreen
    {
        bool menu_bar = true;
        bool source_panel = true;
        bool playback_panel = true;
    } _shown_before_full_screen;
    QList<QAction *> _theme_actions; // the View menu's theme items, one checked
    /// File > "Clean Up Text": read at the start of each load.
    QAction *clean_up_action = nullptr;
    /// Time since the last write of the options.
    QElapsedTimer _settings_clock;

    // --- reader state: the reading session, and the flag under which the window's own moves
    //     of the position slider are not taken for the user's seeks ---
    ReadingSession *_reading = nullptr;
    bool _progress_suppress = false;
    /// The text being made ready on a worker, for a Prepare or a load: only the newest counts.
    LatestWork *_preparing = nullptr;
    /// Texts up to this many UTF-16 units are prepared at once: a worker would cost more.
    qsizetype _prepare_in_place_limit = PREPARE_IN_PLACE_UNITS;
    /// Play was pressed while the text was being made ready: it plays once it is.
    bool _play_when_prepared = false;
    /// The current document's bookmarks, in bookmark order.
    std::vector<Bookmark> _bookmarks;
    /// Counts the documents whose bookmarks were asked for: a long list read on a worker
    /// is taken only while its document is still the current one.
    std::uint64_t _bookmarks_generation = 0;
    /// The text a loader put into the paste area, exactly as loaded, until the user edits the
    /// area; Prepare reads it instead of the area (see _prepare).
    std::optional<QString> _loaded_text;
    /// Where the blocks of the source of _loaded_text end, for its paragraph ends.
    std::vector<qsizetype> _loaded_paragraph_ends;
    /// Set while a loader shows its failure.
    bool _loading = false;

    // --- window geometry, restored and tracked with the geometry rules ---
    std::optional<std::string> _saved_geometry;
    std::optional<int> _geom_save_after;
    std::optional<std::string> _last_stable_geometry;
    /// The snapshot timer: one-shot, restarted by every configure event.
    QTimer *_geom_timer = nullptr;

    // --- panels ---
    bool _context_panel_open = true;
    int _context_lines = 9;
    bool _source_panel_open = true;
    SourcePanel *_source_panel = nullptr;
    PlaybackPanel *_playback_panel = nullptr;
    ReaderPanel *_reader_panel = nullptr;

    // --- widgets ---
    /// Holds the three panels; scrolls them when the window is lower than they need.
    QScrollArea *panels_scroll = nullptr;
    // The panels' controls, which the panels own: taken from them once they are built.
    QWidget *source_body = nullptr;
    DisclosureLabel *_source_disclosure = nullptr;
    QPlainTextEdit *text_in = nullptr;
    QLineEdit *url_var = nullptr;
    QPushButton *load_url_button = nullptr;
    QPushButton *open_pdf_button = nullptr;
    QPushButton *open_text_button = nullptr;

    RealSlider *wpm_scale = nullptr;
    QLabel *_wpm_label = nullptr;
    QCheckBox *long_number_var = nullptr;
    RealSlider *long_number_scale = nullptr;
    QLabel *_ln_mult_label = nullptr;
    QPushButton *prepare_button = nullptr;
    QPushButton *play_button = nullptr;
    QPushButton *pause_button = nullptr;
    QPushButton *back_button = nullptr;
    QPushButton *forward_button = nullptr;
    QPushButton *restart_button = nullptr;

    RealSlider *progress_scale = nullptr;
    QLabel *progress_label = nullptr;
    QLabel *status = nullptr;
    /// Shown while a load runs, beside the status line.
    QPushButton *cancel_load_button = nullptr;
    WordDisplay *word_text = nullptr;
    /// The dark frame around the word display, which the display's font is fitted to.
    CentringFrame *word_area = nullptr;
    DisclosureLabel *_context_disclosure = nullptr;
    QLabel *_context_lines_label = nullptr;
    RealSlider *context_lines_scale = nullptr;
    QWidget *context_body = nullptr;
    ContextView *context_text = nullptr;
    BookmarkList *bookmark_listbox = nullptr;
    QPushButton *mark_button = nullptr;
    QPushButton *go_button = nullptr;
    QPushButton *remove_button = nullptr;
    QPushButton *about_button = nullptr;

    // --- the window's own helpers ---

    /// Sets the status and has it drawn at once, before a loader blocks the event loop.
    void _show_status_now(const QString &msg);
    /// Shows the start status at once, starts holding the user's input back and starts job,
    /// whose progress and result the window then shows; out_of_memory is the loader's message
    /// for running out of memory.
    void _start_load(const QString &start_status, const QString &box_title,
                     const QString &failure_status, const char *out_of_memory, SourceKind kind,
                     const QString &where, std::unique_ptr<LoadJob> job);
    void _end_load();
    void _show_load_progress(qint64 done, qint64 total, ProgressUnit unit);
    /// Ends the running load with its result: the success path (the paste area filled over a
    /// few turns of the event loop, then Prepare) or the error box and failure status.
    void _load_finished(const LoadResult &result);
    /// Replaces the paste area's whole content with what it shows of a loaded text, and keeps
    /// the text itself for Prepare.
    void _replace_paste_text(const QString &text);
    /// A loaded text with what Prepare and the paste area take of it.
    struct LoadedText
    {
        QString text;
        PreparedText prepared;
        QString view; ///< what the paste area shows
        /// What a book calls itself, "Title — Author"; empty for other sources.
        QString book_name;
        std::vector<Chapter> chapters;
        /// A PDF's first word of each page.
        std::vector<qsizetype> page_first_words;
        /// Where the source's blocks end in text (see LoadResult).
        std::vector<qsizetype> paragraph_ends;
    };
    /// The fingerprint, word list and paste area view of a load's text; no value, with error
    /// set, when the load failed or running out of memory on the way. Touches nothing of the
    /// window: it runs on a worker.
    static std::optional<LoadedText> _take_loaded_text(const LoadResult &result,
                                                       const char *out_of_memory, QString &error);
    /// A load's text made ready, or its error, into the window.
    void _take_load(std::optional<LoadedText> loaded, const QString &error);
    /// Set while the program itself writes the paste area, whose edits drop _loaded_text.
    bool _writing_paste_text = false;
    /// The row selected in the bookmark list, if any.
    std::optional<std::size_t> _selected_bookmark_row() const;

    std::unique_ptr<Dialogs> _own_dialogs;
    Dialogs *_dialogs;

    // --- the preferences file (rsvp_app.cpp) ---
    /// Saves change; done is the status of the command the user gave, if any, which then says
    /// whether it was saved. then runs once the save is made.
    void _save_prefs(PrefsChange change, const QString &done = QString(),
                     std::function<void()> then = {});
    /// Destroyed before the window's QObject: it waits for its saves, whose results go to it.
    std::unique_ptr<PrefsWriter> _prefs_writer;
};

} // namespace zelvo

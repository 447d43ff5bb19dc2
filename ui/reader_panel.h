#pragma once

#include <QGroupBox>
#include <QString>

class QFont;
class QHBoxLayout;
class QLabel;
class QLayout;
class QPushButton;

namespace zelvo {

class BookmarksBox;
class CentringFrame;
class ContextView;
class DisclosureLabel;
class RealSlider;
class WordDisplay;
struct ThemeColours;

/// The credits line under the reader panel.
extern const QString CREDITS;
/// The one-line tip under the bookmarks box.
extern const QString TIP_TEXT;

/// The "Reader" panel, from the top: the position slider and its readout, the status line with
/// the "Cancel" button of a load, the word area, the context header and text, the bookmarks
/// box, the tip and the credits row. The word area takes whatever height the panel has to
/// spare. It shows what it is given and signals what the user does.
class ReaderPanel : public QGroupBox
{
    Q_OBJECT
public:
    /// word_font is the word display's font at its largest; the context text is `lines` high,
    /// and its slider goes from lines_min to lines_max.
    ReaderPanel(const QFont &word_font, int lines_min, int lines_max, int lines,
                QWidget *parent = nullptr);

    void set_status(const QString &text);
    /// The readout beside the position slider; empty shows nothing.
    void set_progress_text(const QString &text);
    /// Makes the readout as wide as the widest text it is going to show, so that a new text
    /// repaints the readout alone.
    void fit_progress_readout(const QString &widest);
    /// Shows the context text or only its header, with the triangle to match.
    void set_context_open(bool open);
    /// Leaves only the position row, the word area and an open context panel on show, for
    /// full screen; false puts the rest back as it was.
    void set_reading_only(bool reading_only);
    /// Gives the areas with colours of their own (the word area, the context text and the quiet
    /// texts) theirs in `colours`; a new application palette does it by itself.
    void apply_theme(const ThemeColours &colours);

    RealSlider *progress_scale() const noexcept { return m_progress_scale; }
    QLabel *progress_label() const noexcept { return m_progress_label; }
    QLabel *status() const noexcept { return m_status; }
    QPushButton *cancel_load_button() const noexcept { return m_cancel_load_button; }
    /// The dark frame around the word display; its fitting step starts as fitting the
    /// display's font to the frame's width.
    CentringFrame *word_area() const noexcept { return m_word_area; }
    WordDisplay *word_text() const noexcept { return m_word_text; }
    DisclosureLabel *context_disclosure() const noexcept { return m_context_disclosure; }
    QLabel *context_lines_label() const noexcept { return m_context_lines_label; }
    RealSlider *context_lines_scale() const noexcept { return m_context_lines_scale; }
    QWidget *context_body() const noexcept { return m_context_body; }
    ContextView *context_text() const noexcept { return m_context_text; }
    BookmarksBox *bookmarks_box() const noexcept { return m_bookmarks_box; }
    QPushButton *about_button() const noexcept { return m_about_button; }

Q_SIGNALS:
    /// Every change of the position slider, by the user or the program, with its value as
    /// text (the word's number, from 1).
    void position_changed(const QString &value);
    /// A click on the context triangle.
    void context_toggle_requested();
    /// Every change of the context lines slider, with its value as text.
    void context_lines_changed(const QString &value);
    /// A double-click on the context text, at a position of its text (UTF-16 units).
    void context_double_clicked(int position);
    void about_requested();
    void cancel_requested();

private:
    QHBoxLayout *build_position_row();
    QHBoxLayout *build_status_row();
    QWidget *build_word_area(const QFont &word_font);
    QHBoxLayout *build_context_header(int lines_min, int lines_max, int lines);
    QWidget *build_context_body(int lines);
    QWidget *build_tip();
    QHBoxLayout *build_credits_row();
    void show_context_lines();

protected:
    void changeEvent(QEvent *event) override;

private:
    RealSlider *m_progress_scale = nullptr;
    QLabel *m_progress_label = nullptr;
    QLabel *m_status = nullptr;
    QPushButton *m_cancel_load_button = nullptr;
    CentringFrame *m_word_area = nullptr;
    WordDisplay *m_word_text = nullptr;
    DisclosureLabel *m_context_disclosure = nullptr;
    QLabel *m_context_lines_label = nullptr;
    RealSlider *m_context_lines_scale = nullptr;
    QWidget *m_context_body = nullptr;
    ContextView *m_context_text = nullptr;
    BookmarksBox *m_bookmarks_box = nullptr;
    QPushButton *m_about_button = nullptr;
    QHBoxLayout *m_status_row = nullptr;
    QHBoxLayout *m_context_header = nullptr;
    QList<const QLayout *> m_reading_only_hides;
    bool m_reading_only = false;
};

} // namespace zelvo

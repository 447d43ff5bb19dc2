#pragma once

#include <QDialog>
#include <QPoint>
#include <QRect>
#include <QSize>
#include <QString>

class QLayout;
class QTextEdit;

namespace zelvo {

/// The About dialog's text: ten lines joined by line feeds, no line feed after the last. The
/// headings "Author" (line 5) and "Reference" (line 9) are the first places of their words.
extern const QString ABOUT_TEXT;

/// Stands in for the About picture when there is none.
extern const QString ABOUT_PICTURE_MISSING;

/// Where a dialog that asks for size requested goes over a main window whose client area lies
/// at main on the screen: centred, each half floored (also below zero), and a coordinate
/// below 0 taken as 0.
QPoint about_dialog_position(const QRect &main, const QSize &requested);

/// The About dialog: the program's name and description, the About picture with its caption,
/// and ABOUT_TEXT read-only with its two headings bold; OK and Escape close it. Not modal, and
/// it deletes itself once closed.
class AboutDialog : public QDialog
{
public:
    /// picture_path: the About picture's file (zelvorane_model_png() in the program).
    AboutDialog(const QString &picture_path, QWidget *parent);

    /// Moves the dialog over the middle of main (see about_dialog_position), once its pending
    /// layout has run; only the position is set.
    void place_over(const QWidget &main);

    /// 50 ms from now, forces the keyboard focus into the dialog if it is still open.
    void force_focus_soon();

    QTextEdit *text_area() const noexcept { return m_text; }

private:
    // The content frame: name, description, picture block and text area, top to bottom.
    QWidget *build_content(const QString &picture_path);
    QWidget *build_picture_block(const QString &picture_path, QWidget *parent);
    QTextEdit *build_text_area(QWidget *parent);
    // The row under the content frame with the one OK button, centred.
    QLayout *build_button_row();

    QTextEdit *m_text = nullptr;
};

} // namespace zelvo

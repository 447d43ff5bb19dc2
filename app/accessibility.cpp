// What a screen reader says about each control of the main window, in one place.
#include "app/accessibility.h"

#include "ui/context_view.h"
#include "ui/disclosure_label.h"
#include "ui/real_slider.h"
#include "ui/word_display.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QSlider>

namespace zelvo {

namespace {

// Overload for plain widgets. The name is set on each call and replaces an earlier one; the
// description is optional, so a control whose name says enough is passed without it. The widget is
// used unchecked and must not be null, which the lookups below assert.
void describe(QWidget *widget, const QString &name, const QString &description = QString())
{
    widget->setAccessibleName(name);
    // An empty description is skipped, not written, so one that the widget already has stays in
    // place.
    if (!description.isEmpty())
        widget->setAccessibleDescription(description);
}

// The slider inside is what takes the user's input, so it carries the texts.
void describe(RealSlider *slider, const QString &name, const QString &description)
{
    // The inner slider is not itself a RealSlider, so this picks the overload above and does not
    // call itself.
    describe(slider->slider(), name, description);
}

// Each control by its object name, which every control of the window has.
QWidget *widget(QWidget &window, const char *name)
{
    // The search goes through all descendants, not just direct children, so the panel a control
    // sits in does not matter.
    auto *found = window.findChild<QWidget *>(QLatin1String(name));
    // The names here must match the object names given where the widgets are built; a mismatch
    // stops a build with assertions on at this point.
    Q_ASSERT(found);
    return found;
}
// Returns the RealSlider type so that describe() picks the overload that reaches the inner slider.
// Through widget() the static type would be QWidget, and the texts would land on the outer
// control.
RealSlider *slider(QWidget &window, const char *name)
{
    auto *found = window.findChild<RealSlider *>(QLatin1String(name));
    Q_ASSERT(found);
    return found;
}

} // namespace

// Needs the finished tree: _build_ui creates its central widget without a parent, so the panels
// inside can be found from the window only after the scroll area has taken it.
void describe_for_screen_readers(QWidget &w)
{
    describe(widget(w, "panels_scroll"), QStringLiteral("Panels"),
             QStringLiteral("The source, playback and reader panels; scrolls when the window "
                            "is too low for all of them."));
    // The one lookup that accepts a missing widget: without a group box of this name, the step is
    // skipped.
    if (auto *panel = w.findChild<QGroupBox *>(QStringLiteral("source_panel")))
        describe(panel, QStringLiteral("Source"));
    describe(widget(w, "source_disclosure"), QStringLiteral("Source panel"),
             QStringLiteral("Shows or hides the paste area and the web URL field."));
    describe(widget(w, "text_in"), QStringLiteral("Paste text"),
             QStringLiteral("The text to read. Prepare splits it into words."));
    describe(widget(w, "url_var"), QStringLiteral("Web URL"),
             QStringLiteral("Address of a web page or online PDF to load."));
    describe(widget(w, "load_url_button"), QStringLiteral("Load URL"),
             QStringLiteral("Fetches the web page or PDF at the URL into the paste area."));
    describe(widget(w, "open_pdf_button"), QStringLiteral("Open PDF"),
             QStringLiteral("Opens a PDF file and puts its text into the paste area."));
    describe(widget(w, "open_text_button"), QStringLiteral("Open Text"),
             QStringLiteral("Opens a text file and puts its text into the paste area."));

    // The range is fixed text and does not follow the slider, so a change of its limits has to be
    // repeated here.
    describe(slider(w, "wpm_scale"), QStringLiteral("Speed in words per minute"),
             QStringLiteral("From 80 to 900 words per minute."));
    describe(widget(w, "long_number_var"), QStringLiteral("Longer pause for numbers over 1000"),
             QStringLiteral("Holds numbers greater than 1000 on screen longer, by the factor "
                            "beside it."));
    describe(slider(w, "long_number_scale"), QStringLiteral("Pause factor for numbers"),
             QStringLiteral("How many times longer a number greater than 1000 stays on "
                            "screen, from 1.2 to 4.0."));
    describe(widget(w, "prepare_button"), QStringLiteral("Prepare"),
             QStringLiteral("Splits the pasted text into words and shows the first one."));
    describe(widget(w, "play_button"), QStringLiteral("Play"));
    describe(widget(w, "pause_button"), QStringLiteral("Pause"));
    describe(widget(w, "back_button"), QStringLiteral("Back"), QStringLiteral("One word back."));
    describe(widget(w, "forward_button"), QStringLiteral("Forward"),
             QStringLiteral("One word forward."));
    describe(widget(w, "restart_button"), QStringLiteral("Restart"),
             QStringLiteral("Goes back to the first word."));

    describe(slider(w, "progress_scale"), QStringLiteral("Position"),
             QStringLiteral("Number of the current word in the text; moving it jumps there."));
    // Sets the description directly because describe() would also set a name; the display's
    // accessible name is left as it is.
    widget(w, "word_text")
        ->setAccessibleDescription(QStringLiteral("The word being read; its pivot letter is red."));
    describe(widget(w, "context_disclosure"), QStringLiteral("Context panel"),
             QStringLiteral("Shows or hides the words around the current one."));
    // The panel gets its limits from CONTEXT_TEXT_LINES_MIN and CONTEXT_TEXT_LINES_MAX, but this
    // text spells them out and must be changed along with them.
    describe(slider(w, "context_lines_scale"), QStringLiteral("Context lines"),
             QStringLiteral("Height of the context panel in lines, from 3 to 20."));
    describe(widget(w, "context_text"), QStringLiteral("Context"),
             QStringLiteral("The words around the current word, which is highlighted."));
    // A double-click runs the same handler as the go button, on the row its first click selected.
    describe(widget(w, "bookmark_listbox"), QStringLiteral("Bookmarks"),
             QStringLiteral("Bookmarks of this document. Double-click one to go to its word."));
    describe(widget(w, "mark_button"), QStringLiteral("Mark current word"),
             QStringLiteral("Saves a named bookmark at the current word."));
    describe(widget(w, "go_button"), QStringLiteral("Go to selected bookmark"));
    describe(widget(w, "remove_button"), QStringLiteral("Remove selected bookmark"));
    describe(widget(w, "about_button"), QStringLiteral("About Zelvo-Reader"));
}

} // namespace zelvo

/*
 * Builds the About window and places it over the main one. The constructor stacks a content column
 * above a button row; the column holds the name, a description, a picture or a note in its place,
 * and a scrolling text. Only the text area takes up extra height when the dialog grows. The OK
 * button and Escape both go through close(), which also deletes the dialog. Placing and focusing
 * are separate calls, left to whoever creates it.
 */
#include "about_dialog.h"

#include "about_picture.h"
#include "fonts.h"
#include "theme.h"

#include <QFontMetrics>
#include <QHBoxLayout>
#include <QLabel>
#include <QPixmap>
#include <QPointer>
#include <QPushButton>
#include <QScrollBar>
#include <QShortcut>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextEdit>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace zelvo {

// Each line break starts a new text block. The headings are found by searching for the first
// "Author" and "Reference" with exact case, so neither word may appear in that form earlier in the
// text.
const QString ABOUT_TEXT = QStringLiteral(
    "Zelvo-Reader displays text using Rapid Serial Visual Presentation (RSVP): successive words "
    "appear at one fixed location so reading can proceed with minimal lateral eye movement.\n"
    "\n"
    "This application aligns each word around a fixed-column marker (often called an optimal "
    "recognition point, ORP), following a common RSVP speed-reading layout.\n"
    "\n"
    "Author\n"
    "Zelvo-Reader contributors\n"
    "The Zelvo-Reader project\n"
    "\n"
    "Reference\n"
    "Potter, M. C. (1984). Rapid serial visual presentation (RSVP): A method for studying "
    "language processing. In D. E. Kieras & M. A. Just (Eds.), New methods in reading "
    "comprehension research (pp. 91-118). Hillsdale, NJ: Erlbaum.");

const QString ABOUT_PICTURE_MISSING = QStringLiteral("(zelvorane_model.png missing)");

namespace {

constexpr int MIN_WIDTH = 460;
constexpr int MIN_HEIGHT = 420;
constexpr int FOCUS_DELAY_MS = 50;
constexpr int TEXT_COLUMNS = 72;
constexpr int TEXT_LINES = 13;
// Used for the document's margin and again in the size hint; both must agree for the hint to fit
// the promised columns and lines.
constexpr int TEXT_PADDING = 4;

QLabel *make_label(const QString &text, const QFont &font, QWidget *parent)
{
    auto *label = new QLabel(text, parent);
    label->setFont(font);
    return label;
}

/// The About text area: it asks for 72 columns of '0' and 13 lines of its font, its padding
/// and scroll bar added, but can be squeezed when the user makes the dialog smaller.
class AboutTextArea : public QTextEdit
{
public:
    explicit AboutTextArea(QWidget *parent) : QTextEdit(parent) {}

    // The frame and padding count on both sides, the scroll bar only in the width. With a '0' 7
    // pixels wide, lines of 15, no frame and a bar of 14, the hint is 72 * 7 + 8 + 14 = 526 by 13
    // * 15 + 8 = 203.
    QSize sizeHint() const override
    {
        const QFontMetrics metrics(font());
        const int chrome = 2 * frameWidth() + 2 * TEXT_PADDING;
        return {TEXT_COLUMNS * metrics.horizontalAdvance(QLatin1Char('0')) + chrome +
                    verticalScrollBar()->sizeHint().width(),
                TEXT_LINES * metrics.lineSpacing() + chrome};
    }
};

// Makes each line from the first place of word to its end bold (case counts), as a heading.
void embolden_heading(QTextDocument &document, const QString &word, const QTextCharFormat &sec)
{
    // The search returns a cursor that has the word selected, or a null one when the word is
    // absent; in that case the text stays as it was.
    QTextCursor found = document.find(word, 0, QTextDocument::FindCaseSensitively);
    if (found.isNull())
        return;
    // Keeping the anchor at the word's start extends the selection to the end of its line instead
    // of just moving the cursor.
    found.movePosition(QTextCursor::EndOfBlock, QTextCursor::KeepAnchor);
    found.mergeCharFormat(sec);
}

} // namespace

// Centres the dialog on the main window but never returns a coordinate below 0. A main window at
// (100, 50) of 800 by 600 and a request of 900 by 500 give x = 100 - 50 = 50 and y = 50 + 50 =
// 100. Plain integer division would round -5 / 2 to -2, one pixel off.
QPoint about_dialog_position(const QRect &main, const QSize &requested)
{
    // Floored halves, as for negative differences too: half of -5 is -3.
    const auto half = [](int difference) { return int(std::floor(difference / 2.0)); };
    return {std::max(0, main.x() + half(main.width() - requested.width())),
            std::max(0, main.y() + half(main.height() - requested.height()))};
}

AboutDialog::AboutDialog(const QString &picture_path, QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("about_dialog"));
    // Closing destroys the object, so it must be created with new, and a plain pointer to it must
    // not be used after that.
    setAttribute(Qt::WA_DeleteOnClose);
    setModal(false);
    setWindowTitle(QStringLiteral("About Zelvo-Reader"));
    setMinimumSize(MIN_WIDTH, MIN_HEIGHT);

    auto *outer = new QVBoxLayout(this);
    // The outer layout has no margins of its own; the content column and the button row each bring
    // their spacing.
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);
    // The stretch of 1 gives spare height to the content, while the button row keeps its natural
    // height.
    outer->addWidget(build_content(picture_path), 1);
    outer->addLayout(build_button_row());

    // Escape closes the dialog wherever the focus is inside it.
    auto *escape = new QShortcut(QKeySequence(Qt::Key_Escape), this);
    // Window scope lets the key work while the read-only text or the button has the focus.
    escape->setContext(Qt::WindowShortcut);
    connect(escape, &QShortcut::activated, this, &QDialog::close);
}

QWidget *AboutDialog::build_content(const QString &picture_path)
{
    auto *content = new QWidget(this);
    content->setObjectName(QStringLiteral("about_content"));
    auto *column = new QVBoxLayout(content);
    column->setContentsMargins(12, 12, 12, 12);
    column->setSpacing(0);

    auto *name = make_label(QStringLiteral("Zelvo-Reader"), system_font(18, true), content);
    name->setObjectName(QStringLiteral("about_name"));
    column->addWidget(name, 0, Qt::AlignLeft);
    auto *description = make_label(QStringLiteral("RSVP reader for PDF, web, and pasted text"),
                                   system_font(11), content);
    mark_quiet(description, QuietText::Description);
    description->setObjectName(QStringLiteral("about_description"));
    column->addWidget(description, 0, Qt::AlignLeft);
    column->addSpacing(8);
    column->addWidget(build_picture_block(picture_path, content));
    column->addSpacing(6);
    // The only item in the column with a stretch, so the labels and the picture keep their height
    // while the text grows or shrinks.
    column->addWidget(build_text_area(content), 1);
    return content;
}

QWidget *AboutDialog::build_picture_block(const QString &picture_path, QWidget *parent)
{
    auto *picture_block = new QWidget(parent);
    picture_block->setObjectName(QStringLiteral("about_picture_block"));
    auto *block = new QVBoxLayout(picture_block);
    block->setContentsMargins(0, 0, 0, 0);
    block->setSpacing(0);
    // A null image is the sign that there is no picture to show; the block then carries a text
    // label instead, and the caption follows in either case.
    const QImage picture = zelvorane_photoimage(ABOUT_PICTURE_MAX_WIDTH, picture_path);
    QLabel *shown;
    if (!picture.isNull()) {
        shown = new QLabel(picture_block);
        shown->setObjectName(QStringLiteral("about_picture"));
        shown->setPixmap(QPixmap::fromImage(picture));
        // A picture has no text of its own for a screen reader to speak.
        shown->setAccessibleName(QStringLiteral("Ball-and-stick model of zelvorane"));
    } else {
        shown = make_label(ABOUT_PICTURE_MISSING, system_font(9), picture_block);
        mark_quiet(shown, QuietText::Faint);
        // The two outcomes carry different object names, so a lookup by name can tell which one
        // was built.
        shown->setObjectName(QStringLiteral("about_picture_missing"));
    }
    // Left alignment keeps the label at its own width instead of stretching it across the block.
    block->addWidget(shown, 0, Qt::AlignLeft);
    block->addSpacing(6);
    auto *caption = make_label(
        QStringLiteral("Zelvorane — ball-and-stick model (racemic mixture; not stereochemical)."),
        system_font(9), picture_block);
    mark_quiet(caption, QuietText::Hint);
    caption->setObjectName(QStringLiteral("about_caption"));
    block->addWidget(caption, 0, Qt::AlignLeft);
    return picture_block;
}

// Creates the text area and keeps it in m_text; the parent widget owns it.
QTextEdit *AboutDialog::build_text_area(QWidget *parent)
{
    m_text = new AboutTextArea(parent);
    m_text->setObjectName(QStringLiteral("about_text"));
    m_text->setAccessibleName(QStringLiteral("About Zelvo-Reader"));
    m_text->setFont(system_font(12));
    m_text->document()->setDefaultFont(system_font(12));
    // Replaces the document's default margin with the padding that the size hint allows for.
    m_text->document()->setDocumentMargin(TEXT_PADDING);
    m_text->setFrameShape(QFrame::NoFrame);
    m_text->setLineWrapMode(QTextEdit::WidgetWidth);
    m_text->setWordWrapMode(QTextOption::WordWrap);
    // The bar is always shown, so the width set aside for it in the size hint is always in use and
    // the lines do not rewrap when it would appear.
    m_text->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    m_text->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_text->setAcceptRichText(false);
    // This replaces the whole contents, formatting included, so the headings can be made bold only
    // afterwards.
    m_text->setPlainText(ABOUT_TEXT);
    QTextCharFormat sec;
    sec.setFont(system_font(12, true));
    for (const QString &heading : {QStringLiteral("Author"), QStringLiteral("Reference")})
        embolden_heading(*m_text->document(), heading, sec);
    m_text->setReadOnly(true);
    return m_text;
}

// Equal stretches on both sides keep the button centred at any width. The row gets its owner when
// the constructor adds it to the outer layout.
QLayout *AboutDialog::build_button_row()
{
    auto *button_row = new QHBoxLayout;
    button_row->setContentsMargins(0, 0, 0, 12);
    auto *ok = new QPushButton(QStringLiteral("OK"), this);
    ok->setObjectName(QStringLiteral("about_ok"));
    connect(ok, &QPushButton::clicked, this, &QDialog::close);
    button_row->addStretch(1);
    button_row->addWidget(ok);
    button_row->addStretch(1);
    return button_row;
}

// Sets position and size together from one size hint, so call it once the dialog's contents are
// complete.
void AboutDialog::place_over(const QWidget &main)
{
    // Brings the layout up to date first, so that the hint read next reflects the widgets as they
    // are now.
    layout()->activate();
    const QSize requested = sizeHint();
    // geometry() of a top-level window is its client area on the screen; move() places the
    // dialog's frame there.
    move(about_dialog_position(main.geometry(), requested));
    // The layout's own size: Qt would otherwise cut a new window down to 2/3 of the screen.
    resize(requested.expandedTo(minimumSize()));
}

void AboutDialog::force_focus_soon()
{
    // Passing this as the context cancels the call if the dialog is destroyed during the 50 ms
    // wait, so the lambda cannot run on a deleted object.
    QTimer::singleShot(FOCUS_DELAY_MS, this, [this] {
        // The dialog may have been hidden in the meantime, or not shown yet; it is then left
        // alone.
        if (!isVisible())
            return;
        raise();
        activateWindow();
        // A child that already holds the dialog's focus keeps it; the dialog takes the focus
        // itself only when none does.
        if (!focusWidget())
            setFocus(Qt::ActiveWindowFocusReason);
    });
}

} // namespace zelvo

/*
 * Shows the program's modal boxes through Qt and works out where a text prompt may open without
 * hiding a chosen widget. keep_dialogs_clear_of records that widget as a dynamic property on a
 * window; text_prompt reads it back through the parent's top-level window and asks place_clear_of
 * for a position. With no recorded or visible widget, or no room on the screen, the prompt is not
 * moved and opens where Qt puts it.
 */
#include "dialogs.h"

#include <QFileDialog>
#include <QInputDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QPointer>
#include <QScreen>
#include <QVariant>

#include <algorithm>

namespace zelvo {

namespace {

/// Where the window keeps the widget its prompts must not cover.
constexpr char KEEP_CLEAR_PROPERTY[] = "zelvo_dialogs_keep_clear";
/// Space between a prompt and what it keeps clear of, in px.
constexpr int DIALOG_GAP = 12;
/// The window manager's frame around a prompt, unknown before it is shown.
constexpr QSize DIALOG_FRAME_ALLOWANCE(16, 40);

} // namespace

void QtDialogs::information(QWidget *parent, const QString &title, const QString &text)
{
    QMessageBox::information(parent, title, text);
}

void QtDialogs::error(QWidget *parent, const QString &title, const QString &text)
{
    QMessageBox::critical(parent, title, text);
}

std::optional<QString> QtDialogs::open_file(QWidget *parent, const QString &title,
                                            const QStringList &filters)
{
    const QString path =
        QFileDialog::getOpenFileName(parent, title, QString(), filters.join(QStringLiteral(";;")));
    if (path.isEmpty())
        return std::nullopt;
    return path;
}

std::optional<QString> QtDialogs::text_prompt(QWidget *parent, const QString &title,
                                              const QString &label, const QString &initial)
{
    // The prompt is a child of parent and is destroyed with it, even while exec() runs. The
    // QPointer then turns null, which keeps the code after exec() from touching or deleting it
    // again.
    QPointer<QInputDialog> dialog = new QInputDialog(parent);
    dialog->setWindowTitle(title);
    dialog->setLabelText(label);
    dialog->setTextEchoMode(QLineEdit::Normal);
    dialog->setTextValue(initial);
    const QWidget *keep_clear =
        parent ? qobject_cast<const QWidget *>(
                     parent->window()->property(KEEP_CLEAR_PROPERTY).value<QObject *>())
               : nullptr;
    if (keep_clear && keep_clear->isVisible()) {
        // Before the first show, frameGeometry() has no window frame in it, so the size is settled
        // here and the frame allowance is added below.
        dialog->adjustSize();
        const QRect avoid(keep_clear->mapToGlobal(QPoint()), keep_clear->size());
        const QScreen *screen = keep_clear->screen();
        if (const std::optional<QPoint> at =
                place_clear_of(dialog->frameGeometry().size() + DIALOG_FRAME_ALLOWANCE, avoid,
                               screen ? screen->availableGeometry() : QRect()))
            dialog->move(*at);
    }
    const int result = dialog->exec();
    // The parent may have gone while the prompt was open.
    if (!dialog)
        return std::nullopt;
    const QString answer = dialog->textValue();
    delete dialog;
    if (result != QDialog::Accepted)
        return std::nullopt;
    return answer;
}

void keep_dialogs_clear_of(QWidget *window, QWidget *area)
{
    // text_prompt looks on parent->window(), so window has to be the top-level one for the area to
    // be found.
    window->setProperty(KEEP_CLEAR_PROPERTY, QVariant::fromValue(static_cast<QObject *>(area)));
}

std::optional<QPoint> place_clear_of(QSize dialog, const QRect &avoid, const QRect &screen)
{
    if (screen.isEmpty())
        return std::nullopt;
    // right() is the last pixel inside, hence the + 1: on a screen 0 to 1919, a 400 px dialog
    // centred on 1900 would start at 1700 and is held to 1520. The max keeps the upper bound from
    // falling under the lower, as std::clamp requires, when the dialog is wider than the screen.
    const int x = std::clamp(avoid.center().x() - dialog.width() / 2, screen.left(),
                             std::max(screen.left(), screen.right() + 1 - dialog.width()));
    // Below first, where the eyes go on from the word; then above.
    const int below = avoid.bottom() + 1 + DIALOG_GAP;
    if (below + dialog.height() <= screen.bottom() + 1)
        return QPoint(x, below);
    const int above = avoid.top() - DIALOG_GAP - dialog.height();
    if (above >= screen.top())
        return QPoint(x, above);
    return std::nullopt;
}

} // namespace zelvo

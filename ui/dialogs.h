#pragma once

#include <QPoint>
#include <QRect>
#include <QString>
#include <QStringList>

#include <optional>

class QWidget;

namespace zelvo {

/// Every modal dialog of the program goes through this seam, so that tests can answer
/// them in advance instead of blocking on a real window.
class Dialogs
{
public:
    virtual ~Dialogs() = default;

    /// A modal information box with an OK button.
    virtual void information(QWidget *parent, const QString &title, const QString &text) = 0;
    /// A modal error box with an OK button.
    virtual void error(QWidget *parent, const QString &title, const QString &text) = 0;
    /// A file-open dialog; filters are entries such as "PDF files (*.pdf)". The chosen path,
    /// or no value when the user cancels.
    virtual std::optional<QString> open_file(QWidget *parent, const QString &title,
                                             const QStringList &filters) = 0;
    /// A one-line text prompt pre-filled with initial, which is selected. The answer, or no
    /// value when the user cancels or closes the prompt.
    virtual std::optional<QString> text_prompt(QWidget *parent, const QString &title,
                                               const QString &label, const QString &initial) = 0;
};

/// Text prompts over `window` open where they do not cover `area` (the word display), where
/// the screen has room above or below it.
void keep_dialogs_clear_of(QWidget *window, QWidget *area);

/// Where a dialog of `dialog`'s size (its frame included) goes so as not to cover `avoid`:
/// centred under it, else above it, inside `screen`; no value when neither fits.
std::optional<QPoint> place_clear_of(QSize dialog, const QRect &avoid, const QRect &screen);

/// The real dialogs: QMessageBox, QFileDialog and QInputDialog.
class QtDialogs : public Dialogs
{
public:
    void information(QWidget *parent, const QString &title, const QString &text) override;
    void error(QWidget *parent, const QString &title, const QString &text) override;
    std::optional<QString> open_file(QWidget *parent, const QString &title,
                                     const QStringList &filters) override;
    std::optional<QString> text_prompt(QWidget *parent, const QString &title, const QString &label,
                                       const QString &initial) override;
};

} // namespace zelvo

#pragma once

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

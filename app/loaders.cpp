// The source panel's three loaders: a web page or online PDF, a PDF file, a text file. Each
// fills the paste area and prepares the text; a failure leaves everything as it was.
#include "app/rsvp_app.h"

#include "app/flag_guard.h"
#include "sources/loaders.h"
#include "sources/open_source.h"
#include "ui/dialogs.h"

#include <QCoreApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>

#include <exception>

namespace zelvo {

namespace {

// The loaders block the event loop, so their status must reach the screen before they start.
// Only the pending layout and paint passes run here: no input, and no timer, so no tick.
void redraw_now(QWidget *window)
{
    QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    QCoreApplication::sendPostedEvents(window, QEvent::UpdateRequest);
}

// The web and PDF loaders report every failure in the box, also one that is not theirs (such as
// running out of memory for a huge document).
template<typename Load> LoadResult catching_everything(Load load)
{
    try {
        return load();
    } catch (const std::exception &failure) {
        return LoadResult::failure(QString::fromLocal8Bit(failure.what()));
    }
}

} // namespace

void RSVPApp::_show_status_now(const QString &msg)
{
    _set_status(msg);
    redraw_now(this);
}

void RSVPApp::_replace_paste_text(const QString &text)
{
    text_in->setPlainText(text);
}

void RSVPApp::_load_url()
{
    const QString url = url_var->text().trimmed();
    if (url.isEmpty()) {
        _dialogs->information(this, QStringLiteral("Load URL"),
                              QStringLiteral("Enter a URL first."));
        return;
    }
    const FlagGuard loading(_loading);
    _show_status_now(QStringLiteral("Loading URL…"));
    const LoadResult result = catching_everything([&] { return load_url(url); });
    if (!result.ok()) {
        _dialogs->error(this, QStringLiteral("Load URL"), result.error);
        _set_status(QStringLiteral("URL load failed."));
        return;
    }
    _replace_paste_text(*result.text);
    _prepare();
    _remember_source(SourceKind::url, url);
}

void RSVPApp::_load_pdf()
{
    const std::optional<QString> path = _dialogs->open_file(
        this, QStringLiteral("Choose PDF"),
        {QStringLiteral("PDF files (*.pdf)"), QStringLiteral("All files (*.*)")});
    if (path)
        _load_pdf_path(*path);
}

void RSVPApp::_load_pdf_path(const QString &path)
{
    const FlagGuard loading(_loading);
    _show_status_now(QStringLiteral("Reading PDF…"));
    const LoadResult result = catching_everything([&] { return load_pdf(path); });
    if (!result.ok()) {
        _dialogs->error(this, QStringLiteral("PDF"), result.error);
        _set_status(QStringLiteral("PDF load failed."));
        return;
    }
    _replace_paste_text(*result.text);
    _prepare();
    _remember_source(SourceKind::pdf, path);
}

void RSVPApp::_load_text_file()
{
    const std::optional<QString> path = _dialogs->open_file(
        this, QStringLiteral("Choose text file"),
        {QStringLiteral("Text files (*.txt)"), QStringLiteral("Markdown (*.md)"),
         QStringLiteral("CSV (*.csv)"), QStringLiteral("All files (*.*)")});
    if (path)
        _load_text_path(*path);
}

void RSVPApp::_load_text_path(const QString &path)
{
    const FlagGuard loading(_loading);
    _show_status_now(QStringLiteral("Reading text file…"));
    const LoadResult result = read_text_file(path);
    if (!result.ok()) {
        _dialogs->error(this, QStringLiteral("Text file"), result.error);
        _set_status(QStringLiteral("Text file load failed."));
        return;
    }
    _replace_paste_text(*result.text);
    _prepare();
    _remember_source(SourceKind::text, path);
}

void RSVPApp::_open_file()
{
    const std::optional<QString> path = _dialogs->open_file(
        this, QStringLiteral("Choose file"),
        {QStringLiteral("PDF and text files (*.pdf *.txt *.md *.csv)"),
         QStringLiteral("PDF files (*.pdf)"), QStringLiteral("Text files (*.txt)"),
         QStringLiteral("Markdown (*.md)"), QStringLiteral("CSV (*.csv)"),
         QStringLiteral("All files (*.*)")});
    if (path)
        _open_local_file(*path);
}

void RSVPApp::_open_local_file(const QString &path)
{
    // The content decides, not the name: a PDF saved as "paper" or "paper.txt" is still one.
    if (file_has_pdf_signature(path))
        _load_pdf_path(path);
    else
        _load_text_path(path);
}

void RSVPApp::_open_source(const QString &argument)
{
    const SourceRef source = source_for_argument(argument);
    if (source.kind == SourceRef::Kind::Url) {
        url_var->setText(source.where);
        _load_url();
    } else {
        _open_local_file(source.where);
    }
}

void RSVPApp::_open_arguments(const QStringList &arguments)
{
    if (arguments.isEmpty())
        return;
    if (arguments.size() > 1) {
        _dialogs->error(this, QStringLiteral("Open"),
                        QStringLiteral("Zelvo-Reader opens one file or web address at a time, "
                                       "but was given %1:\n%2")
                            .arg(arguments.size())
                            .arg(arguments.join(QLatin1Char('\n'))));
        return;
    }
    _open_source(arguments.front());
}

bool RSVPApp::_load_running() const
{
    return _loading;
}

} // namespace zelvo

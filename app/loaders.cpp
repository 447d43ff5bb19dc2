// The source panel's three loaders: a web page or online PDF, a PDF file, a text file. Each
// fills the paste area and prepares the text; a failure leaves everything as it was.
#include "app/rsvp_app.h"

#include "app/flag_guard.h"
#include "sources/loaders.h"
#include "sources/open_source.h"
#include "ui/dialogs.h"
#include "ui/paste_view.h"

#include <QCoreApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>

#include <exception>
#include <new>
#include <utility>

namespace zelvo {

namespace {

// The loaders block the event loop, so their status must reach the screen before they start.
// Only the pending layout and paint passes run here: no input, and no timer, so no tick.
void redraw_now(QWidget *window)
{
    QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    QCoreApplication::sendPostedEvents(window, QEvent::UpdateRequest);
}

} // namespace

void RSVPApp::_show_status_now(const QString &msg)
{
    _set_status(msg);
    redraw_now(this);
}

void RSVPApp::_replace_paste_text(const QString &text)
{
    const QString view = paste_area_view(text);
    {
        const FlagGuard writing(_writing_paste_text);
        text_in->setPlainText(view);
    }
    _loaded_text = text;
}

bool RSVPApp::_finish_load(const QString &title, const QString &failed_status,
                           const char *out_of_memory, const std::function<LoadResult()> &load)
{
    // What can run out of memory on a giant text happens here, before anything changes:
    // reading, converting, the fingerprint and the word list. (The paste area shows at most
    // a few megabytes of it.)
    QString error;
    std::optional<QString> text;
    QString doc_fp;
    WordList words;
    try {
        LoadResult result = load();
        if (result.ok()) {
            doc_fp = _doc_text_fingerprint(*result.text);
            words = tokenize(*result.text);
            text = std::move(result.text);
        } else {
            error = result.error;
        }
    } catch (const std::bad_alloc &) {
        error = QString::fromLatin1(out_of_memory);
    } catch (const std::exception &failure) {
        // Not the loaders' own (they report theirs as messages), but shown all the same.
        error = QString::fromLocal8Bit(failure.what());
    }
    if (!text) {
        _dialogs->error(this, title, error);
        _set_status(failed_status);
        return false;
    }
    _replace_paste_text(*text);
    _prepare_document(std::move(doc_fp), std::move(words));
    return true;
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
    if (_finish_load(QStringLiteral("Load URL"), QStringLiteral("URL load failed."),
                     PAGE_OUT_OF_MEMORY_MESSAGE, [&] { return load_url(url); }))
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
    if (_finish_load(QStringLiteral("PDF"), QStringLiteral("PDF load failed."),
                     PDF_OUT_OF_MEMORY_MESSAGE, [&] { return load_pdf(path); }))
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
    if (_finish_load(QStringLiteral("Text file"), QStringLiteral("Text file load failed."),
                     TEXT_OUT_OF_MEMORY_MESSAGE, [&] { return read_text_file(path); }))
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

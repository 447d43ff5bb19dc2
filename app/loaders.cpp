// The source panel's three loaders: a web page or online PDF, a PDF file, a text file. Each
// fills the paste area and prepares the text; a failure or a cancel leaves everything as it
// was. They run on the event loop (load_session.cpp): the window stays alive meanwhile.
#include "app/rsvp_app.h"

#include "app/flag_guard.h"
#include "app/load_session.h"
#include "sources/fetch_setup.h"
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

// A load's first status reaches the screen before anything of the load happens. Only the
// pending layout and paint passes run here: no input, and no timer, so no tick.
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

std::optional<RSVPApp::LoadedText>
RSVPApp::_take_loaded_text(const LoadResult &result, const char *out_of_memory, QString &error)
{
    // What can run out of memory on a giant text happens here, before anything changes:
    // the fingerprint, the word list and what the paste area shows of it.
    try {
        if (!result.ok()) {
            error = result.error;
            return std::nullopt;
        }
        LoadedText loaded;
        loaded.text = *result.text;
        loaded.doc_fp = _doc_text_fingerprint(loaded.text);
        loaded.words = tokenize(loaded.text);
        loaded.view = paste_area_view(loaded.text);
        return loaded;
    } catch (const std::bad_alloc &) {
        error = QString::fromLatin1(out_of_memory);
    } catch (const std::exception &failure) {
        // Not the loaders' own (they report theirs as messages), but shown all the same.
        error = QString::fromLocal8Bit(failure.what());
    }
    return std::nullopt;
}

void RSVPApp::_load_url()
{
    if (_load_running())
        return;
    const QString url = url_var->text().trimmed();
    if (url.isEmpty()) {
        _dialogs->information(this, QStringLiteral("Load URL"),
                              QStringLiteral("Enter a URL first."));
        return;
    }
    LoadSession &load = _begin_load(QStringLiteral("Loading URL…"), QStringLiteral("Load URL"),
                                    QStringLiteral("URL load failed."), PAGE_OUT_OF_MEMORY_MESSAGE,
                                    SourceKind::url, url);
    connect(&load.fetch, &AsyncFetch::progress, this, &RSVPApp::_show_load_bytes);
    connect(&load.fetch, &AsyncFetch::finished, this, [this, url](const FetchResult &fetched) {
        if (!fetched.ok() || !_session)
            return _load_finished(LoadResult::failure(fetched.error));
        // The body is parsed in a child process, as a PDF file is.
        _run_load_step([&] {
            _session->parse.start_body(body_is_pdf(fetched.content_type.constData(), url)
                                           ? ParseKind::pdf
                                           : ParseKind::html,
                                       fetched.body);
        });
    });
    connect(&load.parse, &ParseJob::progress, this, &RSVPApp::_show_load_pages);
    connect(&load.parse, &ParseJob::finished, this, &RSVPApp::_load_finished);
    _run_load_step([&] {
        if (const QString refused = load.fetch.start(url); !refused.isEmpty())
            _load_finished(LoadResult::failure(refused));
    });
}

void RSVPApp::_load_pdf()
{
    if (_load_running())
        return;
    const std::optional<QString> path = _dialogs->open_file(
        this, QStringLiteral("Choose PDF"),
        {QStringLiteral("PDF files (*.pdf)"), QStringLiteral("All files (*.*)")});
    if (path)
        _load_pdf_path(*path);
}

void RSVPApp::_load_pdf_path(const QString &path)
{
    if (_load_running())
        return;
    LoadSession &load = _begin_load(QStringLiteral("Reading PDF…"), QStringLiteral("PDF"),
                                    QStringLiteral("PDF load failed."), PDF_OUT_OF_MEMORY_MESSAGE,
                                    SourceKind::pdf, path);
    connect(&load.parse, &ParseJob::progress, this, &RSVPApp::_show_load_pages);
    connect(&load.parse, &ParseJob::finished, this, &RSVPApp::_load_finished);
    _run_load_step([&] { load.parse.start_pdf_file(path); });
}

void RSVPApp::_load_text_file()
{
    if (_load_running())
        return;
    const std::optional<QString> path = _dialogs->open_file(
        this, QStringLiteral("Choose text file"),
        {QStringLiteral("Text files (*.txt)"), QStringLiteral("Markdown (*.md)"),
         QStringLiteral("CSV (*.csv)"), QStringLiteral("All files (*.*)")});
    if (path)
        _load_text_path(*path);
}

void RSVPApp::_load_text_path(const QString &path)
{
    if (_load_running())
        return;
    LoadSession &load =
        _begin_load(QStringLiteral("Reading text file…"), QStringLiteral("Text file"),
                    QStringLiteral("Text file load failed."), TEXT_OUT_OF_MEMORY_MESSAGE,
                    SourceKind::text, path);
    connect(&load.text_file, &TextFileJob::progress, this, &RSVPApp::_show_load_bytes);
    connect(&load.text_file, &TextFileJob::finished, this, &RSVPApp::_load_finished);
    _run_load_step([&] { load.text_file.start(path); });
}

void RSVPApp::_open_file()
{
    if (_load_running())
        return;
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

} // namespace zelvo

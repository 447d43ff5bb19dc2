// The source panel's loaders: a web page or online PDF, a PDF file, an EPUB book, a text file. Each
// fills the paste area and prepares the text; a failure or a cancel leaves everything as it
// was. They run on the event loop (load_session.cpp): the window stays alive meanwhile.
#include "app/rsvp_app.h"

#include "sources/epub_book.h"
#include "sources/loaders.h"
#include "sources/open_source.h"
#include "sources/parse_job.h"
#include "sources/text_file_job.h"
#include "sources/url_job.h"
#include "ui/dialogs.h"
#include "ui/paste_view.h"

#include <QCoreApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QScopedValueRollback>

#include <exception>
#include <memory>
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

/// A load refused before it begins: it ends with its message, as any failed load does.
class RefusedJob : public LoadJob
{
public:
    explicit RefusedJob(QString message) : m_message(std::move(message)) {}
    bool running() const override { return m_running; }

protected:
    void begin() override
    {
        m_running = true;
        finish(LoadResult::failure(m_message));
    }
    void stop() override { m_running = false; }

private:
    QString m_message;
    bool m_running = false;
};

} // namespace

QString book_name(const QString &title, const QString &author)
{
    if (title.isEmpty())
        return {};
    return author.isEmpty() ? title : title + QStringLiteral(" — ") + author;
}

void RSVPApp::_show_status_now(const QString &msg)
{
    _set_status(msg);
    redraw_now(this);
}

void RSVPApp::_replace_paste_text(const QString &text)
{
    const QString view = paste_area_view(text);
    {
        const QScopedValueRollback writing(_writing_paste_text, true);
        text_in->setPlainText(view);
    }
    _loaded_text = text;
    _loaded_paragraph_ends.clear();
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
        loaded.prepared = prepare_text(loaded.text, result.paragraph_ends);
        loaded.paragraph_ends = result.paragraph_ends;
        const WordList &words = loaded.prepared.words;
        loaded.view = paste_area_view(loaded.text);
        loaded.book_name = book_name(result.title, result.author);
        loaded.chapters = chapters_of(result.chapters, words);
        loaded.page_first_words.reserve(result.page_starts.size());
        for (const qsizetype start : result.page_starts)
            loaded.page_first_words.push_back(first_word_from(words, start));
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
    auto job = std::make_unique<UrlJob>(url);
    job->set_limits(_worker_limits);
    job->set_worker_count(_pdf_workers);
    job->set_clean_up(clean_up_action->isChecked());
    _start_load(QStringLiteral("Loading URL…"), QStringLiteral("Load URL"),
                QStringLiteral("URL load failed."), PAGE_OUT_OF_MEMORY_MESSAGE, SourceKind::url,
                url, std::move(job));
}

void RSVPApp::_load_url_from(const QString &url)
{
    if (_load_running())
        return;
    // The field would cut a longer address, and a different one would be fetched.
    if (url.trimmed().size() > url_var->maxLength()) {
        _start_load(QStringLiteral("Loading URL…"), QStringLiteral("Load URL"),
                    QStringLiteral("URL load failed."), PAGE_OUT_OF_MEMORY_MESSAGE, SourceKind::url,
                    url,
                    std::make_unique<RefusedJob>(
                        url_too_long_message(url.trimmed().size(), url_var->maxLength())));
        return;
    }
    url_var->setText(url);
    _load_url();
}

void RSVPApp::_load_pdf()
{
    if (_load_running())
        return;
    const std::optional<QString> path =
        _dialogs->open_file(this, QStringLiteral("Choose PDF"),
                            {QStringLiteral("PDF files (*.pdf)"), QStringLiteral("All files (*)")});
    if (path)
        _load_pdf_path(*path);
}

void RSVPApp::_load_pdf_path(const QString &path)
{
    if (_load_running())
        return;
    auto job = std::make_unique<ParseJob>();
    job->set_pdf_file(path);
    job->set_limits(_worker_limits);
    job->set_worker_count(_pdf_workers);
    job->set_clean_up(clean_up_action->isChecked());
    _start_load(QStringLiteral("Reading PDF…"), QStringLiteral("PDF"),
                QStringLiteral("PDF load failed."), PDF_OUT_OF_MEMORY_MESSAGE, SourceKind::pdf,
                path, std::move(job));
}

void RSVPApp::_load_epub_path(const QString &path)
{
    if (_load_running())
        return;
    auto job = std::make_unique<ParseJob>();
    job->set_epub_file(path);
    job->set_limits(_worker_limits);
    _start_load(QStringLiteral("Reading book…"), QStringLiteral("EPUB"),
                QStringLiteral("Book load failed."), EPUB_OUT_OF_MEMORY_MESSAGE, SourceKind::epub,
                path, std::move(job));
}

void RSVPApp::_load_text_file()
{
    if (_load_running())
        return;
    const std::optional<QString> path = _dialogs->open_file(
        this, QStringLiteral("Choose text file"),
        {QStringLiteral("Text files (*.txt)"), QStringLiteral("Markdown (*.md)"),
         QStringLiteral("CSV (*.csv)"), QStringLiteral("All files (*)")});
    if (path)
        _load_text_path(*path);
}

void RSVPApp::_load_text_path(const QString &path)
{
    if (_load_running())
        return;
    auto job = std::make_unique<TextFileJob>(path);
    job->set_clean_up(clean_up_action->isChecked());
    _start_load(QStringLiteral("Reading text file…"), QStringLiteral("Text file"),
                QStringLiteral("Text file load failed."), TEXT_OUT_OF_MEMORY_MESSAGE,
                SourceKind::text, path, std::move(job));
}

void RSVPApp::_open_file()
{
    if (_load_running())
        return;
    const std::optional<QString> path = _dialogs->open_file(
        this, QStringLiteral("Choose file"),
        {QStringLiteral("PDF and text files (*.pdf *.txt *.md *.csv)"),
         QStringLiteral("EPUB books (*.epub)"), QStringLiteral("PDF files (*.pdf)"),
         QStringLiteral("Text files (*.txt)"), QStringLiteral("Markdown (*.md)"),
         QStringLiteral("CSV (*.csv)"), QStringLiteral("All files (*)")});
    if (path)
        _open_local_file(*path);
}

void RSVPApp::_open_local_file(const QString &path)
{
    // The content decides, not the name: a PDF saved as "paper" or "paper.txt" is still one.
    if (file_has_pdf_signature(path))
        _load_pdf_path(path);
    else if (file_is_epub(path))
        _load_epub_path(path);
    else
        _load_text_path(path);
}

void RSVPApp::_open_source(const QString &argument)
{
    const SourceRef source = source_for_argument(argument);
    if (source.kind == SourceRef::Kind::Url) {
        _load_url_from(source.where);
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

#include "sources/file_bytes.h"
#include "sources/loaders.h"

#include <poppler-document.h>
#include <poppler-global.h>
#include <poppler-page.h>

#include <algorithm>
#include <climits>
#include <exception>
#include <memory>
#include <new>
#include <string>
#include <string_view>

namespace zelvo {
namespace {

// Poppler reports through one process-wide function, which prints to the console unless it is
// replaced. Ours prints nothing; while a document is being opened on this thread it keeps the
// last message, so that a failure can say what went wrong in poppler's own words.
thread_local std::string *t_last_message = nullptr;

void keep_last_message(const std::string &message, void *)
{
    if (t_last_message)
        *t_last_message = message;
}

void silence_poppler()
{
    static const bool silenced =
        (poppler::set_debug_error_function(keep_last_message, nullptr), true);
    (void)silenced;
}

/// Poppler's message without its "error: " or "error (offset): " prefix.
QString poppler_words(const std::string &message)
{
    std::string_view text = message;
    if (text.starts_with("error")) {
        const std::size_t colon = text.find(": ");
        if (colon != std::string_view::npos && colon <= 24)
            text.remove_prefix(colon + 2);
    }
    return QString::fromUtf8(text.data(), qsizetype(text.size())).trimmed();
}

/// True when the first kilobyte holds the "%PDF-" header, where readers look for it.
bool has_pdf_header(QByteArrayView pdf)
{
    return pdf.first(std::min<qsizetype>(pdf.size(), 1024)).contains(QByteArrayView("%PDF-"));
}

QString page_text(const poppler::page &page)
{
    // Reading order, as pdftotext gives it by default. Poppler ends each page with a form
    // feed after line feeds; those belong to the page break, not to the page's text.
    const poppler::ustring text =
        page.text(poppler::rectf(), poppler::page::non_raw_non_physical_layout);
    static_assert(sizeof(poppler::ustring::value_type) == sizeof(char16_t));
    qsizetype length = qsizetype(text.size());
    while (length > 0 &&
           (text[length - 1] == u'\f' || text[length - 1] == u'\n' || text[length - 1] == u'\r'))
        --length;
    return QString(reinterpret_cast<const QChar *>(text.data()), length);
}

LoadResult read_document(QByteArrayView pdf)
{
    if (pdf.size() > INT_MAX)
        return LoadResult::failure(
            QStringLiteral("The PDF is too large to be read (%1 bytes).").arg(pdf.size()));
    silence_poppler();
    std::string last_message;
    t_last_message = &last_message;
    const std::unique_ptr<poppler::document> doc(
        poppler::document::load_from_raw_data(pdf.data(), int(pdf.size())));
    t_last_message = nullptr;

    if (!doc) {
        if (!has_pdf_header(pdf))
            return LoadResult::failure(QStringLiteral("This is not a PDF document."));
        const QString detail = poppler_words(last_message);
        return LoadResult::failure(
            detail.isEmpty()
                ? QStringLiteral("The PDF document is damaged and cannot be read.")
                : QStringLiteral("The PDF document is damaged and cannot be read: %1").arg(detail));
    }
    // A document that wants a password opens locked, and nothing else of it may be touched.
    if (doc->is_locked())
        return LoadResult::failure(
            QStringLiteral("The PDF document is encrypted and cannot be opened without its "
                           "password."));

    QString text;
    const int pages = doc->pages();
    for (int i = 0; i < pages; ++i) {
        if (i > 0)
            text += QStringLiteral("\n\n");
        if (const std::unique_ptr<poppler::page> page(doc->create_page(i)); page)
            text += page_text(*page);
        // Compressed page contents can hold far more text than the file has bytes.
        if (text.size() > MAX_INPUT_BYTES)
            return LoadResult::failure(
                QStringLiteral("The PDF's text is longer than %1, so it is not loaded.")
                    .arg(QString::fromLatin1(MAX_INPUT_WORDS)));
    }
    return LoadResult::success(std::move(text));
}

} // namespace

LoadResult pdf_to_text(QByteArrayView pdf)
{
    try {
        return read_document(pdf);
    } catch (const std::bad_alloc &) {
        t_last_message = nullptr;
        return LoadResult::failure(QString::fromLatin1(PDF_OUT_OF_MEMORY_MESSAGE));
    } catch (const std::exception &e) {
        t_last_message = nullptr;
        return LoadResult::failure(QStringLiteral("The PDF document could not be read: %1")
                                       .arg(QString::fromUtf8(e.what())));
    }
}

LoadResult load_pdf(const QString &path)
{
    // The file is read whole with the system's calls, so that a missing file, a folder or
    // denied access is reported in the system's words; poppler then reads from memory.
    QString error;
    std::optional<QByteArray> bytes;
    try {
        bytes = read_file_bytes(path, error);
    } catch (const std::bad_alloc &) {
        return LoadResult::failure(QString::fromLatin1(PDF_OUT_OF_MEMORY_MESSAGE));
    }
    if (!bytes)
        return LoadResult::failure(error);
    return pdf_to_text(*bytes);
}

} // namespace zelvo

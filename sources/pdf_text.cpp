#include "sources/loaders.h"
#include "sources/pdf_pages.h"

#include <poppler-document.h>
#include <poppler-global.h>
#include <poppler-page.h>

#include <QStringList>

#include <algorithm>
#include <climits>
#include <exception>
#include <memory>
#include <new>
#include <string>
#include <string_view>
#include <vector>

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

struct Line
{
    QString text;
    double top = 0;
    double bottom = 0;
};

/// The page's words in reading order, as lines: a word starts a new line when it lies wholly
/// above or below the line so far, or left of the word before it.
std::vector<Line> lines_of(const poppler::page &page)
{
    std::vector<Line> lines;
    double last_right = 0;
    bool space_after = false;
    for (const poppler::text_box &box : page.text_list()) {
        const poppler::rectf r = box.bbox();
        const poppler::ustring word = box.text();
        const QStringView text(reinterpret_cast<const char16_t *>(word.data()),
                               qsizetype(word.size()));
        const double middle = r.y() + r.height() / 2;
        const bool same_line = !lines.empty() && middle >= lines.back().top &&
                               middle <= lines.back().bottom && r.x() >= last_right - 1;
        if (same_line) {
            Line &line = lines.back();
            // Words apart on the line are apart in the text, even where poppler does not see
            // a space between them, as between a section number and its title in a contents
            // list.
            if (space_after || r.x() > last_right + 0.1 * r.height())
                line.text += u' ';
            line.text += text;
            line.top = std::min(line.top, r.y());
            line.bottom = std::max(line.bottom, r.y() + r.height());
        } else {
            lines.push_back({text.toString(), r.y(), r.y() + r.height()});
        }
        last_right = r.x() + r.width();
        space_after = box.has_space_after();
    }
    return lines;
}

/// How many lines at each edge of a page are looked at: a head may have two, a title and a
/// number.
constexpr int EDGE_LINES = 2;

PageLines page_lines(const poppler::page &page)
{
    std::vector<Line> lines = lines_of(page);
    const int count = int(lines.size());
    std::vector<int> by_height(std::size_t(count), 0);
    for (int i = 0; i < count; ++i)
        by_height[std::size_t(i)] = i;
    std::stable_sort(by_height.begin(), by_height.end(), [&lines](int a, int b) {
        return lines[std::size_t(a)].top < lines[std::size_t(b)].top;
    });
    PageLines out;
    out.top = std::min(EDGE_LINES, count);
    out.bottom = std::min(EDGE_LINES, count - out.top);
    std::vector<bool> at_edge(std::size_t(count), false);
    QStringList ordered;
    for (int k = 0; k < out.top; ++k) {
        const int i = by_height[std::size_t(k)];
        at_edge[std::size_t(i)] = true;
        ordered << lines[std::size_t(i)].text;
    }
    QStringList bottom;
    for (int k = count - out.bottom; k < count; ++k) {
        const int i = by_height[std::size_t(k)];
        at_edge[std::size_t(i)] = true;
        bottom << lines[std::size_t(i)].text;
    }
    for (int i = 0; i < count; ++i)
        if (!at_edge[std::size_t(i)])
            ordered << lines[std::size_t(i)].text;
    ordered << bottom;
    out.text = ordered.join(u'\n');
    return out;
}

LoadResult read_document(QByteArrayView pdf, bool clean)
{
    QString error;
    // Only borrowed: the document lives no longer than this call.
    const std::unique_ptr<PdfPages> doc =
        PdfPages::open(QByteArray::fromRawData(pdf.data(), qsizetype(pdf.size())), error);
    if (!doc)
        return LoadResult::failure(error);
    const int pages = doc->count();
    if (clean) {
        std::vector<PageLines> lines;
        qsizetype size = 0;
        for (int i = 0; i < pages; ++i) {
            lines.push_back(doc->lines(i));
            size += lines.back().text.size() + 2;
            if (size > MAX_INPUT_BYTES + 2)
                return LoadResult::failure(pdf_text_too_long_message());
        }
        return LoadResult::success(join_without_furniture(lines));
    }
    QString text;
    for (int i = 0; i < pages; ++i) {
        if (i > 0)
            text += QStringLiteral("\n\n");
        text += doc->text(i);
        // Compressed page contents can hold far more text than the file has bytes.
        if (text.size() > MAX_INPUT_BYTES)
            return LoadResult::failure(pdf_text_too_long_message());
    }
    return LoadResult::success(std::move(text));
}

} // namespace

struct PdfPages::Impl
{
    QByteArray bytes;
    std::unique_ptr<poppler::document> doc;
};

PdfPages::PdfPages(std::unique_ptr<Impl> impl) : m_impl(std::move(impl)) {}
PdfPages::~PdfPages() = default;

std::unique_ptr<PdfPages> PdfPages::open(QByteArray pdf, QString &error)
{
    if (pdf.size() > INT_MAX) {
        error = QStringLiteral("The PDF is too large to be read (%1 bytes).").arg(pdf.size());
        return nullptr;
    }
    silence_poppler();
    auto impl = std::make_unique<Impl>();
    impl->bytes = std::move(pdf);
    std::string last_message;
    t_last_message = &last_message;
    impl->doc.reset(
        poppler::document::load_from_raw_data(impl->bytes.constData(), int(impl->bytes.size())));
    t_last_message = nullptr;

    if (!impl->doc) {
        if (!has_pdf_header(impl->bytes)) {
            error = QStringLiteral("This is not a PDF document.");
            return nullptr;
        }
        const QString detail = poppler_words(last_message);
        error =
            detail.isEmpty()
                ? QStringLiteral("The PDF document is damaged and cannot be read.")
                : QStringLiteral("The PDF document is damaged and cannot be read: %1").arg(detail);
        return nullptr;
    }
    // A document that wants a password opens locked, and nothing else of it may be touched.
    if (impl->doc->is_locked()) {
        error = QStringLiteral("The PDF document is encrypted and cannot be opened without its "
                               "password.");
        return nullptr;
    }
    return std::unique_ptr<PdfPages>(new PdfPages(std::move(impl)));
}

int PdfPages::count() const
{
    return m_impl->doc->pages();
}

QString PdfPages::text(int i) const
{
    const std::unique_ptr<poppler::page> page(m_impl->doc->create_page(i));
    return page ? page_text(*page) : QString();
}

PageLines PdfPages::lines(int i) const
{
    const std::unique_ptr<poppler::page> page(m_impl->doc->create_page(i));
    return page ? page_lines(*page) : PageLines();
}

QString pdf_text_too_long_message()
{
    return QStringLiteral("The PDF's text is longer than %1, so it is not loaded.")
        .arg(QString::fromLatin1(MAX_INPUT_WORDS));
}

LoadResult pdf_to_text(QByteArrayView pdf, bool clean)
{
    try {
        return read_document(pdf, clean);
    } catch (const std::bad_alloc &) {
        t_last_message = nullptr;
        return LoadResult::failure(QString::fromLatin1(PDF_OUT_OF_MEMORY_MESSAGE));
    } catch (const std::exception &e) {
        t_last_message = nullptr;
        return LoadResult::failure(QStringLiteral("The PDF document could not be read: %1")
                                       .arg(QString::fromUtf8(e.what())));
    }
}

} // namespace zelvo

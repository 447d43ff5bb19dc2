// The text sources: a 300-page PDF made here, read from its file and turned into text as a
// parser child does it, against poppler's own pdftotext on the same file in the same run, and
// the HTML extraction of a 5 MB page.
#include "bench_timing.h"
#include "sources/file_bytes.h"
#include "sources/loaders.h"
#include "tools/make_test_pdf.h"

#include <QByteArray>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <optional>
#include <random>
#include <string>
#include <vector>

using namespace zelvo;
using Clock = std::chrono::steady_clock;

namespace {

constexpr int RUNS = 5;
constexpr int PDF_PAGES = 300;
constexpr qsizetype HTML_BYTES = 5 * 1000 * 1000;

const char *const WORDS[] = {"the",    "reader", "of",      "a",       "book",   "and",
                             "words",  "that",   "moves",   "quickly", "turtle", "river",
                             "under",  "green",  "lantern", "1,500",   "2024",   "(aside)",
                             "stone,", "light.", "whether", "over"};

std::string words_line(std::mt19937 &rng, std::size_t width)
{
    std::string line;
    while (line.size() < width) {
        if (!line.empty())
            line += ' ';
        line += WORDS[rng() % std::size(WORDS)];
    }
    return line;
}

std::string make_book_pdf()
{
    std::mt19937 rng(2026);
    std::vector<test_pdf::Page> pages(PDF_PAGES);
    for (test_pdf::Page &page : pages)
        for (int line = 0; line < 48; ++line)
            page.lines.push_back(words_line(rng, 90));
    return test_pdf::make_test_pdf(pages);
}

QByteArray make_page_html()
{
    std::mt19937 rng(7);
    QByteArray html =
        "<!DOCTYPE html><html><head><meta charset=\"utf-8\"><title>A long page</title>"
        "<style>body { font: 12px serif } p.x::after { content: '!' }</style>"
        "</head><body>\n";
    html.reserve(HTML_BYTES + 4096);
    int block = 0;
    while (html.size() < HTML_BYTES) {
        switch (++block % 10) {
        case 0:
            html += "<script>window.data = [1, 2, 3].map(x => x * 2); /* ";
            html += words_line(rng, 200);
            html += " */</script>\n";
            break;
        case 5:
            html += "<noscript><p>Scripts are off.</p></noscript>\n";
            break;
        default:
            html += "<p class=\"x\">";
            html += words_line(rng, 120);
            html += " <a href=\"/next\">caf\xC3\xA9 <b>\xC5\xBE"
                    "elva</b></a> &amp; ";
            html += words_line(rng, 80);
            html += "</p>\n<div><span>";
            html += words_line(rng, 40);
            html += "</span></div>\n";
        }
    }
    html += "</body></html>\n";
    return html;
}

} // namespace

int main()
{
    QTemporaryDir dir;
    const QString pdf_path = dir.filePath(QStringLiteral("book.pdf"));
    const std::string pdf = make_book_pdf();
    QFile file(pdf_path);
    if (!file.open(QIODevice::WriteOnly) ||
        file.write(pdf.data(), qsizetype(pdf.size())) != qsizetype(pdf.size()))
        return 1;
    file.close();

    qsizetype pdf_chars = 0;
    const double pdf_ms = bench::median_ms(RUNS, [&] {
        QString error;
        const std::optional<QByteArray> bytes = read_file_bytes(pdf_path, error);
        const LoadResult r = bytes ? pdf_to_text(*bytes) : LoadResult::failure(error);
        pdf_chars = r.ok() ? r.text->size() : -1;
    });

    // pdftotext in its default reading order, writing its text to a file, as a user would.
    double pdftotext_ms = -1;
    const QString pdftotext = QStandardPaths::findExecutable(QStringLiteral("pdftotext"));
    if (!pdftotext.isEmpty()) {
        const QStringList arguments = {QStringLiteral("-enc"), QStringLiteral("UTF-8"), pdf_path,
                                       dir.filePath(QStringLiteral("book.txt"))};
        bool all_ran = true;
        pdftotext_ms = bench::median_ms(RUNS, [&] {
            QProcess process;
            process.start(pdftotext, arguments);
            all_ran = process.waitForFinished(600000) && process.exitCode() == 0 && all_ran;
        });
        if (!all_ran)
            pdftotext_ms = -1;
    }

    const QByteArray html = make_page_html();
    qsizetype html_chars = 0;
    const double html_ms = bench::median_ms(RUNS, [&] {
        const LoadResult r = html_to_text(html);
        html_chars = r.ok() ? r.text->size() : -1;
    });

    std::printf("pdf_pages: %d\n", PDF_PAGES);
    std::printf("pdf_file_kb: %.0f\n", double(pdf.size()) / 1e3);
    std::printf("pdf_text_chars: %lld\n", static_cast<long long>(pdf_chars));
    std::printf("pdf_ms: %.2f\n", pdf_ms);
    std::printf("pdftotext_ms: %.2f\n", pdftotext_ms);
    std::printf("pdf_ratio_vs_pdftotext: %.3f\n", pdftotext_ms > 0 ? pdf_ms / pdftotext_ms : -1.0);
    std::printf("html_mb: %.2f\n", double(html.size()) / 1e6);
    std::printf("html_text_chars: %lld\n", static_cast<long long>(html_chars));
    std::printf("html_ms: %.2f\n", html_ms);
    std::printf("html_mb_per_s: %.1f\n", double(html.size()) / 1e6 / (html_ms / 1e3));
    return 0;
}

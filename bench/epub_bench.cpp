// A project-made book of 300,000 words in 60 chapters, read as an EPUB in a parser child (the
// document reader of this build) against the same words read as a text file in the same run; and
// the peak memory of that child.
#include "bench_timing.h"
#include "core/tokenizer.h"
#include "sources/parse_job.h"
#include "sources/text_file_job.h"
#include "tests/support/epub_maker.h"
#include "tests/support/job_run.h"
#include "tests/support/parse_helper.h"

#include <QCoreApplication>
#include <QFile>
#include <QTemporaryDir>

#include <cstdio>
#include <random>
#include <string>
#include <sys/resource.h>

using namespace zelvo;
using zelvo::bench::median_ms;

namespace {

constexpr int RUNS = 5;
constexpr int CHAPTERS = 60;
// Should stay a multiple of WORDS_PER_PARAGRAPH: the paragraph count is an integer division, 5000
// / 100 = 50, and a remainder would be dropped from the book.
constexpr int WORDS_PER_CHAPTER = 5000;
constexpr int WORDS_PER_PARAGRAPH = 100;

// These go into the XHTML unescaped, so a word added here must not contain markup characters such
// as < or &.
const char *const WORDS[] = {"the",    "reader", "of",      "a",       "book",   "and",
                             "words",  "that",   "moves",   "quickly", "turtle", "river",
                             "under",  "green",  "lantern", "1,500",   "2024",   "(aside)",
                             "stone,", "light.", "whether", "over",    "café",   "naïve"};

struct Book
{
    QByteArray epub;
    QByteArray text; ///< the same words, a paragraph a line
};

// Draws each paragraph once and appends it to both forms, so the two loads differ in format and
// not in words. The headings add two words per chapter, 120 on top of the 300,000.
Book make_book()
{
    // The fixed seed gives the same book in each run, since the standard fixes the output of
    // mt19937; that keeps figures from different runs comparable.
    std::mt19937 rng(60);
    test::EpubPlan plan;
    plan.title = "Benchmark Book";
    Book book;
    for (int c = 0; c < CHAPTERS; ++c) {
        const std::string title = "Chapter " + std::to_string(c + 1);
        std::string body = "<h1>" + title + "</h1>";
        book.text += QByteArray::fromStdString(title) + "\n\n";
        for (int p = 0; p < WORDS_PER_CHAPTER / WORDS_PER_PARAGRAPH; ++p) {
            std::string paragraph;
            for (int w = 0; w < WORDS_PER_PARAGRAPH; ++w) {
                if (w > 0)
                    paragraph += ' ';
                paragraph += WORDS[rng() % std::size(WORDS)];
            }
            body += "<p>" + paragraph + "</p>\n";
            book.text += QByteArray::fromStdString(paragraph) + "\n";
        }
        book.text += "\n";
        plan.chapters.push_back({"c" + std::to_string(c) + ".xhtml", title, body});
    }
    book.epub = test::epub_bytes(plan);
    return book;
}

// Returns the path even when writing failed, after a message on stderr. The QFile is closed on
// return, which flushes its buffer before a job opens the file.
QString write(const QTemporaryDir &dir, const QString &name, const QByteArray &bytes)
{
    QFile file(dir.filePath(name));
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
        std::fprintf(stderr, "cannot write %s\n", qPrintable(file.fileName()));
    return file.fileName();
}

} // namespace

int main(int argc, char *argv[])
{
    set_parse_worker_program(test::parse_helper());
    QCoreApplication app(argc, argv);
    // Must outlive both measurements: its destructor removes the directory with the two books.
    const QTemporaryDir dir;
    const Book book = make_book();
    const QString epub = write(dir, QStringLiteral("book.epub"), book.epub);
    const QString text = write(dir, QStringLiteral("book.txt"), book.text);

    // Keeps the text of the last load that succeeded, so that the words can be counted outside the
    // timed runs.
    QString epub_text;
    const double epub_ms = median_ms(RUNS, [&] {
        ParseJob job;
        job.set_epub_file(epub);
        const LoadResult result = test::run_to_end(job);
        if (!result.ok())
            std::fprintf(stderr, "epub: %s\n", qPrintable(result.error));
        else
            epub_text = *result.text;
    });
    // Only the book's children have ended so far: the largest of them.
    rusage children{};
    getrusage(RUSAGE_CHILDREN, &children);
    const double text_ms = median_ms(RUNS, [&] {
        TextFileJob job(text);
        const LoadResult result = test::run_to_end(job);
        if (!result.ok())
            std::fprintf(stderr, "text: %s\n", qPrintable(result.error));
    });
    std::printf("epub_words: %lld\n", static_cast<long long>(tokenize(epub_text).size()));
    std::printf("epub_load_ms: %.1f\n", epub_ms);
    std::printf("text_load_ms: %.1f\n", text_ms);
    // Above 1 the EPUB is the slower one: 300 ms against 100 ms prints 3.00.
    std::printf("epub_load_ratio_vs_text: %.2f\n", epub_ms / text_ms);
    // Linux gives ru_maxrss in kilobytes, so 51200 prints as 50.
    std::printf("epub_child_peak_rss_mb: %.0f\n", double(children.ru_maxrss) / 1024.0);
    return 0;
}

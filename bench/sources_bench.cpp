// The text sources: a 300-page PDF made here, read from its file and turned into text as a
// parser child does it, against poppler's own pdftotext on the same file in the same run, and
// the HTML extraction of a 5 MB page. Then "Clean Up Text" on documents whose true words are
// known: a 1,000-page PDF with running heads, page numbers and broken words, and web pages with
// their menus, sidebars, comments and footers. The word figures compare multisets of tokens
// (order aside): pdf_clean_word_error_pct counts the tokens of either side the other lacks.
#include "bench_timing.h"
#include "core/text_cleanup.h"
#include "core/tokenizer.h"
#include "sources/file_bytes.h"
#include "sources/loaders.h"
#include "tools/make_test_pdf.h"

#include <map>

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

// Timed runs for each median of the 300-page PDF, pdftotext and HTML figures.
constexpr int RUNS = 5;
constexpr int PDF_PAGES = 300;
// A lower bound: make_page_html adds whole blocks until the page has reached this size, so the
// result is slightly larger.
constexpr qsizetype HTML_BYTES = 5 * 1000 * 1000;

// Plain ASCII, so the widths given to words_line are bytes and characters alike. The commas, full
// stops, brackets and digits give the tokenizer more than bare words to handle.
const char *const WORDS[] = {"the",    "reader", "of",      "a",       "book",   "and",
                             "words",  "that",   "moves",   "quickly", "turtle", "river",
                             "under",  "green",  "lantern", "1,500",   "2024",   "(aside)",
                             "stone,", "light.", "whether", "over"};

// Adds random words until the line has at least width bytes, so it can run past width by up to
// seven, the length of the longest word here. Each word takes one draw from rng, so adding or
// reordering calls changes the text that follows.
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

// The fixed seed gives the same book on each run of the program: 300 pages of 48 lines, or 14,400
// lines of 90 or more characters.
std::string make_book_pdf()
{
    std::mt19937 rng(2026);
    std::vector<test_pdf::Page> pages(PDF_PAGES);
    for (test_pdf::Page &page : pages)
        for (int line = 0; line < 48; ++line)
            page.lines.push_back(words_line(rng, 90));
    return test_pdf::make_test_pdf(pages);
}

// Repeats a cycle of ten blocks: one script, one noscript and eight pairs of a paragraph and a
// div. The scripts and noscripts put text in the source that is not part of the page's prose,
// while the paragraphs nest inline tags and use an entity.
QByteArray make_page_html()
{
    std::mt19937 rng(7);
    QByteArray html =
        "<!DOCTYPE html><html><head><meta charset=\"utf-8\"><title>A long page</title>"
        "<style>body { font: 12px serif } p.x::after { content: '!' }</style>"
        "</head><body>\n";
    // The slack holds the last block, which may cross HTML_BYTES, and the closing tags, so the
    // array need not grow while it is filled.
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
            // The literal is split after \xBE because a hex escape takes in each hex digit that
            // follows, and the e of "elva" is one.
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

// ---- cleaned text against the true words ------------------------------------------------

constexpr int CLEAN_PDF_PAGES = 1000;
constexpr int CLEAN_RUNS = 3;

/// Long words that a line end may break, and compounds that keep their hyphen when it does.
const char *const BREAKABLE[] = {"developed",   "programs",   "together", "understanding",
                                 "information", "remember",   "question", "important",
                                 "different",   "government", "business", "following"};
// The hyphen of these belongs to the word: "self-" at a line end and "aware" on the next line must
// become "self-aware", whereas a word from BREAKABLE loses its hyphen when it is joined.
const std::pair<const char *, const char *> COMPOUNDS[] = {
    {"self", "aware"}, {"well", "known"}, {"long", "term"}, {"high", "level"}};

// Turns a text into a multiset, so that two texts can be compared without aligning them. A word
// that only moved is no error, and an empty side simply has no entries.
std::map<QString, qsizetype> token_counts(const QString &text)
{
    std::map<QString, qsizetype> counts;
    const WordList words = tokenize(text);
    for (qsizetype i = 0; i < words.size(); ++i)
        ++counts[words[i].toString()];
    return counts;
}

/// How many tokens of a are missing from b, counted with their repeats.
qsizetype missing_tokens(const std::map<QString, qsizetype> &a,
                         const std::map<QString, qsizetype> &b)
{
    qsizetype missing = 0;
    for (const auto &[token, count] : a) {
        const auto found = b.find(token);
        // With "river" three times in a and once in b, this adds 2. A surplus in b is held at 0,
        // or it would cancel real misses of other tokens; it shows when the arguments are swapped.
        missing += std::max<qsizetype>(0, count - (found == b.end() ? 0 : found->second));
    }
    return missing;
}

// Counts repeats, unlike the map's size, so it can be the denominator for the sums of
// missing_tokens.
qsizetype total_tokens(const std::map<QString, qsizetype> &counts)
{
    qsizetype total = 0;
    for (const auto &entry : counts)
        total += entry.second;
    return total;
}

// Counts tokens that are nothing but punctuation meant to be joined to a neighbouring word; each
// is a sign of a space left where there should be none.
qsizetype lone_punctuation(const QString &text)
{
    const WordList words = tokenize(text);
    qsizetype lone = 0;
    for (qsizetype i = 0; i < words.size(); ++i)
        lone += is_joining_punctuation(words[i]);
    return lone;
}

// Takes the largest part that still fits, again and again: 8 gives "v" and then three times "i",
// and 4 gives "iv" because that pair stands before "i". The table stops at 10, enough for the
// front matter's 1 to 8. Zero gives an empty string.
std::string roman(int value)
{
    static const std::pair<int, const char *> parts[] = {
        {10, "x"}, {9, "ix"}, {5, "v"}, {4, "iv"}, {1, "i"}};
    std::string out;
    for (const auto &[amount, letters] : parts)
        for (; value >= amount; value -= amount)
            out += letters;
    return out;
}

/// A book with front matter numbered in roman, running heads that alternate between the book's
/// title and the chapter's, numbered feet, and words broken at line ends; its true text.
std::string make_furnished_pdf(int page_count, std::string &truth)
{
    // The pages and truth are built in step from the same draws. Heads and feet go only into the
    // pages, so one that survives the cleaning counts as surplus words. The text is appended to
    // truth, which the caller passes in empty.
    std::mt19937 rng(99);
    std::vector<test_pdf::Page> pages(static_cast<std::size_t>(page_count));
    constexpr int FRONT = 8;
    std::string carry; // the second part of a word broken at the page's last line
    for (int p = 0; p < page_count; ++p) {
        test_pdf::Page &page = pages[std::size_t(p)];
        if (p < FRONT) {
            page.foot = {roman(p + 1)};
        } else {
            // Body numbering restarts after the front matter: page index 8 is number 1. The
            // chapter below follows the page index instead, so index 40, with number 33, opens
            // "Chapter 2".
            const int number = p - FRONT + 1;
            page.head = {number % 2 ? "Chapter " + std::to_string(1 + p / 40) + ": The River"
                                    : "The Zelvo Handbook"};
            page.foot = {"- " + std::to_string(number) + " -"};
        }
        for (int line = 0; line < 40; ++line) {
            const std::string words = words_line(rng, 70);
            // The rest of a broken word opens the next line, also across a page turn, where a foot
            // and a head stand between the two parts. It is left out of truth here because the
            // whole word was added when it was broken.
            std::string text = carry.empty() ? words : carry + " " + words;
            carry.clear();
            truth += words;
            // Two of the eight outcomes break a word, so about a quarter of the lines end in a
            // hyphen.
            switch (rng() % 8) {
            case 0: {
                const std::string word = BREAKABLE[rng() % std::size(BREAKABLE)];
                // Leaves at least three letters on either side: for the eight letters of
                // "together" the cut is 3, 4 or 5. A word added to BREAKABLE needs more than five
                // letters, or the remainder is taken by zero or by a wrapped value.
                const std::size_t cut = 3 + rng() % (word.size() - 5);
                text += " " + word.substr(0, cut) + "-";
                carry = word.substr(cut);
                truth += " " + word;
                break;
            }
            case 1: {
                const auto &[left, right] = COMPOUNDS[rng() % std::size(COMPOUNDS)];
                text += std::string(" ") + left + "-";
                carry = right;
                truth += std::string(" ") + left + "-" + right;
                break;
            }
            default:
                break;
            }
            // Keeps the last word of this line apart from the first of the next, since words_line
            // starts without a space.
            truth += "\n";
            page.lines.push_back(text);
        }
    }
    // A break on the very last line has no next line to finish it, so its second part gets a line
    // of its own; truth already has the whole word.
    if (!carry.empty())
        pages.back().lines.push_back(carry);
    return test_pdf::make_test_pdf(pages);
}

// The page's bytes and the text expected from them, collected together while the page is built.
struct ArticlePage
{
    QByteArray html;
    QString truth;
};

/// A page shaped like a news article, a documentation page or a French page, with chrome
/// around the article, and the article's true text (the title first).
ArticlePage make_article_page(int kind, std::mt19937 &rng)
{
    // kind is 0 for the news article, 1 for the documentation page and 2 for the French page. Only
    // the title, the headings and the paragraphs are added to truth; words in the menus, the
    // sidebar and the other surroundings are left out, so they count as chrome if they are kept.
    const std::string title = "Page " + std::to_string(rng() % 1000) + " " + words_line(rng, 20);
    std::string truth = title + "\n";
    std::string html = "<!DOCTYPE html><html lang=\"" + std::string(kind == 2 ? "fr" : "en") +
                       "\"><head><meta charset=\"utf-8\"><title>" + title +
                       "</title></head><body>\n<header class=\"site-header\"><a href=\"/\">" +
                       words_line(rng, 10) + "</a><nav><ul>";
    for (int i = 0; i < 8; ++i)
        html += "<li><a href=\"/s" + std::to_string(i) + "\">" + words_line(rng, 8) + "</a></li>";
    html += "</ul></nav></header>\n<div class=\"layout\">";
    if (kind == 1) {
        html += "<div class=\"toc\"><ul>";
        for (int i = 0; i < 6; ++i)
            html +=
                "<li><a href=\"#h" + std::to_string(i) + "\">" + words_line(rng, 12) + "</a></li>";
        html += "</ul></div>";
    }
    // The documentation page has no article element, only a div with a class, and its table of
    // contents stands just before it in the same layout div.
    html += kind == 1 ? "<div class=\"content\">" : "<article>";
    const std::string h1 = words_line(rng, 24);
    html += "<h1>" + h1 + "</h1>\n";
    truth += h1 + "\n";
    const int paragraphs = 6 + int(rng() % 6);
    for (int i = 0; i < paragraphs; ++i) {
        if (kind == 1 && i % 3 == 0) {
            const std::string heading = words_line(rng, 14);
            html += "<h2 id=\"h" + std::to_string(i) + "\">" + heading +
                    " <a class=\"anchor\" href=\"#h" + std::to_string(i) + "\">#</a></h2>\n";
            // The anchor sits inside the heading, so its sign is part of the expected text.
            truth += heading + " #\n";
        }
        std::string text_html;
        std::string text;
        for (int piece = 0; piece < 4; ++piece) {
            const std::string words = words_line(rng, 60);
            if (kind == 2) {
                // French spacing puts a no-break space, two bytes in UTF-8, before these marks.
                // The truth has ordinary spaces inside the quotation marks, and substr(2) drops
                // the two bytes so that the mark directly follows the closing one.
                const char *marks[] = {"\xC2\xA0:", "\xC2\xA0;", "\xC2\xA0!", "\xC2\xA0?"};
                const std::string mark = marks[rng() % 4];
                text_html += " \xC2\xAB\xC2\xA0" + words + "\xC2\xA0\xC2\xBB" + mark;
                text += " \xC2\xAB " + words + " \xC2\xBB" + mark.substr(2);
            } else if (kind == 1 && piece % 2) {
                const std::string code = words_line(rng, 6);
                // The comma touches the closing tag and the truth has no space there either, so a
                // gap added at the end of an inline element would show. The links below test the
                // same.
                text_html += " " + words + " <code>" + code + "</code>,";
                text += " " + words + " " + code + ",";
            } else {
                const std::string link = words_line(rng, 10);
                text_html += " " + words + " <a href=\"/x\">" + link + "</a>,";
                text += " " + words + " " + link + ",";
            }
        }
        html += "<p>" + text_html + "</p>\n";
        truth += text + "\n";
    }
    html += kind == 1 ? "</div>" : "</article>";
    html += "<aside class=\"sidebar\"><h2>Most read</h2><ul>";
    for (int i = 0; i < 5; ++i)
        html += "<li><a href=\"/m" + std::to_string(i) + "\">" + words_line(rng, 20) + "</a></li>";
    html +=
        "</ul></aside><div class=\"share\"><a href=\"#\">Share</a> <a href=\"#\">Mail</a></div>";
    html += "<section id=\"comments\"><h2>Comments</h2>";
    // Unlike the link lists around them, the comments are paragraphs of prose, much like the
    // article's own.
    for (int i = 0; i < 4; ++i)
        html += "<div class=\"comment\"><p>" + words_line(rng, 90) + ", " + words_line(rng, 40) +
                "</p></div>";
    html += "</section><div class=\"ad-box\">" + words_line(rng, 60) + "</div></div>\n";
    html += "<footer><p>" + words_line(rng, 40) + "</p><a href=\"/p\">Privacy</a></footer>";
    html += "</body></html>\n";
    return {QByteArray::fromStdString(html), QString::fromStdString(truth)};
}

} // namespace

// Times the plain extraction first and prints it, then measures the speed and the accuracy of the
// cleaning. Failed extractions do not stop the program: they show as a character count of -1 or as
// lost words.
int main()
{
    QTemporaryDir dir;
    const QString pdf_path = dir.filePath(QStringLiteral("book.pdf"));
    const std::string pdf = make_book_pdf();
    QFile file(pdf_path);
    if (!file.open(QIODevice::WriteOnly) ||
        file.write(pdf.data(), qsizetype(pdf.size())) != qsizetype(pdf.size()))
        return 1;
    // Writes out what QFile still buffers, so that the loader and the pdftotext process read the
    // whole file.
    file.close();

    qsizetype pdf_chars = 0;
    // Reading the file is inside the timing because pdftotext has to read it too.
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
            // The wait stands first so that it runs each time; with all_ran in front, one failure
            // would skip the later waits and leave those runs untimed. Each run may take ten
            // minutes, and its process start is part of the time.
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
    // Below 1 means faster than pdftotext; -1 means it was not found or a run failed.
    std::printf("pdf_ratio_vs_pdftotext: %.3f\n", pdftotext_ms > 0 ? pdf_ms / pdftotext_ms : -1.0);
    std::printf("html_mb: %.2f\n", double(html.size()) / 1e6);
    std::printf("html_text_chars: %lld\n", static_cast<long long>(html_chars));
    std::printf("html_ms: %.2f\n", html_ms);
    std::printf("html_mb_per_s: %.1f\n", double(html.size()) / 1e6 / (html_ms / 1e3));

    // ---- "Clean Up Text" ----
    std::string pdf_truth;
    const QByteArray furnished =
        QByteArray::fromStdString(make_furnished_pdf(CLEAN_PDF_PAGES, pdf_truth));
    QString cleaned;
    const double plain_ms = bench::median_ms(CLEAN_RUNS, [&] { (void)pdf_to_text(furnished); });
    const double clean_ms = bench::median_ms(CLEAN_RUNS, [&] {
        // Both stages of the cleaning are timed: the PDF reader's own, turned on by true, and
        // clean_up_text. A failure leaves an empty text, which makes each true token missing and
        // the error 100 percent.
        const LoadResult r = pdf_to_text(furnished, true);
        cleaned = r.ok() ? clean_up_text(*r.text) : QString();
    });
    // The truth passes through the same clean-up, so changes it makes to correct text are not
    // counted as errors.
    const auto true_counts = token_counts(clean_up_text(QString::fromStdString(pdf_truth)));
    const auto clean_counts = token_counts(cleaned);
    // Both directions are added, so one word replaced by another counts twice, and the percentage
    // can exceed 100.
    const qsizetype pdf_errors =
        missing_tokens(true_counts, clean_counts) + missing_tokens(clean_counts, true_counts);
    qsizetype lone = lone_punctuation(cleaned);

    std::mt19937 rng(5);
    qsizetype kept = 0, chrome = 0, article_total = 0, lost = 0;
    // Ten pages of each kind, drawn from one generator, so a page's text depends on those made
    // before it.
    for (int i = 0; i < 30; ++i) {
        const ArticlePage page = make_article_page(i % 3, rng);
        const LoadResult r = html_to_clean_text(page.html);
        const QString text = r.ok() ? *r.text : QString();
        const auto got = token_counts(text);
        const auto truth = token_counts(clean_up_text(page.truth));
        // Chrome is measured against the words kept and loss against the true words, so each share
        // needs its own total. Keeping everything would raise the first, and dropping everything
        // the second.
        kept += total_tokens(got);
        chrome += missing_tokens(got, truth);
        article_total += total_tokens(truth);
        lost += missing_tokens(truth, got);
        lone += lone_punctuation(text);
    }

    std::printf("pdf_clean_pages: %d\n", CLEAN_PDF_PAGES);
    std::printf("pdf_clean_true_tokens: %lld\n", static_cast<long long>(total_tokens(true_counts)));
    // The floor of 1 here and in the next two figures avoids a division by zero when a side has no
    // tokens.
    std::printf("pdf_clean_word_error_pct: %.3f\n",
                100.0 * double(pdf_errors) /
                    double(std::max<qsizetype>(1, total_tokens(true_counts))));
    std::printf("article_chrome_words_pct: %.3f\n",
                100.0 * double(chrome) / double(std::max<qsizetype>(1, kept)));
    std::printf("article_words_lost_pct: %.3f\n",
                100.0 * double(lost) / double(std::max<qsizetype>(1, article_total)));
    std::printf("lone_punctuation_tokens: %lld\n", static_cast<long long>(lone));
    std::printf("pdf_plain_ms_1000_pages: %.2f\n", plain_ms);
    std::printf("pdf_clean_ms_1000_pages: %.2f\n", clean_ms);
    // Both times come from the same PDF bytes in memory, so 1.0 would mean that cleaning adds no
    // time.
    std::printf("pdf_clean_overhead_ratio: %.3f\n", clean_ms / plain_ms);
    return 0;
}

// "Clean Up Text" on real documents: project-made PDFs with page furniture and broken words,
// and web pages shaped like real ones, read by the loaders and by the parser children.
#include "core/text_cleanup.h"
#include "core/tokenizer.h"
#include "sources/dictionary.h"
#include "sources/loaders.h"
#include "sources/parse_job.h"
#include "sources/text_file_job.h"
#include "tests/support/epub_maker.h"
#include "tests/support/job_run.h"
#include "tests/support/print_qstring.h"
#include "tests/support/written_file.h"
#include "tools/make_test_pdf.h"

#include <gtest/gtest.h>

namespace zelvo {
namespace {

using test_pdf::make_test_pdf;
using test_pdf::Page;

/// A handbook in small: roman numbers under the front matter, a running head from the second
/// chapter page on, numbered feet, a chapter heading at a page top, and words broken at line
/// ends, before a page break and by a soft hyphen (0xAD in WinAnsi).
std::vector<Page> handbook()
{
    // A page gives its body lines, a flag, the lines at its top and the lines at its foot, in that
    // order. The feet form two runs, i to ii and -1- to -4-, and the running head stands on the
    // last three pages. "devel-" must lose its hyphen when joined, while "self-" must keep it.
    return {
        {{"Preface", "This handbook shows how programs are made."}, false, {}, {"i"}},
        {{"It is written for new users."}, false, {}, {"ii"}},
        {{"Chapter 1", "The programs were devel-", "oped by the project."}, false, {}, {"-1-"}},
        {{"Its tools are self-", "aware and free. A soft hy\xAD",
          "phen goes too. The last word is bro-"},
         false,
         {"The GNU Handbook"},
         {"-2-"}},
        {{"ken across the page break."}, false, {"The GNU Handbook"}, {"-3-"}},
        {{"Chapter 2", "The end."}, false, {"The GNU Handbook"}, {"-4-"}},
    };
}

// Lines of one paragraph are joined by a blank, headings keep their own line, and an empty line
// parts the pages. Six pages have five breaks but four empty lines here, because the break inside
// "bro-" and "ken" disappears with the joined word.
const char HANDBOOK_CLEAN[] =
    "Preface\nThis handbook shows how programs are made.\n\nIt is written for new users.\n\n"
    "Chapter 1\nThe programs were developed by the project.\n\nIts tools are self-aware and "
    "free. A soft hyphen goes too. The last word is broken across the page break.\n\n"
    "Chapter 2\nThe end.";

// Cleans inside the test process in two steps: the loader runs with its second argument true, then
// clean_up_text works on the text it gives. The expected texts describe the result of both
// together.
QString clean_pdf(const std::string &pdf)
{
    const LoadResult r = pdf_to_text(QByteArray::fromStdString(pdf), true);
    EXPECT_TRUE(r.ok()) << r.error.toStdString();
    // EXPECT_TRUE lets the function go on after a failed load, so the text is read only when there
    // is one. The empty string returned otherwise also fails the caller's comparison.
    return r.ok() ? clean_up_text(*r.text) : QString();
}

// Adds nothing to FolderTest but a suite name for the PDF tests.
class CleanPdf : public test::FolderTest
{};

TEST_F(CleanPdf, Handbook_FurnitureDroppedBrokenWordsJoined)
{
    // The same bytes feed the in-process path and the jobs, so a difference between the results
    // comes from the path taken and not from the document.
    const std::string pdf = make_test_pdf(handbook());
    EXPECT_EQ(clean_pdf(pdf), QString::fromUtf8(HANDBOOK_CLEAN));

    // The parse children give the same, however the pages are shared out.
    for (const int workers : {1, 2}) {
        // A new job for each worker count, with its file, worker count and clean-up option set
        // before it is run.
        ParseJob job;
        job.set_pdf_file(write_file(QStringLiteral("handbook.pdf"), pdf));
        job.set_worker_count(workers);
        job.set_clean_up(true);
        const LoadResult r = test::run_to_end(job);
        // Ends the test before the text is dereferenced, and shows the job's own error.
        ASSERT_TRUE(r.ok()) << r.error.toStdString();
        EXPECT_EQ(*r.text, QString::fromUtf8(HANDBOOK_CLEAN)) << workers << " workers";
        // Each page starts at its first word; the fifth page's first word ends the word broken
        // across the page break, so that page starts at the word after it.
        std::vector<qsizetype> starts;
        for (const char *first :
             {"Preface", "It is", "Chapter 1", "Its tools", "across the", "Chapter 2"})
            starts.push_back(r.text->indexOf(QString::fromLatin1(first)));
        // Compares the whole list, so a missing or extra page start fails as well as a shifted
        // one. The starts must refer to the text after cleaning, not to the longer text before it.
        EXPECT_EQ(r.page_starts, starts) << workers << " workers";
    }
}

TEST_F(CleanPdf, OptionOff_TheTextAsBefore)
{
    const std::string pdf = make_test_pdf(handbook());
    const QString path = write_file(QStringLiteral("handbook.pdf"), pdf);
    // Without the second argument the loader leaves the page furniture in. The two checks below
    // make sure of that, so that the later comparison is made with a text that really holds a
    // running head and a page number.
    const LoadResult today = pdf_to_text(QByteArray::fromStdString(pdf));
    ASSERT_TRUE(today.ok());
    EXPECT_TRUE(today.text->contains(QStringLiteral("The GNU Handbook")));
    // The line feeds on both sides show that the page number stands on a line of its own.
    EXPECT_TRUE(today.text->contains(QStringLiteral("\n-1-\n"))) << today.text->toStdString();
    ParseJob job;
    job.set_pdf_file(path);
    job.set_worker_count(2);
    // set_clean_up is not called, so this also fixes the job's starting value as off. Two workers
    // must give the same text as the single call in this process.
    EXPECT_EQ(*test::run_to_end(job).text, *today.text);
}

// All forms must come to the same text, the three body lines alone. The numbers go up by one from
// page to page, as in 7, 8, 9 or vii, viii, ix. The last case has no number that advances: "Volume
// 2" goes because the line is the same on all three pages.
TEST_F(CleanPdf, PageNumberForms_DroppedWhereverTheyAdvance)
{
    const struct
    {
        const char *form;
        // Holds one foot line for each of the three pages, or nothing for pages without a foot.
        std::vector<std::string> feet;
        // The count decides the meaning: three entries are one line for each page, while any other
        // number above zero is a whole head repeated on all pages. A repeated head of three lines
        // therefore cannot be written in this table.
        std::vector<std::string> heads;
    } cases[] = {
        {"bare number", {"7", "8", "9"}, {}},
        {"dashes", {"- 7 -", "- 8 -", "- 9 -"}, {}},
        {"Page n", {"Page 7", "Page 8", "Page 9"}, {}},
        {"n of total", {"7 of 300", "8 of 300", "9 of 300"}, {}},
        {"roman", {"vii", "viii", "ix"}, {}},
        {"head with number",
         {},
         {"Copying Information 28", "Copying Information 29", "Copying Information 30"}},
        {"two-line head repeating as it stands", {}, {"The Manual", "Volume 2"}},
    };
    for (const auto &c : cases) {
        std::vector<Page> pages;
        for (std::size_t i = 0; i < 3; ++i) {
            Page page;
            // The letter makes the bodies differ, "Body line a." to "Body line c.", so they are
            // not themselves a line that repeats.
            page.lines = {"Body line " + std::string(1, char('a' + i)) + "."};
            if (!c.feet.empty())
                page.foot = {c.feet[i]};
            // Picks between the two meanings of heads by their count; the two-line case takes the
            // second branch.
            if (c.heads.size() == 3)
                page.head = {c.heads[i]};
            else if (!c.heads.empty())
                page.head = c.heads;
            pages.push_back(page);
        }
        // One expected text serves all cases, so the name of the form is what tells a failure
        // apart.
        EXPECT_EQ(clean_pdf(make_test_pdf(pages)),
                  QStringLiteral("Body line a.\n\nBody line b.\n\nBody line c."))
            << c.form;
    }
}

// The counterpart of the test above: lines in the same places, but without the repetition or the
// steady count. From the second page to the fourth the chapter number goes from 3 to 9, up by six
// over two pages.
TEST_F(CleanPdf, LinesThatAppearOnceOrDoNotAdvance_Kept)
{
    // A heading at one page top, chapter numbers at page tops that do not follow the pages,
    // and a number that stands at the foot of one page only.
    const std::vector<Page> pages = {
        {{"Text one."}, false, {"Introduction"}, {}},
        {{"Text two."}, false, {"Chapter 3"}, {}},
        {{"Text three."}, false, {}, {"1984"}},
        {{"Text four."}, false, {"Chapter 9"}, {}},
        {{"Text five."}, false, {}, {}},
    };
    // Kept top lines come before the body and the kept foot comes after it, each on its own line,
    // and an empty line still parts the pages.
    EXPECT_EQ(clean_pdf(make_test_pdf(pages)),
              QStringLiteral("Introduction\nText one.\n\nChapter 3\nText two.\n\nText three.\n"
                             "1984\n\nChapter 9\nText four.\n\nText five."));
}

// ---- web pages ----------------------------------------------------------------------------

const char NEWS_PAGE[] = R"(<!DOCTYPE html>
<html lang="en"><head><title>Town Gets New Bridge</title></head><body>
<header class="site-header"><a href="/">Daily News</a>
<nav><ul><li><a href="/world">World</a></li><li><a href="/sport">Sport</a></li>
<li><a href="/weather">Weather</a></li></ul></nav></header>
<div id="main-wrapper">
<article class="story">
<h1>Town Gets New Bridge</h1>
<p class="byline">By <a href="/staff/ann">Ann Smith</a></p>
<p>The town opened its new bridge on Monday, after three years of work, and hundreds of
people walked across it in the morning sun.</p>
<p>The old bridge, built in 1921, had been closed since the spring floods, which left the
river higher than anyone could remember.</p>
<p>Engineers say the new bridge will carry twice the traffic, and the mayor promised that
the old stones will be kept in the town museum.</p>
</article>
<aside class="sidebar"><h2>Most read</h2><ul><li><a href="/a">Storm hits the coast</a></li>
<li><a href="/b">Prices rise again</a></li></ul></aside>
<div class="share-buttons"><a href="#">Share on Facebook</a> <a href="#">Share by mail</a></div>
<section id="comments"><h2>Comments</h2><div class="comment"><p>Great news, finally, I have
waited for years to cross that river again by car, and now I can.</p></div></section>
<div class="ad-slot">Buy cheap tickets now, only today, while stocks last, everything must go.</div>
</div>
<footer><p>Copyright 2026 Daily News. All rights reserved.</p><a href="/privacy">Privacy</a></footer>
</body></html>)";

// The title appears twice, once from the title element and once from the heading. The link in the
// byline stays in its sentence, and line feeds inside a paragraph become blanks. The comment and
// the advertisement are sentences with several commas, much like the story, yet nothing of them
// may remain.
const char NEWS_ARTICLE[] =
    "Town Gets New Bridge\nTown Gets New Bridge\nBy Ann Smith\n"
    "The town opened its new bridge on Monday, after three years of work, and hundreds of "
    "people walked across it in the morning sun.\n"
    "The old bridge, built in 1921, had been closed since the spring floods, which left the "
    "river higher than anyone could remember.\n"
    "Engineers say the new bridge will carry twice the traffic, and the mayor promised that "
    "the old stones will be kept in the town museum.";

// Unlike the news page, this one has no article element: the text sits in a plain div, next to a
// link bar and a table of contents that are plain divs too.
const char DOCS_PAGE[] = R"(<html><head><title>Config Files - Tool Docs</title></head><body>
<div class="topbar"><a href="/">Tool</a> <a href="/docs">Docs</a> <a href="/blog">Blog</a></div>
<div class="layout">
<div class="toc"><ul><li><a href="#install">Install</a></li><li><a href="#use">Use</a></li></ul></div>
<div class="content">
<h1>Config Files</h1>
<h2 id="install">Install <a class="anchor" href="#install">#</a></h2>
<p>Put the file in <code>~/.config/tool</code>, then run <code>tool --check</code>. The check
reads every key, and reports the first one it does not know.</p>
<p>Keys such as <code>color</code>, <code>width</code> and <code>depth</code> take numbers or
names, and a key given twice keeps its last value.</p>
<h2 id="use">Use</h2>
<p>Run <code>tool</code> in a folder. It looks for <code>.toolrc</code> first, then for the
file named above.</p>
</div></div>
<footer class="site-footer">Made with care. <a href="/license">License</a></footer>
</body></html>)";

// The sign of the heading's anchor link stays and moves up to the word, giving "Install#". The
// code elements are inline, so their text flows on inside the sentence, with the comma directly
// after the path.
const char DOCS_ARTICLE[] =
    "Config Files - Tool Docs\nConfig Files\nInstall#\n"
    "Put the file in ~/.config/tool, then run tool --check. The check reads every key, and "
    "reports the first one it does not know.\n"
    "Keys such as color, width and depth take numbers or names, and a key given twice keeps "
    "its last value.\nUse\n"
    "Run tool in a folder. It looks for .toolrc first, then for the file named above.";

// A manual made as one page: a title page, a table of contents and chapters side by side in a
// wrapper, the first chapter short.
const char BOOK_PAGE[] = R"(<html><head><title>Tool Manual</title></head><body>
<div class="book">
<div class="titlepage"><div><h1 class="title">Tool Manual</h1></div>
<div><h3 class="author">Ann Smith</h3></div>
<div class="legalnotice"><p>Copyright 2026 Ann Smith. You may copy this manual, in whole or in
part, as long as this notice stays with it.</p></div></div>
<div class="toc"><p>Table of Contents</p><dl><dt><a href="#c1">1. Introduction</a></dt>
<dt><a href="#c2">2. Use</a></dt><dt><a href="#c3">3. Keys</a></dt></dl></div>
<div class="chapter"><div class="titlepage"><h2>1. Introduction</h2></div>
<p>The tool reads files and says what is in them.</p></div>
<div class="chapter"><div class="titlepage"><h2>2. Use</h2></div>
<div class="toc"><dl><dt><a href="#s21">2.1. Files</a></dt></dl></div>
<div class="sect1"><h3>2.1. Files</h3><p>Give the tool a file, or many, and it reads them in turn,
one after the other, and says for each what it found, how long it took, and why it stopped.</p>
<p>A file that cannot be read is named, with the reason, and the tool goes on to the next one,
so that one bad file never stops a long run.</p>
<p>When all is read, the tool says how many files it read, how many it skipped, and how long
the whole run took, in seconds, from the first file to the last.</p></div></div>
<div class="chapter"><div class="titlepage"><h2>3. Keys</h2></div>
<p>Keys such as color, width and depth take numbers or names, and a key given twice keeps its
last value, whatever came before it.</p>
<p>Unknown keys are named once, at the start, and then left alone, as the tool cannot guess
what they were meant to be.</p></div>
</div></body></html>)";

// Both tables of contents are gone, the one of the book and the one inside the second chapter.
// That is why "2.1. Files" stands here once, from its heading; a kept link would repeat it. The
// title page stays with its author and notice, and so does the first chapter with its single
// sentence.
const char BOOK_ARTICLE[] =
    "Tool Manual\nTool Manual\nAnn Smith\nCopyright 2026 Ann Smith. You may copy this manual, "
    "in whole or in part, as long as this notice stays with it.\n1. Introduction\n"
    "The tool reads files and says what is in them.\n2. Use\n2.1. Files\n"
    "Give the tool a file, or many, and it reads them in turn, one after the other, and says "
    "for each what it found, how long it took, and why it stopped.\n"
    "A file that cannot be read is named, with the reason, and the tool goes on to the next "
    "one, so that one bad file never stops a long run.\n"
    "When all is read, the tool says how many files it read, how many it skipped, and how long "
    "the whole run took, in seconds, from the first file to the last.\n3. Keys\n"
    "Keys such as color, width and depth take numbers or names, and a key given twice keeps "
    "its last value, whatever came before it.\n"
    "Unknown keys are named once, at the start, and then left alone, as the tool cannot guess "
    "what they were meant to be.";

// The same made without a wrapper: the chapters stand in the body, each of one piece, after the
// manual's heading; the short ones before and after the long one belong to the article too.
const char CHAPTERS_PAGE[] = R"(<html><head><title>Tool Manual</title></head><body>
<h1>Tool Manual</h1>
<div class="toc"><dl><dt><a href="#c1">1. Introduction</a></dt><dt><a href="#c2">2. Use</a></dt>
</dl></div>
<div class="chapter"><h2>1. Introduction</h2>
<p>The tool reads files and says what is in them.</p></div>
<div class="chapter"><h2>2. Use</h2><p>Give the tool a file, or many, and it reads them in turn,
one after the other, and says for each what it found, how long it took, and why it stopped.</p>
<p>A file that cannot be read is named, with the reason, and the tool goes on to the next one,
so that one bad file never stops a long run.</p>
<p>When all is read, the tool says how many files it read, how many it skipped, and how long
the whole run took, in seconds, from the first file to the last.</p></div>
<div class="chapter"><h2>3. Keys</h2><p>Keys take numbers or names.</p></div>
</body></html>)";

// The chapter titles appear once, from the headings, as the list of links above them is dropped.
// The last chapter is a heading and five words, and must still be there after the long one.
const char CHAPTERS_ARTICLE[] =
    "Tool Manual\nTool Manual\n1. Introduction\nThe tool reads files and says what is in them."
    "\n2. Use\nGive the tool a file, or many, and it reads them in turn, one after the other, "
    "and says for each what it found, how long it took, and why it stopped.\n"
    "A file that cannot be read is named, with the reason, and the tool goes on to the next "
    "one, so that one bad file never stops a long run.\n"
    "When all is read, the tool says how many files it read, how many it skipped, and how long "
    "the whole run took, in seconds, from the first file to the last.\n3. Keys\nKeys take "
    "numbers or names.";

// Apart from the title and the heading, all the text here is inside links, so there is no run of
// prose to choose as the article.
const char LINKS_PAGE[] = R"(<html><head><title>Links</title></head><body><h1>Links</h1>
<ul><li><a href="/a">The first page</a></li><li><a href="/b">The second page</a></li>
<li><a href="/c">The third page</a></li></ul></body></html>)";

// French sets a no-break space before the colon, semicolon, question and exclamation marks, and
// inside the quotation marks. Left in place, these blanks would part the marks from their words.
const char FRENCH_PAGE[] = R"(<html lang="fr"><head><meta charset="utf-8"><title>Le pont</title>
</head><body><nav><a href="/">Accueil</a></nav><article>
<p>Le maire a dit&nbsp;: «&nbsp;C'est un grand jour&nbsp;!&nbsp;» Puis il a coupé le ruban, et
la foule a applaudi longuement.</p>
<p>Qui paiera&nbsp;? La ville, dit-on&nbsp;; les travaux ont coûté cher, très cher.</p>
</article></body></html>)";

// The blanks around the marks are gone: "dit&nbsp;: «&nbsp;C'est" becomes "dit: «C'est". The title
// stands once, as the page has no heading, and the navigation link is dropped.
const char FRENCH_ARTICLE[] =
    "Le pont\nLe maire a dit: «C'est un grand jour!» Puis il a coupé le ruban, et la foule a "
    "applaudi longuement.\nQui paiera? La ville, dit-on; les travaux ont coûté cher, très cher.";

// Counts the words of a text that is_joining_punctuation accepts, after splitting it with the
// reader's own tokenize. A cleaned text should give 0, and so does an empty one.
qsizetype lone_punctuation(const QString &text)
{
    const WordList words = tokenize(text);
    qsizetype lone = 0;
    for (qsizetype i = 0; i < words.size(); ++i) {
        // A true result adds one to the count, a false one nothing.
        lone += is_joining_punctuation(words[i]);
    }
    return lone;
}

TEST(CleanPage, PagesShapedLikeRealOnes_GiveTheirArticle)
{
    const struct
    {
        const char *name;
        const char *html;
        // A QString and not a literal, because the expected text of the links page is computed by
        // html_to_text when the table is built.
        QString article;
    } cases[] = {
        {"news article", NEWS_PAGE, QString::fromUtf8(NEWS_ARTICLE)},
        {"documentation page", DOCS_PAGE, QString::fromUtf8(DOCS_ARTICLE)},
        // Every chapter and the title page, not only the longest chapter.
        {"book in one page", BOOK_PAGE, QString::fromUtf8(BOOK_ARTICLE)},
        {"chapters in the body", CHAPTERS_PAGE, QString::fromUtf8(CHAPTERS_ARTICLE)},
        // No clear article: the whole page, as without the option.
        {"list of links", LINKS_PAGE, *html_to_text(QByteArrayView(LINKS_PAGE)).text},
        {"French page", FRENCH_PAGE, QString::fromUtf8(FRENCH_ARTICLE)},
    };
    for (const auto &c : cases) {
        // The view takes its length from the terminating null and does not copy the page. The
        // pages are constants, so they outlive the call.
        const LoadResult r = html_to_clean_text(QByteArrayView(c.html));
        // A failed load ends the whole test, including the cases after it, since there would be no
        // text to compare.
        ASSERT_TRUE(r.ok()) << c.name;
        EXPECT_EQ(*r.text, c.article) << c.name;
        // As the texts were just compared, this also tests the expected ones: none of them may
        // hold a mark that tokenizes as a word of its own.
        EXPECT_EQ(lone_punctuation(*r.text), 0) << c.name;
    }
}

TEST(CleanPage, OptionOff_TheWholePageAsBefore)
{
    // Uses the documentation page again, so its text can be set against the cleaned one: here
    // "Install" and "#" are two lines, and the inline path cuts its sentence into pieces.
    const LoadResult r = html_to_text(QByteArrayView(DOCS_PAGE));
    ASSERT_TRUE(r.ok());
    // The beginning holds the link bar and the table of contents, both missing from the cleaned
    // text.
    EXPECT_TRUE(r.text->startsWith(
        QStringLiteral("Config Files - Tool Docs\nTool\nDocs\nBlog\nInstall\nUse\nConfig Files\n"
                       "Install\n#\nPut the file in\n~/.config/tool\n, then run\n")));
    // The end holds the footer, so the page is shown to be whole at both ends without spelling out
    // its middle.
    EXPECT_TRUE(r.text->endsWith(QStringLiteral("Made with care.\nLicense")));
}

// Adds nothing to FolderTest but a suite name for the tests that run jobs.
class CleanJobs : public test::FolderTest
{};

TEST_F(CleanJobs, PageInAChildAndTextFile_CleanedOnlyWhenAsked)
{
    // Off and on go through the same steps, with new jobs in each round, so no option carries over
    // from one to the other.
    for (const bool clean : {false, true}) {
        ParseJob page;
        // The page is handed over as bytes together with its kind, not as the path of a file.
        page.set_body(ParseKind::html, QByteArray(NEWS_PAGE));
        page.set_clean_up(clean);
        const LoadResult from_child = test::run_to_end(page);
        ASSERT_TRUE(from_child.ok()) << from_child.error.toStdString();
        // The same page read in this process by the function that matches the option, as the
        // measure for what comes back from the child.
        const LoadResult in_process = clean ? html_to_clean_text(QByteArrayView(NEWS_PAGE))
                                            : html_to_text(QByteArrayView(NEWS_PAGE));
        // With the option on, the text is held to the written-out article and not just to the
        // other path, which could share the same mistake.
        EXPECT_EQ(*from_child.text, clean ? QString::fromUtf8(NEWS_ARTICLE) : *in_process.text);
        // The paragraph ends must come back from the child unchanged. The check after it keeps two
        // empty lists from passing as equal.
        EXPECT_EQ(from_child.paragraph_ends, in_process.paragraph_ends);
        EXPECT_FALSE(from_child.paragraph_ends.empty());

        // One line with three things to mend: a word broken at a line end, blanks inside brackets
        // and a blank before the full stop. The line feed at the end must stay in both rounds.
        const QByteArray notes = "Words devel-\noped ( here ) .\n";
        TextFileJob file(write_file(QStringLiteral("notes.txt"), notes));
        file.set_clean_up(clean);
        // With the option off the text must equal the file's bytes read as UTF-8, with nothing
        // trimmed or joined.
        EXPECT_EQ(*test::run_to_end(file).text,
                  clean ? QStringLiteral("Words developed (here).\n") : QString::fromUtf8(notes));
    }
}

// Cleaning shortens the text, so paragraph ends measured before it would point too far. The first
// paragraph has 24 characters in the chapter and 21 once cleaned.
TEST_F(CleanJobs, BookCleaned_ItsBlocksStillEndWhereTheirWordsEnd)
{
    test::EpubPlan plan;
    // Two paragraphs in the first chapter and one in the second, so that a shift in one block
    // would show in the ends of the blocks after it.
    plan.chapters = {{"a.xhtml", "A", "<p>Words devel-\noped here .</p><p>Next one .</p>"},
                     {"b.xhtml", "B", "<p>( Second ) part</p>"}};
    ParseJob job;
    job.set_epub_file(write_file(QStringLiteral("book.epub"), test::epub_bytes(plan)));
    job.set_clean_up(true);
    const LoadResult book = test::run_to_end(job);
    ASSERT_TRUE(book.ok()) << book.error.toStdString();
    // A single line feed parts paragraphs of one chapter, and an empty line parts the chapters.
    EXPECT_EQ(*book.text, QStringLiteral("Words developed here.\nNext one.\n\n(Second) part"));
    // An end is the offset just after the last character of its paragraph. The first is 21; a line
    // feed and the 9 characters of "Next one." give 31; two line feeds and the 13 of "(Second)
    // part" give 46.
    EXPECT_EQ(book.paragraph_ends, (std::vector<qsizetype>{21, 31, 46}));
}

TEST(Dictionary, EnglishInstalled_AndTheFallbackForOtherLanguages)
{
    // No language, English with and without a region, and a code that names no installed language:
    // all four must lead to a check that knows English words.
    for (const char *language : {"", "en", "en-US", "xx"}) {
        const WordCheck is_word = word_check_for(QString::fromLatin1(language));
        // Ends the test before an empty check could be called below. The message names the package
        // that has to be present on the machine.
        ASSERT_TRUE(bool(is_word)) << "hunspell-en-us is installed by tools/setup.sh";
        EXPECT_TRUE(is_word(QStringLiteral("developed"))) << language;
        // The same word that the handbook breaks at a line end: whole it is accepted, while its
        // first part alone is not.
        EXPECT_FALSE(is_word(QStringLiteral("devel"))) << language;
    }
}

} // namespace
} // namespace zelvo

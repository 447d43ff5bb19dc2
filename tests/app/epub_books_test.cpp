// EPUB books in the window: opened through Ctrl+O, the command line and Open Recent, named in
// the window title and the recent list, refused with the reader's own messages.
#include "hooked_dialogs.h"

#include "sources/epub_book.h"
#include "tests/support/epub_maker.h"
#include "tests/support/test_server.h"
#include "tools/make_test_pdf.h"

#include <QAction>
#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPointer>

namespace zelvo {
namespace {

using test::EpubPlan;
using test::EpubToc;

// Opens generated books, PDFs and a web page in the main window and checks words, chapters, pages,
// pauses and titles against small texts whose positions can be counted by hand. Dialogs are
// scripted: a test queues its answer in hooked.file_answers or hooked.prompt_answers before
// triggering the action, waits with finish_load where something is loaded, and then reads the
// boxes from hooked.shown. That list grows until it is cleared, so loops clear it on each pass.
// RSVPAppPeer::index counts words from 0, while the progress slider, the readout and the status
// line count from 1.
class EpubBooksTest : public HookedAppTest
{
protected:
    // Puts the words unescaped into the markup of the first chapter, so they must hold no "<" or
    // "&". The second chapter always adds two words: 60 words passed in make a text of 62.
    static QByteArray book(const QString &words)
    {
        EpubPlan plan;
        // Escaped because it goes into the book's XML; the reader must give it back as a plain
        // "&".
        plan.title = "Moby &amp; Dick";
        plan.author = "Herman Melville";
        plan.chapters = {{"c1.xhtml", "Loomings", "<p>" + words.toStdString() + "</p>"},
                         {"c2.xhtml", "The Carpet-Bag", "<p>Last words.</p>"}};
        return test::epub_bytes(plan);
    }

    QStringList recent_items() const
    {
        QMenu *recent = child<QMenu>("recent_menu");
        // Qt emits this signal just before a menu opens; emitting it by hand lets the window bring
        // the menu up to date without a popup that would wait for the user.
        Q_EMIT recent->aboutToShow();
        QStringList items;
        for (QAction *item : recent->actions())
            items << item->text();
        return items;
    }

    /// The Chapters menu's chapters as it shows them on opening, the current one marked.
    QStringList chapter_items() const
    {
        QMenu *menu = child<QMenu>("chapters_menu");
        Q_EMIT menu->aboutToShow();
        QStringList texts;
        // The menu may also hold entries that are no chapters, such as the one for an empty list,
        // so chapters are told apart by object name. The mark goes before the indentation that
        // shows the level: "[x]     Inner".
        for (QAction *item : menu->actions())
            if (item->objectName() == QLatin1String("chapter_action"))
                texts << (item->isChecked() ? QStringLiteral("[x] ") : QString()) + item->text();
        return texts;
    }

    // Closes the window and opens a new one on the same stored settings. References and widget
    // pointers taken from the old window dangle afterwards.
    RSVPApp &restart_program()
    {
        // The holder gives the window up because the window deletes itself after closing; the
        // QPointer turns null when that has happened. Deleting it from the holder too would free
        // it twice.
        QPointer<RSVPApp> window(app.release());
        window->close();
        // EXPECT, as a failed ASSERT returns without a value and would not compile in a function
        // that returns a reference.
        EXPECT_TRUE(wait_until([&] { return window.isNull(); }));
        return open_hooked_window();
    }
};

TEST_F(EpubBooksTest, OpenDialog_ReadsTheBook_TitleInWindowAndRecentList_ReopensAtItsPlace)
{
    const QString path = write_file(QStringLiteral("moby.epub"), book(numbered_words(60)));
    RSVPApp &first = open_hooked_window();
    hooked.file_answers.push_back(path);
    child<QAction>("open_action")->trigger();
    finish_load();
    ASSERT_EQ(hooked.shown.size(), 1u);
    EXPECT_EQ(hooked.shown[0].kind, "open_file");
    EXPECT_TRUE(hooked.shown[0].extra.contains(QStringLiteral("EPUB books (*.epub)")));
    EXPECT_EQ(RSVPAppPeer::words(first).size(), 62);
    EXPECT_TRUE(paste_area()->toPlainText().endsWith(QStringLiteral("\n\nLast words.")));
    EXPECT_EQ(first.windowTitle(), "Moby & Dick — Herman Melville — Zelvo-Reader");
    // Reads the stored settings only once the load is completely over.
    ASSERT_TRUE(wait_until([&] { return !RSVPAppPeer::load_running(first); }));
    EXPECT_EQ(read_prefs()["recent_sources"][0]["kind"], "epub");
    // A menu takes a single "&" as the mark of a shortcut letter, so the title's own is doubled
    // here but not in the title bar.
    EXPECT_EQ(recent_items().value(0), "Moby && Dick — Herman Melville");
    // Word 31 on the slider is index 30, the place the book must open at after the restart.
    slider("progress_scale")->set_value(31);

    RSVPApp &second = restart_program();
    EXPECT_EQ(second.windowTitle(), "Zelvo-Reader");
    const QList<QAction *> items = child<QMenu>("recent_menu")->actions();
    ASSERT_FALSE(items.isEmpty());
    // The entry's text is the book's title, so the path has to be looked up in the tool tip.
    EXPECT_EQ(items.front()->toolTip(), path);
    items.front()->trigger();
    finish_load();
    EXPECT_EQ(RSVPAppPeer::index(second), 30);
    EXPECT_EQ(second.windowTitle(), "Moby & Dick — Herman Melville — Zelvo-Reader");

    // Another source takes the book's name off the title bar.
    hooked.file_answers.push_back(write_file(QStringLiteral("notes.txt"), "plain notes"));
    child<QAction>("open_action")->trigger();
    finish_load();
    EXPECT_EQ(second.windowTitle(), "Zelvo-Reader");
}

TEST_F(EpubBooksTest, ArgumentOpensTheBook_RefusedBookSaysWhyAndChangesNothing)
{
    RSVPApp &w = open_hooked_window();
    RSVPAppPeer::open_arguments(w, {write_file(QStringLiteral("b.epub"), book("Argument words"))});
    finish_load();
    EXPECT_TRUE(hooked.shown.empty());
    // Two words from the argument and two from the closing chapter. The refused books below must
    // leave these four in place.
    EXPECT_EQ(RSVPAppPeer::words(w).size(), 4);

    EpubPlan plan;
    plan.chapters = {{"c.xhtml", "C", "<p>secret</p>"}};
    // Lists the chapter itself as encrypted, which is what makes the reader treat the book as
    // protected.
    plan.extra.push_back({"META-INF/encryption.xml",
                          "<encryption><EncryptedData><CipherData><CipherReference "
                          "URI=\"OEBPS/c.xhtml\"/></CipherData></EncryptedData></encryption>"});
    // An empty message means that only part of the text is compared. The cut book keeps its first
    // 100 bytes and so loses the directory, which a zip archive has at its end.
    const struct
    {
        const char *name;
        QByteArray bytes;
        QString message;
    } cases[] = {
        {"drm.epub", test::epub_bytes(plan), QString::fromLatin1(EPUB_DRM_MESSAGE)},
        {"cut.epub", book("cut short").first(100), {}},
    };
    for (const auto &c : cases) {
        hooked.shown.clear();
        RSVPAppPeer::open_arguments(w, {write_file(QString::fromLatin1(c.name), c.bytes)});
        finish_load();
        ASSERT_EQ(hooked.shown.size(), 1u) << c.name;
        EXPECT_EQ(hooked.shown[0].kind, "error");
        EXPECT_EQ(hooked.shown[0].title, "EPUB");
        if (!c.message.isEmpty())
            EXPECT_EQ(hooked.shown[0].text, c.message);
        else
            EXPECT_TRUE(hooked.shown[0].text.contains(QStringLiteral("zip archive")))
                << hooked.shown[0].text.toStdString();
        EXPECT_EQ(status_text(), "Book load failed.");
        EXPECT_EQ(RSVPAppPeer::words(w).size(), 4) << c.name;
    }
}

TEST_F(EpubBooksTest, ChaptersMenuKeysAndReadout)
{
    EpubPlan plan;
    // Chapters of 20, 10 and 10 words start at indexes 0, 20 and 30. The 2 puts "Inner" one level
    // down, shown as four spaces in the menu.
    plan.chapters = {
        {"a.xhtml", "Start &amp; Go", "<p>" + numbered_words(20).toStdString() + "</p>"},
        {"b.xhtml", "Inner", "<p>" + numbered_words(10).toStdString() + "</p>", 2},
        {"c.xhtml", "End", "<p>" + numbered_words(10).toStdString() + "</p>"}};
    RSVPApp &w = open_hooked_window();
    RSVPAppPeer::open_arguments(w, {write_file(QStringLiteral("c.epub"), test::epub_bytes(plan))});
    finish_load();
    ASSERT_EQ(RSVPAppPeer::words(w).size(), 40);
    QMenu *menu = child<QMenu>("chapters_menu");
    EXPECT_EQ(chapter_items(), (QStringList{"[x] Start && Go", "    Inner", "End"}));
    QLabel *readout = child<QLabel>("progress_label");
    EXPECT_TRUE(readout->text().startsWith(QStringLiteral("Chapter 1 of 3 · 1 / 40 · ")))
        << readout->text().toStdString();
    EXPECT_TRUE(readout->toolTip().endsWith(QStringLiteral(" left in this chapter")));

    // The keys act wherever the focus is, the paste area included.
    paste_area()->setFocus();
    // The key goes to whichever widget has the focus, so something must have it; here that is the
    // paste area, which could otherwise keep Ctrl+PageDown for itself.
    const auto press = [](Qt::Key key) {
        QTest::keyClick(QApplication::focusWidget(), key, Qt::ControlModifier);
    };
    press(Qt::Key_PageDown);
    EXPECT_EQ(RSVPAppPeer::index(w), 20);
    EXPECT_TRUE(readout->text().startsWith(QStringLiteral("Chapter 2 of 3 · 21 / 40 · ")));
    EXPECT_EQ(chapter_items(), (QStringList{"Start && Go", "[x]     Inner", "End"}));
    press(Qt::Key_PageDown);
    EXPECT_EQ(RSVPAppPeer::index(w), 30);
    press(Qt::Key_PageDown); // no chapter after the last
    EXPECT_EQ(RSVPAppPeer::index(w), 30);
    // Any place past the start of the last chapter will do: the first PageUp returns to index 30,
    // and only the second leaves the chapter for index 20.
    seek_to(35);
    press(Qt::Key_PageUp); // to the start of the chapter being read
    EXPECT_EQ(RSVPAppPeer::index(w), 30);
    press(Qt::Key_PageUp); // and from its start, to the one before
    EXPECT_EQ(RSVPAppPeer::index(w), 20);

    // The reader stands in "Inner" at this point, so choosing "End" is a real move, from index 20
    // to 30.
    Q_EMIT menu->aboutToShow();
    for (QAction *item : menu->actions())
        if (item->text() == QLatin1String("End"))
            item->trigger();
    EXPECT_EQ(RSVPAppPeer::index(w), 30);
    EXPECT_EQ(status_text(), "Word 31 of 40");

    // A text of its own has none.
    prepare(QStringLiteral("no chapters in these words"));
    // Preparing other text must drop the book's chapters: the menu is left with its placeholder,
    // and the readout loses the "Chapter" part.
    Q_EMIT menu->aboutToShow();
    EXPECT_TRUE(chapter_items().isEmpty());
    EXPECT_NE(w.findChild<QAction *>(QStringLiteral("chapters_none_action")), nullptr);
    EXPECT_TRUE(readout->text().startsWith(QStringLiteral("1 / 5 · ")));
}

// A PDF's outline is its list of chapters: each at the first word of its page.
TEST_F(EpubBooksTest, PdfOutline_ChaptersMenuAndKeys)
{
    RSVPApp &w = open_hooked_window();
    RSVPAppPeer::open_arguments(
        w, {write_file(QStringLiteral("book.pdf"),
                       QByteArray::fromStdString(test_pdf::make_outlined_book_pdf()))});
    finish_load();
    ASSERT_EQ(RSVPAppPeer::words(w).size(), 15);
    QMenu *menu = child<QMenu>("chapters_menu");
    // Four spaces stand for each level of the outline, so "Section 2.1" on the third level has
    // eight.
    EXPECT_EQ(chapter_items(),
              (QStringList{"[x] Part One", "    Chapter 1", "    Chapter 2", "        Section 2.1",
                           QStringLiteral("Part Two: café")}));
    QLabel *readout = child<QLabel>("progress_label");
    EXPECT_TRUE(readout->text().startsWith(QStringLiteral("Chapter 1 of 5 · 1 / 15 · ")))
        << readout->text().toStdString();

    const auto press = [](Qt::Key key) {
        QTest::keyClick(QApplication::focusWidget(), key, Qt::ControlModifier);
    };
    paste_area()->setFocus();
    press(Qt::Key_PageDown);
    EXPECT_EQ(RSVPAppPeer::index(w), 3) << "the first word of page 2";
    press(Qt::Key_PageDown);
    press(Qt::Key_PageDown);
    // Three presses from the first entry reach the fourth, "Section 2.1", so nested entries count
    // as chapters in their own right.
    EXPECT_EQ(RSVPAppPeer::index(w), 10);
    EXPECT_EQ(chapter_items()[3], "[x]         Section 2.1");
    Q_EMIT menu->aboutToShow();
    for (QAction *item : menu->actions())
        if (item->text() == QStringLiteral("Part Two: café"))
            item->trigger();
    EXPECT_EQ(RSVPAppPeer::index(w), 12);
    EXPECT_EQ(status_text(), "Word 13 of 15");

    // A broken outline: the PDF loads all the same, without chapters.
    RSVPAppPeer::open_arguments(
        w, {write_file(QStringLiteral("broken.pdf"),
                       QByteArray::fromStdString(test_pdf::make_broken_outline_pdf(
                           {{{"still read"}}}, test_pdf::BrokenOutline::not_a_dictionary)))});
    finish_load();
    // Both words are there, and the chapters of the PDF opened before are gone.
    ASSERT_EQ(RSVPAppPeer::words(w).size(), 2);
    EXPECT_TRUE(chapter_items().isEmpty());
    EXPECT_NE(w.findChild<QAction *>(QStringLiteral("chapters_none_action")), nullptr);
}

TEST_F(EpubBooksTest, GoTo_WordPercentageAndPage_OutOfRangeSaysWhy)
{
    RSVPApp &w = open_hooked_window();
    // The pages start at indexes 0, 3 and 5; the third is empty, so the six words before it and
    // after it meet at index 5, where page 4 begins.
    const std::string pdf = test_pdf::make_test_pdf(
        {{{"one two three"}}, {{"four five"}}, {}, {{"six seven eight nine"}}});
    RSVPAppPeer::open_arguments(
        w, {write_file(QStringLiteral("p.pdf"), QByteArray::fromStdString(pdf))});
    finish_load();
    ASSERT_EQ(RSVPAppPeer::words(w).size(), 9);
    QAction *go_to = child<QAction>("go_to_action");
    EXPECT_EQ(go_to->shortcut(), QKeySequence(Qt::ControlModifier | Qt::Key_G));
    // The rows build on each other: each starts where the one before ended. The two refused
    // answers therefore expect index 4, the place "50%" reached, in the middle of indexes 0 to 8.
    const struct
    {
        const char *answer;
        qsizetype index;   // where the reader is after it
        const char *error; // the box it shows, if any
    } cases[] = {
        {"7", 6, nullptr},
        {"p. 2", 3, nullptr},
        // A page without words goes on to the next word.
        {"p. 3", 5, nullptr},
        {"page 4", 5, nullptr},
        {"50%", 4, nullptr},
        {"p. 5", 4, "There is no page 5: the PDF has pages 1 to 4."},
        {"200%", 4, "A percentage goes from 0% to 100%."},
    };
    for (const auto &c : cases) {
        hooked.shown.clear();
        hooked.prompt_answers.push_back(QString::fromUtf8(c.answer));
        go_to->trigger();
        ASSERT_GE(hooked.shown.size(), 1u) << c.answer;
        EXPECT_EQ(hooked.shown[0].kind, "text_prompt");
        EXPECT_EQ(hooked.shown[0].title, "Go to");
        EXPECT_EQ(RSVPAppPeer::index(w), c.index) << c.answer;
        // The prompt is always the first box, so an error can only be the second.
        if (c.error) {
            ASSERT_EQ(hooked.shown.size(), 2u) << c.answer;
            EXPECT_EQ(hooked.shown[1].kind, "error");
            EXPECT_EQ(hooked.shown[1].text.toStdString(), c.error);
        }
    }
    // A word beyond the text is refused as well: "10" of nine.
    hooked.shown.clear();
    hooked.prompt_answers.push_back(QStringLiteral("10"));
    go_to->trigger();
    ASSERT_EQ(hooked.shown.size(), 2u);
    EXPECT_TRUE(hooked.shown[1].text.startsWith(QStringLiteral("There is no word 10")));

    // A text that is no PDF has no pages.
    prepare(QStringLiteral("a b c d"));
    hooked.shown.clear();
    hooked.prompt_answers.push_back(QStringLiteral("p. 1"));
    go_to->trigger();
    ASSERT_EQ(hooked.shown.size(), 2u);
    EXPECT_EQ(hooked.shown[1].text, "This text has no pages: only a PDF has.");
    hooked.shown.clear();
    hooked.prompt_answers.push_back(QStringLiteral("4"));
    go_to->trigger();
    EXPECT_EQ(RSVPAppPeer::index(w), 3);
    EXPECT_EQ(status_text(), "Word 4 of 4");
}

TEST_F(EpubBooksTest, ParagraphPause_AtEveryBlockEndOfABookOrAPage_AlsoWhenPreparedAgain)
{
    EpubPlan plan;
    // Six words in four blocks: "One", "alpha beta", "gamma" and "delta epsilon". The em element
    // is inline, so "alpha" ends no block and gets no longer pause.
    plan.chapters = {{"c1.xhtml", "One", "<h1>One</h1><p>alpha <em>beta</em></p><p>gamma</p>"},
                     {"c2.xhtml", "Two", "<p>delta epsilon</p>"}};
    const QString path = write_file(QStringLiteral("blocks.epub"), test::epub_bytes(plan));
    test::TestServer server(std::make_unique<httplib::Server>());
    server.server().Get("/page", [](const httplib::Request &, httplib::Response &r) {
        // The same words with other markup: "gamma" stands directly in the div, and its block ends
        // where the inner paragraph opens.
        r.set_content("<h1>One</h1><p>alpha <em>beta</em></p><div>gamma<p>delta epsilon</p></div>",
                      "text/html");
    });
    server.start();
    open_hooked_window();
    child<QAction>("paragraph_pause_action")->trigger();
    // 300 words a minute: 200 ms, twice that for the last word of a heading or paragraph; the
    // last word of the text ends none.
    const std::vector<int> delays = {400, 200, 400, 400, 200, 200};
    // A failed ASSERT leaves only this lambda, so the remaining sources are still tried.
    const auto expect_delays = [&](const char *source) {
        ASSERT_EQ(RSVPAppPeer::words(*app).size(), 6) << source;
        for (qsizetype i = 0; i < 6; ++i) {
            slider("progress_scale")->set_value(double(i + 1));
            EXPECT_EQ(RSVPAppPeer::index(*app), i) << source;
            EXPECT_EQ(RSVPAppPeer::delay_ms(*app), delays[std::size_t(i)])
                << source << " word " << i + 1;
        }
    };
    hooked.file_answers.push_back(path);
    child<QAction>("open_action")->trigger();
    finish_load();
    expect_delays("book");
    // Preparing goes over the loaded text once more, and the block ends must survive that, or beta
    // would drop from 400 to 200 ms.
    click("prepare_button");
    expect_delays("book prepared again");

    child<QLineEdit>("url_var")->setText(QString::fromStdString(server.url("/page")));
    click("load_url_button");
    finish_load();
    expect_delays("page");
    click("prepare_button");
    expect_delays("page prepared again");
}

TEST_F(EpubBooksTest, GoTo_PageOfACleanedPdf_LandsOnItsFirstWord)
{
    RSVPApp &w = open_hooked_window();
    // Switched on before the file is opened, so that the load itself cleans the text.
    child<QAction>("clean_up_action")->trigger();
    // Running heads and numbered feet, which the cleaning drops, and marks it joins to words:
    // every page starts earlier in the cleaned text than in the text as the PDF gives it.
    std::vector<test_pdf::Page> pages = {{{"Alpha one two ."}},
                                         {{"Bravo three ( four ) ."}},
                                         {{"Charlie five six ."}},
                                         {{"Delta seven ."}}};
    for (std::size_t i = 0; i < pages.size(); ++i) {
        pages[i].head = {"The Book"};
        pages[i].foot = {"- " + std::to_string(i + 1) + " -"};
    }
    RSVPAppPeer::open_arguments(
        w, {write_file(QStringLiteral("book.pdf"),
                       QByteArray::fromStdString(test_pdf::make_test_pdf(pages)))});
    finish_load();
    ASSERT_EQ(RSVPAppPeer::words(w).size(), 11);
    // The pages are asked for out of order, so the jumps go backwards as well as forwards and none
    // can pass by staying put.
    const struct
    {
        const char *answer;
        qsizetype index;
    } cases[] = {{"p. 3", 6}, {"p. 1", 0}, {"p. 4", 9}, {"p. 2", 3}};
    for (const auto &c : cases) {
        hooked.shown.clear();
        hooked.prompt_answers.push_back(QString::fromUtf8(c.answer));
        child<QAction>("go_to_action")->trigger();
        EXPECT_EQ(hooked.shown.size(), 1u) << c.answer << ": no error box";
        EXPECT_EQ(RSVPAppPeer::index(w), c.index) << c.answer;
    }
    hooked.shown.clear();
    // Cleaning changes where pages start but not how many there are, so the limit named is still
    // 4.
    hooked.prompt_answers.push_back(QStringLiteral("p. 5"));
    child<QAction>("go_to_action")->trigger();
    ASSERT_EQ(hooked.shown.size(), 2u);
    EXPECT_EQ(hooked.shown[1].text, "There is no page 5: the PDF has pages 1 to 4.");
}

} // namespace
} // namespace zelvo

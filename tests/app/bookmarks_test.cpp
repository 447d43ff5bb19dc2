// The bookmark commands of the main window: Mark…, Go, a double-click, Remove, and what each
// writes to the preferences file.
#include "hooked_dialogs.h"

#include "core/pivot.h"
#include "persistence/bookmarks.h"
#include "ui/bookmark_list.h"

#include <QAction>
#include <QDir>
#include <QThreadPool>

#include <algorithm>

#include <csignal>
#include <sys/resource.h>

namespace zelvo {
namespace {

using Peer = RSVPAppPeer;

// Drives the bookmark commands through the window's widgets and compares the places that must
// agree: the rows of the list, the bookmarks in memory (through Peer) and the array in the
// preferences file. Indexes count from 0 in memory and in the file but from 1 on screen, so index
// 6 is read as "word 7".
class BookmarkTest : public HookedAppTest
{
protected:
    /// The rows of the bookmark list as the user reads them.
    QStringList rows() const
    {
        QStringList out;
        for (int i = 0; i < list()->count(); ++i)
            out << list()->row_text(i);
        return out;
    }

    BookmarkList *list() const { return child<BookmarkList>("bookmark_listbox"); }

    /// Goes to the word at index and marks it, with the prompt answered by answer.
    void mark_at(qsizetype index, const QString &answer)
    {
        // The seek comes first because a mark takes the word that is current when the prompt
        // opens.
        seek_to(index);
        // Queued before the click, since the prompt opens and is answered inside it. Each such
        // prompt also adds an entry to hooked.shown, which later checks have to count or clear.
        hooked.prompt_answers.push_back(answer);
        click("mark_button");
    }

    void select_row(int row) { list()->set_current_row(row); }

    /// The document's stored array in the preferences file.
    Prefs stored(const QString &doc_fp) const
    {
        // Reads the file anew at each call. Null means that the file has no entry for the
        // document, which differs from the empty array that stays behind when the last bookmark is
        // removed.
        const Prefs prefs = read_prefs();
        const auto all = prefs.find("doc_bookmarks");
        if (all == prefs.end())
            return nullptr;
        const auto entry = all->find(doc_fp.toStdString());
        return entry == all->end() ? Prefs(nullptr) : *entry;
    }

    // Expects hooked.shown to have been empty before the command, so tests that marked something
    // clear it first. A failed ASSERT leaves this helper but not the test that called it.
    void expect_one_information(const QString &text)
    {
        ASSERT_EQ(hooked.shown.size(), 1u);
        EXPECT_EQ(hooked.shown[0].kind, "information");
        EXPECT_EQ(hooked.shown[0].title, "Bookmarks");
        EXPECT_EQ(hooked.shown[0].text, text);
    }
};

// ---- Mark… -------------------------------------------------------------------------------

TEST_F(BookmarkTest, Mark_NothingPrepared_InformationOnly)
{
    // The null string stands for no prepare at all, the second one for a prepared text that holds
    // no words. Both must end in the same message, with nothing written.
    for (const QString &text : {QString(), QStringLiteral(" \n ")}) {
        open_hooked_window();
        if (!text.isNull())
            prepare(text);
        const QString status_before = status_text();
        click("mark_button");
        expect_one_information(
            QStringLiteral("Prepare text first so there is a reading position."));
        EXPECT_EQ(status_text(), status_before);
        EXPECT_FALSE(QFile::exists(prefs_file()));
        hooked.shown.clear();
    }
}

TEST_F(BookmarkTest, Mark_AsksForALabelAndSavesIt)
{
    RSVPApp &w = open_hooked_window();
    prepare(numbered_words(250));
    // The answer is trimmed at both ends, so the label in the status, the list and the file is
    // "Intro".
    mark_at(0, QStringLiteral("  Intro \t"));

    ASSERT_EQ(hooked.shown.size(), 1u);
    EXPECT_EQ(hooked.shown[0].kind, "text_prompt");
    EXPECT_EQ(hooked.shown[0].title, "Bookmark");
    EXPECT_EQ(hooked.shown[0].text, "Label this spot (saved for this document):");
    // extra holds the text the prompt offers, here the default label for index 0.
    EXPECT_EQ(hooked.shown[0].extra, QStringList{QStringLiteral("Word 1")});
    EXPECT_EQ(status_text(), "Bookmark added: Intro");
    EXPECT_EQ(rows(), QStringList{QStringLiteral("Intro  (word 1 / 250)")});
    EXPECT_EQ(Peer::bookmarks(w), (std::vector<Bookmark>{{0, "Intro"}}));
    EXPECT_EQ(stored(Peer::doc_fp(w)), Prefs::parse(R"([{"index": 0, "label": "Intro"}])"));
}

TEST_F(BookmarkTest, Mark_EmptyOrBlankAnswer_DefaultLabel)
{
    RSVPApp &w = open_hooked_window();
    prepare(numbered_words(20));
    // An empty string that is not null is an accepted prompt with nothing typed, unlike the
    // cancelled prompt of the next test. Both answers here fall back to the default label, which
    // counts from 1: index 6 gives "Word 7" and index 9 gives "Word 10".
    mark_at(6, QString(""));
    mark_at(9, QStringLiteral("   "));
    EXPECT_EQ(rows(), (QStringList{QStringLiteral("Word 7  (word 7 / 20)"),
                                   QStringLiteral("Word 10  (word 10 / 20)")}));
    EXPECT_EQ(status_text(), "Bookmark added: Word 10");
    EXPECT_EQ(hooked.shown[1].extra, QStringList{QStringLiteral("Word 10")});
    EXPECT_EQ(stored(Peer::doc_fp(w)).size(), 2u);
}

TEST_F(BookmarkTest, Mark_Cancelled_NothingAddedNothingWritten)
{
    RSVPApp &w = open_hooked_window();
    prepare(numbered_words(20));
    seek_to(3);
    const QString status_before = status_text();
    click("mark_button"); // no answer queued: the prompt is cancelled
    ASSERT_EQ(hooked.shown.size(), 1u);
    EXPECT_EQ(hooked.shown[0].extra, QStringList{QStringLiteral("Word 4")});
    EXPECT_TRUE(Peer::bookmarks(w).empty());
    EXPECT_EQ(list()->count(), 0);
    EXPECT_EQ(status_text(), status_before);
    // The file does not exist at all, so preparing and seeking must not have written it either.
    EXPECT_FALSE(QFile::exists(prefs_file()));
}

TEST_F(BookmarkTest, Mark_WhilePlaying_KeepsTheWordCurrentWhenThePromptOpened)
{
    RSVPApp &w = open_hooked_window();
    // At 900 words a minute a word lasts about 67 ms before any longer pause. The few words waited
    // for below pass well within the 3 s limit, while 400 words last over 26 s, so playback cannot
    // reach the end during the test.
    slider("wpm_scale")->set_value(900);
    prepare(numbered_words(400));
    click("play_button");
    // Moves playback off the first word, so that a bookmark wrongly placed at index 0 would be
    // noticed.
    ASSERT_TRUE(wait_until([&] { return Peer::index(w) >= 2; }));
    qsizetype when_opened = -1;
    // Playback goes on behind the prompt while the user types.
    hooked.on_open = [&](const QString &) {
        // Runs as the prompt opens and holds it open until three more words have passed. If it
        // opened at index 2, it closes at 5 or later and the bookmark must still be at 2; one
        // taken from the index at closing time would be off by at least 3.
        when_opened = Peer::index(w);
        EXPECT_TRUE(wait_until([&] { return Peer::index(w) >= when_opened + 3; }));
    };
    hooked.prompt_answers.push_back(QString(""));
    click("mark_button");
    ASSERT_GE(when_opened, 2);
    EXPECT_TRUE(Peer::playing(w)) << "the prompt does not pause playback";
    EXPECT_GT(Peer::index(w), when_opened);
    ASSERT_EQ(Peer::bookmarks(w).size(), 1u);
    EXPECT_EQ(Peer::bookmarks(w)[0].index, when_opened);
    EXPECT_EQ(Peer::bookmarks(w)[0].label, default_bookmark_label(when_opened));
    EXPECT_EQ(hooked.shown[0].extra,
              QStringList{QString::fromStdString(Peer::bookmarks(w)[0].label)});
}

TEST_F(BookmarkTest, Mark_SamePlaceUpperCaseFirst_AndListInBookmarkOrder)
{
    RSVPApp &w = open_hooked_window();
    prepare(numbered_words(30));
    mark_at(10, QStringLiteral("b"));
    mark_at(2, QStringLiteral("late"));
    // Added last, yet it belongs in the middle. Bookmarks are ordered by index, then by label in
    // character order: 2 comes before 10, and "B" (66) before "b" (98). The list, the file and the
    // memory must share that order, because a row number is used to pick a bookmark.
    mark_at(10, QStringLiteral("B"));
    EXPECT_EQ(rows(), (QStringList{QStringLiteral("late  (word 3 / 30)"),
                                   QStringLiteral("B  (word 11 / 30)"),
                                   QStringLiteral("b  (word 11 / 30)")}));
    EXPECT_EQ(stored(Peer::doc_fp(w)), Prefs::parse(R"([{"index": 2, "label": "late"},
                                                  {"index": 10, "label": "B"},
                                                  {"index": 10, "label": "b"}])"));
    EXPECT_EQ(Peer::bookmarks(w), (std::vector<Bookmark>{{2, "late"}, {10, "B"}, {10, "b"}}));
}

// ---- Go and double-click -------------------------------------------------------------------

TEST_F(BookmarkTest, Go_NothingPreparedOrNothingSelected_InformationOnly)
{
    RSVPApp &w = open_hooked_window();
    click("go_button");
    expect_one_information(QStringLiteral("Prepare text first."));
    hooked.shown.clear();

    prepare(numbered_words(10));
    mark_at(4, QStringLiteral("five"));
    // Moves away from the marked word, so a jump to index 4 would show. Marking selects no row,
    // which is why Go still asks for a selection.
    seek_to(1);
    hooked.shown.clear();
    const QString status_before = status_text();
    click("go_button");
    expect_one_information(QStringLiteral("Select a bookmark in the list (or double-click)."));
    EXPECT_EQ(Peer::index(w), 1);
    EXPECT_EQ(status_text(), status_before);
}

TEST_F(BookmarkTest, Go_WhilePlaying_StopsAndShowsTheBookmarkedWord)
{
    RSVPApp &w = open_hooked_window();
    prepare(numbered_words(100));
    mark_at(40, QStringLiteral("middle"));
    mark_at(70, QStringLiteral("later"));
    // Playback starts far from both bookmarks, so index 70 can be reached in time only by the
    // jump.
    seek_to(0);
    click("play_button");
    ASSERT_TRUE(Peer::playing(w));
    select_row(1);
    click("go_button");
    EXPECT_FALSE(Peer::playing(w));
    // Clearing the playing flag is not enough: a tick still armed could move the reader on from
    // the bookmarked word.
    EXPECT_FALSE(Peer::tick_armed(w));
    EXPECT_EQ(Peer::index(w), 70);
    EXPECT_EQ(word_line(), pivot_for_word(u"w71").line);
    // The slider counts from 1, so index 70 stands at 71, in step with the word w71.
    EXPECT_EQ(slider("progress_scale")->value(), 71);
    EXPECT_TRUE(context_line().contains(QStringLiteral("w71")));
    EXPECT_EQ(status_text(), "Bookmark: later");
    EXPECT_EQ(hooked.shown.size(), 2u) << "only the two prompts";
}

TEST_F(BookmarkTest, DoubleClick_GoesToTheRowClicked)
{
    RSVPApp &w = open_hooked_window();
    prepare(numbered_words(100));
    mark_at(10, QStringLiteral("ten"));
    mark_at(20, QStringLiteral("twenty"));
    seek_to(0);
    BookmarkList *bookmarks = list();
    // No row is selected beforehand, so the position of the clicks alone has to lead to "twenty"
    // and index 20.
    const QPoint second = bookmarks->row_rect(1).center();
    // The user's double-click: a click, then the second press that the system reports as double.
    QTest::mouseClick(bookmarks->viewport(), Qt::LeftButton, Qt::NoModifier, second);
    QTest::mouseDClick(bookmarks->viewport(), Qt::LeftButton, Qt::NoModifier, second);
    EXPECT_EQ(Peer::index(w), 20);
    EXPECT_EQ(status_text(), "Bookmark: twenty");
    EXPECT_EQ(hooked.shown.size(), 2u) << "only the two prompts";
}

TEST_F(BookmarkTest, Menu_GoAndRemove_ActOnTheSelectedRow)
{
    RSVPApp &w = open_hooked_window();
    prepare(numbered_words(30));
    mark_at(5, QStringLiteral("six"));
    mark_at(8, QStringLiteral("nine"));
    select_row(0);
    // trigger runs the action without opening the menu, which tests its connection apart from the
    // button's. The selected rows differ between the two commands, so an action that took a fixed
    // row would fail one of them.
    child<QAction>("go_action")->trigger();
    EXPECT_EQ(Peer::index(w), 5);
    EXPECT_EQ(status_text(), "Bookmark: six");
    select_row(1);
    child<QAction>("remove_action")->trigger();
    EXPECT_EQ(rows(), QStringList{QStringLiteral("six  (word 6 / 30)")});
    EXPECT_EQ(status_text(), "Removed bookmark: nine");
}

// ---- Remove --------------------------------------------------------------------------------

TEST_F(BookmarkTest, Remove_NothingSelected_InformationOnly)
{
    RSVPApp &w = open_hooked_window();
    click("remove_button");
    expect_one_information(QStringLiteral("Select a bookmark to remove."));
    hooked.shown.clear();

    prepare(numbered_words(10));
    mark_at(3, QStringLiteral("four"));
    hooked.shown.clear();
    const QString status_before = status_text();
    // One bookmark exists by now but no row is selected. The command must still refuse, and not
    // fall back on the only row there is.
    click("remove_button");
    expect_one_information(QStringLiteral("Select a bookmark to remove."));
    EXPECT_EQ(Peer::bookmarks(w).size(), 1u);
    EXPECT_EQ(status_text(), status_before);
}

TEST_F(BookmarkTest, Remove_TheOnlyBookmark_KeepsAnEmptyEntry)
{
    RSVPApp &w = open_hooked_window();
    prepare(numbered_words(10));
    mark_at(3, QStringLiteral("four"));
    select_row(0);
    click("remove_button");
    EXPECT_TRUE(Peer::bookmarks(w).empty());
    EXPECT_EQ(list()->count(), 0);
    EXPECT_EQ(status_text(), "Removed bookmark: four");
    // An empty array is expected, not a missing entry: stored would give null for that, and null
    // does not equal an empty array.
    EXPECT_EQ(stored(Peer::doc_fp(w)), Prefs::array());
}

TEST_F(BookmarkTest, Remove_OneOfEqualBookmarks_RemovesTheSelectedRowOnly)
{
    open_hooked_window();
    prepare(numbered_words(10));
    mark_at(3, QStringLiteral("same"));
    mark_at(3, QStringLiteral("same"));
    mark_at(1, QStringLiteral("first"));
    // "first" has the lowest index and takes row 0, so the equal bookmarks stand in rows 1 and 2.
    // Removing by value could take both of them; by row, one "same" must remain.
    select_row(2);
    click("remove_button");
    EXPECT_EQ(rows(), (QStringList{QStringLiteral("first  (word 2 / 10)"),
                                   QStringLiteral("same  (word 4 / 10)")}));
    EXPECT_EQ(list()->selectionModel()->selectedIndexes().size(), 0)
        << "a refresh clears the selection";
}

// ---- Per document --------------------------------------------------------------------------

TEST_F(BookmarkTest, Prepare_SameTextBringsThemBack_OtherTextHasItsOwn)
{
    RSVPApp &w = open_hooked_window();
    const QString text = numbered_words(40);
    prepare(text);
    const QString first_fp = Peer::doc_fp(w);
    mark_at(30, QStringLiteral("z"));
    mark_at(12, QStringLiteral("a"));

    // One more character makes it another document with another fingerprint, so its list starts
    // empty.
    prepare(text + QStringLiteral("!"));
    EXPECT_EQ(list()->count(), 0);
    EXPECT_TRUE(Peer::bookmarks(w).empty());
    mark_at(0, QStringLiteral("other"));
    EXPECT_EQ(stored(first_fp).size(), 2u) << "the first text's bookmarks stay in the file";

    prepare(text);
    EXPECT_EQ(rows(), (QStringList{QStringLiteral("a  (word 13 / 40)"),
                                   QStringLiteral("z  (word 31 / 40)")}));
    // Saving one document keeps the others, each in its place in the file.
    select_row(0);
    click("remove_button");
    const Prefs all = read_prefs()["doc_bookmarks"];
    ASSERT_EQ(all.size(), 2u);
    // The first text was saved last but its entry was made first, and it must keep that place.
    // This relies on Prefs keeping keys in the order in which they were added.
    EXPECT_EQ(all.begin().key(), first_fp.toStdString());
    EXPECT_EQ(all[first_fp.toStdString()], Prefs::parse(R"([{"index": 30, "label": "z"}])"));
    EXPECT_EQ(all[Peer::doc_fp(w).toStdString()].size(), 1u);
}

TEST_F(BookmarkTest, Load_OddStoredEntries_AreReadAndCorrectedAtTheNextSave)
{
    const QString text = numbered_words(20);
    // Worked out before the window exists, so that the file can already hold an entry for the text
    // when the program first reads it.
    const std::string fp = _doc_text_fingerprint(text).toStdString();
    // Three of the eight entries survive. 12.7 is cut to 12, the string "5" counts as 5 and its
    // blank label becomes "Word 6", and the missing label at 7 becomes "Word 8". Dropped are -1
    // and 20, which lie outside 0 to 19, the two entries without a usable index, and the one that
    // is no object.
    write_prefs(QByteArray::fromStdString(R"({"doc_bookmarks": {")" + fp + R"(": [
        {"index": 12.7, "label": "cut"}, {"index": -1, "label": "before"},
        {"index": 20, "label": "after"}, {"label": "no index"}, {"index": null},
        {"index": "5", "label": "   "}, {"index": 7}, "not an object"]}})"));
    RSVPApp &w = open_hooked_window();
    prepare(text);
    EXPECT_EQ(rows(), (QStringList{QStringLiteral("Word 6  (word 6 / 20)"),
                                   QStringLiteral("Word 8  (word 8 / 20)"),
                                   QStringLiteral("cut  (word 13 / 20)")}));
    EXPECT_EQ(read_prefs()["doc_bookmarks"][fp].size(), 8u) << "loading never writes";
    // The first change writes the corrected list: the three entries that were read and the new one
    // replace the eight.
    mark_at(0, QStringLiteral("start"));
    EXPECT_EQ(read_prefs()["doc_bookmarks"][fp],
              Prefs::parse(R"([{"index": 0, "label": "start"}, {"index": 5, "label": "Word 6"},
                               {"index": 7, "label": "Word 8"}, {"index": 12, "label": "cut"}])"));
    EXPECT_EQ(Peer::bookmarks(w).size(), 4u);
}

TEST_F(BookmarkTest, Load_ManyStoredBookmarks_ListedWhenRead_OnesAddedMeanwhileKept)
{
    constexpr int STORED = 20'000; // read on a worker thread
    const QString text = numbered_words(40);
    const std::string fp = _doc_text_fingerprint(text).toStdString();
    std::string json = R"({"doc_bookmarks": {")" + fp + R"(": [)";
    // The indexes run through 0 to 39 again and again, which gives each word 20,000 / 40 = 500
    // bookmarks. Label numbers start at 100000 so that they have six digits throughout and sort as
    // text in the order of i. Row 0 is therefore m100000.
    for (int i = 0; i < STORED; ++i)
        json += (i ? "," : "") + std::string(R"({"index": )") + std::to_string(i % 40) +
                R"(, "label": "m)" + std::to_string(100000 + i) + R"("})";
    json += "]}}";
    write_prefs(QByteArray::fromStdString(json));
    RSVPApp &w = open_hooked_window();

    // A document that comes while the list is read never gets its rows.
    prepare(text);
    prepare(numbered_words(7));
    // Both steps are needed before the count means anything: first the worker ends, then the event
    // loop delivers what it posted. Without them the list could be empty just because the result
    // had not come yet.
    QThreadPool::globalInstance()->waitForDone();
    QCoreApplication::processEvents();
    EXPECT_EQ(list()->count(), 0);

    prepare(text);
    // The stored list may still be being read at this point. The new bookmark has to be merged
    // with it when it arrives, neither lost nor added twice, which the count of STORED + 1 and the
    // search for a single "new" check.
    mark_at(3, QStringLiteral("new"));
    ASSERT_TRUE(wait_until([this] { return list()->count() == STORED + 1; }, 20000));
    const std::vector<Bookmark> listed = Peer::bookmarks(w);
    EXPECT_TRUE(
        std::is_sorted(listed.begin(), listed.end(), [](const Bookmark &a, const Bookmark &b) {
            return a.index != b.index ? a.index < b.index : a.label < b.label;
        }));
    EXPECT_EQ(std::count_if(listed.begin(), listed.end(),
                            [](const Bookmark &b) { return b.label == "new" && b.index == 3; }),
              1);
    EXPECT_EQ(list()->row_text(0), QStringLiteral("m100000  (word 1 / 40)"));
    // The save made by the mark must keep the stored bookmarks too, even if they were not yet
    // listed when it was made.
    EXPECT_EQ(stored(QString::fromStdString(fp)).size(), std::size_t(STORED + 1));
}

TEST_F(BookmarkTest, Save_BeforeAnyPrepare_DoesNothing)
{
    // Before any document there is nothing to save under: no command may write, nor ask.
    RSVPApp &w = open_hooked_window();
    // Left in the queue as evidence: a label prompt would use it up, so finding it still there at
    // the end shows that none opened.
    hooked.prompt_answers.push_back(QStringLiteral("x"));
    for (const char *name : {"mark_button", "go_button", "remove_button"})
        click(name);
    for (const char *name : {"mark_action", "go_action", "remove_action"})
        child<QAction>(name)->trigger();
    // Gives the window the focus, so that B acts as a command and is not typed into a field. Three
    // buttons, three actions and this key make the seven messages expected below.
    w.setFocus();
    QTest::keyClick(&w, Qt::Key_B);
    ASSERT_EQ(hooked.shown.size(), 7u);
    for (const auto &shown : hooked.shown)
        EXPECT_EQ(shown.kind, "information") << shown.text.toStdString();
    EXPECT_EQ(hooked.prompt_answers.size(), 1u) << "the label prompt never opened";
    EXPECT_TRUE(Peer::bookmarks(w).empty());
    EXPECT_EQ(list()->count(), 0);
    EXPECT_FALSE(QFile::exists(prefs_file()));
}

TEST_F(BookmarkTest, Save_FileThatDoesNotReadAsAnObject_NotSavedAndSaid)
{
    RSVPApp &w = open_hooked_window();
    prepare(numbered_words(10));
    mark_at(1, QStringLiteral("kept"));
    // Another program is caught half-way through writing the file: it holds other documents'
    // bookmarks, which a save built from a failed read would drop.
    const QByteArray half_written =
        R"({"doc_bookmarks": {"other": [{"index": 0, "label": "theirs"}], ")";
    // Replaces the file that the first mark saved, while the window keeps its own list in memory.
    write_prefs(half_written);

    mark_at(4, QStringLiteral("new"));
    EXPECT_EQ(status_text(),
              "Bookmark added: new, but not saved: the preferences file could not be read.");
    EXPECT_EQ(rows(), (QStringList{QStringLiteral("kept  (word 2 / 10)"),
                                   QStringLiteral("new  (word 5 / 10)")}))
        << "the change lives on in memory";
    select_row(0);
    click("remove_button");
    EXPECT_EQ(status_text(),
              "Removed bookmark: kept, but not saved: the preferences file could not be read.");
    QFile file(prefs_file());
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), half_written);
    // A refused save must leave no temporary file or second copy beside the preferences.
    EXPECT_EQ(QDir(config_dir() + QStringLiteral("/zelvo-reader")).entryList(QDir::Files),
              QStringList{QStringLiteral("preferences.json")});

    // Once the file is whole again, the next change saves the whole list.
    write_prefs(R"({"doc_bookmarks": {"other": [{"index": 0, "label": "theirs"}]}})");
    // The file now knows nothing of this document, so both bookmarks come from memory: "new",
    // whose save was refused, and "later". "kept" stays away because it was removed in between.
    mark_at(7, QStringLiteral("later"));
    EXPECT_EQ(status_text(), "Bookmark added: later");
    EXPECT_EQ(read_prefs()["doc_bookmarks"]["other"][0]["label"], "theirs");
    EXPECT_EQ(stored(Peer::doc_fp(w)).size(), 2u);
}

// ---- saves that meet another window, a refused write or a file unreadable from the start ----

/// The bytes of a file, or empty.
QByteArray bytes_of(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

/// Runs body while this process may write no file beyond limit bytes: a write past it fails
/// as on a full disk, with "File too large".
template<typename Body> void with_file_size_limit(rlim_t limit, Body body)
{
    rlimit old{};
    ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &old), 0);
    // By default this signal ends the process. When it is ignored, the write returns an error
    // instead, which is what the code under test has to handle.
    const auto old_handler = std::signal(SIGXFSZ, SIG_IGN);
    // Only the soft limit is lowered. The hard limit stays as it was, because a process without
    // privileges could not raise it again.
    const rlimit small{limit, old.rlim_max};
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
    body();
    ::setrlimit(RLIMIT_FSIZE, &old);
    // Restored after the limit, so that no write can meet the small limit while the signal would
    // end the process.
    std::signal(SIGXFSZ, old_handler);
}

// Covers saves where the file on disk is not what the window last saw or cannot be replaced. None
// of these tests seeks, so each mark falls on index 0 and the order of bookmarks in one place
// comes from their labels.
class BookmarkSaveTest : public HookedAppTest
{
protected:
    void mark(const QString &answer)
    {
        hooked.prompt_answers.push_back(answer);
        click("mark_button");
    }

    void remove_row(int row)
    {
        child<BookmarkList>("bookmark_listbox")->set_current_row(row);
        click("remove_button");
    }

    Prefs stored_of_current() const
    {
        const std::string fp = RSVPAppPeer::doc_fp(*app).toStdString();
        const Prefs prefs = read_prefs();
        // Both lookups are on a const object, which cannot add a missing key, so contains has to
        // be asked first. A document without an entry gives null.
        return prefs.contains("doc_bookmarks") && prefs["doc_bookmarks"].contains(fp)
                   ? prefs["doc_bookmarks"][fp]
                   : Prefs();
    }
};

TEST_F(BookmarkSaveTest, AnotherWindowsBookmarkOfTheSameText_BothKept)
{
    open_hooked_window();
    prepare(numbered_words(50));
    const std::string fp = RSVPAppPeer::doc_fp(*app).toStdString();
    // Another window of the program marked the same text after this one had read the file.
    Prefs theirs = Prefs::object();
    // Written after prepare, so the window has not seen this bookmark. A save made from its memory
    // alone would drop index 30; the change has to be applied to what the file holds at that
    // moment.
    theirs["doc_bookmarks"][fp] = Prefs::array({Prefs{{"index", 30}, {"label", "theirs"}}});
    write_prefs(QByteArray::fromStdString(theirs.dump()));

    mark(QStringLiteral("mine"));
    EXPECT_EQ(status_text(), "Bookmark added: mine");
    EXPECT_EQ(stored_of_current(), Prefs::parse(R"([{"index": 0, "label": "mine"},
                                                    {"index": 30, "label": "theirs"}])"));
}

TEST_F(BookmarkSaveTest, WriteRefused_StatusSaysSoWithTheReason_FileKept_SavedWithTheNextChange)
{
    open_hooked_window();
    prepare(numbered_words(50));
    // Larger than the limit below: no new file of it can be written.
    write_prefs(QByteArray::fromStdString(Prefs{{"padding", std::string(20000, 'p')}}.dump()));
    const QByteArray before = bytes_of(prefs_file());

    // Three changes in a row are refused while the list in memory goes on: "kept" is added, then
    // removed, then "again" is added. Each status gives the system's reason, and the old file must
    // stay byte for byte.
    with_file_size_limit(8192, [&] {
        mark(QStringLiteral("kept"));
        EXPECT_EQ(status_text(), "Bookmark added: kept, but not saved: File too large.");
        remove_row(0);
        EXPECT_EQ(status_text(), "Removed bookmark: kept, but not saved: File too large.");
        mark(QStringLiteral("again"));
        EXPECT_EQ(status_text(), "Bookmark added: again, but not saved: File too large.");
    });
    EXPECT_EQ(bytes_of(prefs_file()), before) << "nothing in the file is lost";
    EXPECT_EQ(QDir(config_dir() + QStringLiteral("/zelvo-reader")).entryList(QDir::Files),
              QStringList{QStringLiteral("preferences.json")});

    // The changes that were not saved are made first, in their order, at the next one.
    mark(QStringLiteral("last"));
    EXPECT_EQ(status_text(), "Bookmark added: last");
    // Making the waiting changes in their order adds "kept" and takes it away again, so just
    // "again" is left of them. "last" follows it at the same index by label. Skipping the removal,
    // or making it before the addition, would leave "kept" in the file.
    EXPECT_EQ(stored_of_current(), Prefs::parse(R"([{"index": 0, "label": "again"},
                                                    {"index": 0, "label": "last"}])"));
    EXPECT_EQ(read_prefs()["padding"].get<std::string>().size(), 20000u);
}

TEST_F(BookmarkSaveTest, FileUnreadableAtStart_KeptAsideOnce_StatusSaysWhere)
{
    const QByteArray torn = R"({"doc_bookmarks": {"other": [{"index": 0, "la)";
    // The file is broken before the window opens, unlike in the test where it breaks between two
    // saves. There the save is refused; here the old bytes are moved to another name and the save
    // goes through.
    write_prefs(torn);
    open_hooked_window();
    prepare(numbered_words(10));
    mark(QStringLiteral("first"));

    const QString folder = config_dir() + QStringLiteral("/zelvo-reader");
    // The ending of the name varies, so the copy is found by pattern and its real name is then
    // used to check the status text.
    const QStringList kept =
        QDir(folder).entryList({QStringLiteral("preferences.json.unreadable-*")}, QDir::Files);
    ASSERT_EQ(kept.size(), 1);
    const QString where = folder + QLatin1Char('/') + kept[0];
    EXPECT_EQ(status_text(),
              "Bookmark added: first; the preferences file could not be read and was kept as " +
                  where + ".");
    EXPECT_EQ(bytes_of(where), torn);
    // The new file starts afresh with this document's bookmark, while the torn bytes stay readable
    // in the copy.
    EXPECT_EQ(stored_of_current(), Prefs::parse(R"([{"index": 0, "label": "first"}])"));

    mark(QStringLiteral("second"));
    EXPECT_EQ(status_text(), "Bookmark added: second");
    // The two files are the new preferences and the single copy. The second save reads a whole
    // file again, so it makes no further copy and its status goes back to the short form.
    EXPECT_EQ(QDir(folder).entryList(QDir::Files).size(), 2);
}

} // namespace
} // namespace zelvo

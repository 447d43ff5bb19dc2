/*
 * Checks that filling a text area slice by slice over several turns of the event loop ends in the
 * same state as one setPlainText call. Each test starts a fill and then runs the event loop,
 * through a signal spy or a timed wait, because the writing happens in later turns. The tests
 * compare the final text, cursor and undo state, count the turns by the writing signal, and check
 * that stopping halts the work for good.
 */
#include "ui/paste_fill.h"

#include <QPlainTextEdit>
#include <QSignalSpy>
#include <QTest>
#include <QTextBlock>
#include <QTextDocument>

#include <gtest/gtest.h>

namespace zelvo {
namespace {

/// The area's text block by block, which tells line breaks of every kind apart.
QStringList blocks(const QPlainTextEdit &area)
{
    QStringList list;
    // An empty document still has one block, and a trailing break adds an empty last one, so "a\n"
    // gives two entries.
    for (QTextBlock b = area.document()->begin(); b.isValid(); b = b.next())
        list << b.text();
    return list;
}

TEST(PasteAreaFill, SlicedFill_SameAsSetPlainText)
{
    // Two UTF-16 units for one character, so a slice boundary can fall inside it.
    const QString astral = QStringLiteral("\U0001D518");
    const QString texts[] = {
        QString(),
        QStringLiteral("one line"),
        QStringLiteral("a\r\nb\rc\nd\u2029e\n\n\nf\n"),
        (astral + QStringLiteral("x\r\n")).repeated(40),
        QString(500, u'w') + QStringLiteral("\r\n") + astral.repeated(300),
        (QStringLiteral("word ") + astral + QStringLiteral(" caf\u00E9\r")).repeated(60),
    };
    for (const QString &text : texts) {
        QPlainTextEdit expected;
        expected.setPlainText(text);
        // Small slices put nominal cuts in awkward places. In the text of five-unit lines, a cut
        // at 2 + 2 = 4 falls between \r and \n, and one at 3 + 3 = 6 splits the second line's
        // surrogate pair. The last size exceeds every text, so one slice holds it all.
        for (const qsizetype slice : {2, 3, 5, 7, 64, 1 << 20}) {
            QPlainTextEdit area;
            area.setPlainText(QStringLiteral("old\ntext"));
            // Moved off position 0, so that the cursor check below can't pass by default.
            area.moveCursor(QTextCursor::End);
            PasteAreaFill fill;
            fill.set_slice(slice);
            QSignalSpy finished(&fill, &PasteAreaFill::finished);
            fill.start(&area, text);
            // wait() counts only signals that arrive during the call; the size check accepts a
            // fill that finished inside start().
            ASSERT_TRUE(finished.wait(5000) || finished.size() == 1);
            EXPECT_EQ(area.toPlainText(), expected.toPlainText()) << slice;
            EXPECT_EQ(blocks(area), blocks(expected)) << slice;
            EXPECT_EQ(area.textCursor().position(), 0) << "at the start, as after setPlainText";
            EXPECT_FALSE(area.document()->isUndoAvailable()) << "no history of the slices";
            EXPECT_TRUE(area.document()->isUndoRedoEnabled());
            EXPECT_FALSE(area.document()->isModified());
        }
    }
}

TEST(PasteAreaFill, ManyTurns_EveryChangeInsideWriting)
{
    QString text;
    for (int i = 0; i < 20000; ++i)
        text += QStringLiteral("line %1 of the book\n").arg(i);
    QPlainTextEdit area;
    area.show();
    PasteAreaFill fill;
    fill.set_slice(256);
    // The text is 448,890 units, so slices of 256 make at least 1,754 insertions, far more than a
    // 1 ms turn is meant to hold.
    fill.set_turn_budget_ms(1);
    bool writing = false;
    int turns = 0;
    int changes_outside = 0;
    QObject::connect(&fill, &PasteAreaFill::writing, [&](bool on) {
        writing = on;
        turns += on ? 1 : 0;
    });
    // contentsChanged arrives synchronously with each edit, so the flag tells whether that edit
    // fell between writing(true) and writing(false).
    QObject::connect(area.document(), &QTextDocument::contentsChanged,
                     [&] { changes_outside += writing ? 0 : 1; });
    QSignalSpy finished(&fill, &PasteAreaFill::finished);
    fill.start(&area, text);
    EXPECT_EQ(area.toPlainText(), QString()) << "nothing is written before the first turn";
    ASSERT_TRUE(finished.wait(10000));
    EXPECT_GT(turns, 3) << "the work is spread over several turns";
    EXPECT_EQ(changes_outside, 0);
    EXPECT_EQ(area.toPlainText(), text);
}

TEST(PasteAreaFill, DefaultTurns_BookArrivesWholeAndInOrder)
{
    // As the window fills it: the slices and turns as they come, on a book as large as the
    // area shows.
    QString text;
    for (int i = 0; text.size() < 900'000; ++i)
        text += QStringLiteral("Page %1, a line of the book that goes on.\n").arg(i);
    QPlainTextEdit area;
    area.setPlainText(QStringLiteral("old text"));
    area.show();
    PasteAreaFill fill;
    int turns = 0;
    QObject::connect(&fill, &PasteAreaFill::writing, [&turns](bool on) { turns += on ? 1 : 0; });
    QSignalSpy finished(&fill, &PasteAreaFill::finished);
    fill.start(&area, text);
    ASSERT_TRUE(finished.wait(30000));
    EXPECT_EQ(area.toPlainText(), text);
    EXPECT_GT(turns, 1);
    EXPECT_FALSE(area.document()->isUndoAvailable());
}

TEST(PasteAreaFill, Stopped_WritesNoMore)
{
    QPlainTextEdit area;
    PasteAreaFill fill;
    fill.set_slice(4);
    fill.set_turn_budget_ms(1);
    QSignalSpy finished(&fill, &PasteAreaFill::finished);
    // At 100,000 units in slices of four, the fill must still be under way when stopped; had it
    // ended, the check on finished would fail.
    fill.start(&area, QStringLiteral("abcd\n").repeated(20000));
    QTest::qWait(20);
    fill.stop();
    const QString part = area.toPlainText();
    // Runs the event loop again, giving a turn left pending by stop() the chance to show itself.
    QTest::qWait(50);
    EXPECT_EQ(area.toPlainText(), part);
    EXPECT_TRUE(finished.isEmpty());
    EXPECT_FALSE(fill.running());
}

} // namespace
} // namespace zelvo

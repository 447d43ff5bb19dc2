/*
 * Drives the reader window through its own controls and checks what the word display and the
 * context panel then show. A test opens the window, prepares a text, moves by slider, button or
 * playback, and reads the result back from the widgets' documents, geometry and drawn pixels.
 * Coloured bold runs identify the pivot letter and the current word. Results that depend on layout
 * or playback are waited for, since they arrive through the event loop. Settings are checked by
 * reading the preferences file again.
 */
#include "app_test_fixture.h"

#include "core/tick_timer.h"
#include "ui/disclosure_label.h"
#include "ui/fonts.h"
#include "word_pixels.h"

#include <QFontDatabase>
#include <QLabel>

#include <cmath>

namespace zelvo {
namespace {

using Peer = RSVPAppPeer;

// The colours by which bold_runs_in finds the pivot letter in the word display and, with BLUE, the
// current word in the context.
const QColor RED(0xff, 0x33, 0x33);
const QColor BLUE(0x7e, 0xcb, 0xff);

TEST_F(AppTest, WordDisplay_OneRedBoldPivotLetter)
{
    RSVPApp &w = open_window();
    // Wide enough for all 31 columns at the full size.
    w.resize(1600, 900);
    // A resize may take effect only once events are processed, and the font size checked below
    // depends on the width.
    ASSERT_TRUE(wait_until([&] { return w.width() == 1600; }));
    prepare(QStringLiteral("Reading fast"));
    auto *display = child<WordDisplay>("word_text");
    const auto red = bold_runs_in(*display->document(), RED);
    // Stops the test unless there is exactly one run, as the lines below read red[0].
    ASSERT_EQ(red.size(), 1u);
    EXPECT_EQ(red[0].text, "a");
    // The line is padded in front, so the pivot letter sits at PIVOT_INDEX whatever its place in
    // the word: here "a" is the third letter, in the next test "f" is the sixth.
    EXPECT_EQ(red[0].position, PIVOT_INDEX);
    const QString mono = pick_mono_family(QFontDatabase::families());
    EXPECT_EQ(red[0].format.font().family(), mono);
    EXPECT_EQ(red[0].format.font().pointSize(), 52);
    EXPECT_EQ(display->font().family(), mono);
    EXPECT_EQ(display->font().pointSize(), 52);
    EXPECT_TRUE(display->isReadOnly());
}

TEST_F(AppTest, WordDisplay_LongTokenKeepsItsPivotColumn)
{
    open_window();
    // Forty letters, a to z and then a to n. Two equal parts hold 20 each, so the first runs from
    // a to t and ends in a hyphen.
    const QString word = QStringLiteral("abcdefghijklmnopqrstuvwxyzabcdefghijklmn");
    prepare(word);
    // Too long for the display even when drawn smaller: its first of two parts shows.
    EXPECT_EQ(word_line(), pivot_for_word(u"abcdefghijklmnopqrst-").line);
    EXPECT_EQ(word_line().left(10), QString(10, u' '));
    const auto red = bold_runs_in(*child<WordDisplay>("word_text")->document(), RED);
    ASSERT_EQ(red.size(), 1u);
    EXPECT_EQ(red[0].text, "f") << "the 6th letter";
    EXPECT_EQ(red[0].position, PIVOT_INDEX);
}

TEST_F(AppTest, LongWords_EveryLetterShownInPartsOnThePivotColumn)
{
    RSVPApp &w = open_window();
    w.resize(1600, 900);
    ASSERT_TRUE(wait_until([&] { return w.width() == 1600; }));
    slider("wpm_scale")->set_value(80); // 750 ms a word
    auto *display = child<WordDisplay>("word_text");
    auto *tick = child<TickTimer>("tick_timer");
    const struct
    {
        // 22 and 31 letters stay whole and are only drawn smaller. 50 letters take two parts and
        // 200 take seven, about 29 letters each.
        int length;
        int parts;
    } cases[] = {{22, 1}, {31, 1}, {50, 2}, {200, 7}};
    for (const auto &c : cases) {
        // Steps of 7 through 26 letters repeat only after all 26, so neighbours differ and a lost
        // or swapped letter changes the joined result.
        QString word;
        for (int i = 0; i < c.length; ++i)
            word += QChar(u'a' + (i * 7) % 26);
        prepare(u"start "_qs + word + u" end"_qs);
        seek_to(1);
        click("play_button");
        QString letters;
        for (int part = 0; part < c.parts; ++part) {
            const QString shown = word_line().trimmed();
            // The test words contain no hyphen, so one at the end can only mean that more parts
            // follow. It is cut off before the letters are joined.
            const bool last = part + 1 == c.parts;
            EXPECT_EQ(shown.endsWith(u'-'), !last) << c.length << " part " << part;
            letters += last ? shown : shown.chopped(1);
            EXPECT_EQ(Peer::index(w), 1) << "the word counts once";
            EXPECT_EQ(slider("progress_scale")->value(), 2);
            // Time left: the parts still to come, then "end".
            EXPECT_EQ(child<QLabel>("progress_label")->text(),
                      progress_text(2, 3, 750LL * (c.parts - part), QLocale()));

            const double scale = display->word_scale();
            EXPECT_GE(scale, SMALLEST_WORD_SCALE) << c.length;
            EXPECT_LT(scale, 1.0) << "every part is wider than 21 columns: " << c.length;
            // Compares pixels, not text positions: the pivot letter is drawn alone at the same
            // scale as a reference, and the red ink of both must have its middle within one pixel.
            const test::Ink ink = test::display_ink(*display);
            const test::Ink pivot =
                test::drawn_alone(*display, word_line().mid(PIVOT_INDEX, 1), scale,
                                  display->pivot_column_middle(), true, test::PIVOT_RED, true);
            EXPECT_NEAR(ink.red_middle(), pivot.red_middle(), 1.0) << c.length << " " << part;
            // Ink that keeps off the first and last pixel columns shows that no letter is cut at
            // the edges.
            EXPECT_GT(ink.left, 0);
            EXPECT_LT(ink.right, display->width() - 1) << c.length << " part " << part;

            // Ends this part at once instead of waiting out its 750 ms. After the last part the
            // same tick moves on to "end".
            tick->fire_now();
        }
        EXPECT_EQ(letters, word) << "every letter, in order";
        EXPECT_EQ(Peer::index(w), 2);
        EXPECT_EQ(word_line().trimmed(), u"end"_qs);
        click("pause_button");
    }
}

TEST_F(AppTest, Context_SpanAndHighlightWithOtherScripts)
{
    RSVPApp &w = open_window();
    prepare(QStringLiteral("Ünïcödé 日本語 😀🎉 𝔘𝔫𝔦 naïve"));
    const struct
    {
        int index;
        const char *token;
        // Characters outside the basic plane take two UTF-16 units in a QString, so these differ
        // from document positions: the fourth token starts at character 15 but at position 17,
        // after two emoji.
        int start; // in characters
        int end;
    } cases[] = {{0, "Ünïcödé", 0, 7},
                 {1, "日本語", 8, 11},
                 {2, "😀🎉", 12, 14},
                 {3, "𝔘𝔫𝔦", 15, 18},
                 {4, "naïve", 19, 24}};
    for (const auto &c : cases) {
        seek_to(c.index);
        EXPECT_EQ(context_line(), "Ünïcödé 日本語 😀🎉 𝔘𝔫𝔦 naïve");
        const auto current = bold_runs_in(*child<ContextView>("context_text")->document(), BLUE);
        ASSERT_EQ(current.size(), 1u) << c.index;
        EXPECT_EQ(current[0].text, QString::fromUtf8(c.token));
        // Offsets counted in characters, as the user counts them.
        const QString before = context_line().left(current[0].position);
        // toUcs4() turns the UTF-16 text before the run into whole characters, which makes its
        // length comparable with the table and with context_span.
        EXPECT_EQ(before.toUcs4().size(), c.start) << c.index;
        EXPECT_EQ(before.toUcs4().size() + current[0].text.toUcs4().size(), c.end);
        const ContextSpan span = context_span(Peer::words(w), Peer::index(w));
        EXPECT_EQ(span.current_start, c.start);
        EXPECT_EQ(span.current_end, c.end);
    }
}

TEST_F(AppTest, ShownWord_HeldToTheText)
{
    RSVPApp &w = open_window();
    prepare(numbered_words(10));
    RealSlider *position = slider("progress_scale");
    // Moves past either end show the last or the first word.
    position->set_value(99);
    // The slider counts from 1 and the index from 0, so 99 in a text of ten words is held to index
    // 9, and the slider itself is set back to 10.
    EXPECT_EQ(Peer::index(w), 9);
    EXPECT_EQ(position->value(), 10);
    EXPECT_EQ(word_line(), pivot_for_word(u"w10").line);
    click("forward_button");
    EXPECT_EQ(Peer::index(w), 9);
    position->set_value(-3);
    EXPECT_EQ(Peer::index(w), 0);
    EXPECT_EQ(position->value(), 1);
    EXPECT_EQ(word_line(), pivot_for_word(u"w1").line);
    click("back_button");
    EXPECT_EQ(Peer::index(w), 0);
    // Playback runs into the end and stays on the last word.
    seek_to(8);
    // Playback starts on the ninth word, so it has one more word to reach before the text ends.
    slider("wpm_scale")->set_value(900);
    click("play_button");
    ASSERT_TRUE(wait_until([&] { return status_text() == "End of text."; }));
    EXPECT_EQ(Peer::index(w), 9);
    EXPECT_EQ(position->value(), 10);
}

TEST_F(AppTest, Context_CentresTheCurrentTokenWhenIdle)
{
    RSVPApp &w = open_window();
    prepare(long_numbered_words(3000));
    auto *context = child<ContextView>("context_text");
    // Covers a step to the next word as well as longer jumps.
    for (const double value : {1500, 1501, 2222}) {
        slider("progress_scale")->set_value(value);
        // The offset in the message is an optional that is dereferenced only if the check fails.
        EXPECT_TRUE(wait_until([&] { return centred(w); })) << *context->tag_offset_from_middle();
        EXPECT_TRUE(context->isReadOnly());
    }
}

TEST_F(AppTest, Context_NearTheStartStaysInTheTopLines)
{
    open_window();
    prepare(long_numbered_words(3000));
    QCoreApplication::processEvents();
    // A negative offset lies above the middle. The first word has no text above it to scroll into
    // view, so it cannot be centred.
    EXPECT_LT(*child<ContextView>("context_text")->tag_offset_from_middle(), -2.5);
}

TEST_F(AppTest, ContextToggle_SavesItsState)
{
    RSVPApp &w = open_window();
    prepare(long_numbered_words(3000));
    RealSlider *position = slider("progress_scale");
    auto *disclosure = child<DisclosureLabel>("context_disclosure");
    auto *body = child<QWidget>("context_body");
    position->set_value(1500);
    QTest::mouseClick(disclosure, Qt::LeftButton);
    EXPECT_FALSE(body->isVisible());
    EXPECT_EQ(disclosure->text(), "▶");
    // The fallback is the opposite of the expected value, here and after reopening, so a missing
    // key fails the test too.
    EXPECT_EQ(read_prefs().value("context_panel_open", true), false);
    // Words shown while closed still rebuild the context; reopening centres it again.
    position->set_value(2000);
    QTest::mouseClick(disclosure, Qt::LeftButton);
    EXPECT_TRUE(body->isVisible());
    EXPECT_EQ(disclosure->text(), "▼");
    EXPECT_EQ(read_prefs().value("context_panel_open", false), true);
    EXPECT_TRUE(wait_until([&] { return centred(w); }))
        << *child<ContextView>("context_text")->tag_offset_from_middle();
    // The body comes back in its place: under the context header, above the bookmarks box.
    const QWidget *panel = body->parentWidget();
    const auto *bookmarks = child<QWidget>("bookmarks_box");
    ASSERT_NE(bookmarks, nullptr);
    // Both edges are mapped into the panel's coordinates, because y() counts from a widget's own
    // parent.
    const int header_bottom = disclosure->mapTo(panel, QPoint(0, disclosure->height())).y();
    EXPECT_GE(body->y(), header_bottom);
    EXPECT_LE(body->geometry().bottom(), bookmarks->mapTo(panel, QPoint(0, 0)).y());
}

TEST_F(AppTest, LinesSlider_RoundsSavesAndResizes)
{
    open_window();
    prepare(numbered_words(300));
    auto *context = child<ContextView>("context_text");
    auto *label = child<QLabel>("context_lines_label");
    RealSlider *lines = slider("context_lines_scale");
    const int nine = context->height();
    // Halves go to the even count: 4.5 gives 4 and 5.5 gives 6.
    lines->set_value(4.5);
    EXPECT_EQ(label->text(), "4");
    EXPECT_LT(context->height(), nine);
    EXPECT_EQ(read_prefs().value("context_lines", 0), 4);
    const int four = context->height();
    lines->set_value(5.5);
    EXPECT_EQ(label->text(), "6");
    EXPECT_GT(context->height(), four);
    EXPECT_EQ(read_prefs().value("context_lines", 0), 6);
    // 9.2 rounds to 9, so the height must return exactly to its starting value.
    lines->set_value(9.2);
    EXPECT_EQ(context->height(), nine);
    // With the file gone, any write would create it again. 9.4 still rounds to the 9 already in
    // use, so none may happen.
    ASSERT_TRUE(QFile::remove(prefs_file()));
    lines->set_value(9.4);
    EXPECT_EQ(label->text(), "9");
    EXPECT_FALSE(QFile::exists(prefs_file())) << "the same count writes nothing";
    EXPECT_EQ(lines->value(), 9.4) << "the slider is not snapped";
}

TEST_F(AppTest, LinesSlider_WithNothingPrepared_SavesOnly)
{
    open_window();
    auto *context = child<ContextView>("context_text");
    const int nine = context->height();
    // With no words to lay out, the new count must still change the label, the height and the
    // saved value, and leave the context empty.
    slider("context_lines_scale")->set_value(12);
    EXPECT_EQ(child<QLabel>("context_lines_label")->text(), "12");
    EXPECT_GT(context->height(), nine);
    EXPECT_EQ(read_prefs().value("context_lines", 0), 12);
    EXPECT_TRUE(context_line().isEmpty());
}

} // namespace
} // namespace zelvo

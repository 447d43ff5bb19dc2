// The progress readout beside the position slider, against the delays summed word by word.
#include "app_test_fixture.h"

#include "core/pacing.h"
#include "core/progress.h"

#include <QCheckBox>
#include <QLocale>

namespace zelvo {
namespace {

// Fixture that runs each test under US English number formatting, which the comma groups in the
// literal texts rely on. Its expected() reads the words and settings back from the open window, so
// a test must open a window and prepare text before calling it.
class ProgressReadoutTest : public AppTest
{
protected:
    void SetUp() override
    {
        AppTest::SetUp();
        // A default-constructed QLocale is the current default, so this keeps the old one before
        // the next line replaces it for the whole process.
        m_saved_locale = QLocale();
        QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    }
    void TearDown() override
    {
        // The base teardown goes first, so it still runs under the locale the test used.
        AppTest::TearDown();
        QLocale::setDefault(m_saved_locale);
    }

    QLabel *readout_label() const { return child<QLabel>("progress_label"); }
    QString readout() const { return readout_label()->text(); }
    QCheckBox *long_numbers() const { return child<QCheckBox>("long_number_var"); }

    /// What the readout must say for the word at index, with the delays of the words after it
    /// summed one by one at the controls' present settings.
    QString expected(qsizetype index) const
    {
        const WordList &words = RSVPAppPeer::words(*app);
        const double wpm = slider("wpm_scale")->value();
        const double factor = slider("long_number_scale")->value();
        // The sum starts at index + 1: the word on screen is not counted, and for the last word
        // the loop does not run and leaves 0 ms.
        long long ms = 0;
        for (qsizetype k = index + 1; k < words.size(); ++k)
            ms += word_delay_ms(wpm, long_numbers()->isChecked(), factor, words[k]);
        return progress_text(index + 1, words.size(), ms, QLocale());
    }

private:
    QLocale m_saved_locale;
};

// Plain words, sentence ends, clause marks and numbers above and below 1000.
QString mixed_text(int count)
{
    static const char *const pattern[] = {"word", "end.", "2024",    "clause,", "1,500.",
                                          "999",  "next", "12,000,", "why?",    "-5000"};
    QStringList words;
    // Since 7 and 10 share no factor, ten consecutive words use every pattern once, in the order
    // 0, 7, 4, 1 and so on. Adding i / 10 shifts the next ten by one: word 10 gives 71 % 10 = 1,
    // "end.".
    for (int i = 0; i < count; ++i)
        words << QString::fromUtf8(pattern[(i * 7 + i / 10) % 10]);
    return words.join(QLatin1Char(' '));
}

TEST_F(ProgressReadoutTest, ShowsPositionShareAndTimeLeftAtEverySetting)
{
    RSVPApp &w = open_window();
    EXPECT_EQ(readout(), "");
    prepare(mixed_text(2345));
    const qsizetype n = RSVPAppPeer::words(w).size();
    // The case indices are worked out from n, so the test stops here if a mark or a comma inside a
    // number had split a token.
    ASSERT_EQ(n, 2345);
    const struct
    {
        const char *what;
        qsizetype index; // moved to with the position slider, before the settings change
        double wpm;
        bool long_numbers;
        double factor;
    } cases[] = {
        {"start", 0, 300, false, 2.0},
        {"middle", n / 2, 300, false, 2.0},
        {"end", n - 1, 300, false, 2.0},
        {"faster in the middle", n / 2, 450, false, 2.0},
        {"speed between steps", n / 3, 300.9, false, 2.0},
        {"long numbers on", n / 3, 300.9, true, 2.0},
        {"another factor", n / 3, 300.9, true, 3.7},
        {"slowest", 0, 80, true, 4.0},
        {"fastest near the end", n - 2, 900, true, 1.2},
        {"long numbers off again", 10, 350, false, 1.2},
    };
    // The cases share one window and each starts from the settings the last one left. The three at
    // n / 3, index 781, differ in one control at a time, so the checkbox and then the factor must
    // refresh the readout alone.
    for (const auto &c : cases) {
        slider("progress_scale")->set_value(double(c.index + 1));
        ASSERT_EQ(RSVPAppPeer::index(w), c.index) << c.what;
        slider("wpm_scale")->set_value(c.wpm);
        long_numbers()->setChecked(c.long_numbers);
        slider("long_number_scale")->set_value(c.factor);
        EXPECT_EQ(readout(), expected(c.index)) << c.what;
    }
}

// Texts are written out in full here because expected() formats through progress_text itself and
// would not notice a mistake in it.
TEST_F(ProgressReadoutTest, LiteralTexts)
{
    const struct
    {
        // Rounding is part of each text: 1,234 of 5,644 is 21.9%, shown as 22%, and 882 s is 14.7
        // min, shown as 15. Nine words at 200 ms make 1.8 s, shown as 2 s.
        int words;
        qsizetype index;
        double wpm;
        QString text;
    } cases[] = {
        // 4,410 plain words after word 1,234 at 200 ms each: 882 s.
        {5644, 1233, 300, QStringLiteral("1,234 / 5,644 · 22% · 15 min left")},
        // ... at 171 ms each: 754.1 s.
        {5644, 1233, 350, QStringLiteral("1,234 / 5,644 · 22% · 13 min left")},
        {5644, 5643, 300, QStringLiteral("5,644 / 5,644 · 100% · 0 s left")},
        {10, 0, 300, QStringLiteral("1 / 10 · 10% · 2 s left")},
        // 49,999 words at 750 ms: 37,499.25 s.
        {50000, 0, 80, QStringLiteral("1 / 50,000 · 0% · 10 h 25 min left")},
    };
    for (const auto &c : cases) {
        open_window();
        slider("wpm_scale")->set_value(c.wpm);
        prepare(QStringLiteral("w ").repeated(c.words));
        slider("progress_scale")->set_value(double(c.index + 1));
        EXPECT_EQ(readout(), c.text) << c.words << " " << c.index;
    }
}

TEST_F(ProgressReadoutTest, FollowsEveryTickAndEmptiesWithTheText)
{
    RSVPApp &w = open_window();
    slider("wpm_scale")->set_value(900);
    prepare(mixed_text(400));
    click("play_button");
    // These are lower bounds, as playback may pass the number between two looks. The expected text
    // is therefore built from the index actually reached.
    for (const qsizetype reached : {3, 6, 9}) {
        ASSERT_TRUE(wait_until([&] { return RSVPAppPeer::index(w) >= reached; }));
        // Read together, between two ticks: the readout belongs to the word on screen.
        EXPECT_EQ(readout(), expected(RSVPAppPeer::index(w)));
    }
    click("pause_button");
    // Blanks alone hold no words, so the readout must go back to empty and not keep the last
    // position.
    prepare(QStringLiteral("   "));
    EXPECT_EQ(readout(), "");
}

TEST_F(ProgressReadoutTest, SitsBesideThePositionSliderAndKeepsItsSizeWhileReading)
{
    open_window();
    prepare(mixed_text(120'000));
    QTest::qWait(20);
    RealSlider *position = slider("progress_scale");
    QLabel *readout_shown = readout_label();
    const QRect slider_box = position->geometry();
    const QRect label = readout_shown->geometry();
    EXPECT_TRUE(readout_shown->isVisible());
    // QRect::right() is the last column inside the box, so the label may start right at the
    // slider's edge. The next two checks ask only that the two overlap in height.
    EXPECT_GE(label.left(), slider_box.right());
    EXPECT_LT(label.top(), slider_box.bottom());
    EXPECT_GT(label.bottom(), slider_box.top());
    // Wide enough for the longest text this document can show.
    const QFontMetrics metrics(readout_shown->font());
    // The lowest speed with the largest factor for long numbers makes the time left as long as
    // these controls allow.
    slider("wpm_scale")->set_value(80);
    long_numbers()->setChecked(true);
    slider("long_number_scale")->set_value(4.0);
    EXPECT_LE(metrics.horizontalAdvance(readout()), readout_shown->contentsRect().width());
    const QSize size = readout_shown->size();
    // The position grows from one digit to five and the time left shrinks, so the text changes
    // width while the label must not.
    position->set_value(60'000);
    EXPECT_EQ(readout_shown->size(), size);
}

} // namespace
} // namespace zelvo

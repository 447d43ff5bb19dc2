// Benchmarks of the word display with long words and words of many scripts; prints
// "name: value" lines and asserts nothing. Runs under the offscreen platform.
//
// word_update_us_*: the word updates of playback in the real window, on a text of 1.7 M words
// of which 1 % are 22 to 200 letters long and come in parts.
// cut_letters_per_10k_words: on a corpus of words in many scripts made here, the characters
// of a word that do not reach the screen (outside the display, or missing from its parts).
#include "app/rsvp_app.h"
#include "bench_timing.h"
#include "core/pivot.h"
#include "core/tick_timer.h"
#include "tests/support/window_peer.h"
#include "ui/real_slider.h"
#include "ui/word_display.h"

#include <QAction>
#include <QApplication>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStringList>
#include <QTemporaryDir>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <limits>
#include <vector>

namespace {

using zelvo::RSVPApp;
using zelvo::RSVPAppPeer;
using clock_type = std::chrono::steady_clock;

using zelvo::bench::micros_since;
using zelvo::bench::percentile;

void print(const char *name, double value, int decimals = 1)
{
    std::printf("%s: %.*f\n", name, decimals, value);
    std::fflush(stdout);
}

struct Random
{
    std::uint32_t state = 4242;
    std::uint32_t operator()()
    {
        state = state * 1664525u + 1013904223u;
        return state >> 8;
    }
};

// 1.7 M words of 1 to 9 letters with some punctuation, and `long_percent` % of 22 to 200
// letters.
QString long_word_text(int words, std::uint32_t long_percent)
{
    Random next;
    QString text;
    text.reserve(qsizetype(words) * 8);
    for (int i = 0; i < words; ++i) {
        if (i > 0)
            text.append(QLatin1Char(' '));
        const int length =
            next() % 100 < long_percent ? 22 + int(next() % 179) : 1 + int(next() % 9);
        for (int k = 0; k < length; ++k)
            text.append(QChar(u'a' + char16_t(next() % 26)));
        if (next() % 12 == 0)
            text.append(QLatin1Char('.'));
    }
    return text;
}

// Words as real texts have them: German compounds, URLs, Arabic, Hebrew, Persian, Devanagari,
// Bengali, Thai, Chinese and Japanese runs, Korean, Cyrillic, Greek, emoji sequences, flags,
// letters with combining marks, and giant tokens.
QStringList mixed_script_corpus(int words)
{
    const QStringList samples = {
        u"Donaudampfschifffahrtsgesellschaftskapitänswitwe"_qs,
        u"Administrationshandbuch"_qs,
        u"Rindfleischetikettierungsüberwachungsaufgabenübertragungsgesetz"_qs,
        u"Pneumonoultramicroscopicsilicovolcanoconiosis"_qs,
        u"https://example.org/handbook/chapter-12/section-4.html?lang=de&page=331"_qs,
        u"\u064A\u0634\u0643\u0631\u0646\u0627"_qs,
        u"\u0648\u0627\u0644\u0645\u0633\u062A\u0634\u0641\u064A\u0627\u062A\u0647\u0645\u0627\u0644\u0623\u062E\u0631\u0649\u0648\u0627\u0644\u0645\u0633\u062A\u0634\u0641\u064A\u0627\u062A"_qs,
        u"\u05D9\u05E8\u05D5\u05E9\u05DC\u05D9\u05DD"_qs,
        u"\u0627\u0633\u062A\u0627\u0646\u062F\u0627\u0631\u062F\u0633\u0627\u0632\u06CC"_qs,
        u"\u0915\u094D\u0937\u0924\u094D\u0930\u093F\u092F"_qs,
        u"\u0905\u0902\u0924\u0930\u094D\u0930\u093E\u0937\u094D\u091F\u094D\u0930\u0940\u092F\u0915\u0930\u0923"_qs,
        u"\u09AC\u09BE\u0982\u09B2\u09BE\u09A6\u09C7\u09B6"_qs,
        u"\u0E20\u0E32\u0E29\u0E32\u0E44\u0E17\u0E22\u0E40\u0E1B\u0E47\u0E19\u0E20\u0E32\u0E29\u0E32\u0E17\u0E35\u0E48\u0E2A\u0E27\u0E22\u0E07\u0E32\u0E21"_qs,
        u"\u4E2D\u534E\u4EBA\u6C11\u5171\u548C\u56FD\u56FD\u52A1\u9662\u529E\u516C\u5385\u5173\u4E8E\u5370\u53D1\u56FD\u5BB6\u6807\u51C6\u5316\u4F53\u7CFB\u5EFA\u8BBE\u53D1\u5C55\u89C4\u5212\u7684\u901A\u77E5"_qs,
        u"\u3053\u306E\u30DE\u30CB\u30E5\u30A2\u30EB\u306F\u30B7\u30B9\u30C6\u30E0\u7BA1\u7406\u8005\u5411\u3051\u306B\u66F8\u304B\u308C\u3066\u3044\u307E\u3059"_qs,
        u"\uB300\uD55C\uBBFC\uAD6D\uD5CC\uBC95\uC7AC\uD310\uC18C"_qs,
        u"\u0434\u043E\u0441\u0442\u043E\u043F\u0440\u0438\u043C\u0435\u0447\u0430\u0442\u0435\u043B\u044C\u043D\u043E\u0441\u0442\u044F\u043C\u0438"_qs,
        u"\u03B1\u03BD\u03C4\u03B9\u03C3\u03C5\u03BD\u03C4\u03B1\u03B3\u03BC\u03B1\u03C4\u03B9\u03BA\u03BF\u03C4\u03B7\u03C4\u03B1"_qs,
        u"\U0001F468\u200D\U0001F469\u200D\U0001F467\u200D\U0001F466"_qs,
        u"\U0001F1E9\U0001F1EA\U0001F1EB\U0001F1F7\U0001F1EE\U0001F1F9\U0001F1EF\U0001F1F5"_qs,
        u"\U0001F44D\U0001F3FD\U0001F602\U0001F602\U0001F602\U0001F389\U0001F389"_qs,
        u"e\u0301e\u0301e\u0301a\u0308o\u0308u\u0308n\u0303c\u0327"_qs,
        u"Z\u0351\u0352\u0357a\u0351\u0352l\u0357\u0358g\u035Co\u0351"_qs,
        u"reading"_qs,
        u"the"_qs,
        u"end."_qs,
    };
    Random next;
    QStringList corpus;
    for (int i = 0; i < words; ++i) {
        QString word = samples[qsizetype(next() % std::uint32_t(samples.size()))];
        // Now and then two samples glued together, as text without spaces gives them.
        if (next() % 5 == 0)
            word += samples[qsizetype(next() % std::uint32_t(samples.size()))];
        corpus << word;
    }
    corpus << QString(5000, u'x') << QString(3000, QChar(0x4E00));
    return corpus;
}

/// Characters of a word that do not reach the screen when it is shown part by part on the
/// display, and the smallest scale it is drawn at.
struct Shown
{
    qsizetype cut = 0;
    double smallest_scale = 1;
};

Shown show_word(zelvo::WordDisplay &display, const QString &word)
{
    Shown shown;
    QString letters;
    for (const zelvo::WordPart &part : zelvo::word_parts(word)) {
        const QString text = zelvo::word_part_text(word, part);
        letters += QStringView(word).sliced(part.start, part.length);
        display.show_line(zelvo::pivot_for_word(text));
        shown.smallest_scale = std::min(shown.smallest_scale, display.word_scale());
        // ZELVO_BENCH_SHOW_SMALL=1 names the parts drawn below the smallest scale.
        if (qEnvironmentVariableIsSet("ZELVO_BENCH_SHOW_SMALL") &&
            display.word_scale() < zelvo::SMALLEST_WORD_SCALE - 1e-9)
            std::printf("small %.3f %s\n", display.word_scale(), qPrintable(text));
        const QRectF drawn = display.word_rect();
        const double overflow =
            std::max(0.0, -drawn.left()) + std::max(0.0, drawn.right() - double(display.width()));
        if (overflow > 0.5)
            shown.cut += qsizetype(std::ceil(double(zelvo::grapheme_count(text)) * overflow /
                                             std::max(1.0, drawn.width())));
    }
    if (letters != word)
        shown.cut += zelvo::grapheme_count(word);
    return shown;
}

void bench_mixed_scripts(RSVPApp &app)
{
    auto *display = app.findChild<zelvo::WordDisplay *>(QStringLiteral("word_text"));
    const QStringList corpus = mixed_script_corpus(10'000);
    qsizetype cut = 0, below_smallest = 0, parted = 0;
    double smallest = 1;
    for (const QString &word : corpus) {
        const Shown shown = show_word(*display, word);
        cut += shown.cut;
        smallest = std::min(smallest, shown.smallest_scale);
        below_smallest += shown.smallest_scale < zelvo::SMALLEST_WORD_SCALE - 1e-9;
        parted += zelvo::word_part_count(word) > 1;
    }
    const double per_10k = 10'000.0 / double(corpus.size());
    print("mixed_script_words", double(corpus.size()), 0);
    print("cut_letters_per_10k_words", double(cut) * per_10k, 2);
    print("parted_words_per_10k_words", double(parted) * per_10k, 1);
    // Words whose characters are wider than their columns count for: drawn below the
    // smallest scale rather than cut.
    print("below_smallest_scale_per_10k_words", double(below_smallest) * per_10k, 2);
    print("smallest_word_scale", smallest, 3);
}

struct Updates
{
    std::vector<double> all, long_words;
};

/// Times the word updates of playback at the start, middle and end of a text of 1.7 M words.
Updates time_word_updates(RSVPApp &app, std::uint32_t long_percent)
{
    constexpr int BIG = 1'700'000;
    constexpr int SAMPLES = 2000;
    app.findChild<QPlainTextEdit *>(QStringLiteral("text_in"))
        ->setPlainText(long_word_text(BIG, long_percent));
    app.findChild<QPushButton *>(QStringLiteral("prepare_button"))->click();
    // A text this long is made ready on a worker.
    while (RSVPAppPeer::preparing(app))
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 5);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::MetaCall);
    RSVPAppPeer::set_position_save_interval(app, std::numeric_limits<qint64>::max());
    const qsizetype n = RSVPAppPeer::words(app).size();
    auto *tick = app.findChild<zelvo::TickTimer *>(QStringLiteral("tick_timer"));
    Updates updates;
    std::vector<double> &times = updates.all, &long_times = updates.long_words;
    for (const qsizetype from : {qsizetype(0), n / 2, n - SAMPLES - 1}) {
        app.findChild<zelvo::RealSlider *>(QStringLiteral("progress_scale"))
            ->set_value(double(from + 1));
        app.findChild<QPushButton *>(QStringLiteral("play_button"))->click();
        QCoreApplication::processEvents();
        for (int k = 0; k < SAMPLES && tick->is_active(); ++k) {
            const auto start = clock_type::now();
            tick->fire_now();
            QCoreApplication::sendPostedEvents(nullptr, QEvent::MetaCall);
            times.push_back(micros_since(start));
            const qsizetype index = RSVPAppPeer::index(app);
            if (RSVPAppPeer::words(app)[index].size() > 21)
                long_times.push_back(times.back());
        }
        app.findChild<QPushButton *>(QStringLiteral("pause_button"))->click();
    }
    return updates;
}

void bench_word_updates(RSVPApp &app)
{
    // The same text without long words, in the same run: the machine's own spread.
    const Updates reference = time_word_updates(app, 0);
    const Updates updates = time_word_updates(app, 1);
    print("word_update_shows", double(updates.all.size()), 0);
    print("word_update_us_median", percentile(updates.all, 50));
    print("word_update_us_p99", percentile(updates.all, 99));
    print("word_update_long_word_shows", double(updates.long_words.size()), 0);
    print("word_update_long_word_us_median", percentile(updates.long_words, 50));
    print("word_update_long_word_us_p99", percentile(updates.long_words, 99));
    print("word_update_us_p99_without_long_words", percentile(reference.all, 99));
    print("word_update_p99_ratio_to_without_long_words",
          percentile(updates.all, 99) / percentile(reference.all, 99), 3);

    // Three words at once, chosen in the Reading menu: each update lays out a chunk.
    app.findChild<QAction *>(QStringLiteral("words_at_once_3_action"))->trigger();
    const Updates chunks = time_word_updates(app, 1);
    app.findChild<QAction *>(QStringLiteral("words_at_once_1_action"))->trigger();
    print("word_update_chunk_shows", double(chunks.all.size()), 0);
    print("word_update_us_p99_chunks_of_3", percentile(chunks.all, 99));
    print("word_update_p99_ratio_chunks_of_3_to_single_words",
          percentile(chunks.all, 99) / percentile(updates.all, 99), 3);
}

} // namespace

int main(int argc, char **argv)
{
    QTemporaryDir home;
    qputenv("HOME", home.path().toUtf8());
    qputenv("XDG_CONFIG_HOME", (home.path() + QStringLiteral("/config")).toUtf8());
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    qInstallMessageHandler([](QtMsgType, const QMessageLogContext &, const QString &) {});
    QApplication application(argc, argv);
    RSVPApp window;
    window.show();
    QCoreApplication::processEvents();
    bench_mixed_scripts(window);
    bench_word_updates(window);
    return 0;
}

// Prepare of a whole book: fingerprint, word list and pace classes of a 10 MB text in one walk
// (prepare_text, in pieces over the pool's threads, and over two threads alone), against the
// separate passes, Python 3 splitting and hashing, and SHA-256 alone, plus the word list's memory
// and the per-word delay; the search for words of scripts written without spaces against the split
// at blanks alone, and Prepare of 10 MB of Chinese, where ICU cuts every clause into its words.
#include "bench_timing.h"
#include "core/pacing.h"
#include "core/prepare_text.h"
#include "core/reading_pace.h"
#include "core/reading_session.h"
#include "core/sentences.h"
#include "core/tokenizer.h"

#include <QByteArray>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QThreadPool>

#include <openssl/evp.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <random>
#include <vector>

using namespace zelvo;
using Clock = std::chrono::steady_clock;

namespace {

// An odd count gives a true middle value: after sorting, index RUNS / 2 = 3 has three runs on
// either side. The number also goes into the Python script, so both sides take their median over
// the same number of runs.
constexpr int RUNS = 7;

// The target counts UTF-16 units, not bytes. The fixed seed and plain remainders of rng() give the
// same text on every run and with any standard library, which the distribution classes would not
// promise.
QString make_book(qsizetype target_units)
{
    const char16_t *words[] = {u"the",
                               u"reader",
                               u"of",
                               u"a",
                               u"book",
                               u"and",
                               u"words",
                               u"that",
                               u"moves",
                               u"quickly",
                               u"caf\u00e9",
                               u"na\u00efve",
                               u"\u00fcber",
                               u"\u0436\u0438\u0437\u043d\u044c",
                               u"1,500",
                               u"2024",
                               u"\u201cquoted\u201d",
                               u"\U0001F600"};
    // Repeated entries act as weights: five of the nine are empty, so about five words in nine
    // carry no mark.
    const char16_t *ends[] = {u"", u"", u"", u"", u"", u",", u".", u";", u"?"};
    std::mt19937 rng(2026);
    QString text;
    // The loop stops at the first pass that reaches the target. A pass adds at most 8 units of
    // word, 1 of mark and 2 of line ends, so the text ends at most 10 units over and the spare 64
    // avoid a reallocation.
    text.reserve(target_units + 64);
    while (text.size() < target_units) {
        text += QStringView(words[rng() % std::size(words)]);
        text += QStringView(ends[rng() % std::size(ends)]);
        // About one gap in 40 is a blank line, one in 40 a single line end, and the rest are
        // spaces.
        const unsigned gap = rng() % 40;
        text += gap == 0 ? u"\n\n" : gap == 1 ? u"\n" : u" ";
    }
    return text;
}

// Chinese prose of about target_bytes of UTF-8: common words, commas and full stops, and a
// line end after every few sentences.
QString make_chinese_book(qsizetype target_bytes)
{
    const char16_t *words[] = {u"\u6211\u4eec", u"\u4eca\u5929", u"\u5728",       u"\u5317\u4eac",
                               u"\u7684",       u"\u5b66\u751f", u"\u8001\u5e08", u"\u8bfb",
                               u"\u4e66",       u"\u5f88",       u"\u559c\u6b22", u"\u8fd9\u4e2a",
                               u"\u57ce\u5e02", u"\u6587\u5316", u"\u5386\u53f2", u"\u53d1\u5c55",
                               u"\u7ecf\u6d4e", u"\u793e\u4f1a", u"\u4eba\u6c11", u"\u751f\u6d3b",
                               u"\u4e86",       u"\u4e00\u4e2a", u"\u6ca1\u6709", u"\u65f6\u5019",
                               u"\u4e2d\u56fd", u"\u95ee\u9898"};
    std::mt19937 rng(2026);
    QString text;
    qsizetype bytes = 0;
    while (bytes < target_bytes) {
        const QStringView word(words[rng() % std::size(words)]);
        text += word;
        // These characters all lie between U+0800 and U+FFFF, so each is one UTF-16 unit and three
        // bytes of UTF-8. Counting along the way, a two-character word adding 6, avoids encoding
        // the text to learn its size.
        bytes += 3 * word.size();
        // One draw decides both mark and line end: 0 to 3 add a comma, 4 and 5 a full stop, and 0
        // also ends the line after its comma. A full stop thus comes about once in 30 words and a
        // line end once in 60.
        const unsigned mark = rng() % 60;
        if (mark < 6) {
            text += mark < 4 ? u'\uff0c' : u'\u3002';
            bytes += 3;
        }
        if (mark == 0) {
            text += u'\n';
            ++bytes;
        }
    }
    return text;
}

// The script takes its own times, so starting Python and reading the file are not counted. Returns
// the median it prints, or -1 when Python does not start, fails or runs past ten minutes.
double python_prepare_ms(const QString &path)
{
    // arg() puts RUNS in place of %1; any other percent sign followed by a digit in the script
    // would be taken as a place marker too.
    const QString script =
        QStringLiteral("import hashlib, statistics, sys, time\n"
                       "text = open(sys.argv[1], encoding='utf-8').read()\n"
                       "ms = []\n"
                       "for _ in range(%1):\n"
                       "    t = time.perf_counter()\n"
                       "    words = text.split()\n"
                       "    fp = hashlib.sha256(text.encode('utf-8', 'replace')).hexdigest()\n"
                       "    ms.append((time.perf_counter() - t) * 1000)\n"
                       "    del words\n"
                       "print(statistics.median(ms))\n")
            .arg(RUNS);
    QProcess python;
    // With -c, Python hands the arguments after the script to sys.argv from index 1, which is
    // where the script looks for the path.
    python.start(QStringLiteral(PYTHON3_EXECUTABLE), {QStringLiteral("-c"), script, path});
    if (!python.waitForFinished(600000) || python.exitCode() != 0)
        return -1;
    return python.readAllStandardOutput().trimmed().toDouble();
}

/// Plays the whole list in thought, as the session does: every item with its delay and the
/// time left beside it; the largest gap between that time left and the sum of the delays
/// still to come, in ms.
long long time_left_error_max(const WordList &words, const PaceCounts &counts,
                              const PaceTiming &timing, int words_at_once)
{
    // The two lists grow together: the same index holds an item's delay and the time left stated
    // for it.
    std::vector<long long> delays, left;
    // The loop steps by whole items, moving i past the last word shown, so chunk_last must never
    // return less than i or the walk would not advance.
    for (qsizetype i = 0; i < words.size();) {
        const qsizetype last = words_at_once > 1 ? chunk_last(words, i, words_at_once) : i;
        // A word shown alone may come in several parts, each with its own delay; a chunk of two or
        // more words counts as one part.
        const qsizetype parts = last == i ? counts.parts_of(i) : 1;
        for (qsizetype part = 0; part < parts; ++part) {
            const ShownItem item{i, last, part};
            delays.push_back(shown_delay_ms(counts, timing, item));
            left.push_back(time_left_ms(counts, timing, item));
        }
        i = last + 1;
    }
    long long still = 0;
    long long worst = 0;
    // Going backwards, still holds the delays after item k, so the comparison must come before the
    // addition. With delays 200, 300, 100 it is 0, 100, 400 from the end; stated times of 0, 100,
    // 390 give a worst gap of 10. Testing k before lowering it lets the unsigned index stop at 0.
    for (std::size_t k = delays.size(); k-- > 0;) {
        worst = std::max(worst, std::abs(left[k] - still));
        still += delays[k];
    }
    return worst;
}

/// With long-word time on: the speed the reader gets on average, from each word's delay with
/// its punctuation and long-number multipliers taken out again, against the chosen one, in
/// percent.
double long_word_mean_wpm_error_pct(const WordList &words, const PaceCounts &counts, double wpm)
{
    ReadingOptions options;
    options.long_word_time = true;
    const PaceSettings settings{wpm, false, 2.0};
    const PaceTiming timing = pace_timing(settings, options, counts);
    // Taken from the same settings as the timing; otherwise the division below would not undo the
    // multipliers contained in the delays.
    const std::array<double, PACE_CLASS_COUNT> multipliers = class_multipliers(settings);
    double base_sum = 0;
    for (qsizetype i = 0; i < words.size(); ++i) {
        long long ms = 0;
        for (qsizetype part = 0; part < counts.parts_of(i); ++part)
            ms += shown_delay_ms(counts, timing, ShownItem{i, i, part});
        // The delays of all parts are added up before dividing, as the multiplier belongs to the
        // word as a whole: 400 ms in a class with multiplier 2 counts as 200 ms.
        base_sum += double(ms) / multipliers[counts.classes[std::size_t(i)]];
    }
    // 60000 is the milliseconds in a minute: 1000 words with a base sum of 200000 ms give 300
    // words a minute, an error of 0 if 300 was chosen. The list must not be empty, or this divides
    // zero by zero.
    const double effective_wpm = 60000.0 * double(words.size()) / base_sum;
    return 100.0 * std::abs(effective_wpm - wpm) / wpm;
}

} // namespace

int main(int argc, char *argv[])
{
    // The reading sessions below make their tick timers, which need the application's thread.
    const QCoreApplication app(argc, argv);
    const QString book = make_book(10 * 1000 * 1000);
    const QByteArray utf8 = book.toUtf8();

    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("book.txt"));
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(utf8) != utf8.size())
        return 1;
    file.close();

    qsizetype tokens = 0;
    const double prepare = bench::median_ms(RUNS, [&] {
        const PreparedText prepared = prepare_text(book);
        tokens = prepared.words.size() + prepared.doc_fp.size() * 0;
    });
    const double separate_passes = bench::median_ms(RUNS, [&] {
        const QString fp = _doc_text_fingerprint(book);
        const WordList words = tokenize(book);
        const PaceCounts counts = count_pace_classes(words);
        tokens = words.size() + fp.size() * 0 + qsizetype(counts.classes.size()) * 0;
    });

    const double fingerprint = bench::median_ms(RUNS, [&] { (void)_doc_text_fingerprint(book); });
    const double tokenize_only = bench::median_ms(RUNS, [&] { (void)tokenize(book); });

    const double sha = bench::median_ms(RUNS, [&] {
        unsigned char digest[EVP_MAX_MD_SIZE];
        unsigned int len = 0;
        EVP_Digest(utf8.constData(), std::size_t(utf8.size()), digest, &len, EVP_sha256(), nullptr);
    });

    // As on a two-core machine: the pool held to two threads, the calling thread one of them;
    // and the one walk on the calling thread alone. Taken in turns with SHA-256 alone, so that
    // all see the same machine.
    QThreadPool *pool = QThreadPool::globalInstance();
    const int threads = pool->maxThreadCount();
    const int pieces = prepare_piece_count(book.size());
    pool->setMaxThreadCount(2);
    const int pieces_2_threads = prepare_piece_count(book.size());
    std::vector<double> two_threads, one_thread, sha_beside;
    for (int i = 0; i < RUNS; ++i) {
        two_threads.push_back(bench::median_ms(1, [&] { (void)prepare_text(book); }));
        one_thread.push_back(
            bench::median_ms(1, [&] { (void)prepare_text_in_pieces(book, {}, 1); }));
        sha_beside.push_back(bench::median_ms(1, [&] {
            unsigned char digest[EVP_MAX_MD_SIZE];
            unsigned int len = 0;
            EVP_Digest(utf8.constData(), std::size_t(utf8.size()), digest, &len, EVP_sha256(),
                       nullptr);
        }));
    }
    pool->setMaxThreadCount(threads);
    std::sort(two_threads.begin(), two_threads.end());
    std::sort(one_thread.begin(), one_thread.end());
    std::sort(sha_beside.begin(), sha_beside.end());
    const double prepare_2_threads = two_threads[RUNS / 2];
    const double prepare_1_thread = one_thread[RUNS / 2];
    const double sha_2_threads = sha_beside[RUNS / 2];

    const WordList words = tokenize(book);
    const double bytes_per_token = double(words.span_bytes()) / double(words.size());

    long long total_delay = 0;
    const auto start = Clock::now();
    for (qsizetype i = 0; i < words.size(); ++i)
        total_delay += word_delay_ms(300, true, 2.0, words[i]);
    const double delay_ns = std::chrono::duration<double, std::nano>(Clock::now() - start).count() /
                            double(words.size());

    // The search for unspaced scripts against the split at blanks alone, taken in turns so
    // that both see the same machine.
    std::vector<double> with_search, plain, one_walk;
    for (int i = 0; i < RUNS; ++i) {
        one_walk.push_back(bench::median_ms(1, [&] { (void)prepare_text(book); }));
        with_search.push_back(bench::median_ms(1, [&] {
            (void)_doc_text_fingerprint(book);
            (void)tokenize(book);
        }));
        plain.push_back(bench::median_ms(1, [&] {
            (void)_doc_text_fingerprint(book);
            (void)split_at_spaces(book);
        }));
    }
    std::sort(with_search.begin(), with_search.end());
    std::sort(plain.begin(), plain.end());
    std::sort(one_walk.begin(), one_walk.end());
    const double prepare_10mb = one_walk[RUNS / 2];
    const double prepare_10mb_search = with_search[RUNS / 2];
    const double prepare_10mb_plain = plain[RUNS / 2];

    // Page Down and Page Up anywhere in the book: each reads only the text around the place.
    std::mt19937 places(7);
    constexpr int MOVES = 2000;
    qsizetype moved = 0;
    const auto moves_start = Clock::now();
    for (int i = 0; i < MOVES; ++i) {
        const qsizetype at = qsizetype(places() % std::uint32_t(words.size()));
        moved += next_sentence_start(words, at) - previous_sentence_start(words, at);
    }
    const double sentence_move_us =
        std::chrono::duration<double, std::micro>(Clock::now() - moves_start).count() /
        (2.0 * MOVES);

    const QString chinese = make_chinese_book(10 * 1000 * 1000);
    qsizetype chinese_tokens = 0;
    const double prepare_cjk = bench::median_ms(3, [&] {
        const QString fp = _doc_text_fingerprint(chinese);
        const WordList words = tokenize(chinese);
        chinese_tokens = words.size() + fp.size() * 0;
    });

    // The same Chinese through prepare_text, whose pieces are cut by ICU on all threads.
    const double prepare_text_cjk = bench::median_ms(3, [&] { (void)prepare_text(chinese); });

    const double python = python_prepare_ms(path);

    // Prepare through the reading session with every reading option on against all off,
    // taken in turns.
    ReadingOptions all_on;
    all_on.long_word_time = true;
    all_on.paragraph_pause = true;
    all_on.words_at_once = WORDS_AT_ONCE_MAX;
    all_on.step_back = true;
    std::vector<double> options_on, options_off;
    for (int i = 0; i < RUNS; ++i) {
        for (const bool on : {true, false}) {
            ReadingSession session;
            session.set_pacing(PaceSettings{300, true, 2.0});
            session.set_options(on ? all_on : ReadingOptions{});
            (on ? options_on : options_off).push_back(bench::median_ms(1, [&] {
                session._prepare(book);
            }));
        }
    }
    std::sort(options_on.begin(), options_on.end());
    std::sort(options_off.begin(), options_off.end());
    const double prepare_options_on = options_on[RUNS / 2];
    const double prepare_options_off = options_off[RUNS / 2];

    const PaceCounts counts = count_pace_classes(words);
    const double wpm_error = long_word_mean_wpm_error_pct(words, counts, 300);
    const long long left_error = time_left_error_max(
        words, counts, pace_timing(PaceSettings{300, true, 2.0}, all_on, counts),
        all_on.words_at_once);

    std::printf("text_mb: %.1f\n", double(utf8.size()) / 1e6);
    std::printf("tokens: %lld\n", static_cast<long long>(tokens));
    std::printf("prepare_ms: %.2f\n", prepare);
    std::printf("prepare_separate_passes_ms: %.2f\n", separate_passes);
    std::printf("prepare_ratio_vs_separate_passes: %.3f\n", prepare / separate_passes);
    std::printf("fingerprint_ms: %.2f\n", fingerprint);
    std::printf("tokenize_ms: %.2f\n", tokenize_only);
    std::printf("python_prepare_ms: %.2f\n", python);
    std::printf("prepare_ratio_vs_python: %.3f\n", python > 0 ? prepare / python : -1.0);
    std::printf("sha256_ms: %.2f\n", sha);
    std::printf("prepare_ratio_vs_sha256: %.2f\n", prepare / sha);
    std::printf("prepare_threads: %d\n", pieces > 1 ? threads : 1);
    std::printf("prepare_pieces: %d\n", pieces);
    std::printf("prepare_2_threads_ms: %.2f\n", prepare_2_threads);
    std::printf("prepare_2_threads_pieces: %d\n", pieces_2_threads);
    std::printf("prepare_ratio_vs_sha256_2_threads: %.2f\n", prepare_2_threads / sha_2_threads);
    std::printf("prepare_1_thread_ms: %.2f\n", prepare_1_thread);
    std::printf("prepare_ratio_vs_sha256_1_thread: %.2f\n", prepare_1_thread / sha_2_threads);
    std::printf("word_list_bytes_per_token: %.2f\n", bytes_per_token);
    std::printf("delay_ns_per_token: %.1f\n", delay_ns);
    std::printf("delay_checksum: %lld\n", total_delay);
    std::printf("prepare_10mb_ms: %.2f\n", prepare_10mb);
    std::printf("prepare_10mb_search_ms: %.2f\n", prepare_10mb_search);
    std::printf("prepare_10mb_plain_ms: %.2f\n", prepare_10mb_plain);
    std::printf("prepare_10mb_ratio_vs_plain: %.3f\n", prepare_10mb_search / prepare_10mb_plain);
    std::printf("cjk_text_mb: %.1f\n", double(chinese.toUtf8().size()) / 1e6);
    std::printf("cjk_tokens: %lld\n", static_cast<long long>(chinese_tokens));
    std::printf("prepare_10mb_cjk_ms: %.2f\n", prepare_cjk);
    std::printf("prepare_text_10mb_cjk_ms: %.2f\n", prepare_text_cjk);
    std::printf("sentence_move_us: %.1f\n", sentence_move_us);
    std::printf("sentence_move_checksum: %lld\n", static_cast<long long>(moved));
    std::printf("prepare_10mb_all_options_ms: %.2f\n", prepare_options_on);
    std::printf("prepare_10mb_no_options_ms: %.2f\n", prepare_options_off);
    std::printf("prepare_10mb_all_options_ratio_vs_off: %.3f\n",
                prepare_options_on / prepare_options_off);
    std::printf("long_word_mean_wpm_error_pct: %.4f\n", wpm_error);
    std::printf("time_left_error_ms_max: %lld\n", left_error);
    return 0;
}

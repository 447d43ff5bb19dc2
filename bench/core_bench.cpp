// Prepare of a whole book: tokenize + fingerprint of a 10 MB text, against Python 3 doing the
// same work and against SHA-256 alone, plus the word list's memory and the per-word delay.
#include "bench_timing.h"
#include "core/pacing.h"
#include "core/tokenizer.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <openssl/evp.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <random>
#include <vector>

using namespace zelvo;
using Clock = std::chrono::steady_clock;

namespace {

constexpr int RUNS = 7;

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
    const char16_t *ends[] = {u"", u"", u"", u"", u"", u",", u".", u";", u"?"};
    std::mt19937 rng(2026);
    QString text;
    text.reserve(target_units + 64);
    while (text.size() < target_units) {
        text += QStringView(words[rng() % std::size(words)]);
        text += QStringView(ends[rng() % std::size(ends)]);
        const unsigned gap = rng() % 40;
        text += gap == 0 ? u"\n\n" : gap == 1 ? u"\n" : u" ";
    }
    return text;
}

double python_prepare_ms(const QString &path)
{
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
    python.start(QStringLiteral(PYTHON3_EXECUTABLE), {QStringLiteral("-c"), script, path});
    if (!python.waitForFinished(600000) || python.exitCode() != 0)
        return -1;
    return python.readAllStandardOutput().trimmed().toDouble();
}

} // namespace

int main()
{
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
        const QString fp = _doc_text_fingerprint(book);
        const WordList words = tokenize(book);
        tokens = words.size() + fp.size() * 0;
    });

    const double fingerprint = bench::median_ms(RUNS, [&] { (void)_doc_text_fingerprint(book); });
    const double tokenize_only = bench::median_ms(RUNS, [&] { (void)tokenize(book); });

    const double sha = bench::median_ms(RUNS, [&] {
        unsigned char digest[EVP_MAX_MD_SIZE];
        unsigned int len = 0;
        EVP_Digest(utf8.constData(), std::size_t(utf8.size()), digest, &len, EVP_sha256(), nullptr);
    });

    const WordList words = tokenize(book);
    const double bytes_per_token = double(words.span_bytes()) / double(words.size());

    long long total_delay = 0;
    const auto start = Clock::now();
    for (qsizetype i = 0; i < words.size(); ++i)
        total_delay += word_delay_ms(300, true, 2.0, words[i]);
    const double delay_ns = std::chrono::duration<double, std::nano>(Clock::now() - start).count() /
                            double(words.size());

    const double python = python_prepare_ms(path);

    std::printf("text_mb: %.1f\n", double(utf8.size()) / 1e6);
    std::printf("tokens: %lld\n", static_cast<long long>(tokens));
    std::printf("prepare_ms: %.2f\n", prepare);
    std::printf("fingerprint_ms: %.2f\n", fingerprint);
    std::printf("tokenize_ms: %.2f\n", tokenize_only);
    std::printf("python_prepare_ms: %.2f\n", python);
    std::printf("prepare_ratio_vs_python: %.3f\n", python > 0 ? prepare / python : -1.0);
    std::printf("sha256_ms: %.2f\n", sha);
    std::printf("prepare_ratio_vs_sha256: %.2f\n", prepare / sha);
    std::printf("word_list_bytes_per_token: %.2f\n", bytes_per_token);
    std::printf("delay_ns_per_token: %.1f\n", delay_ns);
    std::printf("delay_checksum: %lld\n", total_delay);
    return 0;
}

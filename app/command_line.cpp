// The program from a shell: the word list that Prepare would make of a file or web address,
// read through the window's own loaders (the same jobs, limits, child processes and messages),
// printed one word a line.
#include "app/command_line.h"

#include "core/reading_options.h"
#include "core/text_marks.h"
#include "core/tokenizer.h"
#include "sources/epub_book.h"
#include "sources/loaders.h"
#include "sources/open_source.h"
#include "sources/parse_job.h"
#include "sources/text_file_job.h"
#include "sources/url_job.h"

#include <QCommandLineParser>
#include <QCoreApplication>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <exception>
#include <memory>
#include <new>

namespace zelvo {

namespace {

constexpr int EXIT_UNREADABLE = 1;
constexpr int EXIT_USAGE = 2;

/// The options that the command line answers itself; any other argument is a source for the
/// window.
bool asks_for_command_line(int argc, char *argv[])
{
    for (int i = 1; i < argc; ++i) {
        const char *argument = argv[i];
        if (std::strcmp(argument, "--") == 0)
            return false;
        for (const char *option :
             {"--words", "--chapters", "--help", "-h", "-?", "--help-all", "--version", "-v"})
            if (std::strcmp(argument, option) == 0)
                return true;
        if (std::strncmp(argument, "--words-at-once", 15) == 0)
            return true;
    }
    return false;
}

void print(std::FILE *stream, const QString &text)
{
    const QByteArray bytes = text.toUtf8();
    std::fwrite(bytes.constData(), 1, std::size_t(bytes.size()), stream);
}

/// The loader the window takes for the same argument (RSVPApp::_open_source): a web address
/// for the web loader, a file that begins as a PDF does for the PDF reader, a book
/// (file_is_epub) for the EPUB reader, any other file for the text-file reader. With its
/// message for running out of memory.
struct SourceLoad
{
    std::unique_ptr<LoadJob> job;
    const char *out_of_memory = nullptr;
    QString refused; ///< the message when the source is refused before any reading
};

SourceLoad load_for(const QString &argument, bool clean)
{
    const SourceRef source = source_for_argument(argument);
    const WorkerLimits limits;
    if (source.kind == SourceRef::Kind::Url) {
        const QString url = source.where.trimmed();
        if (url.size() > MAX_URL_CHARACTERS)
            return {nullptr, PAGE_OUT_OF_MEMORY_MESSAGE,
                    url_too_long_message(url.size(), MAX_URL_CHARACTERS)};
        auto job = std::make_unique<UrlJob>(url);
        job->set_limits(limits);
        job->set_clean_up(clean);
        return {std::move(job), PAGE_OUT_OF_MEMORY_MESSAGE, {}};
    }
    if (file_has_pdf_signature(source.where)) {
        auto job = std::make_unique<ParseJob>();
        job->set_pdf_file(source.where);
        job->set_limits(limits);
        job->set_clean_up(clean);
        return {std::move(job), PDF_OUT_OF_MEMORY_MESSAGE, {}};
    }
    if (file_is_epub(source.where)) {
        auto job = std::make_unique<ParseJob>();
        job->set_epub_file(source.where);
        job->set_limits(limits);
        job->set_clean_up(clean);
        return {std::move(job), EPUB_OUT_OF_MEMORY_MESSAGE, {}};
    }
    auto job = std::make_unique<TextFileJob>(source.where);
    job->set_clean_up(clean);
    return {std::move(job), TEXT_OUT_OF_MEMORY_MESSAGE, {}};
}

/// Writes what playback shows one a line, in pieces: a book is never held twice as UTF-8.
/// With more than one word at once, a line holds a chunk, its words apart by one blank.
bool print_words(const WordList &words, int words_at_once)
{
    constexpr qsizetype PIECE = 64 * 1024;
    QString piece;
    piece.reserve(PIECE + 256);
    for (qsizetype i = 0; i < words.size(); ++i) {
        if (words_at_once > 1) {
            const qsizetype last = chunk_last(words, i, words_at_once);
            piece += chunk_text(words, i, last);
            i = last;
        } else {
            piece += words[i];
        }
        piece += u'\n';
        if (piece.size() >= PIECE || i + 1 == words.size()) {
            print(stdout, piece);
            piece.clear();
        }
    }
    return std::fflush(stdout) == 0 && !std::ferror(stdout);
}

/// One line a chapter: its first word's number (from 1), a tab, its level, a tab, its title.
bool print_chapters(const std::vector<Chapter> &chapters)
{
    QString lines;
    for (const Chapter &chapter : chapters)
        lines += QStringLiteral("%1\t%2\t%3\n")
                     .arg(chapter.first_word + 1)
                     .arg(chapter.level)
                     .arg(chapter.title);
    print(stdout, lines);
    return std::fflush(stdout) == 0 && !std::ferror(stdout);
}

/// Prints the word list of the source, or its chapters.
int print_word_list(const QString &argument, bool clean, int words_at_once, bool chapters)
{
    SourceLoad load = load_for(argument, clean);
    if (!load.job) {
        print(stderr, load.refused + u'\n');
        return EXIT_UNREADABLE;
    }
    LoadResult result = LoadResult::failure(QString());
    QObject::connect(load.job.get(), &LoadJob::finished, [&result](const LoadResult &finished) {
        result = finished;
        QCoreApplication::quit();
    });
    load.job->start();
    QCoreApplication::exec();

    // As the window takes a loaded text: what runs out of memory is said as the loader says it.
    QString error = result.error;
    if (result.ok()) {
        try {
            WordList words = tokenize(*result.text);
            add_paragraph_ends(words, result.paragraph_ends);
            if (chapters ? print_chapters(chapters_of(result.chapters, words))
                         : print_words(words, words_at_once))
                return 0;
            error = QStringLiteral("The word list could not be written: %1")
                        .arg(QString::fromLocal8Bit(std::strerror(errno)));
        } catch (const std::bad_alloc &) {
            error = QString::fromLatin1(load.out_of_memory);
        } catch (const std::exception &failure) {
            error = QString::fromLocal8Bit(failure.what());
        }
    }
    print(stderr, error + u'\n');
    return EXIT_UNREADABLE;
}

} // namespace

QStringList window_arguments(QStringList arguments)
{
    if (!arguments.isEmpty() && arguments.front() == QLatin1String("--"))
        arguments.removeFirst();
    return arguments;
}

std::optional<int> run_command_line_if_asked(int argc, char *argv[])
{
    if (!asks_for_command_line(argc, argv))
        return std::nullopt;
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("zelvo-reader"));
    QCoreApplication::setApplicationVersion(QStringLiteral(ZELVO_VERSION));

    QCommandLineParser parser;
    parser.setApplicationDescription(
        QStringLiteral("Zelvo-Reader shows a text one word at a time. Started with a file or web "
                       "address, it opens it in its window; with --words, it prints the words "
                       "that it would show, one a line, and opens no window."));
    const QCommandLineOption help = parser.addHelpOption();
    const QCommandLineOption version = parser.addVersionOption();
    const QCommandLineOption words(
        QStringLiteral("words"),
        QStringLiteral("Print the word list of FILE-OR-URL, one word a line, in UTF-8."));
    parser.addOption(words);
    const QCommandLineOption clean(
        QStringLiteral("clean"),
        QStringLiteral("With --words: clean up the text first, as \"Clean Up Text\" in the File "
                       "menu does."));
    parser.addOption(clean);
    const QCommandLineOption at_once(
        QStringLiteral("words-at-once"),
        QStringLiteral("With --words, print the words shown together on one line: N words at "
                       "most (1, 2 or 3), as the Reading menu's \"Words at once\" shows them."),
        QStringLiteral("N"));
    parser.addOption(at_once);
    const QCommandLineOption chapters(
        QStringLiteral("chapters"),
        QStringLiteral("Print the chapters of FILE-OR-URL, one a line: the number of its first "
                       "word, a tab, its level, a tab and its title."));
    parser.addOption(chapters);
    parser.addPositionalArgument(
        QStringLiteral("FILE-OR-URL"),
        QStringLiteral("A PDF, EPUB or text file, or a web address (http, https). After \"--\", a "
                       "path that begins with \"-\" is still a path."));

    if (!parser.parse(QCoreApplication::arguments())) {
        print(stderr, parser.errorText() + u'\n');
        return EXIT_USAGE;
    }
    if (parser.isSet(help) || parser.isSet(QStringLiteral("help-all"))) {
        print(stdout, parser.helpText());
        return 0;
    }
    if (parser.isSet(version)) {
        print(stdout,
              QStringLiteral("zelvo-reader %1\n").arg(QCoreApplication::applicationVersion()));
        return 0;
    }
    int words_at_once = 1;
    if (parser.isSet(at_once)) {
        bool ok = false;
        words_at_once = parser.value(at_once).toInt(&ok);
        if (!ok || words_at_once < 1 || words_at_once > WORDS_AT_ONCE_MAX) {
            print(stderr, QStringLiteral("--words-at-once takes 1, 2 or 3.\n"));
            return EXIT_USAGE;
        }
        if (!parser.isSet(words)) {
            print(stderr, QStringLiteral("--words-at-once goes with --words.\n"));
            return EXIT_USAGE;
        }
    }
    const QStringList sources = parser.positionalArguments();
    if (sources.size() != 1) {
        print(stderr, sources.isEmpty()
                          ? (parser.isSet(chapters)
                                 ? QStringLiteral("--chapters needs one file or web address.\n")
                                 : QStringLiteral("--words needs one file or web address.\n"))
                          : QStringLiteral("Zelvo-Reader opens one file or web address at a time, "
                                           "but was given %1:\n%2\n")
                                .arg(sources.size())
                                .arg(sources.join(QLatin1Char('\n'))));
        return EXIT_USAGE;
    }
    return print_word_list(sources.front(), parser.isSet(clean), words_at_once,
                           parser.isSet(chapters));
}

} // namespace zelvo

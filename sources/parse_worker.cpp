#include "sources/parse_worker.h"
#include "core/address_sanitizer.h"

#include "sources/epub_book.h"
#include "sources/file_bytes.h"
#include "sources/loaders.h"
#include "sources/parse_protocol.h"
#include "sources/pdf_outline.h"
#include "sources/pdf_pages.h"

#include <QFile>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <fcntl.h>
#include <memory>
#include <new>
#include <string>
#include <sys/resource.h>
#include <unistd.h>

#if defined(__linux__)
#include <sys/prctl.h>
#elif defined(__APPLE__)
#include <thread>
#endif

namespace zelvo {
namespace {

void on_cpu_limit(int)
{
    _exit(EXIT_CPU_LIMIT);
}

void write_all(const char *data, std::size_t size)
{
    while (size > 0) {
        const ssize_t n = ::write(STDOUT_FILENO, data, size);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            _exit(1); // the parent has gone
        }
        data += n;
        size -= std::size_t(n);
    }
}

void record(RecordType type, const QByteArray &payload = {})
{
    const QByteArray bytes = record_bytes(type, payload);
    write_all(bytes.constData(), std::size_t(bytes.size()));
}

/// The address space the process holds now, or 0 where the system does not say.
[[maybe_unused]] qint64 address_space_now()
{
    std::FILE *statm = std::fopen("/proc/self/statm", "r");
    if (!statm)
        return 0;
    unsigned long pages = 0;
    const int read = std::fscanf(statm, "%lu", &pages);
    std::fclose(statm);
    return read == 1 ? qint64(pages) * qint64(sysconf(_SC_PAGESIZE)) : 0;
}

void set_cpu_limit(int cpu_seconds)
{
    // The soft limit sends SIGXCPU; the hard one, a little later, ends a child that ignores it.
    const rlimit cpu{rlim_t(cpu_seconds), rlim_t(cpu_seconds) + 2};
    setrlimit(RLIMIT_CPU, &cpu);
}

/// A child must not outlive the program it reads for, even one killed outright.
void end_with_parent(pid_t parent)
{
#if defined(__linux__)
    prctl(PR_SET_PDEATHSIG, SIGKILL);
    // The parent may have died before the line above: the child then belongs to another.
    if (getppid() != parent)
        _exit(1);
#elif defined(__APPLE__)
    if (getppid() != parent)
        _exit(1);
    std::thread([parent] {
        for (;;) {
            if (getppid() != parent)
                _exit(1);
            ::usleep(200 * 1000);
        }
    }).detach();
#else
    (void)parent;
#endif
}

void apply_limits(qint64 memory, int cpu_seconds)
{
    std::signal(SIGXCPU, on_cpu_limit);
    set_cpu_limit(cpu_seconds);
#ifndef ZELVO_ADDRESS_SANITIZER
    // The address sanitizer reserves terabytes of address space for itself.
    const auto most = rlim_t(address_space_now() + memory);
    const rlimit space{most, most};
    setrlimit(RLIMIT_AS, &space);
#else
    (void)memory;
#endif
}

std::optional<QByteArray> read_input(const char *path, QString &error)
{
    if (std::strcmp(path, "-") != 0)
        return read_file_bytes(QFile::decodeName(path), error);
    QByteArray bytes;
    char buffer[1 << 16];
    for (;;) {
        const ssize_t n = ::read(STDIN_FILENO, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return bytes;
        bytes.append(buffer, n);
    }
}

/// "Clean Up Text" for a book: each stretch between two chapter starts is cleaned on its own,
/// so that every chapter still starts where its mark says, and so is each block within it.
void clean_up_book(EpubBook &book)
{
    QString cleaned;
    std::vector<qsizetype> paragraph_ends;
    auto next_end = book.paragraph_ends.begin();
    // Stretches keep the paragraph break between them, whatever the cleaning trims.
    const auto append = [&](QStringView stretch, qsizetype stretch_start) {
        std::vector<qsizetype> ends;
        for (; next_end != book.paragraph_ends.end() && *next_end <= stretch_start + stretch.size();
             ++next_end)
            ends.push_back(std::max<qsizetype>(0, *next_end - stretch_start));
        const QString text = clean_up_blocks(stretch, ends, {});
        if (!cleaned.isEmpty() && !text.isEmpty() && !cleaned.back().isSpace())
            cleaned += QStringLiteral("\n\n");
        for (const qsizetype end : ends)
            paragraph_ends.push_back(cleaned.size() + end);
        cleaned += text;
    };
    qsizetype from = 0;
    for (TextMark &mark : book.chapters) {
        const qsizetype at = std::clamp(mark.offset, from, book.text.size());
        append(QStringView(book.text).sliced(from, at - from), from);
        from = at;
        mark.offset =
            cleaned.isEmpty() || cleaned.back().isSpace() ? cleaned.size() : cleaned.size() + 2;
    }
    append(QStringView(book.text).sliced(from), from);
    book.text = std::move(cleaned);
    book.paragraph_ends = std::move(paragraph_ends);
}

/// A list of text offsets as one record's payload.
QByteArray offsets_bytes(const std::vector<qsizetype> &offsets)
{
    QByteArray bytes;
    bytes.reserve(qsizetype(offsets.size()) * 4);
    for (const qsizetype offset : offsets)
        bytes += number_bytes(std::uint32_t(offset));
    return bytes;
}

int work(const char *kind, const char *path, int slice, int slices, int cpu_seconds,
         int cpu_per_page, bool clean)
{
    QString error;
    const std::optional<QByteArray> bytes = read_input(path, error);
    if (!bytes) {
        record(RecordType::failure, error.toUtf8());
        return 0;
    }
    if (std::strcmp(kind, "epub") == 0) {
        std::optional<EpubBook> book = read_epub(*bytes, error);
        if (!book) {
            record(RecordType::failure, error.toUtf8());
            return 0;
        }
        if (clean)
            clean_up_book(*book);
        record(RecordType::book, (book->title + u'\n' + book->author).toUtf8());
        for (const TextMark &mark : book->chapters)
            record(RecordType::chapter, number_bytes(std::uint32_t(mark.level)) +
                                            number_bytes(std::uint32_t(mark.offset)) +
                                            mark.title.toUtf8());
        record(RecordType::text, book->text.toUtf8());
        record(RecordType::paragraph_ends, offsets_bytes(book->paragraph_ends));
        record(RecordType::done);
        return 0;
    }
    if (std::strcmp(kind, "html") == 0) {
        const LoadResult result = clean ? html_to_clean_text(*bytes) : html_to_text(*bytes);
        record(result.ok() ? RecordType::text : RecordType::failure,
               (result.ok() ? *result.text : result.error).toUtf8());
        if (result.ok())
            record(RecordType::paragraph_ends, offsets_bytes(result.paragraph_ends));
        record(RecordType::done);
        return 0;
    }
    try {
        const std::unique_ptr<PdfPages> doc = PdfPages::open(*bytes, error);
        if (!doc) {
            record(RecordType::failure, error.toUtf8());
            return 0;
        }
        const int pages = doc->count();
        record(RecordType::page_count, number_bytes(std::uint32_t(pages)));
        const int first = int(qint64(pages) * slice / slices);
        const int end = int(qint64(pages) * (slice + 1) / slices);
        set_cpu_limit(worker_cpu_seconds(cpu_seconds, cpu_per_page, end - first));
        for (int i = first; i < end; ++i) {
            if (clean) {
                const PageLines lines = doc->lines(i);
                record(RecordType::page_lines,
                       number_bytes(std::uint32_t(i)) + number_bytes(std::uint32_t(lines.top)) +
                           number_bytes(std::uint32_t(lines.bottom)) + lines.text.toUtf8());
            } else {
                record(RecordType::page, number_bytes(std::uint32_t(i)) + doc->text(i).toUtf8());
            }
        }
        // The first child alone reads the outline; a chapter of a PDF names its page, which
        // the parent turns into where the page's text starts.
        if (slice == 0)
            for (const PdfOutlineEntry &entry : pdf_outline(*bytes))
                if (entry.page < pages)
                    record(RecordType::chapter, number_bytes(std::uint32_t(entry.level)) +
                                                    number_bytes(std::uint32_t(entry.page)) +
                                                    entry.title.toUtf8());
    } catch (const std::bad_alloc &) {
        throw;
    } catch (const std::exception &e) {
        record(RecordType::failure, QStringLiteral("The PDF document could not be read: %1")
                                        .arg(QString::fromUtf8(e.what()))
                                        .toUtf8());
        return 0;
    }
    record(RecordType::done);
    return 0;
}

} // namespace

std::optional<int> run_parse_worker_if_asked(int argc, char *argv[])
{
    const char *parent = std::getenv(PARSE_WORKER_ENVIRONMENT);
    if (!parent || !*parent)
        return std::nullopt;
    const pid_t expected_parent = pid_t(std::atoll(parent));
    // Not handed on to whatever the child might start.
    ::unsetenv(PARSE_WORKER_ENVIRONMENT);
    if (argc != 10 || std::strcmp(argv[1], PARSE_WORKER_SWITCH) != 0)
        return 2;
    end_with_parent(expected_parent);
    const int slices = std::max(1, std::atoi(argv[5]));
    const int slice = std::clamp(std::atoi(argv[4]), 0, slices - 1);
    const int cpu_seconds = std::max(1, std::atoi(argv[7]));
    apply_limits(std::atoll(argv[6]), cpu_seconds);
#ifdef F_SETPIPE_SZ
    // A roomy pipe, so that the reading goes on while the window is busy drawing.
    ::fcntl(STDOUT_FILENO, F_SETPIPE_SZ, 1 << 20);
#endif
    try {
        return work(argv[2], argv[3], slice, slices, cpu_seconds, std::max(1, std::atoi(argv[8])),
                    std::strcmp(argv[9], "clean") == 0);
    } catch (const std::bad_alloc &) {
        try {
            record(RecordType::out_of_memory);
        } catch (const std::bad_alloc &) {
        }
        return EXIT_OUT_OF_MEMORY;
    }
}

} // namespace zelvo

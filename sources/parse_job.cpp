#include "sources/parse_job.h"
#include "core/address_sanitizer.h"

#include "core/limits.h"
#include "sources/epub_book.h"
#include "sources/file_bytes.h"
#include "sources/parse_protocol.h"
#include "sources/pdf_outline.h"
#include "sources/pdf_pages.h"

#include <QCoreApplication>
#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <QThread>
#include <QTimer>

#include <cerrno>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <fcntl.h>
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

// The child's answer on its standard output is a run of records (parse_protocol.h).
constexpr int EXIT_CPU_LIMIT = 86;
/// A child that ran out of memory says so by its exit status too, as its record may not fit.
constexpr int EXIT_OUT_OF_MEMORY = 87;

/// Deflate gives at most 1032 bytes for one, and a page takes at least a six-byte reference
/// ("1 0 R ") among its parent's kids, so a PDF holds no more pages than this per byte.
constexpr qint64 MOST_PAGES_PER_BYTE = 1032 / 6;
/// Each page after the first adds two line feeds to the text, so more pages than this could
/// never load.
constexpr qint64 MOST_PAGES = MAX_INPUT_BYTES / 2 + 1;

/// A PDF smaller than this is read by one child: starting more costs more than it saves.
constexpr qint64 SPLIT_FROM_BYTES = 512 * 1024;

QString g_worker_program;

// ---- the child ----------------------------------------------------------------------------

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

/// The processor time of a child that reads pages pages of its document.
int cpu_limit(int cpu_seconds, int per_page, qint64 pages)
{
    return int(std::clamp(qint64(per_page) * std::max<qint64>(1, pages), qint64(1),
                          qint64(std::max(1, cpu_seconds))));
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
        set_cpu_limit(cpu_limit(cpu_seconds, cpu_per_page, end - first));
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

QString noun_of(ParseKind kind)
{
    switch (kind) {
    case ParseKind::pdf:
        return QStringLiteral("PDF");
    case ParseKind::epub:
        return QStringLiteral("book");
    case ParseKind::html:
        break;
    }
    return QStringLiteral("page");
}

QString kind_argument(ParseKind kind)
{
    switch (kind) {
    case ParseKind::pdf:
        return QStringLiteral("pdf");
    case ParseKind::epub:
        return QStringLiteral("epub");
    case ParseKind::html:
        break;
    }
    return QStringLiteral("html");
}

QString stopped_message(ParseKind kind)
{
    return QStringLiteral("The %1 could not be read: its reader stopped unexpectedly.")
        .arg(noun_of(kind));
}

QString stalled_message(ParseKind kind)
{
    return QStringLiteral("The %1 could not be read: its reader stopped making progress.")
        .arg(noun_of(kind));
}

QString memory_message(ParseKind kind, qint64 bytes)
{
    return QStringLiteral("The %1 could not be read: it needs more than %2 MiB of memory.")
        .arg(noun_of(kind))
        .arg(bytes >> 20);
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

QString parse_worker_program()
{
    return g_worker_program.isEmpty() ? QCoreApplication::applicationFilePath() : g_worker_program;
}

void set_parse_worker_program(const QString &program)
{
    g_worker_program = program;
}

// ---- the parent -------------------------------------------------------------------------

struct ParseJob::Worker
{
    QProcess *process = nullptr;
    int slice = 0;
    int slices = 1;
    RecordReader output;
    QByteArray errors; ///< the end of what the child wrote to its standard error
    QString failure;
    bool out_of_memory = false;
    bool done = false;
};

ParseJob::ParseJob(QObject *parent) : LoadJob(parent), m_stall(new QTimer(this))
{
    m_stall->setSingleShot(true);
    connect(m_stall, &QTimer::timeout, this, [this] { fail(stalled_message(m_kind)); });
}

ParseJob::~ParseJob()
{
    stop();
}

void ParseJob::set_pdf_file(const QString &path)
{
    m_kind = ParseKind::pdf;
    m_path = path;
    m_body = QByteArray();
    m_from_body = false;
}

void ParseJob::set_epub_file(const QString &path)
{
    m_kind = ParseKind::epub;
    m_path = path;
    m_body = QByteArray();
    m_from_body = false;
}

void ParseJob::set_body(ParseKind kind, const QByteArray &body)
{
    m_kind = kind;
    m_path = QStringLiteral("-");
    m_body = body;
    m_from_body = true;
}

void ParseJob::begin()
{
    const ParseKind kind = m_kind;
    const bool from_body = m_from_body;
    const qint64 size = from_body ? m_body.size() : QFile(m_path).size();
    m_page_total = -1;
    m_page_bound = std::min(MOST_PAGES, std::max<qint64>(0, size) * MOST_PAGES_PER_BYTE);
    m_pages_done = 0;
    m_text_units = 0;
    m_pages.clear();
    m_page_lines.clear();
    m_text.reset();
    m_title.clear();
    m_author.clear();
    m_chapters.clear();
    m_paragraph_ends.clear();
    int count = 1;
    if (kind == ParseKind::pdf)
        count = m_worker_count > 0 ? m_worker_count
                                   : (size >= SPLIT_FROM_BYTES ? QThread::idealThreadCount() : 1);
    count = std::max(1, count);
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QString::fromLatin1(PARSE_WORKER_ENVIRONMENT),
                       QString::number(QCoreApplication::applicationPid()));
    for (int slice = 0; slice < count; ++slice) {
        auto worker = std::make_unique<Worker>();
        Worker &w = *worker;
        w.slice = slice;
        w.slices = count;
        w.process = new QProcess(this);
        w.process->setProgram(parse_worker_program());
        w.process->setProcessEnvironment(environment);
        w.process->setArguments(
            {QString::fromLatin1(PARSE_WORKER_SWITCH), kind_argument(kind), m_path,
             QString::number(slice), QString::number(count), QString::number(m_limits.memory_bytes),
             QString::number(m_limits.cpu_seconds), QString::number(m_limits.cpu_seconds_per_page),
             m_clean ? QStringLiteral("clean") : QStringLiteral("plain")});
        if (!from_body)
            w.process->setStandardInputFile(QProcess::nullDevice());
        connect(w.process, &QProcess::readyReadStandardOutput, this, [this, &w] { on_output(w); });
        connect(w.process, &QProcess::readyReadStandardError, this,
                [&w] { w.errors = (w.errors + w.process->readAllStandardError()).right(4096); });
        connect(w.process, &QProcess::finished, this, [this, &w] { on_exit(w); });
        connect(w.process, &QProcess::errorOccurred, this, [this](QProcess::ProcessError error) {
            if (error == QProcess::FailedToStart)
                fail(QStringLiteral("The document reader could not be started."));
        });
        m_workers.push_back(std::move(worker));
    }
    if (kind == ParseKind::pdf)
        m_stall->start(std::max(1, m_limits.stall_seconds) * 1000);
    const quint64 at = serial();
    for (std::size_t i = 0; i < m_workers.size() && at == serial(); ++i) {
        QProcess *process = m_workers[i]->process;
        process->start(QIODevice::ReadWrite);
        if (from_body && at == serial()) {
            // Written as the pipe takes it, from the event loop; nothing goes to disk.
            process->write(m_body);
            process->closeWriteChannel();
        }
    }
}

QString ParseJob::out_of_memory_message() const
{
    switch (m_kind) {
    case ParseKind::pdf:
        return QString::fromLatin1(PDF_OUT_OF_MEMORY_MESSAGE);
    case ParseKind::epub:
        return QString::fromLatin1(EPUB_OUT_OF_MEMORY_MESSAGE);
    case ParseKind::html:
        break;
    }
    return QString::fromLatin1(PAGE_OUT_OF_MEMORY_MESSAGE);
}

int ParseJob::cpu_seconds_of(const Worker &worker) const
{
    if (m_page_total < 0)
        return m_limits.cpu_seconds;
    const qint64 first = qint64(m_page_total) * worker.slice / worker.slices;
    const qint64 end = qint64(m_page_total) * (worker.slice + 1) / worker.slices;
    return cpu_limit(m_limits.cpu_seconds, m_limits.cpu_seconds_per_page, end - first);
}

void ParseJob::on_output(Worker &worker)
{
    try {
        take_output(worker);
    } catch (const std::bad_alloc &) {
        fail(out_of_memory_message());
    } catch (const std::exception &) {
        fail(stopped_message(m_kind));
    }
}

void ParseJob::take_output(Worker &worker)
{
    const quint64 at = serial();
    const int pages_before = m_pages_done;
    worker.output.append(worker.process->readAllStandardOutput());
    while (at == serial()) {
        const std::optional<Record> record = worker.output.next();
        if (!record)
            break;
        switch (record->type) {
        case RecordType::page_count: {
            // Every child reads the same document: one count, and one the input can hold.
            const qint64 count = record_number(*record);
            if (m_kind != ParseKind::pdf || count > m_page_bound ||
                (m_page_total >= 0 && count != m_page_total))
                return fail(stopped_message(m_kind));
            if (m_page_total < 0) {
                m_page_total = int(count);
                Q_EMIT progress(0, m_page_total, ProgressUnit::pages);
            }
            m_stall->start();
            break;
        }
        case RecordType::page: {
            const qint64 page = record_number(*record);
            if (page >= m_page_total)
                return fail(stopped_message(m_kind));
            m_stall->start();
            if (m_pages.count(int(page)))
                break;
            QString text = QString::fromUtf8(QByteArrayView(record->payload).sliced(4));
            // Compressed page contents can hold far more text than the file has bytes.
            m_text_units += text.size() + 2;
            if (m_text_units > MAX_INPUT_BYTES + 2)
                return fail(pdf_text_too_long_message());
            m_pages.emplace(int(page), std::move(text));
            ++m_pages_done;
            break;
        }
        case RecordType::page_lines: {
            const qint64 page = record_number(*record);
            if (page >= m_page_total || !m_clean)
                return fail(stopped_message(m_kind));
            m_stall->start();
            if (m_page_lines.count(int(page)))
                break;
            PageLines lines;
            lines.top = int(std::min<std::uint32_t>(record_number_at(*record, 4), 1 << 20));
            lines.bottom = int(std::min<std::uint32_t>(record_number_at(*record, 8), 1 << 20));
            lines.text = QString::fromUtf8(QByteArrayView(record->payload).sliced(12));
            m_text_units += lines.text.size() + 2;
            if (m_text_units > MAX_INPUT_BYTES + 2)
                return fail(pdf_text_too_long_message());
            m_page_lines.emplace(int(page), std::move(lines));
            ++m_pages_done;
            break;
        }
        case RecordType::text:
            m_text = QString::fromUtf8(record->payload);
            if (m_text->size() > MAX_INPUT_BYTES)
                return fail(stopped_message(m_kind));
            break;
        case RecordType::book: {
            if (m_kind != ParseKind::epub || record->payload.size() > 2 * 1024 * 1024)
                return fail(stopped_message(m_kind));
            const QString book = QString::fromUtf8(record->payload);
            m_title = book.section(u'\n', 0, 0);
            m_author = book.section(u'\n', 1);
            break;
        }
        case RecordType::chapter: {
            // No more chapters than the text has places, each at most a line of title; a PDF's
            // from the first child, each at a page of the document.
            const bool pdf = m_kind == ParseKind::pdf;
            if (m_kind == ParseKind::html || record->payload.size() > 64 * 1024 + 8 ||
                qint64(m_chapters.size()) >= MAX_INPUT_BYTES / 2 ||
                (pdf &&
                 (worker.slice != 0 || qint64(record_number_at(*record, 4)) >= m_page_total)))
                return fail(stopped_message(m_kind));
            const QByteArrayView payload(record->payload);
            std::uint32_t offset = 0;
            for (int i = 0; i < 4; ++i)
                offset |= std::uint32_t(static_cast<unsigned char>(payload[4 + i])) << (8 * i);
            TextMark mark;
            mark.level = int(std::clamp<std::uint32_t>(record_number(*record), 1, 64));
            mark.offset = qsizetype(offset);
            mark.title = QString::fromUtf8(payload.sliced(8));
            m_chapters.push_back(std::move(mark));
            break;
        }
        case RecordType::paragraph_ends: {
            if (m_kind == ParseKind::pdf || !m_text)
                return fail(stopped_message(m_kind));
            const QByteArrayView payload(record->payload);
            m_paragraph_ends.clear();
            m_paragraph_ends.reserve(std::size_t(payload.size() / 4));
            for (qsizetype at = 0; at < payload.size(); at += 4) {
                const qsizetype end = record_number_at(*record, at);
                // In order and within the text, or the child is not listened to.
                if (end > m_text->size() ||
                    (!m_paragraph_ends.empty() && end < m_paragraph_ends.back()))
                    return fail(stopped_message(m_kind));
                m_paragraph_ends.push_back(end);
            }
            break;
        }
        case RecordType::failure:
            worker.failure = QString::fromUtf8(record->payload);
            if (worker.failure.size() > MAX_INPUT_BYTES)
                return fail(stopped_message(m_kind));
            break;
        case RecordType::out_of_memory:
            worker.out_of_memory = true;
            break;
        case RecordType::done:
            worker.done = true;
            break;
        }
    }
    if (at != serial())
        return;
    // A child that sends what no child of ours sends is not listened to any further.
    if (worker.output.refused())
        return fail(stopped_message(m_kind));
    // Once for all the pages that came together.
    if (m_pages_done > pages_before)
        Q_EMIT progress(m_pages_done, m_page_total, ProgressUnit::pages);
}

void ParseJob::on_exit(Worker &worker)
{
    try {
        take_exit(worker);
    } catch (const std::bad_alloc &) {
        fail(out_of_memory_message());
    } catch (const std::exception &) {
        fail(stopped_message(m_kind));
    }
}

void ParseJob::take_exit(Worker &worker)
{
    const quint64 at = serial();
    take_output(worker);
    if (at != serial())
        return;
    worker.errors += worker.process->readAllStandardError();
    const QString noun = noun_of(m_kind);
    if (!worker.failure.isEmpty())
        return fail(worker.failure);
    const bool exited = worker.process->exitStatus() == QProcess::NormalExit;
    if (worker.out_of_memory || (exited && worker.process->exitCode() == EXIT_OUT_OF_MEMORY) ||
        worker.errors.contains("Out of memory") || worker.errors.contains("bad_alloc"))
        return fail(memory_message(m_kind, m_limits.memory_bytes));
    if (exited && worker.process->exitCode() == EXIT_CPU_LIMIT)
        return fail(QStringLiteral("The %1 could not be read: reading it took more than %2 "
                                   "seconds of processor time.")
                        .arg(noun)
                        .arg(cpu_seconds_of(worker)));
    if (!worker.done || !worker.output.finish())
        return fail(stopped_message(m_kind));
    for (const auto &w : m_workers)
        if (!w->done)
            return;
    if (m_kind != ParseKind::pdf) {
        if (!m_text)
            return fail(stopped_message(m_kind));
        LoadResult result = LoadResult::success(*m_text);
        result.title = m_title;
        result.author = m_author;
        result.chapters = m_chapters;
        result.paragraph_ends = std::move(m_paragraph_ends);
        return finish(std::move(result));
    }
    if (m_clean) {
        std::vector<PageLines> pages;
        pages.reserve(std::size_t(std::max(0, m_page_total)));
        for (int i = 0; i < std::max(0, m_page_total); ++i) {
            const auto page = m_page_lines.find(i);
            if (page == m_page_lines.end())
                return fail(stopped_message(m_kind));
            pages.push_back(std::move(page->second));
        }
        m_page_lines.clear();
        std::vector<qsizetype> page_starts;
        page_starts.reserve(pages.size());
        QString text = clean_up_text(join_without_furniture(pages, &page_starts), {}, &page_starts);
        if (text.size() > MAX_INPUT_BYTES)
            return fail(pdf_text_too_long_message());
        LoadResult result = LoadResult::success(std::move(text));
        take_pdf_chapters(result, page_starts);
        result.page_starts = std::move(page_starts);
        return finish(std::move(result));
    }
    QString text;
    text.reserve(m_text_units);
    std::vector<qsizetype> page_starts;
    page_starts.reserve(std::size_t(std::max(0, m_page_total)));
    for (int i = 0; i < std::max(0, m_page_total); ++i) {
        const auto page = m_pages.find(i);
        if (page == m_pages.end())
            return fail(stopped_message(m_kind));
        if (i > 0)
            text += QStringLiteral("\n\n");
        page_starts.push_back(text.size());
        text += page->second;
    }
    if (text.size() > MAX_INPUT_BYTES)
        return fail(pdf_text_too_long_message());
    LoadResult result = LoadResult::success(std::move(text));
    take_pdf_chapters(result, page_starts);
    result.page_starts = std::move(page_starts);
    finish(std::move(result));
}

void ParseJob::take_pdf_chapters(LoadResult &result, const std::vector<qsizetype> &page_starts)
{
    // A PDF's chapter came with its page.
    for (TextMark &mark : m_chapters)
        if (std::size_t(mark.offset) < page_starts.size())
            result.chapters.push_back(
                {std::move(mark.title), mark.level, page_starts[std::size_t(mark.offset)]});
    m_chapters.clear();
}

void ParseJob::fail(const QString &message)
{
    finish(LoadResult::failure(message));
}

void ParseJob::stop()
{
    m_stall->stop();
    for (auto &w : m_workers) {
        disconnect(w->process, nullptr, this, nullptr);
        if (w->process->state() != QProcess::NotRunning) {
            w->process->kill();
            w->process->waitForFinished(1000);
        }
        w->process->deleteLater();
    }
    m_workers.clear();
    m_pages.clear();
    m_page_lines.clear();
    m_text.reset();
}

QList<qint64> ParseJob::worker_pids() const
{
    QList<qint64> pids;
    for (const auto &w : m_workers)
        pids << w->process->processId();
    return pids;
}

} // namespace zelvo

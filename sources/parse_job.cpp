#include "sources/parse_job.h"
#include "core/address_sanitizer.h"

#include "sources/file_bytes.h"
#include "sources/finish_later.h"
#include "core/limits.h"
#include "sources/pdf_pages.h"

#include <QCoreApplication>
#include <QFile>
#include <QProcess>
#include <QThread>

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

namespace zelvo {
namespace {

// The child's answer on its standard output is a run of records: a type byte, the payload's
// length (four bytes, little-endian) and the payload.
//   'N' page count (four bytes)    'P' page number (four bytes) and its text in UTF-8
//   'T' a whole text in UTF-8      'E' a failure message in UTF-8
//   'M' out of memory              'D' all done
constexpr int EXIT_CPU_LIMIT = 86;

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

void put_u32(char *out, std::uint32_t value)
{
    for (int i = 0; i < 4; ++i)
        out[i] = char((value >> (8 * i)) & 0xFF);
}

std::uint32_t get_u32(const char *in)
{
    std::uint32_t value = 0;
    for (int i = 0; i < 4; ++i)
        value |= std::uint32_t(static_cast<unsigned char>(in[i])) << (8 * i);
    return value;
}

void record(char type, const QByteArray &payload = {})
{
    char head[5];
    head[0] = type;
    put_u32(head + 1, std::uint32_t(payload.size()));
    write_all(head, sizeof head);
    write_all(payload.constData(), std::size_t(payload.size()));
}

QByteArray number(int value)
{
    QByteArray bytes(4, Qt::Uninitialized);
    put_u32(bytes.data(), std::uint32_t(value));
    return bytes;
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

void apply_limits(qint64 memory, int cpu_seconds)
{
    std::signal(SIGXCPU, on_cpu_limit);
    // The soft limit sends SIGXCPU; the hard one, a little later, ends a child that ignores it.
    const rlimit cpu{rlim_t(cpu_seconds), rlim_t(cpu_seconds) + 2};
    setrlimit(RLIMIT_CPU, &cpu);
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

int work(const char *kind, const char *path, int slice, int slices)
{
    QString error;
    const std::optional<QByteArray> bytes = read_input(path, error);
    if (!bytes) {
        record('E', error.toUtf8());
        return 0;
    }
    if (std::strcmp(kind, "html") == 0) {
        const LoadResult result = html_to_text(*bytes);
        record(result.ok() ? 'T' : 'E', (result.ok() ? *result.text : result.error).toUtf8());
        record('D');
        return 0;
    }
    try {
        const std::unique_ptr<PdfPages> doc = PdfPages::open(*bytes, error);
        if (!doc) {
            record('E', error.toUtf8());
            return 0;
        }
        const int pages = doc->count();
        record('N', number(pages));
        const int first = int(qint64(pages) * slice / slices);
        const int end = int(qint64(pages) * (slice + 1) / slices);
        for (int i = first; i < end; ++i)
            record('P', number(i) + doc->text(i).toUtf8());
    } catch (const std::bad_alloc &) {
        throw;
    } catch (const std::exception &e) {
        record('E', QStringLiteral("The PDF document could not be read: %1")
                        .arg(QString::fromUtf8(e.what()))
                        .toUtf8());
        return 0;
    }
    record('D');
    return 0;
}

QString memory_message(ParseKind kind, qint64 bytes)
{
    return QStringLiteral("The %1 could not be read: it needs more than %2 MiB of memory.")
        .arg(kind == ParseKind::pdf ? QStringLiteral("PDF") : QStringLiteral("page"))
        .arg(bytes >> 20);
}

} // namespace

std::optional<int> run_parse_worker_if_asked(int argc, char *argv[])
{
    if (argc < 2 || std::strcmp(argv[1], PARSE_WORKER_SWITCH) != 0)
        return std::nullopt;
    if (argc != 8)
        return 2;
    const int slices = std::max(1, std::atoi(argv[5]));
    const int slice = std::clamp(std::atoi(argv[4]), 0, slices - 1);
    apply_limits(std::atoll(argv[6]), std::max(1, std::atoi(argv[7])));
#ifdef F_SETPIPE_SZ
    // A roomy pipe, so that the reading goes on while the window is busy drawing.
    ::fcntl(STDOUT_FILENO, F_SETPIPE_SZ, 1 << 20);
#endif
    try {
        return work(argv[2], argv[3], slice, slices);
    } catch (const std::bad_alloc &) {
        record('M');
        return 0;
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
    QByteArray output;
    QByteArray errors; ///< the end of what the child wrote to its standard error
    QString failure;
    bool out_of_memory = false;
    bool done = false;
};

ParseJob::ParseJob(QObject *parent) : QObject(parent) {}

ParseJob::~ParseJob()
{
    stop_all();
}

void ParseJob::start_pdf_file(const QString &path)
{
    launch(ParseKind::pdf, path, nullptr, QFile(path).size());
}

void ParseJob::start_body(ParseKind kind, const QByteArray &body)
{
    launch(kind, QStringLiteral("-"), &body, body.size());
}

void ParseJob::launch(ParseKind kind, const QString &path, const QByteArray *body, qint64 size)
{
    stop_all();
    ++m_serial;
    m_kind = kind;
    m_page_total = -1;
    m_pages_done = 0;
    m_text_units = 0;
    m_pages.clear();
    m_text.reset();
    int count = 1;
    if (kind == ParseKind::pdf)
        count = m_worker_count > 0 ? m_worker_count
                                   : (size >= SPLIT_FROM_BYTES ? QThread::idealThreadCount() : 1);
    count = std::max(1, count);
    for (int slice = 0; slice < count; ++slice) {
        auto worker = std::make_unique<Worker>();
        Worker &w = *worker;
        w.process = new QProcess(this);
        w.process->setProgram(parse_worker_program());
        w.process->setArguments(
            {QString::fromLatin1(PARSE_WORKER_SWITCH),
             kind == ParseKind::pdf ? QStringLiteral("pdf") : QStringLiteral("html"), path,
             QString::number(slice), QString::number(count), QString::number(m_limits.memory_bytes),
             QString::number(m_limits.cpu_seconds)});
        if (!body)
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
    const quint64 serial = m_serial;
    for (std::size_t i = 0; i < m_workers.size() && serial == m_serial; ++i) {
        QProcess *process = m_workers[i]->process;
        process->start(QIODevice::ReadWrite);
        if (body && serial == m_serial) {
            // Written as the pipe takes it, from the event loop; nothing goes to disk.
            process->write(*body);
            process->closeWriteChannel();
        }
    }
}

QString ParseJob::out_of_memory_message() const
{
    return QString::fromLatin1(m_kind == ParseKind::pdf ? PDF_OUT_OF_MEMORY_MESSAGE
                                                        : PAGE_OUT_OF_MEMORY_MESSAGE);
}

void ParseJob::on_output(Worker &worker)
{
    try {
        take_output(worker);
    } catch (const std::bad_alloc &) {
        fail(out_of_memory_message());
    }
}

void ParseJob::take_output(Worker &worker)
{
    const quint64 serial = m_serial;
    const int pages_before = m_pages_done;
    worker.output += worker.process->readAllStandardOutput();
    qsizetype at = 0;
    while (serial == m_serial && worker.output.size() - at >= 5) {
        const char type = worker.output[at];
        const qsizetype length = qsizetype(get_u32(worker.output.constData() + at + 1));
        if (worker.output.size() - at - 5 < length)
            break;
        const QByteArray payload = worker.output.mid(at + 5, length);
        at += 5 + length;
        switch (type) {
        case 'N':
            if (m_page_total < 0 && payload.size() == 4) {
                m_page_total = int(get_u32(payload.constData()));
                m_pages.assign(std::size_t(m_page_total), std::nullopt);
                Q_EMIT progress(0, m_page_total);
            }
            break;
        case 'P':
            if (payload.size() >= 4) {
                const std::size_t page = get_u32(payload.constData());
                if (page < m_pages.size() && !m_pages[page]) {
                    m_pages[page] = QString::fromUtf8(payload.mid(4));
                    ++m_pages_done;
                    // Compressed page contents can hold far more text than the file has bytes.
                    m_text_units += m_pages[page]->size() + 2;
                    if (m_text_units > MAX_INPUT_BYTES + 2)
                        return fail(pdf_text_too_long_message());
                }
            }
            break;
        case 'T':
            m_text = QString::fromUtf8(payload);
            break;
        case 'E':
            worker.failure = QString::fromUtf8(payload);
            break;
        case 'M':
            worker.out_of_memory = true;
            break;
        case 'D':
            worker.done = true;
            break;
        default:
            break;
        }
    }
    if (serial != m_serial)
        return;
    worker.output.remove(0, at);
    // Once for all the pages that came together.
    if (m_pages_done > pages_before)
        Q_EMIT progress(m_pages_done, m_page_total);
}

void ParseJob::on_exit(Worker &worker)
{
    try {
        take_exit(worker);
    } catch (const std::bad_alloc &) {
        fail(out_of_memory_message());
    }
}

void ParseJob::take_exit(Worker &worker)
{
    const quint64 serial = m_serial;
    take_output(worker);
    if (serial != m_serial)
        return;
    worker.errors += worker.process->readAllStandardError();
    const QString noun = m_kind == ParseKind::pdf ? QStringLiteral("PDF") : QStringLiteral("page");
    if (!worker.failure.isEmpty())
        return fail(worker.failure);
    if (worker.out_of_memory || worker.errors.contains("Out of memory") ||
        worker.errors.contains("bad_alloc"))
        return fail(memory_message(m_kind, m_limits.memory_bytes));
    if (worker.process->exitStatus() == QProcess::NormalExit &&
        worker.process->exitCode() == EXIT_CPU_LIMIT)
        return fail(QStringLiteral("The %1 could not be read: reading it took more than %2 "
                                   "seconds of processor time.")
                        .arg(noun)
                        .arg(m_limits.cpu_seconds));
    if (!worker.done)
        return fail(
            QStringLiteral("The %1 could not be read: its reader stopped unexpectedly.").arg(noun));
    for (const auto &w : m_workers)
        if (!w->done)
            return;
    if (m_kind == ParseKind::html) {
        if (m_text)
            return done(LoadResult::success(*m_text));
        return fail(QStringLiteral("The page could not be read: its reader stopped unexpectedly."));
    }
    QString text;
    text.reserve(m_text_units);
    for (std::size_t i = 0; i < m_pages.size(); ++i) {
        if (!m_pages[i])
            return fail(
                QStringLiteral("The PDF could not be read: its reader stopped unexpectedly."));
        if (i > 0)
            text += QStringLiteral("\n\n");
        text += *m_pages[i];
    }
    if (text.size() > MAX_INPUT_BYTES)
        return fail(pdf_text_too_long_message());
    done(LoadResult::success(std::move(text)));
}

void ParseJob::fail(const QString &message)
{
    done(LoadResult::failure(message));
}

void ParseJob::done(LoadResult result)
{
    stop_all();
    ++m_serial;
    finish_later(this, m_serial, std::move(result));
}

void ParseJob::cancel()
{
    ++m_serial;
    stop_all();
}

void ParseJob::stop_all()
{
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

/*
 * Has child processes read a PDF, a book or a web page, and builds one load result from the
 * records they send back. begin() clears the last job's state and starts a child for each slice;
 * from then on the event loop drives the work. Output goes through take_output(), which checks
 * each record and stores it in the job's members, and a child's end goes through take_exit(),
 * which assembles the result once each child has reported done. A function that calls out compares
 * serial() before and after, because the job may have ended meanwhile and its workers may be gone.
 */
#include "sources/parse_job.h"

#include "core/latest_work.h"
#include "core/limits.h"
#include "sources/epub_book.h"
#include "sources/parse_protocol.h"
#include "sources/pdf_pages.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QProcessEnvironment>
#include <QThread>
#include <QTimer>

#include <algorithm>
#include <cstdint>
#include <exception>
#include <new>

namespace zelvo {
namespace {

/// Deflate gives at most 1032 bytes for one, and a page takes at least a six-byte reference
/// ("1 0 R ") among its parent's kids, so a PDF holds no more pages than this per byte.
constexpr qint64 MOST_PAGES_PER_BYTE = 1032 / 6;
/// Each page after the first adds two line feeds to the text, so more pages than this could
/// never load.
constexpr qint64 MOST_PAGES = MAX_INPUT_BYTES / 2 + 1;

/// A PDF smaller than this is read by one child: starting more costs more than it saves.
constexpr qint64 SPLIT_FROM_BYTES = 512 * 1024;

// Set through set_parse_worker_program(); while it is empty, parse_worker_program() searches near
// the program.
QString g_worker_program;

// The switch has no default, so a compiler can warn when a kind is added; html leaves it for the
// last return.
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

// The word passed to the child as its second argument, so the child has to know the same words.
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

// Serves for a child that died or ended without its done record, and also for records that fail
// the checks in take_output().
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

// The shift turns bytes into whole MiB, rounded down: 1073741824 >> 20 gives 1024.
QString memory_message(ParseKind kind, qint64 bytes)
{
    return QStringLiteral("The %1 could not be read: it needs more than %2 MiB of memory.")
        .arg(noun_of(kind))
        .arg(bytes >> 20);
}

// page_starts holds one offset into the result's text for each page, indexed by page number from
// 0. It is meant for use only when result is a success.
struct CleanedPdf
{
    LoadResult result;
    std::vector<qsizetype> page_starts;
};

// A PDF's pages without their furniture, joined and cleaned up, and where each page starts.
CleanedPdf cleaned_pdf_text(const std::vector<PageLines> &pages, const QString &out_of_memory)
{
    // Runs away from the job's thread, so it takes what it needs as arguments, the failure text
    // included, and touches no member of the job. Running out of memory becomes an ordinary failed
    // result here.
    CleanedPdf cleaned;
    try {
        cleaned.page_starts.reserve(pages.size());
        // The join is evaluated first, as an argument, so page_starts is filled for the joined
        // text before clean_up_text receives the pointer to it.
        QString text = clean_up_text(join_without_furniture(pages, &cleaned.page_starts), {},
                                     &cleaned.page_starts);
        // The size is in UTF-16 units, and a text of exactly the limit still passes. It is
        // measured after the clean-up, so furniture that was dropped does not count.
        cleaned.result = text.size() > MAX_INPUT_BYTES
                             ? LoadResult::failure(pdf_text_too_long_message())
                             : LoadResult::success(std::move(text));
    } catch (const std::bad_alloc &) {
        cleaned.result = LoadResult::failure(out_of_memory);
    }
    return cleaned;
}

} // namespace

// Searched anew at each call unless a program was set, and the first place holding an executable
// file wins. An empty return means none was found, which begin() turns into a failure.
QString parse_worker_program()
{
    if (!g_worker_program.isEmpty())
        return g_worker_program;
    // Relative to the program, so that an install tree or a bundle moved whole still works:
    // beside it in a build tree and a bundle's Contents/MacOS, else in its libexec folder.
    const QDir dir(QCoreApplication::applicationDirPath());
    for (const QString &place : {QStringLiteral(ZELVO_PARSE_PROGRAM),
                                 QStringLiteral(ZELVO_PARSE_FROM_BINDIR "/" ZELVO_PARSE_PROGRAM)}) {
        const QFileInfo program(dir.filePath(place));
        if (program.isFile() && program.isExecutable())
            return QDir::cleanPath(program.absoluteFilePath());
    }
    return QString();
}

// Takes effect at the next begin(), and an empty string brings the search back. A path that cannot
// be run shows up as FailedToStart.
void set_parse_worker_program(const QString &program)
{
    g_worker_program = program;
}

// ---- the parent -------------------------------------------------------------------------

struct ParseJob::Worker
{
    // Owned by the job as its QObject parent, but handed to deleteLater() by stop(), so it may
    // briefly outlive this struct.
    QProcess *process = nullptr;
    // From 0 to slices - 1; it decides the child's share of a PDF's pages, and only slice 0 may
    // send a PDF's chapters.
    int slice = 0;
    int slices = 1;
    // One reader for each child, because the children's streams are independent and their records
    // must not mix.
    RecordReader output;
    QByteArray errors; ///< the end of what the child wrote to its standard error
    // Stored when the record comes, but reported only in take_exit().
    QString failure;
    bool out_of_memory = false;
    bool done = false;
};

// The timer gets its interval in begin(); the later start() calls without an argument restart it
// with that same interval.
ParseJob::ParseJob(QObject *parent) : LoadJob(parent), m_stall(new QTimer(this))
{
    m_stall->setSingleShot(true);
    connect(m_stall, &QTimer::timeout, this, [this] { fail(stalled_message(m_kind)); });
}

// The connections hold references to the workers, so they must be cut before the workers are
// destroyed.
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

// The dash takes the place of a path among the child's arguments, and m_from_body makes begin()
// write the bytes to the child's standard input.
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
    // -1 means that no child has given a count yet; 0 is a count like any other.
    m_page_total = -1;
    // 1032 / 6 is 172 in whole numbers, so a PDF of 1000 bytes may claim at most 172000 pages, or
    // MOST_PAGES if that is less.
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
    // A worker count that was set wins for a PDF of any size. Otherwise a PDF of 524288 bytes or
    // more gets one child for each ideal thread, and a smaller one a single child. Books and web
    // pages always have one, since their text comes whole from one child.
    if (kind == ParseKind::pdf)
        count = m_worker_count > 0 ? m_worker_count
                                   : (size >= SPLIT_FROM_BYTES ? QThread::idealThreadCount() : 1);
    count = std::max(1, count);
    const QString program = parse_worker_program();
    if (program.isEmpty())
        return fail(QStringLiteral("The %1 could not be read: the document reader (%2) is not "
                                   "installed beside the program.")
                        .arg(noun_of(kind), QStringLiteral(ZELVO_PARSE_PROGRAM)));
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QString::fromLatin1(PARSE_WORKER_ENVIRONMENT),
                       QString::number(QCoreApplication::applicationPid()));
#if defined(__GLIBC__)
    // poppler makes and frees many small objects for every page: with glibc's cache of freed
    // chunks kept for all of them, a child reads a book in a tenth less time, in the same
    // memory. Tunables the user set stay as they are.
    if (!environment.contains(QStringLiteral("GLIBC_TUNABLES")))
        environment.insert(QStringLiteral("GLIBC_TUNABLES"),
                           QStringLiteral("glibc.malloc.tcache_count=65535"));
#endif
    for (int slice = 0; slice < count; ++slice) {
        // Held by pointer so that its address stays the same while m_workers grows: the
        // connections below capture the worker by reference.
        auto worker = std::make_unique<Worker>();
        Worker &w = *worker;
        w.slice = slice;
        w.slices = count;
        w.process = new QProcess(this);
        w.process->setProgram(program);
        w.process->setProcessEnvironment(environment);
        // The arguments go by position, so a change of their order or number has to be made in the
        // child too.
        w.process->setArguments(
            {QString::fromLatin1(PARSE_WORKER_SWITCH), kind_argument(kind), m_path,
             QString::number(slice), QString::number(count), QString::number(m_limits.memory_bytes),
             QString::number(m_limits.cpu_seconds), QString::number(m_limits.cpu_seconds_per_page),
             m_clean ? QStringLiteral("clean") : QStringLiteral("plain")});
        // With the null device a read of standard input ends at once instead of waiting on an open
        // pipe.
        if (!from_body)
            w.process->setStandardInputFile(QProcess::nullDevice());
        connect(w.process, &QProcess::readyReadStandardOutput, this, [this, &w] { on_output(w); });
        // Keeping the last 4096 bytes bounds the memory a talkative child can take, and leaves the
        // end, where take_exit() looks for signs of exhausted memory.
        connect(w.process, &QProcess::readyReadStandardError, this,
                [&w] { w.errors = (w.errors + w.process->readAllStandardError()).right(4096); });
        connect(w.process, &QProcess::finished, this, [this, &w] { on_exit(w); });
        // A process that fails to start never emits finished, so without this the job would get no
        // word of it. A crash does emit finished and is left to take_exit().
        connect(w.process, &QProcess::errorOccurred, this, [this](QProcess::ProcessError error) {
            if (error == QProcess::FailedToStart)
                fail(QStringLiteral("The document reader could not be started."));
        });
        m_workers.push_back(std::move(worker));
    }
    // Only a PDF's records restart this timer, so a book or a web page must not start it. Limits
    // below one second count as one.
    if (kind == ParseKind::pdf)
        m_stall->start(std::max(1, m_limits.stall_seconds) * 1000);
    // start() may report a failure before it returns, which can end the job and empty m_workers.
    // The serial is therefore checked before each worker is reached and again before the body is
    // written.
    const quint64 at = serial();
    for (std::size_t i = 0; i < m_workers.size() && at == serial(); ++i) {
        QProcess *process = m_workers[i]->process;
        process->start(QIODevice::ReadWrite);
        if (from_body && at == serial()) {
            // Written as the pipe takes it, from the event loop; nothing goes to disk.
            process->write(m_body);
            // The channel closes once the body is written, which gives the child its end of input.
            process->closeWriteChannel();
        }
    }
}

// For memory that ran out in this process; memory_message() is for a child that met its own limit.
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

// Names the limit in the message for a child that ran out of processor time. Without a page count
// it is the basic limit.
int ParseJob::cpu_seconds_of(const Worker &worker) const
{
    if (m_page_total < 0)
        return m_limits.cpu_seconds;
    // Neighbouring slices share their border, so no page is lost or read twice: 10 pages in 3
    // slices give 0 to 3, 3 to 6 and 6 to 10, the end excluded. The 64-bit product keeps large
    // counts from overflowing.
    const qint64 first = qint64(m_page_total) * worker.slice / worker.slices;
    const qint64 end = qint64(m_page_total) * (worker.slice + 1) / worker.slices;
    return worker_cpu_seconds(m_limits.cpu_seconds, m_limits.cpu_seconds_per_page, end - first);
}

// No exception may pass from a slot into Qt's event loop, so each becomes a failure here.
// bad_alloc is caught first because it is itself a std::exception.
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

// Called whenever output arrives, and once more from take_exit() for what was still in the pipe.
void ParseJob::take_output(Worker &worker)
{
    const quint64 at = serial();
    const int pages_before = m_pages_done;
    worker.output.append(worker.process->readAllStandardOutput());
    while (at == serial()) {
        // Nothing here means that no further record can be had now; whether the stream was refused
        // is asked after the loop.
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
            // The first count is kept and announced; those of the other children are only compared
            // with it.
            if (m_page_total < 0) {
                m_page_total = int(count);
                Q_EMIT progress(0, m_page_total, ProgressUnit::pages);
            }
            m_stall->start();
            break;
        }
        case RecordType::page: {
            const qint64 page = record_number(*record);
            // Before a count m_page_total is -1, so a page sent ahead of it is refused too.
            if (page >= m_page_total)
                return fail(stopped_message(m_kind));
            m_stall->start();
            // A page already held is left as it is and counted neither in the progress nor in the
            // text's size.
            if (m_pages.count(int(page)))
                break;
            // The first four bytes of the payload are the page number.
            QString text = QString::fromUtf8(QByteArrayView(record->payload).sliced(4));
            // Compressed page contents can hold far more text than the file has bytes.
            m_text_units += text.size() + 2;
            // Each page is charged two units for a separator, but the first has none before it,
            // hence the 2 added to the limit: a single page of exactly MAX_INPUT_BYTES units
            // passes.
            if (m_text_units > MAX_INPUT_BYTES + 2)
                return fail(pdf_text_too_long_message());
            m_pages.emplace(int(page), std::move(text));
            ++m_pages_done;
            break;
        }
        case RecordType::page_lines: {
            const qint64 page = record_number(*record);
            // Pages as lines are accepted only when the children were started with "clean".
            if (page >= m_page_total || !m_clean)
                return fail(stopped_message(m_kind));
            m_stall->start();
            if (m_page_lines.count(int(page)))
                break;
            PageLines lines;
            // After the page number come the top count at byte 4, the bottom count at byte 8 and
            // the text from byte 12. Capping at 1048576 makes both fit an int;
            // join_without_furniture() later clamps them to the page's real number of lines.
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
            // The first line is the title, and whatever follows the first line feed is the author,
            // further line feeds included.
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
            // Put together with the lowest byte first: 44, 1, 0, 0 gives 44 + 256 = 300. The cast
            // to unsigned char keeps bytes above 127 from turning negative. The number is a place
            // in the text for a book, but a page number for a PDF until take_pdf_chapters()
            // converts it.
            std::uint32_t offset = 0;
            for (int i = 0; i < 4; ++i)
                offset |= std::uint32_t(static_cast<unsigned char>(payload[4 + i])) << (8 * i);
            TextMark mark;
            // A level of 0 becomes 1, and one above 64 becomes 64.
            mark.level = int(std::clamp<std::uint32_t>(record_number(*record), 1, 64));
            mark.offset = qsizetype(offset);
            mark.title = QString::fromUtf8(payload.sliced(8));
            m_chapters.push_back(std::move(mark));
            break;
        }
        case RecordType::paragraph_ends: {
            // The ends are checked against the text, so the text record has to come first.
            if (m_kind == ParseKind::pdf || !m_text)
                return fail(stopped_message(m_kind));
            const QByteArrayView payload(record->payload);
            m_paragraph_ends.clear();
            m_paragraph_ends.reserve(std::size_t(payload.size() / 4));
            // In this loop at is a byte position and hides the serial number of the same name
            // outside it.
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
            // Does not finish the job by itself: take_exit() acts on it when a child ends.
            worker.done = true;
            break;
        }
    }
    // This has to come before the worker is touched again, because the job may have ended and
    // freed it.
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
    // Every child had given its whole text when the clean-up began: those that end later
    // add nothing.
    if (m_cleaning.busy())
        return;
    const quint64 at = serial();
    // Output may still be waiting when the process ends, and the done record is usually in that
    // last part.
    take_output(worker);
    if (at != serial())
        return;
    worker.errors += worker.process->readAllStandardError();
    const QString noun = noun_of(m_kind);
    // From here the most telling reason wins: the child's own message, then memory, then processor
    // time, and last the general message.
    if (!worker.failure.isEmpty())
        return fail(worker.failure);
    // The exit code means something only after a normal exit, so both uses of it below depend on
    // this.
    const bool exited = worker.process->exitStatus() == QProcess::NormalExit;
    if (worker.out_of_memory || (exited && worker.process->exitCode() == EXIT_OUT_OF_MEMORY) ||
        worker.errors.contains("Out of memory") || worker.errors.contains("bad_alloc"))
        return fail(memory_message(m_kind, m_limits.memory_bytes));
    if (exited && worker.process->exitCode() == EXIT_CPU_LIMIT)
        return fail(QStringLiteral("The %1 could not be read: reading it took more than %2 "
                                   "seconds of processor time.")
                        .arg(noun)
                        .arg(cpu_seconds_of(worker)));
    // An exit code of 0 is not enough: without the done record the output may be cut short.
    if (!worker.done || !worker.output.finish())
        return fail(stopped_message(m_kind));
    // Each child must have reported done, but need not have exited. If one has not, its own exit
    // brings the job here again.
    for (const auto &w : m_workers)
        if (!w->done)
            return;
    if (m_kind != ParseKind::pdf) {
        // No text record at all is a failure, whereas an empty text that was sent goes on as a
        // success.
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
        // Without a count m_page_total is -1; max() makes it 0 before the conversion to an
        // unsigned size, which would otherwise be enormous.
        pages.reserve(std::size_t(std::max(0, m_page_total)));
        for (int i = 0; i < std::max(0, m_page_total); ++i) {
            const auto page = m_page_lines.find(i);
            // One page missing fails the whole document, so no text with a silent gap is shown.
            if (page == m_page_lines.end())
                return fail(stopped_message(m_kind));
            pages.push_back(std::move(page->second));
        }
        m_page_lines.clear();
        // A book's join and clean-up take a tenth of a second and more: they run on a worker
        // while the window turns, and a cancel or a new start drops what it makes.
        m_stall->stop();
        // The first function works on moved and copied values alone, while the second uses the
        // job's members to finish it.
        m_cleaning.start(
            [pages = std::move(pages), out_of_memory = out_of_memory_message()] {
                return cleaned_pdf_text(pages, out_of_memory);
            },
            [this](CleanedPdf cleaned) {
                if (!cleaned.result.ok())
                    return finish(std::move(cleaned.result));
                // The chapters need the page starts, so this must come before they are moved into
                // the result.
                take_pdf_chapters(cleaned.result, cleaned.page_starts);
                cleaned.result.page_starts = std::move(cleaned.page_starts);
                finish(std::move(cleaned.result));
            });
        return;
    }
    QString text;
    // m_text_units already counts two units for each page's separator, so the whole join fits
    // without growing.
    text.reserve(m_text_units);
    std::vector<qsizetype> page_starts;
    page_starts.reserve(std::size_t(std::max(0, m_page_total)));
    for (int i = 0; i < std::max(0, m_page_total); ++i) {
        const auto page = m_pages.find(i);
        if (page == m_pages.end())
            return fail(stopped_message(m_kind));
        if (i > 0)
            text += QStringLiteral("\n\n");
        // Noted after the separator, so that it points at the page's own first character: pages of
        // 5 and 3 units start at 0 and 7, in a text of 10.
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

// Turns each mark's page number into that page's place in the text: with starts 0 and 7, a mark
// for page 1 gets 7. A mark whose page has no start is left out. The titles are moved away, so
// m_chapters is cleared afterwards.
void ParseJob::take_pdf_chapters(LoadResult &result, const std::vector<qsizetype> &page_starts)
{
    // A PDF's chapter came with its page.
    for (TextMark &mark : m_chapters)
        if (std::size_t(mark.offset) < page_starts.size())
            result.chapters.push_back(
                {std::move(mark.title), mark.level, page_starts[std::size_t(mark.offset)]});
    m_chapters.clear();
}

// Ends the job, so callers return right after it and touch no worker without checking serial()
// first.
void ParseJob::fail(const QString &message)
{
    finish(LoadResult::failure(message));
}

// Does no harm when nothing runs, as the loop then has no workers to visit.
void ParseJob::stop()
{
    m_stall->stop();
    m_cleaning.discard();
    for (auto &w : m_workers) {
        // Cut before the kill, since the finished signal that follows would otherwise lead back
        // into on_exit() with a worker about to be freed.
        disconnect(w->process, nullptr, this, nullptr);
        if (w->process->state() != QProcess::NotRunning) {
            w->process->kill();
            // Waits at most a second for each child, so that one slow to die cannot hold up the
            // caller for long.
            w->process->waitForFinished(1000);
        }
        // Deleted later rather than now, because stop() may be running inside a signal of this
        // very process.
        w->process->deleteLater();
    }
    m_workers.clear();
    m_pages.clear();
    m_page_lines.clear();
    m_text.reset();
}

// In slice order; a child that is not running shows as 0.
QList<qint64> ParseJob::worker_pids() const
{
    QList<qint64> pids;
    for (const auto &w : m_workers)
        pids << w->process->processId();
    return pids;
}

} // namespace zelvo

#pragma once

// Untrusted documents are parsed in child processes of the program, each under a memory and a
// processor-time limit, so that a document that hangs, swells or crashes its parser costs a
// message and never the window. A PDF's pages are shared out over several children at once.

#include "sources/loaders.h"

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QString>

#include <memory>
#include <optional>
#include <vector>

class QProcess;

namespace zelvo {

/// What one child may use.
struct WorkerLimits
{
    /// Memory beyond what the child holds when it starts.
    qint64 memory_bytes = qint64(2) << 30;
    /// Processor time, in seconds.
    int cpu_seconds = 120;
};

/// The hidden first argument that makes the program a parser child.
inline constexpr char PARSE_WORKER_SWITCH[] = "--zelvo-parse-worker";

/// When argv asks for the parser child, does its work and gives the exit code; else no value.
/// Called at the top of main, before anything else is made.
std::optional<int> run_parse_worker_if_asked(int argc, char *argv[]);

/// The program started as parser child: the running program unless set otherwise.
QString parse_worker_program();
void set_parse_worker_program(const QString &program);

enum class ParseKind { pdf, html };

/// One parse, in one or more children. Results and failures arrive through finished(), always
/// from the event loop.
class ParseJob : public QObject
{
    Q_OBJECT
public:
    explicit ParseJob(QObject *parent = nullptr);
    ~ParseJob() override;

    void set_limits(const WorkerLimits &limits) { m_limits = limits; }
    /// How many children share a PDF's pages; 0: one per processor core for a large document.
    void set_worker_count(int count) { m_worker_count = count; }

    /// The text of the PDF file at path, as load_pdf gives it.
    void start_pdf_file(const QString &path);
    /// The text of a fetched body, as pdf_to_text or html_to_text gives it.
    void start_body(ParseKind kind, const QByteArray &body);

    /// Ends every child at once; finished() is not emitted.
    void cancel();
    bool running() const noexcept { return !m_workers.empty(); }
    /// The children's process ids, while they run.
    QList<qint64> worker_pids() const;

Q_SIGNALS:
    /// Pages read so far of the document's pages (a PDF only).
    void progress(int pages_done, int pages_total);
    void finished(const zelvo::LoadResult &result);

private:
    struct Worker;
    void launch(ParseKind kind, const QString &path, const QByteArray *body, qint64 size);
    void on_output(Worker &worker);
    void take_output(Worker &worker);
    void on_exit(Worker &worker);
    void take_exit(Worker &worker);
    QString out_of_memory_message() const;
    void fail(const QString &message);
    void done(LoadResult result);
    void stop_all();

    WorkerLimits m_limits;
    int m_worker_count = 0;
    ParseKind m_kind = ParseKind::pdf;
    std::vector<std::unique_ptr<Worker>> m_workers;
    int m_page_total = -1;
    int m_pages_done = 0;
    qint64 m_text_units = 0;
    std::vector<std::optional<QString>> m_pages;
    std::optional<QString> m_text;
    quint64 m_serial = 0;
};

} // namespace zelvo

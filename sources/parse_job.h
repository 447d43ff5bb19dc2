#pragma once

// Untrusted documents are parsed in child processes, each a document reader program
// (parse_main.cpp) under a memory and a processor-time limit, so that a document that hangs,
// swells or crashes its parser costs a message and never the window. A PDF's pages are shared
// out over several children at once.

#include "core/latest_work.h"
#include "sources/load_job.h"
#include "sources/page_furniture.h"
#include "sources/parse_worker.h"

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QString>

#include <map>
#include <memory>
#include <optional>
#include <vector>

class QProcess;
class QTimer;

namespace zelvo {

/// What one child may use.
struct WorkerLimits
{
    /// Memory beyond what the child holds when it starts.
    qint64 memory_bytes = qint64(2) << 30;
    /// Processor time, in seconds, at most.
    int cpu_seconds = 120;
    /// Processor time per page the child reads, in seconds, so that a short hostile document
    /// ends soon; cpu_seconds still bounds the whole.
    int cpu_seconds_per_page = 4;
    /// Wall-clock seconds a PDF's children may go without reporting a page (a child stopped
    /// or starved spends no processor time).
    int stall_seconds = 30;
};

/// The document reader program that parse jobs start: the one set, else the one installed
/// with the running program (beside it in a build tree or a macOS bundle, in its libexec
/// folder when installed); empty when there is none.
QString parse_worker_program();
/// Sets the program parse jobs start; empty: the installed one.
void set_parse_worker_program(const QString &program);

enum class ParseKind { pdf, html, epub };

/// One parse, in one or more children. Progress counts pages read of the document's pages (a
/// PDF only).
class ParseJob : public LoadJob
{
    Q_OBJECT
public:
    explicit ParseJob(QObject *parent = nullptr);
    ~ParseJob() override;

    void set_limits(const WorkerLimits &limits) { m_limits = limits; }
    /// How many children share a PDF's pages; 0: one per processor core for a large document.
    void set_worker_count(int count) { m_worker_count = count; }

    /// What start() reads: the PDF file at path. Its text is the pages' texts in order, joined
    /// by two line feeds; a document without pages gives the empty text. Fails with the
    /// system's message when the file cannot be read, without reading when it is no regular
    /// file or larger than MAX_INPUT_BYTES, and with a readable message when it is no PDF, is
    /// damaged beyond repair, is encrypted with a password or its text grows beyond
    /// MAX_INPUT_BYTES UTF-16 units.
    void set_pdf_file(const QString &path);
    /// What start() reads: the EPUB book at path, as read_epub reads it, in one child. Fails as
    /// set_pdf_file does for a file it cannot read, and with read_epub's message for a book.
    void set_epub_file(const QString &path);
    /// What start() reads: a fetched body, as pdf_to_text or html_to_text reads it.
    void set_body(ParseKind kind, const QByteArray &body);
    /// Whether the text is cleaned up (html_to_clean_text, pdf_to_text's clean form and
    /// clean_up_text); off unless set.
    void set_clean_up(bool clean) { m_clean = clean; }

    bool running() const override { return !m_workers.empty() || m_cleaning.busy(); }
    QList<qint64> worker_pids() const override;

protected:
    void begin() override;
    void stop() override;

private:
    struct Worker;
    void on_output(Worker &worker);
    void take_output(Worker &worker);
    void on_exit(Worker &worker);
    void take_exit(Worker &worker);
    /// A PDF's chapters, each named by its page, placed where the page starts in the text.
    void take_pdf_chapters(LoadResult &result, const std::vector<qsizetype> &page_starts);
    QString out_of_memory_message() const;
    int cpu_seconds_of(const Worker &worker) const;
    void fail(const QString &message);

    WorkerLimits m_limits;
    int m_worker_count = 0;
    ParseKind m_kind = ParseKind::pdf;
    /// The file to read, or "-" for m_body, which the children read from their input.
    QString m_path;
    QByteArray m_body;
    bool m_from_body = false;
    bool m_clean = false;
    /// The pages read so far as lines, when cleaning up.
    std::map<int, PageLines> m_page_lines;
    std::vector<std::unique_ptr<Worker>> m_workers;
    int m_page_total = -1;
    qint64 m_page_bound = 0;
    int m_pages_done = 0;
    qint64 m_text_units = 0;
    /// The pages read so far, by number: as many as arrived, whatever count a child claims.
    std::map<int, QString> m_pages;
    QTimer *m_stall = nullptr;
    std::optional<QString> m_text;
    QString m_title;
    QString m_author;
    std::vector<TextMark> m_chapters;
    std::vector<qsizetype> m_paragraph_ends;
    /// A PDF's pages joined and cleaned up, once every child is done.
    LatestWork m_cleaning;
};

} // namespace zelvo

#pragma once

// A web page or an online PDF as text: the body is fetched on the event loop, then read in a
// child process as a PDF file is.

#include "sources/async_fetch.h"
#include "sources/load_job.h"
#include "sources/parse_job.h"

#include <QString>

#include <chrono>

namespace zelvo {

/// Fetches a web page or an online PDF and gives its plain text. The address is stripped of
/// white space and must be an http or https URL with a host, else nothing is sent. Only http
/// and https are ever fetched, redirects included; the server's certificate is verified, and
/// an error status (4xx, 5xx) is a failure with libcurl's description of it. The body is read
/// as a PDF when the Content-Type contains "pdf" or the address (as given) ends in ".pdf",
/// both without regard to case, and as HTML otherwise. A body of more than MAX_INPUT_BYTES, as
/// it arrives or once decompressed, is a failure; the fetch stops as soon as it goes beyond.
/// Progress counts the body's bytes, then the PDF's pages.
class UrlJob : public LoadJob
{
    Q_OBJECT
public:
    explicit UrlJob(QString url, std::chrono::milliseconds timeout = URL_TIMEOUT,
                    QObject *parent = nullptr);
    ~UrlJob() override;

    /// The limits of the child that reads the body, and how many share a PDF's pages.
    void set_limits(const WorkerLimits &limits) { m_parse.set_limits(limits); }
    void set_worker_count(int count) { m_parse.set_worker_count(count); }
    /// Whether the text is cleaned up, as ParseJob::set_clean_up says; off unless set.
    void set_clean_up(bool clean) { m_parse.set_clean_up(clean); }

    bool running() const override { return m_fetch.running() || m_parse.running(); }
    QList<qint64> worker_pids() const override { return m_parse.worker_pids(); }

protected:
    void begin() override;
    void stop() override;

private:
    void parse(const FetchResult &fetched);

    QString m_url;
    std::chrono::milliseconds m_timeout;
    AsyncFetch m_fetch;
    ParseJob m_parse;
};

} // namespace zelvo

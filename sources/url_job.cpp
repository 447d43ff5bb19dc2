/*
 * Joins two asynchronous stages into one job: a fetch of the address, then a parse of the fetched
 * body. begin starts the fetch, its done signal leads to parse, and the parse job's finished
 * signal hands its result on through finish. A failure in the first stage ends the job before the
 * second one starts.
 */
#include "sources/url_job.h"

#include "sources/fetch_setup.h"

#include <new>
#include <utility>

namespace zelvo {

UrlJob::UrlJob(QString url, std::chrono::milliseconds timeout, QObject *parent)
    : LoadJob(parent), m_url(std::move(url)), m_timeout(timeout)
{
    connect(&m_fetch, &AsyncFetch::progress, this, [this](qint64 received, qint64 total) {
        Q_EMIT progress(received, total, ProgressUnit::bytes);
    });
    connect(&m_fetch, &AsyncFetch::done, this, &UrlJob::parse);
    connect(&m_parse, &LoadJob::progress, this, &LoadJob::progress);
    connect(&m_parse, &LoadJob::finished, this,
            [this](const LoadResult &result) { finish(result); });
}

// In a destructor this call reaches UrlJob's own stop, while both stages still exist to be
// cancelled.
UrlJob::~UrlJob()
{
    stop();
}

void UrlJob::begin()
{
    try {
        // A refusal comes back at once as a non-empty text; otherwise the outcome arrives later
        // through done.
        if (const QString refused = m_fetch.start(m_url, m_timeout); !refused.isEmpty())
            finish(LoadResult::failure(refused));
    } catch (const std::bad_alloc &) {
        finish(LoadResult::failure(QString::fromLatin1(PAGE_OUT_OF_MEMORY_MESSAGE)));
    }
}

void UrlJob::parse(const FetchResult &fetched)
{
    if (!fetched.ok())
        return finish(LoadResult::failure(fetched.error));
    // The body is read in a child process, as a PDF file is.
    try {
        m_parse.set_body(body_is_pdf(fetched.content_type.constData(), m_url) ? ParseKind::pdf
                                                                              : ParseKind::html,
                         fetched.body);
        m_parse.start();
    } catch (const std::bad_alloc &) {
        finish(LoadResult::failure(QString::fromLatin1(PAGE_OUT_OF_MEMORY_MESSAGE)));
    }
}

void UrlJob::stop()
{
    m_fetch.cancel();
    m_parse.cancel();
}

} // namespace zelvo

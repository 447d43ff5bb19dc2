/*
 * Runs one HTTP transfer at a time on the Qt event loop, without a thread of its own, by driving
 * libcurl's multi interface. libcurl says through two callbacks which sockets and what timeout it
 * wants watched; these become socket notifiers and a single-shot timer. When one of them fires,
 * control returns to libcurl, then progress is reported and completion checked. The handles exist
 * only while a transfer is under way, so a null multi handle means idle.
 */
#include "sources/async_fetch.h"

#include <QSocketNotifier>

#include <curl/curl.h>

namespace zelvo {

AsyncFetch::AsyncFetch(QObject *parent) : QObject(parent)
{
    m_timer.setSingleShot(true);
    connect(&m_timer, &QTimer::timeout, this, [this] { act(CURL_SOCKET_TIMEOUT, 0); });
}

AsyncFetch::~AsyncFetch()
{
    release();
}

// A non-empty return is the error, and done is not emitted for it. A transfer still running is
// dropped first, without a done signal, even when the new address is then rejected.
QString AsyncFetch::start(const QString &url, std::chrono::milliseconds timeout)
{
    release();
    const CheckedUrl checked = check_url(url.trimmed());
    if (!checked.error.isEmpty())
        return checked.error;
    if (QString failed = init_curl(); !failed.isEmpty())
        return failed;
    m_multi = curl_multi_init();
    m_easy = curl_easy_init();
    if (!m_multi || !m_easy) {
        release();
        return QString::fromLatin1(PAGE_OUT_OF_MEMORY_MESSAGE);
    }
    m_body = FetchBody();
    m_reported = -1;
    m_detail[0] = '\0';
    if (QString failed = configure_fetch(m_easy, checked.encoded, timeout, m_detail, m_body);
        !failed.isEmpty()) {
        release();
        return failed;
    }
    curl_multi_setopt(m_multi, CURLMOPT_SOCKETFUNCTION, &AsyncFetch::on_socket);
    curl_multi_setopt(m_multi, CURLMOPT_SOCKETDATA, this);
    curl_multi_setopt(m_multi, CURLMOPT_TIMERFUNCTION, &AsyncFetch::on_timer);
    curl_multi_setopt(m_multi, CURLMOPT_TIMERDATA, this);
    // Adding the handle asks for a timer at once; the transfer begins when it fires, on the
    // event loop.
    curl_multi_add_handle(m_multi, m_easy);
    return {};
}

void AsyncFetch::cancel()
{
    release();
}

// Also serves a half-finished start, so either handle may be null. The easy handle leaves the
// multi handle before either is cleaned up, the order libcurl requires.
void AsyncFetch::release()
{
    m_timer.stop();
    for (auto &[socket, watch] : m_sockets)
        drop(watch);
    m_sockets.clear();
    if (m_multi && m_easy)
        curl_multi_remove_handle(m_multi, m_easy);
    if (m_easy)
        curl_easy_cleanup(m_easy);
    if (m_multi)
        curl_multi_cleanup(m_multi);
    m_easy = nullptr;
    m_multi = nullptr;
}

void AsyncFetch::drop(Watch &watch)
{
    // A notifier may be the very one whose signal is being handled: it goes when that is over.
    for (QSocketNotifier *n : {watch.read, watch.write}) {
        if (n) {
            n->setEnabled(false);
            n->deleteLater();
        }
    }
    // Cleared pointers make the next request for this socket create new notifiers.
    watch = {};
}

int AsyncFetch::on_socket(CURL *, int socket, int what, void *self, void *)
{
    static_cast<AsyncFetch *>(self)->watch(socket, what);
    return 0;
}

int AsyncFetch::on_timer(CURLM *, long timeout_ms, void *self)
{
    auto *fetch = static_cast<AsyncFetch *>(self);
    // A negative timeout is libcurl's request to delete the timer. Zero still goes through the
    // timer, because libcurl must not be called again from inside its own callback. The one-day
    // cap keeps the long within int.
    if (timeout_ms < 0)
        fetch->m_timer.stop();
    else
        fetch->m_timer.start(int(std::min<long>(timeout_ms, 24L * 3600 * 1000)));
    return 0;
}

void AsyncFetch::watch(int socket, int what)
{
    Watch &w = m_sockets[socket];
    if (what == CURL_POLL_REMOVE) {
        drop(w);
        m_sockets.erase(socket);
        return;
    }
    const bool want_read = what == CURL_POLL_IN || what == CURL_POLL_INOUT;
    const bool want_write = what == CURL_POLL_OUT || what == CURL_POLL_INOUT;
    // Creates a notifier on first need and afterwards only switches it. Going from CURL_POLL_IN to
    // CURL_POLL_INOUT adds a write notifier; going back disables it but keeps it for later.
    auto arm = [&](QSocketNotifier *&n, QSocketNotifier::Type type, bool wanted, int events) {
        if (wanted && !n) {
            n = new QSocketNotifier(qintptr(socket), type, this);
            connect(n, &QSocketNotifier::activated, this,
                    [this, socket, events] { act(socket, events); });
        }
        if (n)
            n->setEnabled(wanted);
    };
    arm(w.read, QSocketNotifier::Read, want_read, CURL_CSELECT_IN);
    arm(w.write, QSocketNotifier::Write, want_write, CURL_CSELECT_OUT);
}

void AsyncFetch::act(int socket, int events)
{
    // A timer or socket event may still arrive after release.
    if (!m_multi)
        return;
    int running = 0;
    curl_multi_socket_action(m_multi, curl_socket_t(socket), events, &running);
    report();
    // A slot on progress may have cancelled the fetch, so check_done tests the handle again.
    check_done();
}

void AsyncFetch::report()
{
    // Nothing to say before the first bytes of the body.
    if (!m_easy || m_body.bytes.isEmpty() || m_body.bytes.size() == m_reported)
        return;
    m_reported = m_body.bytes.size();
    // Stays -1 when the server gave no length.
    curl_off_t total = -1;
    curl_easy_getinfo(m_easy, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &total);
    Q_EMIT progress(m_reported, qint64(total));
}

void AsyncFetch::check_done()
{
    if (!m_multi)
        return;
    int left = 0;
    while (CURLMsg *message = curl_multi_info_read(m_multi, &left)) {
        if (message->msg != CURLMSG_DONE || message->easy_handle != m_easy)
            continue;
        FetchResult result;
        const CURLcode code = message->data.result;
        result.error = fetch_failure(m_body, code, m_detail);
        if (result.ok()) {
            const char *content_type = nullptr;
            curl_easy_getinfo(m_easy, CURLINFO_CONTENT_TYPE, &content_type);
            // The string belongs to the easy handle, so it is copied before release frees that.
            result.content_type = QByteArray(content_type ? content_type : "");
            result.body = std::move(m_body.bytes);
        }
        m_body = FetchBody();
        // Releasing before the signal lets a slot on done call start again at once; the result is
        // a local and unaffected.
        release();
        Q_EMIT done(result);
        return;
    }
}

} // namespace zelvo

#pragma once

// A web fetch that runs on the Qt event loop: libcurl's multi interface is driven by one socket
// notifier per socket and one timer, so the thread that started it stays free between pieces
// of the answer. It reports progress and can be cancelled at any moment. It is the first half
// of a UrlJob, which turns the body into text and hands the result over.

#include "sources/fetch_setup.h"
#include "sources/loaders.h"

#include <QByteArray>
#include <QObject>
#include <QString>
#include <QTimer>

#include <chrono>
#include <map>

typedef void CURL;
typedef void CURLM;
class QSocketNotifier;

namespace zelvo {

/// What a finished fetch gives: the body and its Content-Type, or a readable message.
struct FetchResult
{
    QByteArray body;
    QByteArray content_type;
    QString error; ///< empty on success

    bool ok() const noexcept { return error.isEmpty(); }
};

class AsyncFetch : public QObject
{
    Q_OBJECT
public:
    explicit AsyncFetch(QObject *parent = nullptr);
    ~AsyncFetch() override;
    AsyncFetch(const AsyncFetch &) = delete;
    AsyncFetch &operator=(const AsyncFetch &) = delete;

    /// Starts fetching url (stripped of white space) as UrlJob describes. An address that may
    /// not be fetched is refused at once with its message, and nothing is sent; else the empty
    /// text, and done() follows later, never from inside start().
    QString start(const QString &url, std::chrono::milliseconds timeout = URL_TIMEOUT);

    /// Ends the fetch at once; done() is not emitted.
    void cancel();

    bool running() const noexcept { return m_easy != nullptr; }

Q_SIGNALS:
    /// Bytes of the body received so far, and the whole length when the server said it, else -1.
    void progress(qint64 received, qint64 total);
    /// The transfer is over and its handles are released: the receiver may start anew.
    void done(const zelvo::FetchResult &result);

private:
    static int on_socket(CURL *easy, int socket, int what, void *self, void *);
    static int on_timer(CURLM *multi, long timeout_ms, void *self);

    void watch(int socket, int what);
    void act(int socket, int events);
    void report();
    void check_done();
    void release();

    CURLM *m_multi = nullptr;
    CURL *m_easy = nullptr;
    QTimer m_timer;
    struct Watch
    {
        QSocketNotifier *read = nullptr;
        QSocketNotifier *write = nullptr;
    };
    void drop(Watch &watch);
    std::map<int, Watch> m_sockets;
    FetchBody m_body;
    qint64 m_reported = -1;
    char m_detail[256] = {};
};

} // namespace zelvo

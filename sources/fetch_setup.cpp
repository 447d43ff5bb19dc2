#include "sources/fetch_setup.h"

#include "sources/loaders.h"

#include <QUrl>

#include <curl/curl.h>
#include <curl/header.h>

#include <algorithm>
#include <cstdint>

namespace zelvo {
namespace {

std::size_t append_body(char *data, std::size_t size, std::size_t count, void *target) noexcept
{
    auto &body = *static_cast<FetchBody *>(target);
    const std::size_t n = size * count;
    // Taking less than offered ends the fetch; an exception must not cross libcurl.
    if (std::int64_t(body.bytes.size()) + std::int64_t(n) > MAX_INPUT_BYTES) {
        // Said apart from a body too large as sent, which libcurl has not counted yet here.
        curl_header *encoding = nullptr;
        body.too_large_decompressed =
            curl_easy_header(body.curl, "Content-Encoding", 0, CURLH_HEADER, -1, &encoding) ==
                CURLHE_OK &&
            encoding &&
            QByteArrayView(encoding->value).trimmed().compare("identity", Qt::CaseInsensitive) != 0;
        body.too_large = !body.too_large_decompressed;
        return 0;
    }
    try {
        if (body.bytes.isEmpty()) {
            // A declared length spares the copies of growing, as far as the bound allows.
            curl_off_t declared = -1;
            if (curl_easy_getinfo(body.curl, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &declared) ==
                    CURLE_OK &&
                declared > 0)
                body.bytes.reserve(qsizetype(std::min<curl_off_t>(declared, MAX_INPUT_BYTES)));
        }
        body.bytes.append(data, qsizetype(n));
        return n;
    } catch (...) {
        body.out_of_memory = true;
        return 0;
    }
}

/// Stops the fetch once the bytes on the wire (compressed, if so) go beyond the bound, or as
/// soon as the server announces more.
int watch_size(void *target, curl_off_t total, curl_off_t now, curl_off_t, curl_off_t) noexcept
{
    auto &body = *static_cast<FetchBody *>(target);
    if (total > MAX_INPUT_BYTES || now > MAX_INPUT_BYTES) {
        body.too_large = true;
        return 1;
    }
    return 0;
}

SlowTransfer g_slow_transfer;

QString option_failure_message(CURLcode code)
{
    return code == CURLE_OUT_OF_MEMORY ? QString::fromLatin1(PAGE_OUT_OF_MEMORY_MESSAGE)
                                       : QString::fromUtf8(curl_easy_strerror(code));
}

} // namespace

SlowTransfer slow_transfer()
{
    return g_slow_transfer;
}

void set_slow_transfer(const SlowTransfer &slowest)
{
    g_slow_transfer = slowest;
}

CheckedUrl check_url(const QString &stripped)
{
    // QUrl splits the text into its components as RFC 3986 does. libcurl's own URL parser
    // would not serve here: it repairs "http:/host" and "http:///host" into an address with
    // a host, where RFC 3986 sees none.
    // Whatever is not a full http or https address gets the one message that says what to
    // type; QUrl's own texts ("Invalid scheme…") would not tell the user that.
    const QUrl url(stripped, QUrl::TolerantMode);
    const QString scheme = url.scheme().toLower();
    if (!url.isValid() ||
        (scheme != QLatin1StringView("http") && scheme != QLatin1StringView("https")) ||
        url.authority().isEmpty())
        return {{}, QString::fromLatin1(URL_REJECTED_MESSAGE)};
    // Fully encoded (blanks and letters beyond ASCII percent-encoded, the host in its ASCII
    // form), as browsers send an address the user pasted.
    return {url.toEncoded(QUrl::FullyEncoded), {}};
}

QString init_curl()
{
    static const CURLcode initialised = curl_global_init(CURL_GLOBAL_DEFAULT);
    return initialised == CURLE_OK ? QString() : option_failure_message(initialised);
}

QString configure_fetch(CURL *h, const QByteArray &url, std::chrono::milliseconds timeout,
                        char *detail, FetchBody &body)
{
    body.curl = h;
    // An option that cannot be set (libcurl copies strings, which takes memory) must not
    // surface later as a puzzling failure of the fetch ("No URL set").
    CURLcode option_failure = CURLE_OK;
    const auto set = [&](CURLoption option, auto value) {
        const CURLcode code = curl_easy_setopt(h, option, value);
        if (code != CURLE_OK && option_failure == CURLE_OK)
            option_failure = code;
    };
    set(CURLOPT_ERRORBUFFER, detail);
    set(CURLOPT_URL, url.constData());
    set(CURLOPT_USERAGENT, USER_AGENT);
    // Only http and https, for the address and for every place a redirect leads to.
#if LIBCURL_VERSION_NUM >= 0x075500
    set(CURLOPT_PROTOCOLS_STR, "http,https");
    set(CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
#else
    set(CURLOPT_PROTOCOLS, long(CURLPROTO_HTTP | CURLPROTO_HTTPS));
    set(CURLOPT_REDIR_PROTOCOLS, long(CURLPROTO_HTTP | CURLPROTO_HTTPS));
#endif
    set(CURLOPT_FOLLOWLOCATION, 1L);
    set(CURLOPT_MAXREDIRS, 30L);
    set(CURLOPT_SSL_VERIFYPEER, 1L);
    set(CURLOPT_SSL_VERIFYHOST, 2L);
    // Every encoding libcurl can undo is offered, and the body arrives decompressed.
    set(CURLOPT_ACCEPT_ENCODING, "");
    set(CURLOPT_FAILONERROR, 1L);
    // The time-out bounds each wait for the network rather than the whole fetch, so that a
    // large PDF on a slow line still arrives: the connection (name lookup included) must be
    // made in time, and afterwards no stretch of that length may pass without data. A server
    // that drips its body is held to a pace, so that it cannot keep the load going for ever.
    const long stall_seconds = long((timeout.count() + 999) / 1000);
    const SlowTransfer slowest = g_slow_transfer;
    set(CURLOPT_CONNECTTIMEOUT_MS, long(timeout.count()));
    set(CURLOPT_LOW_SPEED_LIMIT, std::max(1L, slowest.bytes_per_second));
    set(CURLOPT_LOW_SPEED_TIME, std::max(1L, std::min(stall_seconds, slowest.seconds)));
    set(CURLOPT_NOSIGNAL, 1L);
    set(CURLOPT_WRITEFUNCTION, append_body);
    set(CURLOPT_WRITEDATA, &body);
    set(CURLOPT_XFERINFOFUNCTION, watch_size);
    set(CURLOPT_XFERINFODATA, &body);
    set(CURLOPT_NOPROGRESS, 0L);
    return option_failure == CURLE_OK ? QString() : option_failure_message(option_failure);
}

QString fetch_failure(const FetchBody &body, int code, const char *detail)
{
    if (body.too_large || body.too_large_decompressed)
        return page_too_large_message(body.too_large_decompressed);
    if (body.out_of_memory || code == CURLE_OUT_OF_MEMORY)
        return QString::fromLatin1(PAGE_OUT_OF_MEMORY_MESSAGE);
    if (code == CURLE_OK)
        return {};
    QString words =
        QString::fromUtf8(*detail ? detail : curl_easy_strerror(CURLcode(code))).trimmed();
    // A body that started to arrive and then came too slowly; a server that never sent one
    // keeps libcurl's words alone.
    if (code == CURLE_OPERATION_TIMEDOUT && !body.bytes.isEmpty())
        return QStringLiteral("The page arrived too slowly, so it is not loaded: %1").arg(words);
    return words;
}

bool body_is_pdf(const char *content_type, const QString &url)
{
    return QString::fromLatin1(content_type ? content_type : "")
               .toLower()
               .contains(QLatin1StringView("pdf")) ||
           url.toLower().endsWith(QLatin1StringView(".pdf"));
}

QString page_too_large_message(bool decompressed)
{
    return QStringLiteral("The page is larger than %1%2, so it is not loaded.")
        .arg(QString::fromLatin1(MAX_INPUT_WORDS),
             decompressed ? QStringLiteral(" once decompressed") : QString());
}

} // namespace zelvo

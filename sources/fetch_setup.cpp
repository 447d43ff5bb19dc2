#include "sources/fetch_setup.h"

#include "sources/loaders.h"

#include <QUrl>

#include <curl/curl.h>

#include <algorithm>

namespace zelvo {

CheckedUrl check_url(const QString &stripped)
{
    // QUrl splits the text into its components as RFC 3986 does. libcurl's own URL parser
    // would not serve here: it repairs "http:/host" and "http:///host" into an address with
    // a host, where RFC 3986 sees none.
    const QUrl url(stripped, QUrl::TolerantMode);
    const QString rejected = QString::fromLatin1(URL_REJECTED_MESSAGE);
    if (!url.isValid())
        return {{}, url.errorString().isEmpty() ? rejected : url.errorString()};
    const QString scheme = url.scheme().toLower();
    if ((scheme != QLatin1StringView("http") && scheme != QLatin1StringView("https")) ||
        url.authority().isEmpty())
        return {{}, rejected};
    // Fully encoded (blanks and letters beyond ASCII percent-encoded, the host in its ASCII
    // form), as browsers send an address the user pasted.
    return {url.toEncoded(QUrl::FullyEncoded), {}};
}

QString init_curl()
{
    static const CURLcode initialised = curl_global_init(CURL_GLOBAL_DEFAULT);
    return initialised == CURLE_OK ? QString() : QString::fromUtf8(curl_easy_strerror(initialised));
}

void configure_fetch(CURL *h, const QByteArray &url, std::chrono::milliseconds timeout,
                     char *detail)
{
    curl_easy_setopt(h, CURLOPT_ERRORBUFFER, detail);
    curl_easy_setopt(h, CURLOPT_URL, url.constData());
    curl_easy_setopt(h, CURLOPT_USERAGENT, USER_AGENT);
    // Only http and https, for the address and for every place a redirect leads to.
#if LIBCURL_VERSION_NUM >= 0x075500
    curl_easy_setopt(h, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(h, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
#else
    curl_easy_setopt(h, CURLOPT_PROTOCOLS, long(CURLPROTO_HTTP | CURLPROTO_HTTPS));
    curl_easy_setopt(h, CURLOPT_REDIR_PROTOCOLS, long(CURLPROTO_HTTP | CURLPROTO_HTTPS));
#endif
    curl_easy_setopt(h, CURLOPT_FOLLOWLOCATION, 1L);
    curl_easy_setopt(h, CURLOPT_MAXREDIRS, 30L);
    curl_easy_setopt(h, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(h, CURLOPT_SSL_VERIFYHOST, 2L);
    // Every encoding libcurl can undo is offered, and the body arrives decompressed.
    curl_easy_setopt(h, CURLOPT_ACCEPT_ENCODING, "");
    curl_easy_setopt(h, CURLOPT_FAILONERROR, 1L);
    // A declared length beyond the bound is refused before any of the body is read.
    curl_easy_setopt(h, CURLOPT_MAXFILESIZE_LARGE, curl_off_t(MAX_FETCH_BYTES));
    // The time-out bounds each wait for the network rather than the whole fetch, so that a
    // large PDF on a slow line still arrives: the connection (name lookup included) must be
    // made in time, and afterwards no stretch of that length may pass without data.
    const long stall_seconds = long((timeout.count() + 999) / 1000);
    curl_easy_setopt(h, CURLOPT_CONNECTTIMEOUT_MS, long(timeout.count()));
    curl_easy_setopt(h, CURLOPT_LOW_SPEED_LIMIT, 1L);
    curl_easy_setopt(h, CURLOPT_LOW_SPEED_TIME, std::max(1L, stall_seconds));
    curl_easy_setopt(h, CURLOPT_NOSIGNAL, 1L);
}

QString curl_failure(int code, const char *detail)
{
    if (code == CURLE_FILESIZE_EXCEEDED)
        return body_too_large_message();
    return QString::fromUtf8(*detail ? detail : curl_easy_strerror(CURLcode(code))).trimmed();
}

bool body_is_pdf(const char *content_type, const QString &url)
{
    return QString::fromLatin1(content_type ? content_type : "")
               .toLower()
               .contains(QLatin1StringView("pdf")) ||
           url.toLower().endsWith(QLatin1StringView(".pdf"));
}

QString body_too_large_message()
{
    return QStringLiteral("The page is larger than %1 MiB and was not loaded.")
        .arg(MAX_FETCH_BYTES >> 20);
}

} // namespace zelvo

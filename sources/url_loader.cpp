#include "sources/loaders.h"

#include <QUrl>

#include <curl/curl.h>

#include <algorithm>
#include <memory>

namespace zelvo {
namespace {

struct EasyDeleter
{
    void operator()(CURL *curl) const { curl_easy_cleanup(curl); }
};

std::size_t append_body(char *data, std::size_t size, std::size_t count, void *body) noexcept
{
    // An exception must not cross libcurl; taking less than offered ends the fetch instead.
    try {
        static_cast<QByteArray *>(body)->append(data, qsizetype(size * count));
        return size * count;
    } catch (...) {
        return 0;
    }
}

/// The address as it goes on the wire; empty, with error set, when it may not be fetched.
struct CheckedUrl
{
    QByteArray encoded;
    QString error;
};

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

QString curl_failure(CURLcode code, const char *detail)
{
    return QString::fromUtf8(*detail ? detail : curl_easy_strerror(code)).trimmed();
}

} // namespace

LoadResult load_url(const QString &url, std::chrono::milliseconds timeout)
{
    const CheckedUrl checked = check_url(url.trimmed());
    if (!checked.error.isEmpty())
        return LoadResult::failure(checked.error);

    static const CURLcode initialised = curl_global_init(CURL_GLOBAL_DEFAULT);
    if (initialised != CURLE_OK)
        return LoadResult::failure(QString::fromUtf8(curl_easy_strerror(initialised)));
    const std::unique_ptr<CURL, EasyDeleter> curl(curl_easy_init());
    if (!curl)
        return LoadResult::failure(QStringLiteral("The network library could not start."));

    QByteArray body;
    char detail[CURL_ERROR_SIZE] = {};
    CURL *const h = curl.get();
    curl_easy_setopt(h, CURLOPT_ERRORBUFFER, detail);
    curl_easy_setopt(h, CURLOPT_URL, checked.encoded.constData());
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
    // The time-out bounds each wait for the network rather than the whole fetch, so that a
    // large PDF on a slow line still arrives: the connection (name lookup included) must be
    // made in time, and afterwards no stretch of that length may pass without data.
    const long stall_seconds = long((timeout.count() + 999) / 1000);
    curl_easy_setopt(h, CURLOPT_CONNECTTIMEOUT_MS, long(timeout.count()));
    curl_easy_setopt(h, CURLOPT_LOW_SPEED_LIMIT, 1L);
    curl_easy_setopt(h, CURLOPT_LOW_SPEED_TIME, std::max(1L, stall_seconds));
    curl_easy_setopt(h, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(h, CURLOPT_WRITEFUNCTION, append_body);
    curl_easy_setopt(h, CURLOPT_WRITEDATA, &body);

    const CURLcode code = curl_easy_perform(h);
    if (code != CURLE_OK)
        return LoadResult::failure(curl_failure(code, detail));

    const char *content_type = nullptr;
    curl_easy_getinfo(h, CURLINFO_CONTENT_TYPE, &content_type);
    const bool is_pdf = QString::fromLatin1(content_type ? content_type : "")
                            .toLower()
                            .contains(QLatin1StringView("pdf")) ||
                        url.toLower().endsWith(QLatin1StringView(".pdf"));
    return is_pdf ? pdf_to_text(body) : html_to_text(body);
}

} // namespace zelvo

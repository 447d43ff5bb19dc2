#include "sources/fetch_setup.h"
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

struct BodySink
{
    QByteArray body;
    bool too_large = false;
};

std::size_t append_body(char *data, std::size_t size, std::size_t count, void *sink) noexcept
{
    // An exception must not cross libcurl; taking less than offered ends the fetch instead.
    auto *s = static_cast<BodySink *>(sink);
    const std::size_t n = size * count;
    if (qint64(s->body.size()) + qint64(n) > MAX_FETCH_BYTES) {
        s->too_large = true;
        return 0;
    }
    try {
        s->body.append(data, qsizetype(n));
        return n;
    } catch (...) {
        return 0;
    }
}

} // namespace

LoadResult load_url(const QString &url, std::chrono::milliseconds timeout)
{
    const CheckedUrl checked = check_url(url.trimmed());
    if (!checked.error.isEmpty())
        return LoadResult::failure(checked.error);
    if (const QString failed = init_curl(); !failed.isEmpty())
        return LoadResult::failure(failed);
    const std::unique_ptr<CURL, EasyDeleter> curl(curl_easy_init());
    if (!curl)
        return LoadResult::failure(QStringLiteral("The network library could not start."));

    BodySink sink;
    char detail[CURL_ERROR_SIZE] = {};
    CURL *const h = curl.get();
    configure_fetch(h, checked.encoded, timeout, detail);
    curl_easy_setopt(h, CURLOPT_WRITEFUNCTION, append_body);
    curl_easy_setopt(h, CURLOPT_WRITEDATA, &sink);

    const CURLcode code = curl_easy_perform(h);
    if (sink.too_large)
        return LoadResult::failure(body_too_large_message());
    if (code != CURLE_OK)
        return LoadResult::failure(curl_failure(code, detail));

    const char *content_type = nullptr;
    curl_easy_getinfo(h, CURLINFO_CONTENT_TYPE, &content_type);
    return body_is_pdf(content_type, url) ? pdf_to_text(sink.body) : html_to_text(sink.body);
}

} // namespace zelvo

/*
 * Fetches an address in one blocking call and gives its text or the reason for the failure.
 * load_url checks the trimmed address and turns running out of memory into a failed result; fetch
 * then runs the transfer and picks the PDF or HTML reader for the body.
 */
#include "sources/fetch_setup.h"
#include "sources/loaders.h"

#include <curl/curl.h>

#include <memory>
#include <new>
#include <utility>

namespace zelvo {
namespace {

struct EasyDeleter
{
    void operator()(CURL *curl) const { curl_easy_cleanup(curl); }
};

LoadResult fetch(const QString &url, const CheckedUrl &checked, std::chrono::milliseconds timeout)
{
    if (const QString failed = init_curl(); !failed.isEmpty())
        return LoadResult::failure(failed);
    const std::unique_ptr<CURL, EasyDeleter> curl(curl_easy_init());
    if (!curl)
        return LoadResult::failure(QString::fromLatin1(PAGE_OUT_OF_MEMORY_MESSAGE));

    FetchBody body;
    // Starts zeroed, so fetch_failure reads an empty string when curl has written no message.
    char detail[CURL_ERROR_SIZE] = {};
    CURL *const h = curl.get();
    if (const QString failed = configure_fetch(h, checked.encoded, timeout, detail, body);
        !failed.isEmpty())
        return LoadResult::failure(failed);

    const CURLcode code = curl_easy_perform(h);
    if (const QString failed = fetch_failure(body, code, detail); !failed.isEmpty())
        return LoadResult::failure(failed);

    // Stays null when the reply names no content type. Otherwise curl owns the string, which is
    // valid only as long as the handle.
    const char *content_type = nullptr;
    curl_easy_getinfo(h, CURLINFO_CONTENT_TYPE, &content_type);
    const QByteArray bytes = std::move(body.bytes);
    return body_is_pdf(content_type, url) ? pdf_to_text(bytes) : html_to_text(bytes);
}

} // namespace

LoadResult load_url(const QString &url, std::chrono::milliseconds timeout)
{
    try {
        const CheckedUrl checked = check_url(url.trimmed());
        if (!checked.error.isEmpty())
            return LoadResult::failure(checked.error);
        return fetch(url, checked, timeout);
    } catch (const std::bad_alloc &) {
        return LoadResult::failure(QString::fromLatin1(PAGE_OUT_OF_MEMORY_MESSAGE));
    }
}

} // namespace zelvo

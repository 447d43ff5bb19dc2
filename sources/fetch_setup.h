#pragma once

// What the blocking and the event-driven fetch share: the check of the address, the options of
// the transfer and the choice of reader for the body, so that both behave alike.

#include <QByteArray>
#include <QString>

#include <chrono>

typedef void CURL;

namespace zelvo {

/// Bodies larger than this are refused, before and after decompression.
inline constexpr qint64 MAX_FETCH_BYTES = qint64(256) << 20;

/// The address as it goes on the wire; empty, with error set, when it may not be fetched.
struct CheckedUrl
{
    QByteArray encoded;
    QString error;
};

/// Checks a stripped address: http or https with a host, else the rejection or the URL
/// parser's own message.
CheckedUrl check_url(const QString &stripped);

/// Starts libcurl once for the process; its message when that failed, else empty.
QString init_curl();

/// Sets every option of one fetch of url on a fresh handle: protocols, redirects, TLS checks,
/// decompression, failure on an error status, the waits, the user agent. detail must hold
/// CURL_ERROR_SIZE bytes and live as long as the transfer.
void configure_fetch(CURL *curl, const QByteArray &url, std::chrono::milliseconds timeout,
                     char *detail);

/// libcurl's words for a failed transfer: the detail it wrote, else the code's description.
QString curl_failure(int code, const char *detail);

/// Whether a body with this Content-Type, fetched from this address as the user gave it, is
/// read as a PDF.
bool body_is_pdf(const char *content_type, const QString &url);

/// The message for a body larger than MAX_FETCH_BYTES.
QString body_too_large_message();

} // namespace zelvo

#pragma once

// The rules of a fetch apart from its driving: the check of the address, the options of the
// transfer, what its end means and the choice of reader for the body.

#include <QByteArray>
#include <QString>

#include <chrono>

typedef void CURL;

namespace zelvo {

/// The address as it goes on the wire; empty, with error set, when it may not be fetched.
struct CheckedUrl
{
    QByteArray encoded;
    QString error;
};

/// Checks a stripped address: http or https with a host, else URL_REJECTED_MESSAGE (also
/// for a text the URL parser refuses).
CheckedUrl check_url(const QString &stripped);

/// The body of one fetch as it arrives, held to MAX_INPUT_BYTES before and after
/// decompression.
struct FetchBody
{
    CURL *curl = nullptr;
    QByteArray bytes;
    bool too_large = false;
    bool too_large_decompressed = false;
    bool out_of_memory = false;
};

/// The slowest a fetch may go: fewer than bytes_per_second bytes a second, on average over
/// seconds, ends it (a server that never sends ends it sooner, when the fetch's time-out is
/// shorter).
struct SlowTransfer
{
    long bytes_per_second = 100;
    long seconds = 30;
};
/// What every fetch started from now on is held to.
SlowTransfer slow_transfer();
void set_slow_transfer(const SlowTransfer &slowest);

/// Starts libcurl once for the process; its message when that failed, else empty.
QString init_curl();

/// Sets every option of one fetch of url on a fresh handle: protocols, redirects, TLS checks,
/// decompression, failure on an error status, the waits, the user agent, and the callbacks
/// that gather the body into body (which must live as long as the transfer) and stop the
/// fetch once it goes beyond the bound. detail must hold CURL_ERROR_SIZE bytes and live as
/// long as the transfer. The message when an option could not be set, else empty.
QString configure_fetch(CURL *curl, const QByteArray &url, std::chrono::milliseconds timeout,
                        char *detail, FetchBody &body);

/// The message for a transfer that ended with code: the body's own trouble (too large, out of
/// memory) first, else libcurl's words, the detail it wrote or the code's description; empty
/// when the transfer succeeded.
QString fetch_failure(const FetchBody &body, int code, const char *detail);

/// Whether a body with this Content-Type, fetched from this address as the user gave it, is
/// read as a PDF.
bool body_is_pdf(const char *content_type, const QString &url);

/// The message for a body larger than MAX_INPUT_BYTES as sent, or once decompressed.
QString page_too_large_message(bool decompressed);

} // namespace zelvo

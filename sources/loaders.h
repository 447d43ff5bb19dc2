#pragma once

// The text sources: free functions without state that turn a web address, a PDF or a text
// file into plain text for the paste area. None of them touches a widget; each blocks until
// it is done and reports a failure as a message that can be shown to the user as it stands.

#include <QByteArrayView>
#include <QString>

#include <chrono>
#include <optional>
#include <utility>

namespace zelvo {

/// Sent as the User-Agent header of every fetch; the address after "+" is the program's
/// information page.
inline constexpr char USER_AGENT[] =
    "Mozilla/5.0 (compatible; ZelvoReader/1.0; +https://github.com/zelvo-reader/zelvo-reader) "
    "AppleWebKit/537.36 (KHTML, like Gecko)";

/// How long a fetch may wait for the network: for the connection, and then for each next
/// piece of the answer (this wait counted in whole seconds, at least one).
inline constexpr std::chrono::milliseconds URL_TIMEOUT = std::chrono::seconds(30);

/// The message for an address that is not a full http or https URL.
inline constexpr char URL_REJECTED_MESSAGE[] =
    "Please enter a full URL starting with http:// or https://";

/// What a loader gives: the text, or else a readable message that says why there is none.
struct LoadResult
{
    std::optional<QString> text;
    QString error;

    bool ok() const noexcept { return text.has_value(); }

    static LoadResult success(QString text) { return {std::move(text), {}}; }
    static LoadResult failure(QString message) { return {std::nullopt, std::move(message)}; }
};

/// Fetches a web page or an online PDF and gives its plain text. The address is stripped of
/// white space and must be an http or https URL with a host, else nothing is sent. Only http
/// and https are ever fetched, redirects included; the server's certificate is verified, and
/// an error status (4xx, 5xx) is a failure with libcurl's description of it. The body is read
/// as a PDF when the Content-Type contains "pdf" or the address (as given) ends in ".pdf",
/// both without regard to case, and as HTML otherwise.
LoadResult load_url(const QString &url, std::chrono::milliseconds timeout = URL_TIMEOUT);

/// The readable text of an HTML document given as its raw bytes, whose encoding is found from
/// the bytes themselves: every text piece outside script, style and noscript elements, the
/// title included, in document order, stripped, empty ones dropped, joined by line feeds.
LoadResult html_to_text(QByteArrayView html);

/// The text of the PDF file at path: the pages' texts in order, joined by two line feeds; a
/// document without pages gives the empty text. Fails with the system's message when the file
/// cannot be read, and with a readable message when it is no PDF, is damaged beyond repair or
/// is encrypted with a password.
LoadResult load_pdf(const QString &path);

/// The same as load_pdf for a PDF document held in memory; nothing is written to disk.
LoadResult pdf_to_text(QByteArrayView pdf);

/// The text of a text file: its bytes decoded as by decode_text_file. Fails only when the file
/// system does (missing file, a folder, denied access, a read error), with the operating
/// system's message and the path.
LoadResult read_text_file(const QString &path);

/// Bytes decoded as UTF-8 with a byte-order mark at the very start dropped, every maximal
/// subpart of an ill-formed sequence replaced by one U+FFFD, and CR LF and a lone CR turned
/// into LF. Never fails.
QString decode_text_file(QByteArrayView bytes);

} // namespace zelvo

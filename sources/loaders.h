#pragma once

// The text sources: free functions without state that turn a web address, a PDF or a text
// file into plain text for the paste area. None of them touches a widget; each blocks until
// it is done and reports a failure as a message that can be shown to the user as it stands.

#include "core/limits.h"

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

/// The messages for running out of memory while loading, one for each kind of source.
inline constexpr char PAGE_OUT_OF_MEMORY_MESSAGE[] =
    "There is not enough memory to load this page.";
inline constexpr char PDF_OUT_OF_MEMORY_MESSAGE[] = "There is not enough memory to read this PDF.";
inline constexpr char TEXT_OUT_OF_MEMORY_MESSAGE[] =
    "There is not enough memory to read this text file.";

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
/// both without regard to case, and as HTML otherwise. A body of more than MAX_INPUT_BYTES, as
/// it arrives or once decompressed, is a failure; the fetch stops as soon as it goes beyond.
LoadResult load_url(const QString &url, std::chrono::milliseconds timeout = URL_TIMEOUT);

/// The readable text of an HTML document given as its raw bytes. The encoding that the page
/// declares (a byte-order mark, or a meta charset in its first 64 KiB) is used; a page that
/// declares none is UTF-8 when its bytes are, and otherwise left to the parser. Every text piece
/// outside script, style and noscript elements, the title included, in document order, stripped,
/// empty ones dropped, joined by line feeds.
LoadResult html_to_text(QByteArrayView html);

/// The text of the PDF file at path: the pages' texts in order, joined by two line feeds; a
/// document without pages gives the empty text. Fails with the system's message when the file
/// cannot be read, without reading when it is no regular file or larger than MAX_INPUT_BYTES,
/// and with a readable message when it is no PDF, is damaged beyond repair, is encrypted with
/// a password or its text grows beyond MAX_INPUT_BYTES UTF-16 units.
LoadResult load_pdf(const QString &path);

/// The same as load_pdf for a PDF document held in memory; nothing is written to disk.
LoadResult pdf_to_text(QByteArrayView pdf);

/// The text of a text file: its bytes decoded as by decode_text_file. Fails when the file
/// system does (missing file, a folder, denied access, a read error), with the operating
/// system's message and the path, and without reading when the path is no regular file (a
/// named pipe, a device) or the file is larger than MAX_INPUT_BYTES. Running out of memory
/// fails with TEXT_OUT_OF_MEMORY_MESSAGE.
LoadResult read_text_file(const QString &path);

/// Bytes decoded as UTF-8 with a byte-order mark at the very start dropped, every maximal
/// subpart of an ill-formed sequence replaced by one U+FFFD, and CR LF and a lone CR turned
/// into LF. Never fails.
QString decode_text_file(QByteArrayView bytes);

} // namespace zelvo

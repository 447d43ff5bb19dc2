#include "sources/open_source.h"

#include "sources/regular_file.h"

#include <QRegularExpression>
#include <QUrl>

#include <cerrno>
#include <cstdint>
#include <limits>
#include <optional>
#include <unistd.h>

namespace zelvo {

namespace {

constexpr char PDF_SIGNATURE[] = "%PDF-";

} // namespace

bool has_pdf_signature(QByteArrayView head) noexcept
{
    return head.startsWith(QByteArrayView(PDF_SIGNATURE));
}

bool file_has_pdf_signature(const QString &path)
{
    // Through the one regular-file check, so that a named pipe or a device is never waited on;
    // what is refused here goes to the text loader, which says why.
    QString error;
    const std::optional<RegularFile> opened =
        open_regular_file(path, std::numeric_limits<std::int64_t>::max(), error);
    if (!opened)
        return false;
    char head[sizeof PDF_SIGNATURE - 1];
    qsizetype filled = 0;
    while (filled < qsizetype(sizeof head)) {
        const ssize_t n = ::read(opened->file.fd(), head + filled, sizeof head - filled);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        filled += n;
    }
    return has_pdf_signature(QByteArrayView(head, filled));
}

QString url_too_long_message(qsizetype length, qsizetype limit)
{
    return QStringLiteral(
               "This address is too long: it has %1 characters, and at most %2 are taken.")
        .arg(length)
        .arg(limit);
}

SourceRef source_for_argument(const QString &argument)
{
    static const QRegularExpression file_url(QStringLiteral("^file:"),
                                             QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression scheme_address(QStringLiteral("^[A-Za-z][A-Za-z0-9+.-]*://"));
    if (file_url.match(argument).hasMatch()) {
        QUrl url(argument);
        // RFC 8089 lets "localhost" stand for this machine; Qt would read it as a share.
        if (url.host().compare(QStringLiteral("localhost"), Qt::CaseInsensitive) == 0)
            url.setHost(QString());
        if (url.isLocalFile())
            return {SourceRef::Kind::File, url.toLocalFile()};
    }
    if (scheme_address.match(argument).hasMatch())
        return {SourceRef::Kind::Url, argument};
    return {SourceRef::Kind::File, argument};
}

} // namespace zelvo

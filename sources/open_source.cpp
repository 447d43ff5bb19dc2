#include "sources/open_source.h"

#include "sources/epub_book.h"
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

/// The first size bytes of the file at path (fewer when it is shorter); no value when it is no
/// regular file or cannot be read.
std::optional<QByteArray> file_head(const QString &path, qsizetype size)
{
    // Through the one regular-file check, so that a named pipe or a device is never waited on;
    // what is refused here goes to the text loader, which says why.
    QString error;
    const std::optional<RegularFile> opened =
        open_regular_file(path, std::numeric_limits<std::int64_t>::max(), error);
    if (!opened)
        return std::nullopt;
    QByteArray head(size, Qt::Uninitialized);
    qsizetype filled = 0;
    while (filled < size) {
        const ssize_t n = ::read(opened->file.fd(), head.data() + filled, size_t(size - filled));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        filled += n;
    }
    head.truncate(filled);
    return head;
}

} // namespace

bool has_pdf_signature(QByteArrayView head) noexcept
{
    return head.startsWith(QByteArrayView(PDF_SIGNATURE));
}

bool file_has_pdf_signature(const QString &path)
{
    const std::optional<QByteArray> head = file_head(path, sizeof PDF_SIGNATURE - 1);
    return head && has_pdf_signature(*head);
}

bool file_is_epub(const QString &path)
{
    // The mimetype entry's header, name and content, with room for an extra field.
    const std::optional<QByteArray> head = file_head(path, 256);
    if (!head || has_pdf_signature(*head))
        return false;
    return has_epub_signature(*head) || path.endsWith(QLatin1String(".epub"), Qt::CaseInsensitive);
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

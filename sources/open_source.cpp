#include "sources/open_source.h"

#include <QFile>
#include <QRegularExpression>
#include <QUrl>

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
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    return has_pdf_signature(file.read(qint64(sizeof PDF_SIGNATURE - 1)));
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

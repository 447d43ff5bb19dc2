#pragma once

// Which loader a file or address given from outside (the command line, a drop, the one
// open dialog) goes to.

#include <QByteArrayView>
#include <QString>

namespace zelvo {

/// Whether bytes begin with the PDF signature "%PDF-".
bool has_pdf_signature(QByteArrayView head) noexcept;

/// Whether the file at path begins with the PDF signature, read only once open_regular_file
/// has found a regular file there. False when it cannot be read or is no regular file (a named
/// pipe, a device): the text loader then says why.
bool file_has_pdf_signature(const QString &path);

/// Whether the file at path is to be read as an EPUB book: it begins as an EPUB container does
/// (has_epub_signature), or it is named "*.epub" and is no PDF, so that a damaged book is told
/// as one. Checked as file_has_pdf_signature checks.
bool file_is_epub(const QString &path);

/// The longest web address taken from outside, in characters: what the URL field holds.
inline constexpr int MAX_URL_CHARACTERS = 32767;

/// Why an address of length characters is refused when at most limit are taken.
QString url_too_long_message(qsizetype length, qsizetype limit);

/// A source named from outside: a web address for the web loader, or a local file.
struct SourceRef
{
    enum class Kind {
        Url,
        File,
    };
    Kind kind;
    QString where;
};

/// What a command-line argument names. "file:" URLs (as desktops pass them) name the local
/// file, percent escapes decoded; any other text that starts with a scheme and "://" is a web
/// address, left to the web loader to accept or refuse; everything else is a local path.
SourceRef source_for_argument(const QString &argument);

} // namespace zelvo

#pragma once

// What the loads of outside text share: their result, their messages, and the free functions
// without state that turn the bytes of a web page, a PDF or a text file into plain text for the
// paste area. None of them touches a widget; a failure is a message that can be shown to the
// user as it stands. The loads themselves are jobs (load_job.h).

#include "core/limits.h"
#include "core/text_marks.h"

#include <QByteArrayView>
#include <QString>

#include <chrono>
#include <optional>
#include <utility>
#include <vector>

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

/// What a load gives: the text, or else a readable message that says why there is none. A book
/// also gives the title and author its metadata names, where it names them, and its chapters;
/// a PDF where its pages start.
struct LoadResult
{
    std::optional<QString> text;
    QString error;
    QString title;
    QString author;
    /// A book's chapters, where its text says where they start.
    std::vector<TextMark> chapters;
    /// Where each page of a PDF starts in the text, in UTF-16 units.
    std::vector<qsizetype> page_starts;
    /// Where the blocks of a web page or a book end, in UTF-16 units, in order: paragraph ends
    /// that the text's own line feeds do not show (each of its text pieces is a line).
    std::vector<qsizetype> paragraph_ends;

    bool ok() const noexcept { return text.has_value(); }

    static LoadResult success(QString text)
    {
        LoadResult result;
        result.text = std::move(text);
        return result;
    }
    static LoadResult failure(QString message)
    {
        LoadResult result;
        result.error = std::move(message);
        return result;
    }
};

/// The readable text of an HTML document given as its raw bytes. The encoding that the page
/// declares (a byte-order mark, or a meta charset in its first 64 KiB) is used; a page that
/// declares none is UTF-8 when its bytes are, and otherwise left to the parser. Every text piece
/// outside script, style and noscript elements, the title included, in document order, stripped,
/// empty ones dropped, joined by line feeds.
LoadResult html_to_text(QByteArrayView html);

/// The page's text as "Clean Up Text" gives it: the page's article (see html_article.cpp) with
/// the title as its first line, or the whole page's text as html_to_text gives it when no part
/// stands out as the article; then clean_up_words with the dictionary of the page's language.
LoadResult html_to_clean_text(QByteArrayView html);

/// The text of a PDF document held in memory: the pages' texts in order, joined by two line
/// feeds; a document without pages gives the empty text. Fails with a readable message when it
/// is no PDF, is damaged beyond repair, is encrypted with a password or its text grows beyond
/// MAX_INPUT_BYTES UTF-16 units. Nothing is written to disk. With clean, the pages' lines are
/// rebuilt from the words' positions and their furniture is dropped (join_without_furniture);
/// the words themselves are left to clean_up_text.
LoadResult pdf_to_text(QByteArrayView pdf, bool clean = false);

/// Text as "Clean Up Text" gives it from any loader: clean_up_words with the dictionary of
/// the given language (English when empty or not installed).
/// Offsets given in places move with the text, as clean_up_words moves them.
QString clean_up_text(QStringView text, const QString &language = {},
                      std::vector<qsizetype> *places = nullptr);
/// The same for a text with block ends in it (offsets, in order): each stretch between two marks is
/// cleaned on its own, so that nothing is joined across a mark, and the marks are moved to
/// where their places are in the cleaned text.
QString clean_up_blocks(QStringView text, std::vector<qsizetype> &ends, const QString &language);

/// Bytes decoded as UTF-8 with a byte-order mark at the very start dropped, every maximal
/// subpart of an ill-formed sequence replaced by one U+FFFD, and CR LF and a lone CR turned
/// into LF; or as UTF-16 or UTF-32 when they begin with its byte-order mark, or as UTF-16 when
/// every other byte of their start is zero (see TextFileDecoder). Never fails.
QString decode_text_file(QByteArrayView bytes);

} // namespace zelvo

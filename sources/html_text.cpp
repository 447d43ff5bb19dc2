#include "sources/html_encoding.h"
#include "sources/loaders.h"

#include "core/text_space.h"
#include "core/tokenizer.h"
#include "core/utf8.h"

#include <QStringDecoder>

#include <libxml/HTMLparser.h>
#include <libxml/xmlerror.h>

#include <algorithm>
#include <climits>
#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace zelvo {
namespace {

bool is_dropped_element(const char *name)
{
    // The HTML parser gives element names in lower case.
    return name && (std::strcmp(name, "script") == 0 || std::strcmp(name, "style") == 0 ||
                    std::strcmp(name, "noscript") == 0);
}

/// Appends the text piece stripped of white space at both ends (the same white space that
/// separates words), after a line feed unless it is the first; empty pieces add nothing. Gives
/// the number of line feeds appended.
qsizetype append_stripped(std::string &out, const unsigned char *begin, const unsigned char *end)
{
    const std::string_view piece = trim_token_space(
        std::string_view(reinterpret_cast<const char *>(begin), std::size_t(end - begin)));
    if (piece.empty())
        return 0;
    const bool first = out.empty();
    if (!first)
        out += '\n';
    out.append(piece);
    return (first ? 0 : 1) + qsizetype(std::count(piece.begin(), piece.end(), '\n'));
}

/// Elements whose start and end are the ends of paragraphs, where the text's line feeds, one
/// for every text piece, do not tell.
bool is_block_element(const char *name)
{
    static constexpr std::string_view blocks[] = {
        "address", "article", "aside",    "blockquote", "caption", "dd",     "details", "div",
        "dl",      "dt",      "fieldset", "figcaption", "figure",  "footer", "form",    "h1",
        "h2",      "h3",      "h4",       "h5",         "h6",      "header", "hr",      "legend",
        "li",      "main",    "nav",      "ol",         "p",       "pre",    "section", "summary",
        "table",   "title",   "tr",       "ul"};
    return name && std::find(std::begin(blocks), std::end(blocks), std::string_view(name)) !=
                       std::end(blocks);
}

bool starts_with_byte_order_mark(QByteArrayView bytes)
{
    return bytes.startsWith("\xEF\xBB\xBF") || bytes.startsWith("\xFE\xFF") ||
           bytes.startsWith("\xFF\xFE");
}

/// How far a page's declaration of its encoding is looked for.
constexpr qsizetype DECLARATION_SCAN_BYTES = 64 * 1024;

bool is_html_space(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f';
}

char ascii_lower(char c)
{
    return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c;
}

/// Where needle (lower case) starts in hay from position from on, without regard to ASCII case.
qsizetype find_folded(QByteArrayView hay, std::string_view needle, qsizetype from)
{
    for (qsizetype i = from; i + qsizetype(needle.size()) <= hay.size(); ++i) {
        qsizetype k = 0;
        while (k < qsizetype(needle.size()) && ascii_lower(hay[i + k]) == needle[std::size_t(k)])
            ++k;
        if (k == qsizetype(needle.size()))
            return i;
    }
    return -1;
}

/// The charset that a meta element declares, either as <meta charset="..."> or in the content
/// of <meta http-equiv="Content-Type" content="text/html; charset=...">: the first one within
/// the page's first 64 KiB. Empty when there is none.
std::string declared_charset(QByteArrayView html)
{
    const QByteArrayView head = html.first(std::min(html.size(), DECLARATION_SCAN_BYTES));
    for (qsizetype at = find_folded(head, "<meta", 0); at >= 0;
         at = find_folded(head, "<meta", at + 5)) {
        qsizetype end = head.indexOf('>', at);
        if (end < 0)
            end = head.size();
        const QByteArrayView tag = head.sliced(at, end - at);
        for (qsizetype c = find_folded(tag, "charset", 0); c >= 0;
             c = find_folded(tag, "charset", c + 7)) {
            qsizetype i = c + 7;
            while (i < tag.size() && is_html_space(tag[i]))
                ++i;
            if (i >= tag.size() || tag[i] != '=')
                continue;
            ++i;
            while (i < tag.size() && is_html_space(tag[i]))
                ++i;
            if (i < tag.size() && (tag[i] == '"' || tag[i] == '\''))
                ++i;
            const qsizetype first = i;
            while (i < tag.size() && !is_html_space(tag[i]) && tag[i] != '"' && tag[i] != '\'' &&
                   tag[i] != ';' && tag[i] != '/')
                ++i;
            if (i > first)
                return std::string(tag.sliced(first, i - first).toByteArray().toStdString());
        }
    }
    return {};
}

/// True when the bytes hold something beyond ASCII and all of them are well-formed UTF-8.
bool is_utf8_beyond_ascii(QByteArrayView bytes)
{
    const auto beyond = std::find_if(bytes.begin(), bytes.end(),
                                     [](char c) { return static_cast<unsigned char>(c) >= 0x80; });
    return beyond != bytes.end() && is_well_formed_utf8(bytes.sliced(beyond - bytes.begin()));
}

void ignore_message(void *, const char *, ...) {}

/// Gathers the text while the parser reads: what the parser would put into one text node of
/// the document tree (a run of character data between two tags, comments or instructions;
/// a doctype belongs to the document, not to the element, and does not end the run) becomes
/// one piece. Elements to drop and all they hold are skipped as they are read, which
/// gives the same text as building the tree and removing them, at a third of the cost.
struct TextCollector
{
    std::string text;
    std::string piece;
    int open_elements = 0;
    int hidden_depth = 0;
    /// Line feeds in the text so far.
    qsizetype line_feeds = 0;
    /// For every block that ends with text before it, how many line feeds precede its end.
    std::vector<qsizetype> block_ends;

    void flush()
    {
        line_feeds +=
            append_stripped(text, reinterpret_cast<const unsigned char *>(piece.data()),
                            reinterpret_cast<const unsigned char *>(piece.data() + piece.size()));
        piece.clear();
    }
    void end_block(const xmlChar *name)
    {
        if (!text.empty() && is_block_element(reinterpret_cast<const char *>(name)) &&
            (block_ends.empty() || block_ends.back() != line_feeds))
            block_ends.push_back(line_feeds);
    }

    static TextCollector &of(void *context)
    {
        return *static_cast<TextCollector *>(static_cast<htmlParserCtxt *>(context)->_private);
    }
    static void on_start(void *context, const xmlChar *name, const xmlChar **)
    {
        TextCollector &c = of(context);
        c.flush();
        c.end_block(name);
        ++c.open_elements;
        if (c.hidden_depth > 0 || is_dropped_element(reinterpret_cast<const char *>(name)))
            ++c.hidden_depth;
    }
    static void on_end(void *context, const xmlChar *name)
    {
        TextCollector &c = of(context);
        c.flush();
        c.end_block(name);
        if (c.open_elements > 0)
            --c.open_elements;
        if (c.hidden_depth > 0)
            --c.hidden_depth;
    }
    static void on_text(void *context, const xmlChar *text, int length)
    {
        // Character data outside every element has no place in the tree and is dropped there.
        TextCollector &c = of(context);
        if (c.open_elements > 0 && c.hidden_depth == 0)
            c.piece.append(reinterpret_cast<const char *>(text), std::size_t(length));
    }
    static void on_other_node(void *context, const xmlChar *, const xmlChar *)
    {
        of(context).flush();
    }
    static void on_comment(void *context, const xmlChar *) { of(context).flush(); }
};

struct ContextDeleter
{
    void operator()(htmlParserCtxt *context) const { htmlFreeParserCtxt(context); }
};

/// Parses the bytes in the given encoding (none: the parser finds it) and gives the text, and
/// where its blocks end as counts of the line feeds before each end.
std::optional<std::string> parse_text(htmlParserCtxt *context, QByteArrayView html,
                                      const char *encoding, std::vector<qsizetype> &block_ends)
{
    // No tree is built: only these events are handled.
    htmlSAXHandler events{};
    events.startElement = TextCollector::on_start;
    events.endElement = TextCollector::on_end;
    events.characters = TextCollector::on_text;
    events.ignorableWhitespace = TextCollector::on_text;
    events.cdataBlock = TextCollector::on_text;
    events.comment = TextCollector::on_comment;
    events.processingInstruction = TextCollector::on_other_node;
    *context->sax = events;
    TextCollector collector;
    context->_private = &collector;
    htmlCtxtReadMemory(context, html.data(), int(html.size()), nullptr, encoding,
                       HTML_PARSE_RECOVER | HTML_PARSE_NONET | HTML_PARSE_NOERROR |
                           HTML_PARSE_NOWARNING);
    context->_private = nullptr;
    if (context->errNo == XML_ERR_NO_MEMORY)
        return std::nullopt;
    collector.flush();
    block_ends = std::move(collector.block_ends);
    return std::move(collector.text);
}

/// Where each block ends in the text, in UTF-16 units, from the count of line feeds before it:
/// at the line feed that follows it, or at the end.
std::vector<qsizetype> block_end_offsets(const QString &text,
                                         const std::vector<qsizetype> &line_feeds_before)
{
    std::vector<qsizetype> offsets;
    offsets.reserve(line_feeds_before.size());
    auto next = line_feeds_before.begin();
    qsizetype seen = 0;
    for (qsizetype i = 0; i < text.size() && next != line_feeds_before.end(); ++i) {
        if (text[i] != u'\n')
            continue;
        for (; next != line_feeds_before.end() && *next == seen; ++next)
            offsets.push_back(i);
        ++seen;
    }
    if (next != line_feeds_before.end())
        offsets.push_back(text.size());
    return offsets;
}

} // namespace

std::string html_encoding(QByteArrayView html)
{
    std::string encoding;
    if (!starts_with_byte_order_mark(html)) {
        encoding = declared_charset(html);
        if (encoding.empty() && is_utf8_beyond_ascii(html))
            encoding = "UTF-8";
    }
    return encoding;
}

LoadResult html_to_text(QByteArrayView html)
{
    static const bool initialised = (xmlInitParser(), true);
    (void)initialised;
    if (html.size() > INT_MAX)
        return LoadResult::failure(
            QStringLiteral("The page is too large to be read (%1 bytes).").arg(html.size()));

    // Messages that have no parser context (encoding conversion) would go to the console;
    // this thread's generic handler keeps them quiet for the length of the parse.
    const xmlGenericErrorFunc old_handler = xmlGenericError;
    void *const old_context = xmlGenericErrorContext;
    xmlSetGenericErrorFunc(nullptr, ignore_message);
    struct RestoreHandler
    {
        xmlGenericErrorFunc handler;
        void *context;
        ~RestoreHandler() { xmlSetGenericErrorFunc(context, handler); }
    } restore{old_handler, old_context};

    const std::unique_ptr<htmlParserCtxt, ContextDeleter> context(htmlNewParserCtxt());
    if (!context || !context->sax)
        return LoadResult::failure(QStringLiteral("Out of memory while reading the page."));
    // The encoding is found from the bytes. A page that declares one is read in it: a
    // byte-order mark the parser finds itself; a meta charset is handed to it, so that it
    // holds from the first byte (the parser would switch only on meeting the tag, and would
    // read non-ASCII bytes of a title above it otherwise). A page that declares nothing and
    // whose bytes beyond ASCII are all well-formed UTF-8 is UTF-8: text in a legacy encoding
    // practically never forms such sequences. Otherwise the parser falls back to Latin-1.
    const std::string encoding = html_encoding(html);
    std::vector<qsizetype> block_ends;
    const std::optional<std::string> text =
        parse_text(context.get(), html, encoding.empty() ? nullptr : encoding.c_str(), block_ends);
    if (!text) {
        const xmlError *error = xmlCtxtGetLastError(context.get());
        const QString message =
            error && error->message ? QString::fromUtf8(error->message).trimmed() : QString();
        return LoadResult::failure(
            message.isEmpty() ? QStringLiteral("The page could not be read as HTML.") : message);
    }
    // QString::fromUtf8 would drop a U+FEFF at the very start; the page's text keeps it.
    // Stateless: a broken sequence at the very end becomes U+FFFD instead of being held back
    // for input that never comes.
    QStringDecoder decode(QStringDecoder::Utf8, QStringDecoder::Flag::ConvertInitialBom |
                                                    QStringDecoder::Flag::Stateless);
    LoadResult result = LoadResult::success(decode(QByteArrayView(*text)));
    result.paragraph_ends = block_end_offsets(*result.text, block_ends);
    return result;
}

} // namespace zelvo

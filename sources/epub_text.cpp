#include "sources/epub_book.h"

#include "core/limits.h"
#include "sources/loaders.h"

#include <QRegularExpression>
#include <QStringDecoder>
#include <QUrl>

#include <libxml/parser.h>
#include <libxml/tree.h>
#include <zip.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace zelvo {
namespace {

// ---- the zip container ------------------------------------------------------------------

struct ZipCloser
{
    void operator()(zip_t *zip) const { zip_discard(zip); }
};
struct ZipFileCloser
{
    void operator()(zip_file_t *file) const { zip_fclose(file); }
};

QString libzip_words(zip_error_t *error)
{
    return QString::fromUtf8(zip_error_strerror(error));
}

/// The book's zip, opened over the bytes it borrows, with its bounds checked from the central
/// directory: what every entry says of itself is checked again as it is read.
class Container
{
public:
    bool open(QByteArrayView bytes, QString &error)
    {
        zip_error_t zerror;
        zip_error_init(&zerror);
        zip_source_t *source =
            zip_source_buffer_create(bytes.data(), zip_uint64_t(bytes.size()), 0, &zerror);
        if (!source) {
            error = QString::fromLatin1(EPUB_OUT_OF_MEMORY_MESSAGE);
            zip_error_fini(&zerror);
            return false;
        }
        m_zip.reset(zip_open_from_source(source, ZIP_RDONLY | ZIP_CHECKCONS, &zerror));
        if (!m_zip) {
            zip_source_free(source);
            error = QStringLiteral("This is not an EPUB book, or it is damaged: its zip archive "
                                   "cannot be read (%1).")
                        .arg(libzip_words(&zerror));
            zip_error_fini(&zerror);
            return false;
        }
        zip_error_fini(&zerror);
        const zip_int64_t entries = zip_get_num_entries(m_zip.get(), 0);
        if (entries > EPUB_MAX_ENTRIES) {
            error = QStringLiteral("This book holds more than %L1 files, so it is not read.")
                        .arg(EPUB_MAX_ENTRIES);
            return false;
        }
        std::uint64_t total = 0;
        for (zip_int64_t i = 0; i < entries; ++i) {
            zip_stat_t stat;
            zip_stat_init(&stat);
            if (zip_stat_index(m_zip.get(), zip_uint64_t(i), 0, &stat) != 0)
                continue;
            if (stat.valid & ZIP_STAT_SIZE)
                total += stat.size;
            if (total > std::uint64_t(MAX_INPUT_BYTES)) {
                error = too_large_message();
                return false;
            }
        }
        return true;
    }

    bool has(const QString &name) const
    {
        return zip_name_locate(m_zip.get(), name.toUtf8().constData(), 0) >= 0;
    }

    /// The entry's bytes; no value, with error set, when it is missing or breaks a bound.
    std::optional<QByteArray> read(const QString &name, QString &error) const
    {
        const zip_int64_t index = zip_name_locate(m_zip.get(), name.toUtf8().constData(), 0);
        if (index < 0) {
            error = QStringLiteral("This book is damaged: the file %1 that it names is missing.")
                        .arg(name);
            return std::nullopt;
        }
        zip_stat_t stat;
        zip_stat_init(&stat);
        if (zip_stat_index(m_zip.get(), zip_uint64_t(index), 0, &stat) != 0 ||
            !(stat.valid & ZIP_STAT_SIZE)) {
            error = damaged_entry_message(name, libzip_words(zip_get_error(m_zip.get())));
            return std::nullopt;
        }
        if (stat.size > std::uint64_t(MAX_INPUT_BYTES)) {
            error = too_large_message();
            return std::nullopt;
        }
        const bool compressed =
            !(stat.valid & ZIP_STAT_COMP_METHOD) || stat.comp_method != ZIP_CM_STORE;
        if (compressed && (stat.valid & ZIP_STAT_COMP_SIZE) &&
            stat.size > stat.comp_size * std::uint64_t(EPUB_MAX_COMPRESSION_RATIO)) {
            error = QStringLiteral("The file %1 in this book is compressed more than %2 to 1, "
                                   "as only a zip bomb is, so the book is not read.")
                        .arg(name)
                        .arg(EPUB_MAX_COMPRESSION_RATIO);
            return std::nullopt;
        }
        const std::unique_ptr<zip_file_t, ZipFileCloser> file(
            zip_fopen_index(m_zip.get(), zip_uint64_t(index), 0));
        if (!file) {
            error = damaged_entry_message(name, libzip_words(zip_get_error(m_zip.get())));
            return std::nullopt;
        }
        QByteArray bytes(qsizetype(stat.size), Qt::Uninitialized);
        qsizetype filled = 0;
        while (filled < bytes.size()) {
            const zip_int64_t n =
                zip_fread(file.get(), bytes.data() + filled, zip_uint64_t(bytes.size() - filled));
            if (n < 0) {
                error = damaged_entry_message(name, libzip_words(zip_file_get_error(file.get())));
                return std::nullopt;
            }
            if (n == 0)
                break;
            filled += qsizetype(n);
        }
        // The directory's size is a claim: a byte beyond it means the entry lies about itself.
        char beyond = 0;
        const zip_int64_t more = zip_fread(file.get(), &beyond, 1);
        if (more > 0) {
            error = QStringLiteral("The file %1 in this book inflates to more than the size its "
                                   "archive declares, so the book is not read.")
                        .arg(name);
            return std::nullopt;
        }
        if (more < 0 || filled < bytes.size()) {
            error = damaged_entry_message(name, libzip_words(zip_file_get_error(file.get())));
            return std::nullopt;
        }
        return bytes;
    }

    static QString too_large_message()
    {
        return QStringLiteral("This book is larger than %1 once unpacked, so it is not read.")
            .arg(QString::fromLatin1(MAX_INPUT_WORDS));
    }

private:
    static QString damaged_entry_message(const QString &name, const QString &detail)
    {
        return QStringLiteral("This book is damaged: the file %1 cannot be read (%2).")
            .arg(name, detail);
    }

    std::unique_ptr<zip_t, ZipCloser> m_zip;
};

// ---- the package's XML documents --------------------------------------------------------

struct DocFreer
{
    void operator()(xmlDoc *doc) const { xmlFreeDoc(doc); }
};
using XmlDoc = std::unique_ptr<xmlDoc, DocFreer>;

void ignore_message(void *, const char *, ...) {}

XmlDoc parse_xml(const QByteArray &bytes)
{
    // No network, no external entities, no DTD loaded: the book is all there is.
    return XmlDoc(xmlReadMemory(bytes.constData(), int(bytes.size()), nullptr, nullptr,
                                XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING |
                                    XML_PARSE_RECOVER));
}

bool named(const xmlNode *node, const char *local)
{
    return node && node->type == XML_ELEMENT_NODE &&
           std::strcmp(reinterpret_cast<const char *>(node->name), local) == 0;
}

/// The attribute of that local name, in whatever namespace.
QString attribute(const xmlNode *node, const char *local)
{
    for (const xmlAttr *a = node->properties; a; a = a->next) {
        if (std::strcmp(reinterpret_cast<const char *>(a->name), local) != 0)
            continue;
        xmlChar *value = xmlNodeListGetString(node->doc, a->children, 1);
        QString text = QString::fromUtf8(reinterpret_cast<const char *>(value));
        xmlFree(value);
        return text;
    }
    return {};
}

QString text_of(const xmlNode *node)
{
    xmlChar *content = xmlNodeGetContent(node);
    QString text = QString::fromUtf8(reinterpret_cast<const char *>(content)).simplified();
    xmlFree(content);
    return text;
}

/// The elements of that local name under node, at any depth, in document order.
void find_all(const xmlNode *node, const char *local, std::vector<const xmlNode *> &found)
{
    for (const xmlNode *child = node ? node->children : nullptr; child; child = child->next) {
        if (named(child, local))
            found.push_back(child);
        find_all(child, local, found);
    }
}

const xmlNode *find_first(const xmlNode *node, const char *local)
{
    std::vector<const xmlNode *> found;
    find_all(node, local, found);
    return found.empty() ? nullptr : found.front();
}

/// The entry that href names from the directory base ("" or ending in "/"), without its
/// fragment, its percent escapes decoded, its "." and ".." steps taken.
QString resolve(const QString &base, const QString &href)
{
    QString path = href.section(QLatin1Char('#'), 0, 0);
    path = QUrl::fromPercentEncoding(path.toUtf8());
    path = path.startsWith(QLatin1Char('/')) ? path.mid(1) : base + path;
    QStringList steps;
    for (const QString &step : path.split(QLatin1Char('/'))) {
        if (step.isEmpty() || step == QLatin1String("."))
            continue;
        if (step == QLatin1String("..")) {
            if (!steps.isEmpty())
                steps.removeLast();
            continue;
        }
        steps << step;
    }
    return steps.join(QLatin1Char('/'));
}

QString directory_of(const QString &path)
{
    const qsizetype slash = path.lastIndexOf(QLatin1Char('/'));
    return slash < 0 ? QString() : path.left(slash + 1);
}

struct ManifestItem
{
    QString path;
    QString media_type;
    QString properties;
};

struct Package
{
    QString title;
    QString author;
    std::map<QString, ManifestItem> manifest;
    /// The spine's documents in reading order, those marked linear="no" last.
    std::vector<QString> spine;
    /// The spine's toc attribute: the NCX's manifest id.
    QString ncx_id;
};

// ---- content documents ------------------------------------------------------------------

/// The encoding that an XML declaration at the very start names; empty when none.
QByteArray xml_declared_encoding(QByteArrayView bytes)
{
    if (!bytes.startsWith("<?xml"))
        return {};
    const qsizetype end = bytes.indexOf("?>");
    const QByteArrayView declaration =
        bytes.first(end < 0 ? std::min<qsizetype>(bytes.size(), 256) : end);
    const qsizetype at = declaration.indexOf("encoding");
    if (at < 0)
        return {};
    qsizetype i = at + 8;
    while (i < declaration.size() && (declaration[i] == ' ' || declaration[i] == '='))
        ++i;
    if (i >= declaration.size() || (declaration[i] != '"' && declaration[i] != '\''))
        return {};
    const char quote = declaration[i];
    const qsizetype close = declaration.indexOf(quote, i + 1);
    return close < 0 ? QByteArray() : declaration.sliced(i + 1, close - i - 1).toByteArray();
}

/// The document as text, in the encoding its byte-order mark, XML declaration or meta charset
/// names, UTF-8 (the default of XHTML) when none does.
QString decode_document(QByteArrayView bytes)
{
    if (const auto mark = QStringConverter::encodingForData(bytes)) {
        QStringDecoder decode(*mark);
        return decode(bytes);
    }
    const QByteArray declared = xml_declared_encoding(bytes);
    if (!declared.isEmpty()) {
        QStringDecoder decode(declared.constData());
        if (decode.isValid())
            return decode(bytes);
    }
    QStringDecoder from_html = QStringDecoder::decoderForHtml(bytes);
    if (from_html.isValid())
        return from_html(bytes);
    QStringDecoder utf8(QStringDecoder::Utf8);
    return utf8(bytes);
}

/// The part of a content document that holds its words: from its body on. A head, and the
/// title in it, would have every chapter's name read before it a second time.
QByteArray body_as_utf8_html(const QString &document)
{
    static const QRegularExpression body(QStringLiteral("<body[\\s>/]"),
                                         QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression head(QStringLiteral("<head[\\s>][\\s\\S]*?</head\\s*>"),
                                         QRegularExpression::CaseInsensitiveOption);
    const QRegularExpressionMatch at = body.match(document);
    QString part = at.hasMatch() ? document.mid(at.capturedStart()) : document;
    if (!at.hasMatch())
        part.remove(head);
    // Decoded already: the HTML reader is told so before anything else.
    return QByteArrayLiteral("<meta charset=\"utf-8\">") + part.toUtf8();
}

bool shows_pictures(QByteArrayView bytes)
{
    static const QRegularExpression picture(QStringLiteral("<(img|image|svg)[\\s>/]"),
                                            QRegularExpression::CaseInsensitiveOption);
    return picture.match(QString::fromLatin1(bytes)).hasMatch();
}

// ---- the table of contents --------------------------------------------------------------

/// Where each document's text starts in the book's text.
using DocumentStarts = std::map<QString, qsizetype>;

/// The first child element of that local name.
const xmlNode *child_named(const xmlNode *node, const char *local)
{
    for (const xmlNode *child = node ? node->children : nullptr; child; child = child->next)
        if (named(child, local))
            return child;
    return nullptr;
}

void add_mark(std::vector<TextMark> &marks, const DocumentStarts &starts, const QString &base,
              const QString &href, const QString &title, int level)
{
    const auto start = starts.find(resolve(base, href));
    if (start != starts.end() && !title.isEmpty())
        marks.push_back({title, level, start->second});
}

/// The entries of a navigation document's list, depth first.
void nav_entries(const xmlNode *list, int level, const DocumentStarts &starts, const QString &base,
                 std::vector<TextMark> &marks)
{
    for (const xmlNode *item = list ? list->children : nullptr; item; item = item->next) {
        if (!named(item, "li"))
            continue;
        const xmlNode *label = child_named(item, "a");
        if (!label)
            label = child_named(item, "span");
        if (label)
            add_mark(marks, starts, base, attribute(label, "href"), text_of(label), level);
        nav_entries(child_named(item, "ol"), level + 1, starts, base, marks);
    }
}

void ncx_entries(const xmlNode *parent, int level, const DocumentStarts &starts,
                 const QString &base, std::vector<TextMark> &marks)
{
    for (const xmlNode *point = parent ? parent->children : nullptr; point; point = point->next) {
        if (!named(point, "navPoint"))
            continue;
        const xmlNode *label = child_named(point, "navLabel");
        const xmlNode *content = child_named(point, "content");
        if (label && content)
            add_mark(marks, starts, base, attribute(content, "src"), text_of(label), level);
        ncx_entries(point, level + 1, starts, base, marks);
    }
}

/// The book's table of contents; empty when it has none that names a document of the spine.
std::vector<TextMark> table_of_contents(const Container &zip, const Package &package,
                                        const DocumentStarts &starts)
{
    std::vector<TextMark> marks;
    QString ignored;
    for (const auto &[id, item] : package.manifest) {
        if (!item.properties.split(QLatin1Char(' ')).contains(QLatin1String("nav")))
            continue;
        const std::optional<QByteArray> bytes = zip.read(item.path, ignored);
        const XmlDoc doc = bytes ? parse_xml(*bytes) : XmlDoc();
        std::vector<const xmlNode *> navs;
        if (doc)
            find_all(reinterpret_cast<const xmlNode *>(doc.get()), "nav", navs);
        const xmlNode *toc = nullptr;
        for (const xmlNode *nav : navs)
            if (!toc &&
                attribute(nav, "type").split(QLatin1Char(' ')).contains(QLatin1String("toc")))
                toc = nav;
        if (toc)
            nav_entries(child_named(toc, "ol"), 1, starts, directory_of(item.path), marks);
        if (!marks.empty())
            return marks;
    }
    for (const auto &[id, item] : package.manifest) {
        if (id != package.ncx_id && item.media_type != QLatin1String("application/x-dtbncx+xml"))
            continue;
        const std::optional<QByteArray> bytes = zip.read(item.path, ignored);
        const XmlDoc doc = bytes ? parse_xml(*bytes) : XmlDoc();
        if (doc)
            ncx_entries(find_first(reinterpret_cast<const xmlNode *>(doc.get()), "navMap"), 1,
                        starts, directory_of(item.path), marks);
        if (!marks.empty())
            return marks;
    }
    return marks;
}

/// The title in a content document's head, as a chapter's name.
QString head_title(const QString &document)
{
    static const QRegularExpression title(QStringLiteral("<title[^>]*>([\\s\\S]*?)</title"),
                                          QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression tag(QStringLiteral("<[^>]*>"));
    const QRegularExpressionMatch m = title.match(document);
    return m.hasMatch() ? m.captured(1).remove(tag).simplified() : QString();
}

// ---- the book ---------------------------------------------------------------------------

std::optional<QString> package_path(const Container &zip, QString &error)
{
    const QString container = QStringLiteral("META-INF/container.xml");
    if (!zip.has(container)) {
        error = QStringLiteral("This book has no package document: META-INF/container.xml is "
                               "missing.");
        return std::nullopt;
    }
    const std::optional<QByteArray> bytes = zip.read(container, error);
    if (!bytes)
        return std::nullopt;
    const XmlDoc doc = parse_xml(*bytes);
    std::vector<const xmlNode *> rootfiles;
    if (doc)
        find_all(reinterpret_cast<const xmlNode *>(doc.get()), "rootfile", rootfiles);
    for (const xmlNode *rootfile : rootfiles) {
        const QString media = attribute(rootfile, "media-type");
        const QString path = resolve(QString(), attribute(rootfile, "full-path"));
        if (!path.isEmpty() &&
            (media.isEmpty() || media == QLatin1String("application/oebps-package+xml")))
            return path;
    }
    error = QStringLiteral("This book has no package document: META-INF/container.xml names "
                           "none.");
    return std::nullopt;
}

std::optional<Package> read_package(const Container &zip, const QString &path, QString &error)
{
    if (!zip.has(path)) {
        error = QStringLiteral("This book has no package document: %1 is missing.").arg(path);
        return std::nullopt;
    }
    const std::optional<QByteArray> bytes = zip.read(path, error);
    if (!bytes)
        return std::nullopt;
    const XmlDoc doc = parse_xml(*bytes);
    const xmlNode *root = doc ? xmlDocGetRootElement(doc.get()) : nullptr;
    if (!named(root, "package")) {
        error = QStringLiteral("This book's package document %1 cannot be read.").arg(path);
        return std::nullopt;
    }
    Package package;
    if (const xmlNode *metadata = find_first(root, "metadata")) {
        if (const xmlNode *title = find_first(metadata, "title"))
            package.title = text_of(title);
        if (const xmlNode *creator = find_first(metadata, "creator"))
            package.author = text_of(creator);
    }
    const QString base = directory_of(path);
    std::vector<const xmlNode *> items;
    find_all(find_first(root, "manifest"), "item", items);
    for (const xmlNode *item : items)
        package.manifest.emplace(attribute(item, "id"),
                                 ManifestItem{resolve(base, attribute(item, "href")),
                                              attribute(item, "media-type"),
                                              attribute(item, "properties")});
    std::vector<const xmlNode *> refs;
    const xmlNode *spine = find_first(root, "spine");
    if (spine)
        package.ncx_id = attribute(spine, "toc");
    find_all(spine, "itemref", refs);
    std::vector<QString> aside;
    for (const xmlNode *ref : refs) {
        const auto item = package.manifest.find(attribute(ref, "idref"));
        if (item == package.manifest.end() || item->second.path.isEmpty())
            continue;
        // As reading systems do: what is not in the reading order comes after it.
        (attribute(ref, "linear") == QLatin1String("no") ? aside : package.spine)
            .push_back(item->second.path);
    }
    package.spine.insert(package.spine.end(), aside.begin(), aside.end());
    if (package.spine.empty()) {
        error = QStringLiteral("This book's spine is empty: it names no content documents.");
        return std::nullopt;
    }
    return package;
}

/// Whether encryption.xml names a document of the spine: fonts alone are only obfuscated, and
/// the text can still be read.
bool content_encrypted(const Container &zip, const Package &package, QString &error)
{
    const QString name = QStringLiteral("META-INF/encryption.xml");
    if (!zip.has(name))
        return false;
    const std::optional<QByteArray> bytes = zip.read(name, error);
    if (!bytes)
        return true;
    const XmlDoc doc = parse_xml(*bytes);
    std::vector<const xmlNode *> references;
    if (doc)
        find_all(reinterpret_cast<const xmlNode *>(doc.get()), "CipherReference", references);
    const std::set<QString> spine(package.spine.begin(), package.spine.end());
    for (const xmlNode *reference : references) {
        if (spine.count(resolve(QString(), attribute(reference, "URI")))) {
            error = QString::fromLatin1(EPUB_DRM_MESSAGE);
            return true;
        }
    }
    return false;
}

std::optional<EpubBook> read_book(QByteArrayView bytes, QString &error)
{
    Container zip;
    if (!zip.open(bytes, error))
        return std::nullopt;
    const std::optional<QString> path = package_path(zip, error);
    if (!path)
        return std::nullopt;
    const std::optional<Package> package = read_package(zip, *path, error);
    if (!package || content_encrypted(zip, *package, error))
        return std::nullopt;

    EpubBook book;
    book.title = package->title;
    book.author = package->author;
    bool pictures = false;
    DocumentStarts starts;
    std::vector<TextMark> by_document;
    for (const QString &document : package->spine) {
        if (starts.count(document))
            continue;
        // Where its text will start: after the paragraph break, when there is text before.
        const qsizetype start = book.text.isEmpty() ? 0 : book.text.size() + 2;
        starts.emplace(document, start);
        const std::optional<QByteArray> content = zip.read(document, error);
        if (!content)
            return std::nullopt;
        const QString decoded = decode_document(*content);
        QString title = head_title(decoded);
        if (title.isEmpty())
            title = QStringLiteral("Part %1").arg(qsizetype(by_document.size()) + 1);
        by_document.push_back({title, 1, start});
        // Only asked while no document has given text: an image-only book says so.
        if (book.text.isEmpty() && !pictures)
            pictures = shows_pictures(*content);
        const LoadResult text = html_to_text(body_as_utf8_html(decoded));
        if (!text.ok()) {
            error = text.error;
            return std::nullopt;
        }
        if (text.text->isEmpty())
            continue;
        if (!book.text.isEmpty())
            book.text += QStringLiteral("\n\n");
        for (const qsizetype end : text.paragraph_ends)
            book.paragraph_ends.push_back(book.text.size() + end);
        book.text += *text.text;
        if (book.text.size() > MAX_INPUT_BYTES) {
            error = QStringLiteral("The book's text is longer than %1, so it is not loaded.")
                        .arg(QString::fromLatin1(MAX_INPUT_WORDS));
            return std::nullopt;
        }
    }
    book.chapters = table_of_contents(zip, *package, starts);
    if (book.chapters.empty())
        book.chapters = std::move(by_document);
    if (book.text.trimmed().isEmpty()) {
        error = pictures ? QStringLiteral("This book has no text to read: its pages are images.")
                         : QStringLiteral("This book has no text to read.");
        return std::nullopt;
    }
    return book;
}

} // namespace

std::optional<EpubBook> read_epub(QByteArrayView bytes, QString &error)
{
    static const bool initialised = (xmlInitParser(), true);
    (void)initialised;
    // Messages without a parser context would reach the console.
    const xmlGenericErrorFunc old_handler = xmlGenericError;
    void *const old_context = xmlGenericErrorContext;
    xmlSetGenericErrorFunc(nullptr, ignore_message);
    struct RestoreHandler
    {
        xmlGenericErrorFunc handler;
        void *context;
        ~RestoreHandler() { xmlSetGenericErrorFunc(context, handler); }
    } restore{old_handler, old_context};
    if (bytes.size() > MAX_INPUT_BYTES) {
        error = QStringLiteral("This book is larger than %1, so it is not read.")
                    .arg(QString::fromLatin1(MAX_INPUT_WORDS));
        return std::nullopt;
    }
    return read_book(bytes, error);
}

bool has_zip_signature(QByteArrayView head) noexcept
{
    return head.startsWith("PK\x03\x04");
}

bool has_epub_signature(QByteArrayView head) noexcept
{
    // The first entry: its local header is 30 bytes, then its name, its extra field, its data.
    constexpr qsizetype HEADER = 30;
    if (!has_zip_signature(head) || head.size() < HEADER + 8)
        return false;
    const auto u16 = [&head](qsizetype at) {
        return qsizetype(static_cast<unsigned char>(head[at])) |
               qsizetype(static_cast<unsigned char>(head[at + 1])) << 8;
    };
    const qsizetype name_length = u16(26);
    const qsizetype extra_length = u16(28);
    if (name_length != 8 || head.sliced(HEADER, 8) != QByteArrayView("mimetype"))
        return false;
    const qsizetype data = HEADER + name_length + extra_length;
    return data <= head.size() && head.sliced(data).startsWith("application/epub+zip");
}

} // namespace zelvo

// A web page's article: the part of the page a person came to read, without the menus,
// sidebars, comments and footers around it. Each block of running text scores for the elements
// that hold it; the best-scoring element, with its siblings that score nearly as well or are
// blocks of its kind, and the heading or title page before them, is the article.
#include "sources/html_encoding.h"
#include "sources/loaders.h"

#include <QRegularExpression>
#include <QStringDecoder>
#include <QStringList>

#include <libxml/HTMLparser.h>
#include <libxml/tree.h>

#include <algorithm>
#include <climits>
#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace zelvo {
namespace {

/// Below this score no part of a page counts as its article, and the whole page is read.
constexpr double ARTICLE_SCORE_THRESHOLD = 20;
/// A block of running text shorter than this (in bytes) gives its elements no score.
constexpr std::size_t SHORTEST_PARAGRAPH = 25;

bool is_named(const xmlNode *node, std::initializer_list<const char *> names)
{
    if (!node || node->type != XML_ELEMENT_NODE || !node->name)
        return false;
    const char *name = reinterpret_cast<const char *>(node->name);
    return std::any_of(names.begin(), names.end(),
                       [name](const char *n) { return std::strcmp(name, n) == 0; });
}

/// Never text: code, styling, embedded things.
bool is_hidden(const xmlNode *node)
{
    return is_named(node, {"script", "style", "noscript", "template", "svg", "iframe", "object",
                           "head", "canvas", "math"});
}

/// Elements that flow within a line: they never break one.
bool is_inline(const xmlNode *node)
{
    return is_named(node,
                    {"a",     "abbr",   "b",   "bdi",  "bdo",  "cite", "code",   "data",   "dfn",
                     "em",    "font",   "i",   "kbd",  "mark", "q",    "s",      "samp",   "small",
                     "span",  "strong", "sub", "sup",  "time", "u",    "var",    "del",    "ins",
                     "label", "tt",     "big", "nobr", "img",  "wbr",  "strike", "acronym"});
}

/// Elements that are the page's frame, never its article.
bool is_frame_element(const xmlNode *node, bool in_article)
{
    if (is_named(node, {"nav", "aside", "form", "button", "select", "input", "textarea", "dialog",
                        "menu"}))
        return true;
    // An article's own header and footer hold its heading and byline.
    return !in_article && is_named(node, {"header", "footer"});
}

QString attribute(const xmlNode *node, const char *name)
{
    xmlChar *value = xmlGetProp(node, reinterpret_cast<const xmlChar *>(name));
    if (!value)
        return {};
    QString text = QString::fromUtf8(reinterpret_cast<const char *>(value));
    xmlFree(value);
    return text;
}

/// The words of an element's class and id: "post-comments main" gives post, comments, main.
QStringList hint_words(const xmlNode *node)
{
    static const QRegularExpression separators(QStringLiteral("[^a-z0-9]+"));
    return (attribute(node, "class") + u' ' + attribute(node, "id"))
        .toLower()
        .split(separators, Qt::SkipEmptyParts);
}

bool starts_any(const QString &word, std::initializer_list<const char *> prefixes)
{
    return std::any_of(prefixes.begin(), prefixes.end(),
                       [&word](const char *p) { return word.startsWith(QLatin1String(p)); });
}

bool is_any(const QString &word, std::initializer_list<const char *> words)
{
    return std::any_of(words.begin(), words.end(),
                       [&word](const char *w) { return word == QLatin1String(w); });
}

bool has_frame_hint(const QStringList &words, bool in_article)
{
    for (const QString &w : words) {
        if (starts_any(w, {"nav",    "menu",       "footer",     "sidebar",    "comment",
                           "share",  "social",     "breadcrumb", "related",    "widget",
                           "cookie", "banner",     "promo",      "sponsor",    "masthead",
                           "toc",    "skip",       "subscribe",  "newsletter", "popup",
                           "modal",  "pagination", "pager",      "disqus",     "sharing"}) ||
            is_any(w, {"ad", "ads", "advert", "advertisement", "adsense", "sidenav"}))
            return true;
        if (!in_article && is_any(w, {"header", "topbar"}))
            return true;
    }
    return false;
}

bool has_article_hint(const QStringList &words)
{
    for (const QString &w : words)
        if (starts_any(w, {"article", "content", "main", "post", "entry", "story", "text", "body",
                           "blog", "prose", "markdown"}))
            return true;
    return false;
}

bool holds_article_element(const xmlNode *node)
{
    for (const xmlNode *child = node->children; child; child = child->next)
        if (is_named(child, {"article", "main"}) || holds_article_element(child))
            return true;
    return false;
}

/// What the reading of an element found: its text's length and commas, and how much of its
/// text is in links.
struct Stats
{
    std::size_t length = 0;
    std::size_t link_length = 0;
    std::size_t commas = 0;
    double score = 0;
    bool scored = false;
};

class Article
{
public:
    explicit Article(xmlDoc *doc) : m_doc(doc) {}

    /// The article's text with the title first, or nothing when no part of the page stands out.
    std::optional<QString> text()
    {
        xmlNode *root = xmlDocGetRootElement(m_doc);
        if (!root)
            return std::nullopt;
        mark_frame(root, false);
        measure(root, false);
        score_paragraphs(root);
        const xmlNode *best = nullptr;
        double best_score = 0;
        for (auto &[node, stats] : m_stats) {
            if (!stats.scored)
                continue;
            stats.score = final_score(node, stats);
            if (stats.score > best_score) {
                best_score = stats.score;
                best = node;
            }
        }
        if (!best || best_score < ARTICLE_SCORE_THRESHOLD)
            return std::nullopt;
        best = widened(best, best_score);
        best_score = m_stats[best].score;

        std::string out;
        append_title(root, out);
        const xmlNode *parent = best->parent;
        if (!parent || parent->type != XML_ELEMENT_NODE) {
            append_block(best, out);
        } else {
            const double bar = std::max(10.0, best_score * 0.2);
            std::vector<const xmlNode *> blocks;
            for (const xmlNode *sibling = parent->children; sibling; sibling = sibling->next) {
                if (sibling == best || joins_article(sibling, best, bar))
                    blocks.push_back(sibling);
            }
            // The wrapper's title page or heading, just before the first block, opens the
            // article too: a book's title and front matter stand before its chapters.
            std::vector<const xmlNode *> front;
            for (const xmlNode *sibling = blocks.front()->prev; sibling; sibling = sibling->prev) {
                if (sibling->type != XML_ELEMENT_NODE || dropped(sibling) ||
                    is_link_list(sibling) || m_stats[sibling].length == 0)
                    continue;
                if (!is_front_matter(sibling))
                    break;
                front.push_back(sibling);
            }
            blocks.insert(blocks.begin(), front.rbegin(), front.rend());
            for (const xmlNode *block : blocks)
                append_block(block, out);
        }
        QStringDecoder decode(QStringDecoder::Utf8);
        return QString(decode(QByteArrayView(out)));
    }

    QString language() const
    {
        const xmlNode *root = xmlDocGetRootElement(m_doc);
        return root ? attribute(root, "lang") : QString();
    }

private:
    void mark_frame(const xmlNode *node, bool in_article)
    {
        for (const xmlNode *child = node->children; child; child = child->next) {
            if (child->type != XML_ELEMENT_NODE)
                continue;
            if (is_hidden(child)) {
                m_dropped.insert({child, true});
                continue;
            }
            const bool article = is_named(child, {"article", "main"});
            const bool keeps = article || is_named(child, {"body", "html"});
            if (!keeps &&
                (is_frame_element(child, in_article) ||
                 has_frame_hint(hint_words(child), in_article)) &&
                !holds_article_element(child)) {
                m_dropped.insert({child, true});
                continue;
            }
            mark_frame(child, in_article || article);
        }
    }

    bool dropped(const xmlNode *node) const { return m_dropped.count(node) > 0; }

    Stats measure(const xmlNode *node, bool in_link)
    {
        Stats stats;
        for (const xmlNode *child = node->children; child; child = child->next) {
            if (child->type == XML_TEXT_NODE || child->type == XML_CDATA_SECTION_NODE) {
                const char *text = reinterpret_cast<const char *>(child->content);
                if (!text)
                    continue;
                const std::string_view view(text);
                std::size_t letters = 0;
                for (const char c : view) {
                    if (c == ',')
                        ++stats.commas;
                    if (c != ' ' && c != '\n' && c != '\t' && c != '\r')
                        ++letters;
                }
                stats.length += letters;
                if (in_link)
                    stats.link_length += letters;
            } else if (child->type == XML_ELEMENT_NODE && !dropped(child)) {
                const Stats inner = measure(child, in_link || is_named(child, {"a"}));
                stats.length += inner.length;
                stats.link_length += inner.link_length;
                stats.commas += inner.commas;
            }
        }
        m_stats[node].length = stats.length;
        m_stats[node].link_length = stats.link_length;
        m_stats[node].commas = stats.commas;
        return stats;
    }

    bool is_paragraph(const xmlNode *node) const
    {
        if (is_named(node, {"p", "pre", "td", "blockquote", "dd", "li"}))
            return true;
        // A div that holds running text itself, with no blocks of its own.
        if (!is_named(node, {"div", "section"}))
            return false;
        for (const xmlNode *child = node->children; child; child = child->next)
            if (child->type == XML_ELEMENT_NODE && !is_inline(child) && !is_named(child, {"br"}))
                return false;
        return true;
    }

    void score_paragraphs(const xmlNode *node)
    {
        for (const xmlNode *child = node->children; child; child = child->next) {
            if (child->type != XML_ELEMENT_NODE || dropped(child))
                continue;
            if (is_paragraph(child)) {
                const Stats &stats = m_stats[child];
                if (stats.length >= SHORTEST_PARAGRAPH) {
                    const double points =
                        1.0 + double(stats.commas) + std::min(3.0, double(stats.length) / 100.0);
                    // The text's own element and the two around it share the points.
                    const xmlNode *up = child->parent;
                    double share = 1.0;
                    for (int level = 0; level < 3 && up && up->type == XML_ELEMENT_NODE;
                         ++level, up = up->parent) {
                        Stats &holder = m_stats[up];
                        if (!holder.scored) {
                            holder.scored = true;
                            holder.score = base_score(up);
                        }
                        holder.score += points * share;
                        share = level == 0 ? 0.5 : share / 1.5;
                    }
                }
            }
            score_paragraphs(child);
        }
    }

    static double base_score(const xmlNode *node)
    {
        double score = 0;
        if (is_named(node, {"article", "main"}))
            score += 30;
        else if (is_named(node, {"div", "section"}))
            score += 5;
        else if (is_named(node, {"td", "blockquote", "pre"}))
            score += 3;
        else if (is_named(node, {"ul", "ol", "dl", "form", "li"}))
            score -= 3;
        else if (is_named(node, {"body", "html"}))
            score -= 5;
        const QStringList words = hint_words(node);
        if (has_article_hint(words))
            score += 25;
        if (has_frame_hint(words, true))
            score -= 25;
        return score;
    }

    double link_density(const Stats &stats) const
    {
        return stats.length == 0 ? 0.0 : double(stats.link_length) / double(stats.length);
    }

    double final_score(const xmlNode *, const Stats &stats) const
    {
        return stats.score * (1.0 - link_density(stats));
    }

    /// Whether a sibling of the best block belongs to the article: it scores nearly as well,
    /// or it is a block of the same kind (a book's other chapters, however short), or a
    /// paragraph of running text.
    bool joins_article(const xmlNode *sibling, const xmlNode *best, double bar)
    {
        if (sibling->type != XML_ELEMENT_NODE || dropped(sibling))
            return false;
        const auto found = m_stats.find(sibling);
        if (found == m_stats.end())
            return false;
        const Stats &stats = found->second;
        const double bonus = same_kind(sibling, best) ? bar : 0.0;
        if ((stats.scored ? stats.score : 0.0) + bonus >= bar)
            return true;
        if (is_named(sibling, {"p"}) && stats.length > 80 && link_density(stats) < 0.25)
            return true;
        return false;
    }

    /// The best block, or an element around it that scores better: one section of a chapter
    /// or one chapter of a book can outscore the whole that holds it, which is the article
    /// when its score keeps up on the way.
    const xmlNode *widened(const xmlNode *best, double best_score)
    {
        const double lowest = best_score / 3;
        double last = best_score;
        for (const xmlNode *up = best->parent;
             up && up->type == XML_ELEMENT_NODE && !is_named(up, {"body", "html"});
             up = up->parent) {
            const auto found = m_stats.find(up);
            if (found == m_stats.end() || !found->second.scored)
                continue;
            const double score = found->second.score;
            if (score < lowest)
                break;
            if (score > last)
                return up;
            last = score;
        }
        return best;
    }

    /// The same element with the same classes, as a page's generator writes each of a run of
    /// like blocks.
    static bool same_kind(const xmlNode *a, const xmlNode *b)
    {
        if (std::strcmp(reinterpret_cast<const char *>(a->name),
                        reinterpret_cast<const char *>(b->name)) != 0)
            return false;
        const QString classes = attribute(a, "class");
        return !classes.isEmpty() && classes == attribute(b, "class");
    }

    /// A heading, or a block that holds one, with text that is not mostly links.
    bool is_front_matter(const xmlNode *node)
    {
        const Stats &stats = m_stats[node];
        return link_density(stats) < 0.25 && holds_heading(node);
    }

    bool holds_heading(const xmlNode *node) const
    {
        if (is_named(node, {"h1", "h2", "h3", "h4", "h5", "h6"}))
            return true;
        for (const xmlNode *child = node->children; child; child = child->next)
            if (child->type == XML_ELEMENT_NODE && !dropped(child) && holds_heading(child))
                return true;
        return false;
    }

    void append_title(const xmlNode *root, std::string &out) const
    {
        const xmlNode *title = find_title(root);
        if (!title)
            return;
        std::string line;
        gather(title, line, true);
        flush_line(line, out);
    }

    static const xmlNode *find_title(const xmlNode *node)
    {
        for (const xmlNode *child = node->children; child; child = child->next) {
            if (is_named(child, {"title"}))
                return child;
            if (child->type == XML_ELEMENT_NODE && !is_named(child, {"body"}))
                if (const xmlNode *found = find_title(child))
                    return found;
        }
        return nullptr;
    }

    /// A list that is mostly links is a menu or a table of contents, also inside an article.
    bool is_link_list(const xmlNode *node)
    {
        if (!is_named(node, {"ul", "ol", "dl"}))
            return false;
        const auto found = m_stats.find(node);
        return found != m_stats.end() && link_density(found->second) > 0.5;
    }

    void append_block(const xmlNode *node, std::string &out)
    {
        std::string line;
        walk(node, line, out);
        flush_line(line, out);
    }

    void walk(const xmlNode *node, std::string &line, std::string &out)
    {
        if (node->type == XML_TEXT_NODE || node->type == XML_CDATA_SECTION_NODE) {
            append_collapsed(node, line);
            return;
        }
        if (node->type != XML_ELEMENT_NODE || dropped(node) || is_link_list(node))
            return;
        const bool breaks = !is_inline(node);
        if (breaks)
            flush_line(line, out);
        if (is_named(node, {"pre"})) {
            // Preformatted text keeps its lines.
            std::string text;
            gather(node, text, false);
            std::size_t start = 0;
            while (start <= text.size()) {
                const std::size_t end = std::min(text.find('\n', start), text.size());
                std::string piece = text.substr(start, end - start);
                flush_line(piece, out);
                start = end + 1;
            }
            return;
        }
        for (const xmlNode *child = node->children; child; child = child->next)
            walk(child, line, out);
        if (breaks)
            flush_line(line, out);
    }

    /// All of an element's text as it stands (collapse: white space runs as one space).
    void gather(const xmlNode *node, std::string &text, bool collapse) const
    {
        for (const xmlNode *child = node->children; child; child = child->next) {
            if (child->type == XML_TEXT_NODE || child->type == XML_CDATA_SECTION_NODE) {
                if (collapse)
                    append_collapsed(child, text);
                else if (child->content)
                    text += reinterpret_cast<const char *>(child->content);
            } else if (child->type == XML_ELEMENT_NODE && !dropped(child)) {
                gather(child, text, collapse);
            }
        }
    }

    static void append_collapsed(const xmlNode *node, std::string &line)
    {
        if (!node->content)
            return;
        for (const char *c = reinterpret_cast<const char *>(node->content); *c; ++c) {
            const bool space = *c == ' ' || *c == '\n' || *c == '\t' || *c == '\r' || *c == '\f';
            if (!space)
                line += *c;
            else if (!line.empty() && line.back() != ' ')
                line += ' ';
        }
    }

    static void flush_line(std::string &line, std::string &out)
    {
        std::size_t begin = 0;
        std::size_t end = line.size();
        while (begin < end && (line[begin] == ' ' || line[begin] == '\t'))
            ++begin;
        while (end > begin && (line[end - 1] == ' ' || line[end - 1] == '\t'))
            --end;
        if (end > begin) {
            if (!out.empty())
                out += '\n';
            out.append(line, begin, end - begin);
        }
        line.clear();
    }

    xmlDoc *m_doc;
    std::unordered_map<const xmlNode *, bool> m_dropped;
    std::unordered_map<const xmlNode *, Stats> m_stats;
};

struct DocDeleter
{
    void operator()(xmlDoc *doc) const { xmlFreeDoc(doc); }
};

void ignore_message(void *, const char *, ...) {}

} // namespace

LoadResult html_to_clean_text(QByteArrayView html)
{
    static const bool initialised = (xmlInitParser(), true);
    (void)initialised;
    if (html.size() > INT_MAX)
        return html_to_text(html);
    QString language;
    std::optional<QString> article;
    {
        const xmlGenericErrorFunc old_handler = xmlGenericError;
        void *const old_context = xmlGenericErrorContext;
        xmlSetGenericErrorFunc(nullptr, ignore_message);
        const std::string encoding = html_encoding(html);
        const std::unique_ptr<xmlDoc, DocDeleter> doc(htmlReadMemory(
            html.data(), int(html.size()), nullptr, encoding.empty() ? nullptr : encoding.c_str(),
            HTML_PARSE_RECOVER | HTML_PARSE_NONET | HTML_PARSE_NOERROR | HTML_PARSE_NOWARNING));
        xmlSetGenericErrorFunc(old_context, old_handler);
        if (doc) {
            Article reader(doc.get());
            article = reader.text();
            language = reader.language();
        }
    }
    if (article) {
        LoadResult result = LoadResult::success(clean_up_text(*article, language));
        // Inline elements never break the article's lines: each line is a block.
        const QString &text = *result.text;
        for (qsizetype at = text.indexOf(u'\n'); at >= 0; at = text.indexOf(u'\n', at + 1))
            result.paragraph_ends.push_back(at);
        if (!text.isEmpty())
            result.paragraph_ends.push_back(text.size());
        return result;
    }
    LoadResult whole = html_to_text(html);
    if (whole.ok())
        whole.text = clean_up_blocks(*whole.text, whole.paragraph_ends, language);
    return whole;
}

} // namespace zelvo

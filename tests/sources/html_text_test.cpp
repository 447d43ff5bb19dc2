#include "sources/loaders.h"
#include "tests/support/print_qstring.h"

#include <gtest/gtest.h>

namespace zelvo {
namespace {

QString text_of(QByteArrayView html)
{
    const LoadResult r = html_to_text(html);
    EXPECT_TRUE(r.ok()) << r.error.toStdString();
    return r.text.value_or(QStringLiteral("<failed>"));
}

TEST(HtmlToText, PiecesInDocumentOrder_StrippedAndJoinedByLineFeeds)
{
    EXPECT_EQ(
        text_of("<html><head><title> The title </title></head><body>\n"
                "<h1>Head</h1>\n  <p>Para <i>one</i>.</p>\n\n<ul><li>a  b</li></ul></body></html>"),
        QStringLiteral("The title\nHead\nPara\none\n.\na  b"));
}

TEST(HtmlToText, BlockEnds_AreParagraphEnds_InlineElementsAreNot)
{
    const struct
    {
        const char *html;
        const char16_t *text;
        std::vector<qsizetype> ends;
    } cases[] = {
        {"<p>Para <i>one</i>.</p><p>Two</p>", u"Para\none\n.\nTwo", {10, 14}},
        {"<title>T</title><h1>Head</h1>body", u"T\nHead\nbody", {1, 6}},
        // Text before a block inside its parent ends where the block starts.
        {"<div>intro<div>inner</div>tail</div>", u"intro\ninner\ntail", {5, 11, 16}},
        {"<ul><li>a</li><li>b <b>c</b></li></ul>", u"a\nb\nc", {1, 5}},
        // Nested blocks end once; blocks without text end nothing.
        {"<div><p>x</p></div><p></p><div> </div>", u"x", {1}},
        {"<span>a</span><span>b</span>", u"a\nb", {}},
        // A line feed inside a piece is counted: the end is at the one between pieces.
        {"<pre>a\nb</pre><p>c</p>", u"a\nb\nc", {3, 5}},
    };
    for (const auto &c : cases) {
        const LoadResult r = html_to_text(c.html);
        ASSERT_TRUE(r.ok()) << c.html;
        EXPECT_EQ(*r.text, QString::fromUtf16(c.text)) << c.html;
        EXPECT_EQ(r.paragraph_ends, c.ends) << c.html;
    }
}

TEST(HtmlToText, ScriptStyleNoscript_DroppedWithAllTheyHold_TailsKept)
{
    EXPECT_EQ(
        text_of("<p>before<SCRIPT type=x>if (a < b) { x = '</p>'; }</SCRIPT>after</p>"
                "<style>p::after { content: 'styled' }</style>"
                "<noscript><div><p>deep <b>inside</b></p><script>s()</script></div></noscript>"
                "<Style>x{}</Style>end"),
        QStringLiteral("before\nafter\nend"));
}

TEST(HtmlToText, CommentsAndDeclarations_NeverCount)
{
    EXPECT_EQ(text_of("<!DOCTYPE html><!-- top --><p>a<!-- inner -->b</p><?pi data?>"),
              QStringLiteral("a\nb"));
}

TEST(HtmlToText, OnlyTagsCommentsAndInstructionsEndAPiece)
{
    // An entity, a stray end tag and a doctype out of place leave the text in one piece.
    EXPECT_EQ(text_of("<p>one &amp; two</span> three<!DOCTYPE html> four<!-- x -->five</p>"),
              QStringLiteral("one & two three four\nfive"));
}

TEST(HtmlToText, EntitiesAreDecoded)
{
    EXPECT_EQ(text_of("<p>Tom &amp; Jerry &lt;3 &eacute;t&#233; &#x1F422;</p>"),
              QStringLiteral("Tom & Jerry <3 été \U0001F422"));
}

TEST(HtmlToText, WhiteSpaceOfEveryKind_IsStrippedAtTheEnds)
{
    // No-break space, ideographic space, line separator: all separate words, so all are stripped.
    EXPECT_EQ(
        text_of("<p>&nbsp;</p><p>\xE3\x80\x80word\xE2\x80\xA8</p><p>&nbsp;x&nbsp;y&nbsp;</p>"),
        QStringLiteral("word\nx\u00A0y"));
}

TEST(HtmlToText, EncodingFromByteOrderMarkOrMeta_ElseUtf8)
{
    EXPECT_EQ(text_of("\xEF\xBB\xBF<p>\xC5\xBD"
                      "elva</p>"),
              QStringLiteral("Želva"));
    EXPECT_EQ(text_of("<p>\xC5\xBD"
                      "elva</p>"),
              QStringLiteral("Želva"));
    EXPECT_EQ(text_of("<meta charset=iso-8859-2><p>\xAE"
                      "elva</p>"),
              QStringLiteral("Želva"));
    // A title before the meta tag that names UTF-8.
    EXPECT_EQ(text_of("<title>\xC5\xBD"
                      "elva</title><meta charset=utf-8>"),
              QStringLiteral("Želva"));
    const char16_t utf16[] = u"\uFEFF<p>\u017Delva</p>";
    EXPECT_EQ(text_of(QByteArrayView(reinterpret_cast<const char *>(utf16), sizeof utf16 - 2)),
              QStringLiteral("Želva"));
}

TEST(HtmlToText, ZeroWidthNoBreakSpaceAtTheStart_IsKept)
{
    // Not white space, so not stripped; and not a byte-order mark of the text either.
    EXPECT_EQ(text_of("<p>\xEF\xBB\xBF word</p>"), QStringLiteral("\uFEFF word"));
}

TEST(HtmlToText, EmptyOrMarkupOnly_GivesTheEmptyText)
{
    EXPECT_EQ(text_of(""), QString());
    EXPECT_EQ(text_of("   \n "), QString());
    EXPECT_EQ(text_of("<html><body><br><img src=x></body></html>"), QString());
}

TEST(HtmlToText, NotHtmlAtAll_IsReadAsText)
{
    EXPECT_EQ(text_of("plain words\nand more"), QStringLiteral("plain words\nand more"));
    EXPECT_EQ(text_of("{\"json\": [1, 2]}"), QStringLiteral("{\"json\": [1, 2]}"));
}

TEST(HtmlToText, DeepNesting_IsReadWhole)
{
    QByteArray html;
    for (int i = 0; i < 100000; ++i)
        html += "<div><noscript>hidden</noscript>";
    html += "deep";
    EXPECT_EQ(text_of(html), QStringLiteral("deep"));
}

TEST(HtmlToText, DeclaredCharset_WinsOverBytesThatLookLikeUtf8)
{
    // "café" in UTF-8 bytes, on pages that say they are Latin-1: read as the page says.
    EXPECT_EQ(text_of("<meta charset=\"ISO-8859-1\"><p>caf\xC3\xA9</p>"),
              QStringLiteral("caf\u00C3\u00A9"));
    EXPECT_EQ(text_of("<html><head><title>x</title><meta http-equiv=\"Content-Type\" "
                      "content=\"text/html; charset=iso-8859-1\"></head><body>caf\xC3\xA9"),
              QStringLiteral("x\ncaf\u00C3\u00A9"));
    // Declared UTF-8, and UTF-8 undeclared, stay UTF-8.
    EXPECT_EQ(text_of("<meta charset='utf-8'><p>caf\xC3\xA9</p>"), QStringLiteral("café"));
    EXPECT_EQ(text_of("<p>caf\xC3\xA9</p>"), QStringLiteral("café"));
}

TEST(HtmlToText, BrokenSequenceAtTheVeryEnd_BecomesAReplacementCharacter)
{
    // Held back by a streaming decoder, it would leave the text ending in a blank.
    const QString text = text_of("<meta charset=\"utf-8\"><p>ok</p><p>caf\xC3\xA9 \xE2\x82</p>");
    EXPECT_TRUE(text.startsWith(QStringLiteral("ok\ncaf\u00E9 "))) << text.toStdString();
    EXPECT_EQ(text.back(), QChar(0xFFFD));
}

TEST(HtmlToText, CarriageReturnsAndSpecialCharacters_ReachTheTextAsTheyAre)
{
    EXPECT_EQ(text_of("<p>one\r\ntwo\xE2\x80\xA9three\xEF\xB7\x90"
                      "four</p>"),
              QStringLiteral("one\r\ntwo\u2029three\uFDD0four"));
}

TEST(HtmlToText, UndeclaredBytesThatAreNoUtf8_AreReadAsLatin1)
{
    EXPECT_EQ(text_of("<p>caf\xE9</p>"), QStringLiteral("café"));
}

} // namespace
} // namespace zelvo

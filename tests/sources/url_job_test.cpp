/*
 * Loads pages and PDFs over real connections to servers inside the test process and compares the
 * extracted text or the error message. The fixture starts one plain HTTP server for its whole
 * suite, and its setup ties each path to a canned body, type or misbehaviour. A test builds an
 * address with url(), passes it to load(), which runs a UrlJob to its end, and inspects the
 * LoadResult. The server's request log is shared by the suite and keeps growing, so tests that
 * count requests compare with the count taken before. The timeout and certificate tests stand
 * apart because they need servers of their own.
 */
#include "sources/url_job.h"
#include "tests/support/job_run.h"
#include "tests/support/print_qstring.h"
#include "tests/support/test_server.h"
#include "tools/make_test_pdf.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <set>

namespace zelvo {
namespace {

using namespace std::chrono_literals;
using test::TestServer;

// The script, style and noscript texts and the comment must leave no trace, while "tail after
// script" directly behind a closing tag must survive.
const char PAGE_HTML[] = R"(<!DOCTYPE html>
<html><head><title>Zelvo test page</title>
<script>var hidden = "script text";</script>
<style>body { color: red; }</style>
<noscript>noscript in the head</noscript>
</head><body>
<h1>  Heading  </h1>
<p>First paragraph with <b>bold</b> words.</p>
<script type="text/javascript">document.write("<p>written</p>");</script>tail after script
<noscript><p>Enable JavaScript</p></noscript>
<!-- a comment -->
<p>Last &amp; final.</p>
</body></html>)";
// Each run of text gets a line of its own with outer blanks trimmed, so the <b> element splits its
// paragraph into three lines. The title comes first, and &amp; is decoded.
const char PAGE_TEXT[] = "Zelvo test page\nHeading\nFirst paragraph with\nbold\nwords.\n"
                         "tail after script\nLast & final.";

// Unclosed and stray tags, an end tag that closes nothing, a table cut short.
const char MALFORMED_HTML[] =
    "<html><body><p>One<p>Two<div>Three</span> Four<b>Five<table><tr><td>Cell</div>";
// The stray </span> is ignored without ending the text, so "Three Four" stays on one line, whereas
// the opening <b> starts a new one.
const char MALFORMED_TEXT[] = "One\nTwo\nThree Four\nFive\nCell";

// Windows-1250 bytes, declared only in a meta tag.
const char CP1250_HTML[] = "<html><head><meta charset=\"windows-1250\">"
                           "<title>\x8Elu\x9Dou\xE8k\xFD k\xF9\xF2</title></head>"
                           "<body><p>\xFAp\xECl \xEF\xE1"
                           "belsk\xE9 \xF3"
                           "dy</p></body></html>";
// Byte 8E is "Ž" in Windows-1250 but no letter in ISO-8859-2 or Latin-1, so a wrong guess of the
// encoding shows at the first character.
const char CP1250_TEXT[] = "Žluťoučký kůň\núpěl ďábelské ódy";

// ISO-8859-2 bytes declared in an http-equiv meta tag, while the server claims UTF-8.
const char LATIN2_HTML[] = "<html><head><meta http-equiv=\"Content-Type\" "
                           "content=\"text/html; charset=iso-8859-2\"></head>"
                           "<body>\xA9koda</body></html>";

const char QUERY_HTML[] = "<html><body><p>Not a PDF after all</p></body></html>";
const char HIDDEN_ONLY_HTML[] = "<html><head><script>a()</script><style>p{}</style></head>"
                                "<body><noscript>Turn on scripts</noscript></body></html>";

/// The text of the page or PDF at url, or why there is none.
LoadResult load(const QString &url, std::chrono::milliseconds timeout = URL_TIMEOUT)
{
    UrlJob job(url, timeout);
    return test::run_to_end(job);
}

std::string make_pdf()
{
    return test_pdf::make_test_pdf({{{"A PDF on the web"}}, {{"Second page"}}});
}
// The texts of the two pages are joined by an empty line.
const char PDF_TEXT[] = "A PDF on the web\n\nSecond page";

// The server is static because it is costlier to start than to share; the handlers keep no state
// that one test could leave behind for the next, apart from the request log.
class UrlJobTest : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        server = new TestServer(std::make_unique<httplib::Server>());
        httplib::Server &s = server->server();
        // The handler keeps bare pointers, so body and type must outlive the server. The constants
        // above and string literals do.
        const auto html = [](const char *body, const char *type = "text/html; charset=utf-8") {
            return [body, type](const httplib::Request &, httplib::Response &res) {
                res.set_content(body, type);
            };
        };
        s.Get("/page", html(PAGE_HTML));
        s.Get("/malformed", html(MALFORMED_HTML));
        // This type names no charset, which leaves the meta tag as the only declaration.
        s.Get("/cp1250", html(CP1250_HTML, "text/html"));
        // The default type claims UTF-8 here, in conflict with the page's own meta tag.
        s.Get("/latin2", html(LATIN2_HTML));
        s.Get("/hidden-only", html(HIDDEN_ONLY_HTML));
        s.Get("/report.pdf", html(QUERY_HTML));
        const auto pdf = [](const char *type) {
            return [type](const httplib::Request &, httplib::Response &res) {
                res.set_content(make_pdf(), type);
            };
        };
        s.Get("/document", pdf("application/PDF"));
        s.Get("/x-document", pdf("application/x-pdf"));
        // The bytes are a PDF although the type says HTML, so the ending of the address has to
        // decide, in capitals too.
        s.Get("/Scan.PDF", pdf("text/html"));
        // The error comes with a readable HTML body, which must not be mistaken for the requested
        // page.
        s.Get("/server-error", [](const httplib::Request &, httplib::Response &res) {
            res.status = 500;
            res.set_content("<p>It broke</p>", "text/html");
        });
        s.Get("/moved",
              [](const httplib::Request &, httplib::Response &res) { res.set_redirect("/page"); });
        s.Get("/to-file", [](const httplib::Request &, httplib::Response &res) {
            res.set_redirect("file:///etc/hostname");
        });
        s.Get("/gzip", [](const httplib::Request &, httplib::Response &res) {
            // A type the server itself would not compress again.
            res.set_content(test::gzip(PAGE_HTML), "application/octet-stream");
            res.set_header("Content-Encoding", "gzip");
        });
        s.Get("/gzip-pdf", [](const httplib::Request &, httplib::Response &res) {
            res.set_content(test::gzip(make_pdf()), "application/pdf");
            res.set_header("Content-Encoding", "gzip");
        });
        // Bodies beyond the bound: one that never ends, one that announces its excess, and
        // one that is small on the wire but inflates past the bound.
        s.Get("/endless", [](const httplib::Request &, httplib::Response &res) {
            // The provider never reports that it is done, so the body goes on until the client
            // closes the connection and the write fails.
            res.set_chunked_content_provider("application/octet-stream",
                                             [](std::size_t, httplib::DataSink &sink) {
                                                 static const std::string piece(1 << 20, 'a');
                                                 return sink.write(piece.data(), piece.size());
                                             });
        });
        s.Get("/announced", [](const httplib::Request &, httplib::Response &res) {
            // The announced length is one byte over the bound, the smallest excess there is.
            res.set_content_provider(
                std::size_t(MAX_INPUT_BYTES) + 1, "application/octet-stream",
                [](std::size_t offset, std::size_t length, httplib::DataSink &sink) {
                    static const std::string piece(1 << 16, 'a');
                    (void)offset;
                    // The server asks for what remains of the body, so the last piece has to be
                    // cut to that length. Every byte is the same, which makes the offset
                    // irrelevant.
                    return sink.write(piece.data(), std::min(length, piece.size()));
                });
        });
        s.Get("/inflates", [](const httplib::Request &, httplib::Response &res) {
            // 300 MiB of zeros exceed the 256 MiB bound only after decompression. The static keeps
            // the compressed body, so it is built at the first request and reused.
            static const std::string bomb = test::gzip_of_zeros(std::size_t(300) << 20);
            res.set_content(bomb, "application/octet-stream");
            res.set_header("Content-Encoding", "gzip");
        });
        // The routes are complete before the server starts, so no request can meet a half-filled
        // table.
        server->start();
    }
    static void TearDownTestSuite()
    {
        delete server;
        server = nullptr;
    }

    static QString url(const std::string &path)
    {
        return QString::fromStdString(server->url(path));
    }
    static std::size_t request_count() { return server->requests().size(); }

    static TestServer *server;
};
TestServer *UrlJobTest::server = nullptr;

TEST_F(UrlJobTest, Page_DropsScriptStyleNoscript_KeepsTitle)
{
    const LoadResult r = load(url("/page"));
    ASSERT_TRUE(r.ok()) << r.error.toStdString();
    EXPECT_EQ(*r.text, QString::fromUtf8(PAGE_TEXT));
    EXPECT_TRUE(r.error.isEmpty());
}

TEST_F(UrlJobTest, Request_CarriesOnlyOurUserAgentBesideTheClientsOwnHeaders)
{
    const std::size_t before = request_count();
    ASSERT_TRUE(load(url("/page")).ok());
    const std::vector<test::SeenRequest> seen = server->requests();
    // Exactly one more entry also shows that loading a page does not fetch anything else beside
    // it.
    ASSERT_EQ(seen.size(), before + 1);
    const test::SeenRequest &request = seen.back();
    EXPECT_EQ(request.path, "/page");
    std::set<std::string> names;
    for (const auto &[name, value] : request.headers) {
        // httplib adds the connection's addresses as headers of its own.
        if (name.starts_with("REMOTE_") || name.starts_with("LOCAL_"))
            continue;
        names.insert(name);
        if (name == "User-Agent") {
            EXPECT_EQ(value, USER_AGENT);
        }
    }
    // Comparing the whole set means that an added header, such as a cookie or a referrer, fails
    // the test as much as a missing one.
    EXPECT_EQ(names, (std::set<std::string>{"Accept", "Accept-Encoding", "Host", "User-Agent"}));
    EXPECT_NE(request.headers.find("Accept-Encoding")->second.find("gzip"), std::string::npos);
}

TEST_F(UrlJobTest, UserAgent_NamesTheProgramAndItsInformationPage)
{
    // Only the beginning and the end are fixed, so the address of the information page in between
    // may change.
    const std::string agent = USER_AGENT;
    EXPECT_TRUE(agent.starts_with("Mozilla/5.0 (compatible; ZelvoReader/1.0; +https://"));
    EXPECT_TRUE(agent.ends_with(") AppleWebKit/537.36 (KHTML, like Gecko)"));
    EXPECT_EQ(URL_TIMEOUT, 30s);
}

TEST_F(UrlJobTest, MalformedPage_IsReadAnyway)
{
    const LoadResult r = load(url("/malformed"));
    ASSERT_TRUE(r.ok()) << r.error.toStdString();
    EXPECT_EQ(*r.text, QString::fromUtf8(MALFORMED_TEXT));
}

TEST_F(UrlJobTest, LegacyEncoding_FoundFromTheMetaTagOnly)
{
    // The bytes are not valid UTF-8, so the Czech text can only come out right if the meta tag is
    // honoured.
    const LoadResult r = load(url("/cp1250"));
    ASSERT_TRUE(r.ok()) << r.error.toStdString();
    EXPECT_EQ(*r.text, QString::fromUtf8(CP1250_TEXT));

    // The charset of the Content-Type header is not consulted.
    const LoadResult latin2 = load(url("/latin2"));
    ASSERT_TRUE(latin2.ok()) << latin2.error.toStdString();
    // Byte A9 is "Š" in ISO-8859-2. Under the charset of the header it would be ill-formed and the
    // name would lose its first letter.
    EXPECT_EQ(*latin2.text, QString::fromUtf8("Škoda"));
}

TEST_F(UrlJobTest, PageWithOnlyHiddenText_GivesTheEmptyText)
{
    const LoadResult r = load(url("/hidden-only"));
    // A page without visible text loads successfully; the caller receives an empty text and no
    // error.
    ASSERT_TRUE(r.ok()) << r.error.toStdString();
    EXPECT_EQ(*r.text, QString());
}

TEST_F(UrlJobTest, Pdf_ChosenByContentTypeOrByAddress)
{
    // application/PDF in capitals, application/x-pdf, and an address ending in .PDF that the
    // server calls text/html.
    for (const char *path : {"/document", "/x-document", "/Scan.PDF"}) {
        const LoadResult r = load(url(path));
        ASSERT_TRUE(r.ok()) << path << ": " << r.error.toStdString();
        EXPECT_EQ(*r.text, QString::fromUtf8(PDF_TEXT)) << path;
    }
}

TEST_F(UrlJobTest, PdfFollowedByQuery_ServedAsHtml_IsReadAsHtml)
{
    // The path ends in .pdf, but the address as a whole ends in the query, so the ending does not
    // count and text/html decides. Without a query, the same type loses to the ending in
    // /Scan.PDF.
    const LoadResult r = load(url("/report.pdf?download=1"));
    ASSERT_TRUE(r.ok()) << r.error.toStdString();
    EXPECT_EQ(*r.text, QStringLiteral("Not a PDF after all"));
}

TEST_F(UrlJobTest, ErrorStatus_FailsWithLibcurlsDescription)
{
    // No route matches this path, so the server answers 404 by itself.
    const LoadResult missing = load(url("/nowhere"));
    ASSERT_FALSE(missing.ok());
    EXPECT_EQ(missing.error, QStringLiteral("The requested URL returned error: 404"));

    const LoadResult broken = load(url("/server-error"));
    ASSERT_FALSE(broken.ok());
    EXPECT_EQ(broken.error, QStringLiteral("The requested URL returned error: 500"));
}

TEST_F(UrlJobTest, Redirect_IsFollowed)
{
    const LoadResult r = load(url("/moved"));
    ASSERT_TRUE(r.ok()) << r.error.toStdString();
    EXPECT_EQ(*r.text, QString::fromUtf8(PAGE_TEXT));
}

// The address typed by the user is a valid HTTP one, so the check made before sending cannot catch
// this. The limit on schemes must also hold for the target of a redirect.
TEST_F(UrlJobTest, RedirectToFileAddress_IsRefused)
{
    const LoadResult r = load(url("/to-file"));
    ASSERT_FALSE(r.ok());
    EXPECT_FALSE(r.error.isEmpty());
    // The exact wording belongs to the library, so the test looks just for the scheme that was
    // refused.
    EXPECT_TRUE(r.error.contains(QStringLiteral("file"))) << r.error.toStdString();
}

TEST_F(UrlJobTest, GzipBody_IsHandedOverDecompressed)
{
    // The body is labelled application/octet-stream, so this also shows that a type which does not
    // say PDF is read as a page.
    const LoadResult page = load(url("/gzip"));
    ASSERT_TRUE(page.ok()) << page.error.toStdString();
    EXPECT_EQ(*page.text, QString::fromUtf8(PAGE_TEXT));

    const LoadResult pdf = load(url("/gzip-pdf"));
    ASSERT_TRUE(pdf.ok()) << pdf.error.toStdString();
    EXPECT_EQ(*pdf.text, QString::fromUtf8(PDF_TEXT));
}

TEST_F(UrlJobTest, BodyBeyondTheBound_StoppedWithAMessage)
{
    const struct
    {
        const char *path;
        bool decompressed;
    } cases[] = {{"/endless", false}, {"/announced", false}, {"/inflates", true}};
    // The two uncompressed bodies must give the same message whether or not a length was
    // announced. The third is measured after decompression, and its message says so.
    for (const auto &c : cases) {
        const LoadResult r = load(url(c.path));
        ASSERT_FALSE(r.ok()) << c.path;
        EXPECT_EQ(r.error, c.decompressed ? "The page is larger than 256 MiB once decompressed, so "
                                            "it is not loaded."
                                          : "The page is larger than 256 MiB, so it is not loaded.")
            << c.path;
    }
}

TEST_F(UrlJobTest, BlanksAroundAndCapitalScheme_AreAccepted)
{
    // Surrounding blanks, a tab and a line break are what copying an address often brings along.
    // Schemes are case-insensitive, so HTTP must work like http.
    const QString address =
        QStringLiteral("  \t") +
        url("/page").replace(QStringLiteral("http://"), QStringLiteral("HTTP://")) +
        QStringLiteral(" \n");
    const LoadResult r = load(address);
    ASSERT_TRUE(r.ok()) << r.error.toStdString();
    EXPECT_EQ(*r.text, QString::fromUtf8(PAGE_TEXT));
}

TEST_F(UrlJobTest, NoFullHttpAddress_IsRejectedAndNothingIsSent)
{
    const std::string port = std::to_string(server->port());
    // Many of these carry the real port of the running server, so if one were repaired or guessed
    // into a full address, the request would arrive and be counted. "localhost:" with a port is
    // read as a scheme named localhost, and 99999 is above the highest port, 65535.
    const std::string addresses[] = {
        "",
        "   ",
        "example.com",
        "localhost:" + port + "/page",
        "//127.0.0.1:" + port + "/page",
        "ftp://127.0.0.1:" + port + "/page",
        "file:///etc/hostname",
        "http:/page",
        "http:page",
        "http:///page",
        "https://",
        "mailto:reader@example.com",
        "javascript:alert(1)",
        // No scheme, with a port: the parser reads "127.0.0.1" as a scheme and refuses it.
        "127.0.0.1:" + port + "/page",
        "127.0.0.1:" + port,
        "[::1]:" + port + "/page",
        // Texts the parser itself refuses, with spaces in the host among them.
        "http://[::1",
        "http://exa mple.com/",
        "exa mple.com",
        "http ://127.0.0.1:" + port + "/page",
        "http://127.0.0.1:99999/page",
    };
    const std::size_t before = request_count();
    for (const std::string &address : addresses) {
        const LoadResult r = load(QString::fromStdString(address));
        ASSERT_FALSE(r.ok()) << address;
        // Every rejected address gives the same message, whether the parser refused it or it
        // parsed but lacks an HTTP scheme or a host.
        EXPECT_EQ(r.error, QString::fromLatin1(URL_REJECTED_MESSAGE)) << address;
    }
    EXPECT_EQ(request_count(), before);
}

TEST_F(UrlJobTest, SpacesInsideAFullAddress_AreSentEncoded)
{
    // A full address keeps working when a pasted path or query holds a blank.
    const LoadResult r = load(url("/page") + QStringLiteral("?q=two words"));
    ASSERT_TRUE(r.ok()) << r.error.toStdString();
    EXPECT_EQ(*r.text, QString::fromUtf8(PAGE_TEXT));
}

TEST(UrlJobTimeout, ServerThatNeverAnswers_FailsAfterTheTimeout)
{
    const test::SilentServer silent;
    const auto start = std::chrono::steady_clock::now();
    const LoadResult r =
        load(QStringLiteral("http://127.0.0.1:%1/slow").arg(silent.port()), 1000ms);
    const auto elapsed = std::chrono::steady_clock::now() - start;
    ASSERT_FALSE(r.ok());
    EXPECT_FALSE(r.error.isEmpty());
    // The lower bound leaves 100 ms for timer inaccuracy and still catches a load that fails at
    // once. The upper bound would be missed if the passed 1000 ms were ignored in favour of the 30
    // s default.
    EXPECT_GE(elapsed, 900ms);
    EXPECT_LT(elapsed, 10s);
}

TEST(UrlJobTls, SelfSignedCertificate_IsRefused)
{
    TestServer https(test::make_self_signed_https_server());
    // The route exists, so a connection that skipped the certificate check would load the page and
    // fail the test.
    https.server().Get("/page", [](const httplib::Request &, httplib::Response &res) {
        res.set_content(PAGE_HTML, "text/html");
    });
    https.start();
    const LoadResult r = load(QString::fromStdString(https.url("/page", "https")));
    ASSERT_FALSE(r.ok());
    // The wording depends on the TLS library, so one word is looked for, in any case.
    EXPECT_TRUE(r.error.contains(QStringLiteral("certificate"), Qt::CaseInsensitive))
        << r.error.toStdString();
    EXPECT_TRUE(https.requests().empty()) << "no request may pass an unverified connection";
}

} // namespace
} // namespace zelvo

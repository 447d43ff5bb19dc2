/*
 * Runs local HTTP, HTTPS and silent endpoints on loopback and builds gzip bodies for them to
 * serve. A test hands a server object, plain or from the self-signed maker, to the wrapper, adds
 * its routes, then calls start(), which binds, launches the listening thread and returns once it
 * runs. Requests are logged on the server's threads and copied out under one mutex, so a test can
 * read them while serving continues. Setup failures are thrown as runtime_error.
 */
#include "tests/support/test_server.h"

#include <gtest/gtest.h>
#include <openssl/evp.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>
#include <zlib.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <stdexcept>

namespace zelvo::test {
namespace {

// The servers are local; a proxy configured for this machine must not stand between.
class NoProxyForLocalServers : public ::testing::Environment
{
public:
    void SetUp() override
    {
        ::setenv("no_proxy", "127.0.0.1,localhost", 1);
        ::setenv("NO_PROXY", "127.0.0.1,localhost", 1);
    }
};
// Registered during static initialisation, hence before RUN_ALL_TESTS, which calls SetUp ahead of
// the tests. GoogleTest owns the object and deletes it.
[[maybe_unused]] ::testing::Environment *const no_proxy =
    ::testing::AddGlobalTestEnvironment(new NoProxyForLocalServers);

} // namespace

TestServer::TestServer(std::unique_ptr<httplib::Server> server) : m_server(std::move(server))
{
    // Connections end with each fetch; a short keep-alive lets the server stop without delay.
    m_server->set_keep_alive_timeout(1);
    // Runs before route matching, so requests without a matching route are recorded too. Unhandled
    // passes the request on to the normal routes.
    m_server->set_pre_routing_handler([this](const httplib::Request &request, httplib::Response &) {
        const std::lock_guard lock(m_mutex);
        m_requests.push_back({request.path, request.headers});
        return httplib::Server::HandlerResponse::Unhandled;
    });
}

void TestServer::start()
{
    // Binding happens before the thread starts, so m_port is settled by the time start() returns
    // and url() can use it.
    m_port = m_server->bind_to_any_port("127.0.0.1");
    if (m_port <= 0)
        throw std::runtime_error("the test server found no free port");
    m_thread = std::thread([this] { m_server->listen_after_bind(); });
    // stop() does nothing before the server runs, so wait for it to run.
    while (!m_server->is_running())
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

TestServer::~TestServer()
{
    // Without a successful start() there is no thread to stop. Otherwise stop() must come first,
    // as it makes listen_after_bind() return and lets join() finish.
    if (m_thread.joinable()) {
        m_server->stop();
        m_thread.join();
    }
}

std::string TestServer::url(const std::string &path, const std::string &scheme) const
{
    return scheme + "://127.0.0.1:" + std::to_string(m_port) + path;
}

std::vector<SeenRequest> TestServer::requests() const
{
    const std::lock_guard lock(m_mutex);
    return m_requests;
}

std::unique_ptr<httplib::Server> make_self_signed_https_server()
{
    EVP_PKEY *key = EVP_EC_gen("P-256");
    X509 *cert = X509_new();
    if (!key || !cert)
        throw std::runtime_error("OpenSSL could not make a key or a certificate");
    // Versions count from zero, so 2 means X.509 v3, which extensions require.
    X509_set_version(cert, 2);
    ASN1_INTEGER_set(X509_get_serialNumber(cert), 1);
    // Valid from an hour ago until a day ahead, in seconds relative to now.
    X509_gmtime_adj(X509_getm_notBefore(cert), -3600);
    X509_gmtime_adj(X509_getm_notAfter(cert), 86400);
    X509_set_pubkey(cert, key);
    X509_NAME *name = X509_get_subject_name(cert);
    X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC,
                               reinterpret_cast<const unsigned char *>("127.0.0.1"), -1, -1, 0);
    // Issuer and subject are the same name, which makes the certificate self-issued.
    X509_set_issuer_name(cert, name);
    X509V3_CTX context;
    X509V3_set_ctx_nodb(&context);
    X509V3_set_ctx(&context, cert, cert, nullptr, nullptr, 0);
    // Clients connecting by address match it against an IP entry here, not a DNS name.
    if (X509_EXTENSION *san =
            X509V3_EXT_conf_nid(nullptr, &context, NID_subject_alt_name, "IP:127.0.0.1")) {
        X509_add_ext(cert, san, -1);
        X509_EXTENSION_free(san);
    }
    // Signing comes last because the signature covers the fields and extensions set above.
    X509_sign(cert, key, EVP_sha256());

    // The server's TLS context takes its own references to both.
    auto server = std::make_unique<httplib::SSLServer>(cert, key);
    X509_free(cert);
    EVP_PKEY_free(key);
    if (!server->is_valid())
        throw std::runtime_error("the https test server could not be set up");
    return server;
}

SilentServer::SilentServer()
{
    m_socket = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // Port 0 lets the kernel choose a free port; getsockname() below reads back which one.
    address.sin_port = 0;
    socklen_t length = sizeof address;
    if (m_socket < 0 || ::bind(m_socket, reinterpret_cast<sockaddr *>(&address), length) != 0 ||
        ::listen(m_socket, 8) != 0 ||
        ::getsockname(m_socket, reinterpret_cast<sockaddr *>(&address), &length) != 0)
        throw std::runtime_error("the silent test server could not listen");
    m_port = ntohs(address.sin_port);
}

SilentServer::~SilentServer()
{
    if (m_socket >= 0)
        ::close(m_socket);
}

std::string gzip(const std::string &data)
{
    z_stream stream{};
    // 15 window bits plus 16: a gzip header and trailer rather than zlib's.
    if (deflateInit2(&stream, Z_BEST_COMPRESSION, Z_DEFLATED, 15 + 16, 8, Z_DEFAULT_STRATEGY) !=
        Z_OK)
        throw std::runtime_error("zlib could not start");
    // deflateBound() gives the worst-case size, so one deflate() call with Z_FINISH can complete
    // the stream. The string is then cut to total_out.
    std::string out(deflateBound(&stream, uLong(data.size())), '\0');
    stream.next_in = reinterpret_cast<Bytef *>(const_cast<char *>(data.data()));
    stream.avail_in = uInt(data.size());
    stream.next_out = reinterpret_cast<Bytef *>(out.data());
    stream.avail_out = uInt(out.size());
    const int result = deflate(&stream, Z_FINISH);
    out.resize(stream.total_out);
    deflateEnd(&stream);
    if (result != Z_STREAM_END)
        throw std::runtime_error("zlib could not compress");
    return out;
}

std::string gzip_of_zeros(std::size_t count)
{
    z_stream stream{};
    if (deflateInit2(&stream, Z_BEST_SPEED, Z_DEFLATED, 15 + 16, 8, Z_DEFAULT_STRATEGY) != Z_OK)
        throw std::runtime_error("zlib could not start");
    // One block of zeros is reused as input for each round, so memory does not grow with count.
    std::string zeros(std::size_t(1) << 20, '\0');
    std::string out;
    char buffer[1 << 16];
    int result = Z_OK;
    while (result != Z_STREAM_END) {
        const std::size_t piece = std::min(count, zeros.size());
        count -= piece;
        stream.next_in = reinterpret_cast<Bytef *>(zeros.data());
        stream.avail_in = uInt(piece);
        // count is already reduced here, so the last piece carries Z_FINISH. For 2.5 MiB the
        // pieces are 1, 1 and 0.5 MiB, the third finishing; a count of 0 finishes at once with an
        // empty gzip stream.
        const int flush = count == 0 ? Z_FINISH : Z_NO_FLUSH;
        // A full buffer may mean more output is pending, so deflate() is called again; when
        // finishing, it repeats until the trailer is written.
        do {
            stream.next_out = reinterpret_cast<Bytef *>(buffer);
            stream.avail_out = sizeof buffer;
            result = deflate(&stream, flush);
            out.append(buffer, sizeof buffer - stream.avail_out);
        } while (stream.avail_out == 0 || (flush == Z_FINISH && result != Z_STREAM_END));
    }
    deflateEnd(&stream);
    return out;
}

} // namespace zelvo::test

#pragma once

// Real servers on 127.0.0.1 for the web loader's tests: a cpp-httplib server (plain or TLS with
// a certificate made on the spot) running on its own thread, and a server that never answers.

#include <httplib.h>

#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace zelvo::test {

/// One request as the server saw it.
struct SeenRequest
{
    std::string path;
    httplib::Headers headers;
};

/// An httplib server bound to a free port of 127.0.0.1, serving on its own thread from start()
/// until it is destroyed. Routes go on server() before start().
class TestServer
{
public:
    explicit TestServer(std::unique_ptr<httplib::Server> server);
    ~TestServer();
    TestServer(const TestServer &) = delete;
    TestServer &operator=(const TestServer &) = delete;

    httplib::Server &server() { return *m_server; }
    void start();

    int port() const { return m_port; }
    /// "http://127.0.0.1:{port}{path}", or with another scheme.
    std::string url(const std::string &path, const std::string &scheme = "http") const;

    /// Every request that reached the server so far, in order.
    std::vector<SeenRequest> requests() const;

private:
    std::unique_ptr<httplib::Server> m_server;
    std::thread m_thread;
    int m_port = -1;
    mutable std::mutex m_mutex;
    std::vector<SeenRequest> m_requests;
};

/// An https server whose certificate is self-signed, made in memory for this run only.
std::unique_ptr<httplib::Server> make_self_signed_https_server();

/// A socket on a free port of 127.0.0.1 that takes connections into its queue but never reads
/// or answers them: a server that never answers.
class SilentServer
{
public:
    SilentServer();
    ~SilentServer();
    SilentServer(const SilentServer &) = delete;
    SilentServer &operator=(const SilentServer &) = delete;

    int port() const { return m_port; }

private:
    int m_socket = -1;
    int m_port = -1;
};

/// data compressed in the gzip format.
std::string gzip(const std::string &data);

/// count zero bytes compressed in the gzip format, made piece by piece (a few hundred
/// kilobytes for hundreds of megabytes): a body that inflates far beyond its size.
std::string gzip_of_zeros(std::size_t count);

} // namespace zelvo::test

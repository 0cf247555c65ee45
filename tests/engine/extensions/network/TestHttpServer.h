// A small HTTP/1.1 server on 127.0.0.1, on a port the system picks, that the network tests start
// and stop themselves: plain, or TLS with a certificate from TestCertificateAuthority. It serves
// one connection at a time, answers each request through a handler and closes the connection, and
// records what it received.
#pragma once

#include "TestCertificateAuthority.h"

#include <openssl/types.h>

#include <atomic>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace engine::test {

using HeaderList = std::vector<std::pair<std::string, std::string>>;

struct TestHttpRequest {
    std::string method;
    std::string target;  // path and query as sent
    HeaderList headers;  // in the order received
    std::string body;

    // The value of the first header with this name (compared without case), "" when absent.
    std::string header(const std::string& name) const;
};

struct TestHttpReply {
    int status = 200;
    HeaderList headers;
    std::string body;
    // When above 0, the body is ignored and one byte is sent every so many milliseconds, announced
    // with a large Content-Length, until the client goes away or the server stops: a transfer that
    // never ends.
    int streamIntervalMilliseconds = 0;
};

using TestHttpHandler = std::function<TestHttpReply(const TestHttpRequest&)>;

class TestHttpServer {
public:
    // Starts serving at once. With a certificate the server speaks TLS only.
    explicit TestHttpServer(TestHttpHandler handler, const TestCertificate* certificate = nullptr);
    // Stops accepting, ends the connection being served and joins the server thread.
    ~TestHttpServer();
    TestHttpServer(const TestHttpServer&) = delete;
    TestHttpServer& operator=(const TestHttpServer&) = delete;

    bool running() const { return port_ != 0; }
    int port() const { return port_; }
    // "http://127.0.0.1:<port><path>" or "https://...".
    std::string url(const std::string& path) const;

    std::vector<TestHttpRequest> requests() const;

private:
    void serve();
    void serveConnection(int fd);

    TestHttpHandler handler_;
    SSL_CTX* tls_ = nullptr;  // owned; null for plain HTTP
    int listenFd_ = -1;
    int wakePipe_[2] = {-1, -1};
    int port_ = 0;
    std::atomic<bool> stopping_{false};
    mutable std::mutex requestsMutex_;
    std::vector<TestHttpRequest> requests_;
    std::thread thread_;
};

// A TCP port on 127.0.0.1 that is bound but never listens, so a connection to it is refused for
// as long as the object lives.
class RefusingPort {
public:
    RefusingPort();
    ~RefusingPort();
    RefusingPort(const RefusingPort&) = delete;
    RefusingPort& operator=(const RefusingPort&) = delete;
    int port() const { return port_; }

private:
    int fd_ = -1;
    int port_ = 0;
};

}  // namespace engine::test

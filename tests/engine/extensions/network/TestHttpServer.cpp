// Blocking sockets with poll: every wait also watches a wake pipe, so stopping the server never
// waits for a client, and every socket has a 5 s time-out, so a silent client cannot hang a test.
#include "TestHttpServer.h"

#include <openssl/err.h>
#include <openssl/pem.h>
#include <openssl/ssl.h>

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cctype>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstring>

namespace engine::test {
namespace {

// Used both as the poll wait in readSome and, divided by 1000, as the 5 s socket send and receive
// time-outs.
constexpr int kIoTimeoutMilliseconds = 5000;

// ASCII comparison without case; each char is cast to unsigned char because std::tolower is
// undefined for negative values other than EOF.
bool equalsIgnoringCase(const std::string& a, const std::string& b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i) {
        if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i])))
            return false;
    }
    return true;
}

// Any status not listed gets the phrase "Status", so the status line stays well-formed for every
// code a handler returns.
const char* reasonPhrase(int status) {
    switch (status) {
        case 100:
            return "Continue";
        case 200:
            return "OK";
        case 201:
            return "Created";
        case 301:
            return "Moved Permanently";
        case 302:
            return "Found";
        case 307:
            return "Temporary Redirect";
        case 400:
            return "Bad Request";
        case 404:
            return "Not Found";
        case 500:
            return "Internal Server Error";
        default:
            return "Status";
    }
}

// One accepted connection, plain or TLS.
class Connection {
public:
    // Borrows the descriptor and the SSL object; serveConnection frees the SSL and serve closes
    // the descriptor.
    Connection(int fd, SSL* ssl, int wakeFd) : fd_(fd), ssl_(ssl), wakeFd_(wakeFd) {}

    // Up to `size` bytes; 0 or less when the peer closed, an error happened, the wait timed out
    // or the server is stopping.
    long readSome(char* buffer, size_t size) {
        // Bytes that OpenSSL has already decrypted and buffered do not make the socket readable,
        // so poll is skipped when SSL_pending reports any; otherwise it could wait for data that
        // is already here. A time-out, a poll error or a readable wake pipe all give -1.
        if (ssl_ == nullptr || SSL_pending(ssl_) == 0) {
            pollfd fds[2] = {{fd_, POLLIN, 0}, {wakeFd_, POLLIN, 0}};
            if (poll(fds, 2, kIoTimeoutMilliseconds) <= 0 || fds[1].revents != 0) return -1;
        }
        if (ssl_ != nullptr) return SSL_read(ssl_, buffer, static_cast<int>(size));
        return recv(fd_, buffer, size, 0);
    }

    // Loops because send and SSL_write may take only part of the data. MSG_NOSIGNAL keeps a closed
    // peer from raising SIGPIPE on the plain path.
    bool writeAll(const std::string& data) {
        size_t sent = 0;
        while (sent < data.size()) {
            long n = ssl_ != nullptr ? SSL_write(ssl_, data.data() + sent, static_cast<int>(data.size() - sent))
                                     : send(fd_, data.data() + sent, data.size() - sent, MSG_NOSIGNAL);
            if (n <= 0) return false;
            sent += static_cast<size_t>(n);
        }
        return true;
    }

private:
    int fd_;
    SSL* ssl_;
    int wakeFd_;
};

// Reads one request: the head up to the blank line, then a body of Content-Length bytes
// (answering "Expect: 100-continue" first). False when the request is incomplete.
bool readRequest(Connection& connection, TestHttpRequest& request) {
    // Bytes read past the blank line stay in data and become the start of the body.
    std::string data;
    char buffer[4096];
    size_t headEnd;
    while ((headEnd = data.find("\r\n\r\n")) == std::string::npos) {
        const long n = connection.readSome(buffer, sizeof buffer);
        if (n <= 0) return false;
        data.append(buffer, static_cast<size_t>(n));
    }
    const std::string head = data.substr(0, headEnd);
    // The 4 skips the "\r\n\r\n" itself.
    std::string rest = data.substr(headEnd + 4);

    // When the head is only the request line, lineEnd is npos and the header loop does not run.
    size_t lineEnd = head.find("\r\n");
    const std::string requestLine = head.substr(0, lineEnd);
    const size_t firstSpace = requestLine.find(' ');
    const size_t secondSpace = requestLine.find(' ', firstSpace + 1);
    // For "GET /a?b=1 HTTP/1.1" the method is "GET" and the target is "/a?b=1"; the version after
    // the second space is not read.
    if (firstSpace == std::string::npos || secondSpace == std::string::npos) return false;
    request.method = requestLine.substr(0, firstSpace);
    request.target = requestLine.substr(firstSpace + 1, secondSpace - firstSpace - 1);
    // Each pass takes the line after lineEnd, and the last line runs to the end of the head. Lines
    // with no colon are skipped. Only spaces right after the colon are trimmed, not tabs or
    // trailing spaces.
    while (lineEnd != std::string::npos) {
        const size_t start = lineEnd + 2;
        lineEnd = head.find("\r\n", start);
        const std::string line = head.substr(start, lineEnd == std::string::npos ? std::string::npos : lineEnd - start);
        const size_t colon = line.find(':');
        if (colon == std::string::npos) continue;
        size_t valueStart = colon + 1;
        while (valueStart < line.size() && line[valueStart] == ' ') ++valueStart;
        request.headers.emplace_back(line.substr(0, colon), line.substr(valueStart));
    }

    const std::string lengthText = request.header("Content-Length");
    // An absent Content-Length means no body is read.
    const size_t length = lengthText.empty() ? 0 : std::stoul(lengthText);
    // 100 Continue is sent only when the body has not fully arrived yet, since a client that
    // already sent it is not waiting.
    if (length > rest.size() && equalsIgnoringCase(request.header("Expect"), "100-continue")) {
        if (!connection.writeAll("HTTP/1.1 100 Continue\r\n\r\n")) return false;
    }
    while (rest.size() < length) {
        const long n = connection.readSome(buffer, sizeof buffer);
        if (n <= 0) return false;
        rest.append(buffer, static_cast<size_t>(n));
    }
    // Bytes beyond Content-Length are dropped, because only one request is read per connection.
    request.body = rest.substr(0, length);
    return true;
}

// The certificate and key are parsed from memory. SSL_CTX_use_certificate and
// SSL_CTX_use_PrivateKey take their own references, so the parsed copies are freed here either
// way. SSL_CTX_check_private_key confirms the key matches the certificate.
SSL_CTX* makeTlsContext(const TestCertificate& certificate) {
    SSL_CTX* context = SSL_CTX_new(TLS_server_method());
    if (context == nullptr) return nullptr;
    BIO* certificateBio =
        BIO_new_mem_buf(certificate.certificatePem.data(), static_cast<int>(certificate.certificatePem.size()));
    BIO* keyBio = BIO_new_mem_buf(certificate.privateKeyPem.data(), static_cast<int>(certificate.privateKeyPem.size()));
    X509* x509 = PEM_read_bio_X509(certificateBio, nullptr, nullptr, nullptr);
    EVP_PKEY* key = PEM_read_bio_PrivateKey(keyBio, nullptr, nullptr, nullptr);
    const bool loaded = x509 != nullptr && key != nullptr && SSL_CTX_use_certificate(context, x509) == 1 &&
                        SSL_CTX_use_PrivateKey(context, key) == 1 && SSL_CTX_check_private_key(context) == 1;
    X509_free(x509);
    EVP_PKEY_free(key);
    BIO_free(certificateBio);
    BIO_free(keyBio);
    if (!loaded) {
        std::fprintf(stderr, "test server: cannot load the TLS certificate or key\n");
        ERR_print_errors_fp(stderr);
        SSL_CTX_free(context);
        return nullptr;
    }
    return context;
}

// Port 0 lets the system pick a free port, which getsockname reads back into port. The socket is
// bound to loopback only and is not yet listening, which is the state RefusingPort keeps it in.
int bindLoopback(int& port) {
    const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return -1;
    const int one = 1;
    setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = 0;
    socklen_t length = sizeof address;
    if (bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
        getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
        close(fd);
        return -1;
    }
    port = ntohs(address.sin_port);
    return fd;
}

}  // namespace

// The first matching header wins; an absent header and one with an empty value both give "".
std::string TestHttpRequest::header(const std::string& name) const {
    for (const auto& [key, value] : headers) {
        if (equalsIgnoringCase(key, name)) return value;
    }
    return std::string();
}

TestHttpServer::TestHttpServer(TestHttpHandler handler, const TestCertificate* certificate)
    : handler_(std::move(handler)) {
    // A client that hangs up mid-answer must not end the test program.
    std::signal(SIGPIPE, SIG_IGN);
    // A failed TLS context returns before binding, so port_ stays 0, running() is false and no
    // thread starts.
    if (certificate != nullptr) {
        tls_ = makeTlsContext(*certificate);
        if (tls_ == nullptr) return;
    }
    int port = 0;
    listenFd_ = bindLoopback(port);
    if (listenFd_ < 0 || listen(listenFd_, 16) != 0 || pipe2(wakePipe_, O_CLOEXEC) != 0) {
        std::perror("test server: cannot listen on 127.0.0.1");
        return;
    }
    // port_ is set only when the socket, listen and wake pipe all succeeded, so running() being
    // true means the thread is about to start.
    port_ = port;
    // The thread starts last, after every member it reads is set.
    thread_ = std::thread([this] { serve(); });
}

// stopping_ is set before the wake byte is written. The byte is never read, so the pipe stays
// readable and wakes both serve's poll and any readSome of the connection being served. The
// streaming loop checks stopping_ between bytes.
TestHttpServer::~TestHttpServer() {
    stopping_ = true;
    if (wakePipe_[1] >= 0) {
        const char byte = 1;
        [[maybe_unused]] const ssize_t written = write(wakePipe_[1], &byte, 1);
    }
    // Joined before the descriptors are closed, so the thread never polls or reads a closed or
    // reused descriptor.
    if (thread_.joinable()) thread_.join();
    for (int fd : {listenFd_, wakePipe_[0], wakePipe_[1]}) {
        if (fd >= 0) close(fd);
    }
    SSL_CTX_free(tls_);
}

// Uses port_, which is 0 when the server is not running.
std::string TestHttpServer::url(const std::string& path) const {
    return std::string(tls_ != nullptr ? "https" : "http") + "://127.0.0.1:" + std::to_string(port_) + path;
}

// Returns a copy under the lock, because the server thread appends to the list while tests read
// it.
std::vector<TestHttpRequest> TestHttpServer::requests() const {
    std::lock_guard<std::mutex> lock(requestsMutex_);
    return requests_;
}

// Connections are served one at a time on this thread; others wait in the listen backlog. A poll
// error, for example one interrupted by a signal, just retries.
void TestHttpServer::serve() {
    while (!stopping_) {
        pollfd fds[2] = {{listenFd_, POLLIN, 0}, {wakePipe_[0], POLLIN, 0}};
        if (poll(fds, 2, -1) <= 0) continue;
        if (fds[1].revents != 0) break;
        const int fd = accept4(listenFd_, nullptr, nullptr, SOCK_CLOEXEC);
        if (fd < 0) continue;
        // These time-outs bound the calls poll does not guard, such as writes and the TLS
        // handshake, so a silent client fails them after 5 s instead of blocking.
        timeval timeout{kIoTimeoutMilliseconds / 1000, 0};
        setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof timeout);
        setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &timeout, sizeof timeout);
        serveConnection(fd);
        close(fd);
    }
}

void TestHttpServer::serveConnection(int fd) {
    SSL* ssl = nullptr;
    if (tls_ != nullptr) {
        ssl = SSL_new(tls_);
        SSL_set_fd(ssl, fd);
        // A failed handshake, for example when the client rejects the certificate, clears the
        // thread's OpenSSL error queue and drops the connection without recording a request.
        if (SSL_accept(ssl) != 1) {
            ERR_clear_error();
            SSL_free(ssl);
            return;
        }
    }
    Connection connection(fd, ssl, wakePipe_[0]);
    TestHttpRequest request;
    if (readRequest(connection, request)) {
        {
            // The request is recorded before the handler runs, so requests() already shows it
            // while the handler or a stream is still running.
            std::lock_guard<std::mutex> lock(requestsMutex_);
            requests_.push_back(request);
        }
        const TestHttpReply reply = handler_(request);
        std::string head = "HTTP/1.1 " + std::to_string(reply.status) + " " + reasonPhrase(reply.status) + "\r\n";
        for (const auto& [name, value] : reply.headers) head += name + ": " + value + "\r\n";
        if (reply.streamIntervalMilliseconds > 0) {
            // The 1000000000-byte length makes the client treat the transfer as unfinished. The
            // loop ends when a write fails, because the client left or the send time-out expired,
            // or when the server is stopping.
            head += "Content-Length: 1000000000\r\nConnection: close\r\n\r\n";
            bool open = connection.writeAll(head);
            while (open && !stopping_) {
                // The sleep does not watch the wake pipe, so stopping can wait up to one interval.
                std::this_thread::sleep_for(std::chrono::milliseconds(reply.streamIntervalMilliseconds));
                open = connection.writeAll("x");
            }
        } else {
            // The reply's own headers are written first as given, then Content-Length and
            // Connection are appended.
            head += "Content-Length: " + std::to_string(reply.body.size()) + "\r\nConnection: close\r\n\r\n";
            connection.writeAll(head + reply.body);
        }
    }
    if (ssl != nullptr) {
        // SSL_shutdown sends the close notification. Errors from a peer that has already gone are
        // cleared so they stay out of the next connection's error queue.
        SSL_shutdown(ssl);
        ERR_clear_error();
        SSL_free(ssl);
    }
}

// Bound but never listening, so connections to port_ are refused; if binding fails, fd_ is -1 and
// port_ stays 0.
RefusingPort::RefusingPort() {
    fd_ = bindLoopback(port_);
}

RefusingPort::~RefusingPort() {
    if (fd_ >= 0) close(fd_);
}

}  // namespace engine::test

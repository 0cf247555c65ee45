// The HTTP client against real servers on 127.0.0.1: plain HTTP and HTTPS with a certificate
// authority made for this test program, which the client is told to trust.
#include "CCHttpClient.h"
#include "CCCommon.h"
#include "CCDirector.h"
#include "CCHttpRequest.h"
#include "CCHttpResponse.h"
#include "CCScheduler.h"
#include "TestCertificateAuthority.h"
#include "TestHttpServer.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

using engine::CCObject;
using engine::extension::CCHttpClient;
using engine::extension::CCHttpRequest;
using engine::extension::CCHttpRequestType;
using engine::extension::CCHttpResponse;
using engine::extension::HttpResponseHandler;
using engine::test::RefusingPort;
using engine::test::TestCertificate;
using engine::test::TestCertificateAuthority;
using engine::test::TestHttpReply;
using engine::test::TestHttpRequest;
using engine::test::TestHttpServer;
using namespace std::chrono_literals;

namespace {

// What one response looked like when it reached its target.
struct Delivery {
    std::string tag;
    bool succeed = false;
    int code = 0;
    std::string body;
    std::string header;
    std::string error;
    int frame = 0;
    CCHttpClient* client = nullptr;
};

class Recorder : public CCObject {
public:
    explicit Recorder(const int& frame) : frame_(frame) {}
    void onResponse(CCHttpClient* client, CCHttpResponse* response) {
        Delivery d;
        d.tag = response->getHttpRequest()->getTag();
        d.succeed = response->isSucceed();
        d.code = response->getResponseCode();
        d.body.assign(response->getResponseData().begin(), response->getResponseData().end());
        d.header.assign(response->getResponseHeader().begin(), response->getResponseHeader().end());
        d.error = response->getErrorBuffer();
        d.frame = frame_;
        d.client = client;
        deliveries.push_back(d);
    }
    std::vector<Delivery> deliveries;

private:
    const int& frame_;
};

// Answers every request with its method, target and body, and echoes the X-Test header.
TestHttpReply echo(const TestHttpRequest& request) {
    TestHttpReply reply;
    reply.headers.emplace_back("X-Echo", request.header("X-Test"));
    reply.body = request.method + " " + request.target + " " + request.body;
    return reply;
}

class HttpClientTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        // The servers are on this machine: a proxy set in the environment must not be asked.
        setenv("no_proxy", "127.0.0.1,localhost", 1);
        setenv("NO_PROXY", "127.0.0.1,localhost", 1);
        char pattern[] = "/tmp/engine-http-test-XXXXXX";
        directory_ = mkdtemp(pattern);
        authority_ = std::make_unique<TestCertificateAuthority>("Engine Test CA");
        caFile_ = authority_->writeCertificateFile(directory_, "ca.pem");
        localCertificate_ = authority_->issueServerCertificate("127.0.0.1", {"IP:127.0.0.1", "DNS:localhost"});
    }
    static void TearDownTestSuite() {
        authority_.reset();
        std::filesystem::remove_all(directory_);
    }

    void SetUp() override {
        ASSERT_TRUE(authority_->valid());
        ASSERT_FALSE(caFile_.empty());
        client_ = CCHttpClient::sharedHttpClient();
        client_->setCaCertificateFile(caFile_);
        recorder_ = new Recorder(frame_);
    }
    void TearDown() override {
        CCHttpClient::purgeSharedHttpClient();
        EXPECT_EQ(recorder_->retainCount(), 1u) << "a request still holds the target";
        recorder_->release();
        engine::CCDirector::sharedDirector()->purgeDirector();
    }

    // Sends a request of `type` to `url`; the client keeps it alive until delivery.
    // A maxResponseSize of 0 keeps the request's default.
    void send(CCHttpRequestType type, const std::string& url, const std::string& tag, const std::string& body = "",
              const std::vector<std::string>& headers = {}, size_t maxResponseSize = 0) {
        auto* request = new CCHttpRequest();
        request->setRequestType(type);
        request->setUrl(url.c_str());
        request->setTag(tag.c_str());
        if (!body.empty()) request->setRequestData(body.data(), static_cast<unsigned int>(body.size()));
        request->setHeaders(headers);
        if (maxResponseSize != 0) request->setMaxResponseSize(maxResponseSize);
        request->setResponseCallback(recorder_, static_cast<HttpResponseHandler>(&Recorder::onResponse));
        client_->send(request);
        request->release();
    }

    // One frame of the main loop, as far as the client is concerned: the scheduler's tick.
    void tick() {
        ++frame_;
        engine::CCDirector::sharedDirector()->getScheduler()->update(1.0f / 60);
    }

    // Runs frames (a few milliseconds apart) until `count` responses have been delivered.
    bool runFramesUntilDelivered(size_t count, std::chrono::seconds limit = 20s) {
        const auto end = std::chrono::steady_clock::now() + limit;
        while (recorder_->deliveries.size() < count) {
            if (std::chrono::steady_clock::now() > end) return false;
            tick();
            std::this_thread::sleep_for(2ms);
        }
        return true;
    }

    static bool waitFor(const std::function<bool()>& condition, std::chrono::milliseconds limit = 10000ms) {
        const auto end = std::chrono::steady_clock::now() + limit;
        while (!condition()) {
            if (std::chrono::steady_clock::now() > end) return false;
            std::this_thread::sleep_for(5ms);
        }
        return true;
    }

    static inline std::string directory_;
    static inline std::unique_ptr<TestCertificateAuthority> authority_;
    static inline std::string caFile_;
    static inline TestCertificate localCertificate_;

    CCHttpClient* client_ = nullptr;
    Recorder* recorder_ = nullptr;
    int frame_ = 0;
};

TEST_F(HttpClientTest, DefaultsAreThirtySecondsToConnectAndSixtyForTheTransfer) {
    EXPECT_EQ(client_->getTimeoutForConnect(), 30);
    EXPECT_EQ(client_->getTimeoutForRead(), 60);
    EXPECT_EQ(CCHttpClient::sharedHttpClient(), client_);
    // Held by the accessor and by the scheduler, whose delivery callback waits paused.
    EXPECT_EQ(client_->retainCount(), 2u);
    EXPECT_TRUE(client_->isDeliveryPaused());
}

// Every method, with headers and a body, over plain HTTP and over TLS.
TEST_F(HttpClientTest, EveryMethodCarriesItsHeadersAndBodyOverHttpAndHttps) {
    TestHttpServer plain(echo);
    TestHttpServer secure(echo, &localCertificate_);
    ASSERT_TRUE(plain.running() && secure.running());
    struct Case {
        CCHttpRequestType type;
        const char* method;
        const char* body;  // what the request sends; GET and DELETE send none
    };
    const Case cases[] = {
        {CCHttpRequestType::Get, "GET", ""},
        {CCHttpRequestType::Post, "POST", "name=candy&level=7"},
        {CCHttpRequestType::Put, "PUT", "{\"coins\":25}"},
        {CCHttpRequestType::Delete, "DELETE", ""},
    };
    size_t expected = 0;
    for (TestHttpServer* server : {&plain, &secure}) {
        for (const Case& c : cases) {
            send(c.type, server->url("/items/1?x=y"), c.method, c.body,
                 {"X-Test: " + std::string(c.method), "Accept: text/plain"});
            ++expected;
        }
    }
    ASSERT_TRUE(runFramesUntilDelivered(expected));

    for (TestHttpServer* server : {&plain, &secure}) {
        const std::vector<TestHttpRequest> seen = server->requests();
        ASSERT_EQ(seen.size(), std::size(cases));
        for (size_t i = 0; i < seen.size(); ++i) {
            SCOPED_TRACE(server->url("") + " " + cases[i].method);
            EXPECT_EQ(seen[i].method, cases[i].method);
            EXPECT_EQ(seen[i].target, "/items/1?x=y");
            EXPECT_EQ(seen[i].header("X-Test"), cases[i].method);
            EXPECT_EQ(seen[i].header("Accept"), "text/plain");
            EXPECT_EQ(seen[i].body, cases[i].body);
        }
    }
    ASSERT_EQ(recorder_->deliveries.size(), expected);
    for (size_t i = 0; i < expected; ++i) {
        const Delivery& d = recorder_->deliveries[i];
        const Case& c = cases[i % std::size(cases)];
        SCOPED_TRACE(d.tag);
        EXPECT_EQ(d.tag, c.method);  // delivered in the order sent
        EXPECT_TRUE(d.succeed);
        EXPECT_EQ(d.code, 200);
        EXPECT_EQ(d.body, std::string(c.method) + " /items/1?x=y " + c.body);
        EXPECT_NE(d.header.find("HTTP/1.1 200 OK\r\n"), std::string::npos);
        EXPECT_NE(d.header.find("X-Echo: " + std::string(c.method)), std::string::npos);
        EXPECT_EQ(d.error, "");
        EXPECT_EQ(d.client, client_);
    }
    EXPECT_EQ(client_->getPendingCount(), 0);
    EXPECT_TRUE(client_->isDeliveryPaused());
}

TEST_F(HttpClientTest, TwoRequestsSentInOneFrameAreDeliveredOnTwoFramesInOrder) {
    TestHttpServer server(echo);
    send(CCHttpRequestType::Get, server.url("/first"), "first");
    send(CCHttpRequestType::Get, server.url("/second"), "second");
    EXPECT_EQ(client_->getPendingCount(), 2);
    EXPECT_FALSE(client_->isDeliveryPaused());

    // Let both transfers finish before the next frame, so both responses wait in the queue.
    ASSERT_TRUE(waitFor([&] { return server.requests().size() == 2; }));
    std::this_thread::sleep_for(500ms);
    const std::vector<TestHttpRequest> seen = server.requests();
    EXPECT_EQ(seen[0].target, "/first");
    EXPECT_EQ(seen[1].target, "/second");

    // The delivery callback's first frame only starts its clock; from then on every frame
    // delivers at most one response.
    for (int i = 0; i < 3 && recorder_->deliveries.empty(); ++i) tick();
    ASSERT_EQ(recorder_->deliveries.size(), 1u);
    EXPECT_EQ(recorder_->deliveries[0].tag, "first");
    EXPECT_FALSE(client_->isDeliveryPaused());
    tick();
    ASSERT_EQ(recorder_->deliveries.size(), 2u);
    EXPECT_EQ(recorder_->deliveries[1].tag, "second");
    EXPECT_EQ(recorder_->deliveries[1].frame, recorder_->deliveries[0].frame + 1);
    EXPECT_EQ(client_->getPendingCount(), 0);
    EXPECT_TRUE(client_->isDeliveryPaused());
    tick();
    EXPECT_EQ(recorder_->deliveries.size(), 2u);
}

TEST_F(HttpClientTest, NotFoundIsDeliveredWithItsBodyAsAFailure) {
    TestHttpServer server([](const TestHttpRequest&) {
        TestHttpReply reply;
        reply.status = 404;
        reply.body = "no such page";
        return reply;
    });
    send(CCHttpRequestType::Get, server.url("/missing"), "missing");
    ASSERT_TRUE(runFramesUntilDelivered(1));
    const Delivery& d = recorder_->deliveries[0];
    EXPECT_FALSE(d.succeed);
    EXPECT_EQ(d.code, 404);
    EXPECT_EQ(d.body, "no such page");
    EXPECT_NE(d.header.find("HTTP/1.1 404 Not Found"), std::string::npos);
    EXPECT_EQ(d.error, "");
}

// Transfers that never get a status: each is delivered as a failure with libcurl's reason.
TEST_F(HttpClientTest, TransfersWithoutAStatusFailWithTheReason) {
    TestCertificateAuthority stranger("Untrusted CA");
    const TestCertificate wrongHost = authority_->issueServerCertificate("wrong.test", {"DNS:wrong.test"});
    const TestCertificate untrusted = stranger.issueServerCertificate("127.0.0.1", {"IP:127.0.0.1"});
    TestHttpServer wrongHostServer(echo, &wrongHost);
    TestHttpServer untrustedServer(echo, &untrusted);
    RefusingPort refusing;
    const std::string file = directory_ + "/local.txt";
    std::ofstream(file) << "local secret";

    struct Case {
        const char* tag;
        CCHttpRequestType type;
        std::string url;
        const char* errorPart;  // a piece of the expected error text
    };
    const Case cases[] = {
        {"refused", CCHttpRequestType::Get, "http://127.0.0.1:" + std::to_string(refusing.port()) + "/", "onnect"},
        {"wrong host", CCHttpRequestType::Get, wrongHostServer.url("/"), "127.0.0.1"},
        {"untrusted", CCHttpRequestType::Post, untrustedServer.url("/"), "certificate"},
        {"file scheme", CCHttpRequestType::Get, "file://" + file, "file"},
        {"unknown type", CCHttpRequestType::Unknown, wrongHostServer.url("/"), "unsupported request type"},
    };
    for (const Case& c : cases) send(c.type, c.url, c.tag, c.type == CCHttpRequestType::Post ? "body" : "");
    ASSERT_TRUE(runFramesUntilDelivered(std::size(cases)));
    for (size_t i = 0; i < std::size(cases); ++i) {
        const Delivery& d = recorder_->deliveries[i];
        SCOPED_TRACE(cases[i].tag);
        EXPECT_EQ(d.tag, cases[i].tag);
        EXPECT_FALSE(d.succeed);
        EXPECT_EQ(d.code, -1);
        EXPECT_EQ(d.body, "");
        EXPECT_NE(d.error.find(cases[i].errorPart), std::string::npos) << d.error;
    }
    // Neither TLS server was given a request: the client stopped at the certificate.
    EXPECT_TRUE(wrongHostServer.requests().empty());
    EXPECT_TRUE(untrustedServer.requests().empty());
}

// No text of a failed transfer may reach the response of a later one, whether the later one
// completes or is refused before any transfer starts (libcurl refuses a URL of more than 8 MB).
TEST_F(HttpClientTest, AFailureLeavesNoErrorTextForTheNextResponse) {
    TestHttpServer server([](const TestHttpRequest&) {
        TestHttpReply reply;
        reply.status = 500;
        reply.body = "broken";
        return reply;
    });
    RefusingPort refusing;
    const std::string refusedUrl = "http://127.0.0.1:" + std::to_string(refusing.port()) + "/";
    send(CCHttpRequestType::Get, refusedUrl, "refused");
    send(CCHttpRequestType::Get, server.url("/"), "server error");
    send(CCHttpRequestType::Get, refusedUrl, "refused again");
    send(CCHttpRequestType::Get, server.url("/") + std::string(9 << 20, 'a'), "URL too long");
    ASSERT_TRUE(runFramesUntilDelivered(4));
    const auto& d = recorder_->deliveries;
    EXPECT_NE(d[0].error.find("onnect"), std::string::npos) << d[0].error;
    EXPECT_EQ(d[1].code, 500);
    EXPECT_EQ(d[1].error, "");
    EXPECT_FALSE(d[3].succeed);
    EXPECT_EQ(d[3].code, -1);
    EXPECT_EQ(d[3].error.find("onnect"), std::string::npos) << d[3].error;
    EXPECT_NE(d[3].error.find("refused an option"), std::string::npos) << d[3].error;
    EXPECT_TRUE(server.requests().size() == 1u);
}

TEST_F(HttpClientTest, RedirectsAreFollowedForGetOnlyAndNeverFromHttpsToHttp) {
    TestHttpServer target(echo);
    TestHttpServer secureTarget(echo, &localCertificate_);
    auto redirectTo = [](std::string location) {
        return [location](const TestHttpRequest&) {
            TestHttpReply reply;
            reply.status = 302;
            reply.headers.emplace_back("Location", location);
            return reply;
        };
    };
    TestHttpServer upgrade(redirectTo(secureTarget.url("/landed")));
    TestHttpServer downgrade(redirectTo(target.url("/plain")), &localCertificate_);
    TestHttpServer toFile(redirectTo("file:///etc/hostname"));

    send(CCHttpRequestType::Get, upgrade.url("/go"), "http to https");
    send(CCHttpRequestType::Get, downgrade.url("/go"), "https to http");
    send(CCHttpRequestType::Get, toFile.url("/go"), "http to file");
    send(CCHttpRequestType::Post, upgrade.url("/go"), "post", "data");
    ASSERT_TRUE(runFramesUntilDelivered(4));
    const auto& d = recorder_->deliveries;

    EXPECT_TRUE(d[0].succeed);
    EXPECT_EQ(d[0].body, "GET /landed ");

    EXPECT_FALSE(d[1].succeed);
    EXPECT_EQ(d[1].code, -1);
    EXPECT_NE(d[1].error, "");
    EXPECT_TRUE(target.requests().empty()) << "the redirect left https for http";

    EXPECT_FALSE(d[2].succeed);
    EXPECT_EQ(d[2].body, "");

    // A POST is answered by the redirect itself.
    EXPECT_FALSE(d[3].succeed);
    EXPECT_EQ(d[3].code, 302);
    EXPECT_EQ(secureTarget.requests().size(), 1u);
}

TEST_F(HttpClientTest, ATransferLongerThanTheReadTimeOutIsCutOff) {
    client_->setTimeoutForRead(1);
    EXPECT_EQ(client_->getTimeoutForRead(), 1);
    TestHttpServer server([](const TestHttpRequest&) {
        TestHttpReply reply;
        reply.streamIntervalMilliseconds = 50;
        return reply;
    });
    const auto start = std::chrono::steady_clock::now();
    // The server announces a gigabyte; this request accepts two, so only the time-out ends it.
    send(CCHttpRequestType::Get, server.url("/endless"), "endless", "", {}, size_t{2} << 30);
    ASSERT_TRUE(runFramesUntilDelivered(1));
    EXPECT_LT(std::chrono::steady_clock::now() - start, 10s);
    const Delivery& d = recorder_->deliveries[0];
    EXPECT_FALSE(d.succeed);
    EXPECT_EQ(d.code, -1);
    EXPECT_FALSE(d.body.empty()) << "the bytes received before the cut are kept";
    EXPECT_NE(d.error.find("imed out"), std::string::npos) << d.error;
}

// A request takes at most its own limit of body bytes (and 64 KiB of headers): past it the
// transfer is broken off and delivered as a failure with nothing of the body, whether the length
// was declared or not. The default limit refuses a declared gigabyte at once.
TEST_F(HttpClientTest, AnAnswerLongerThanTheRequestAcceptsFailsAndKeepsNothing) {
    const std::string kilobytes(5000, '7');
    std::string chunked;  // the same body without a usable length: chunked, as a server may send it
    for (size_t at = 0; at < kilobytes.size(); at += 1000) chunked += "3e8\r\n" + kilobytes.substr(at, 1000) + "\r\n";
    chunked += "0\r\n\r\n";
    TestHttpServer server([&](const TestHttpRequest& request) {
        TestHttpReply reply;
        if (request.target == "/declared") {
            reply.body = kilobytes;
        } else if (request.target == "/chunked") {
            reply.headers.emplace_back("Transfer-Encoding", "chunked");
            reply.body = chunked;
        } else if (request.target == "/exact") {
            reply.body = kilobytes.substr(0, 4096);
        } else if (request.target == "/gigabyte") {
            reply.streamIntervalMilliseconds = 1;  // announces 1,000,000,000 bytes
        } else if (request.target == "/headers") {
            for (int i = 0; i < 100; ++i)
                reply.headers.emplace_back("X-Filler-" + std::to_string(i), std::string(1000, 'h'));
            reply.body = "1";
        }
        return reply;
    });
    struct Case {
        const char* path;
        size_t limit;  // 0: the default
        bool succeed;
        const char* error;
    } cases[] = {
        {"/declared", 4096, false, "longer than the 4096 bytes"},
        {"/chunked", 4096, false, "longer than the 4096 bytes"},
        {"/exact", 4096, true, ""},
        {"/gigabyte", 0, false, "longer than the 16777216 bytes"},
        {"/headers", 0, false, "headers were longer than 65536 bytes"},
    };
    const auto start = std::chrono::steady_clock::now();
    for (const Case& c : cases) send(CCHttpRequestType::Get, server.url(c.path), c.path, "", {}, c.limit);
    ASSERT_TRUE(runFramesUntilDelivered(std::size(cases)));
    EXPECT_LT(std::chrono::steady_clock::now() - start, 10s) << "the gigabyte was waited for";
    for (size_t i = 0; i < std::size(cases); ++i) {
        const Case& c = cases[i];
        const Delivery& d = recorder_->deliveries[i];
        SCOPED_TRACE(c.path);
        EXPECT_EQ(d.tag, c.path);
        EXPECT_EQ(d.succeed, c.succeed);
        EXPECT_NE(d.error.find(c.error), std::string::npos) << d.error;
        EXPECT_EQ(d.body.size(), c.succeed ? size_t{4096} : size_t{0});
    }
}

TEST_F(HttpClientTest, SendingNullStartsTheWorkerButQueuesNothing) {
    std::vector<std::string> log;
    const engine::CCLogHook previous = engine::CCLogSetHook([&](const char* message) { log.emplace_back(message); });
    client_->send(nullptr);
    engine::CCLogSetHook(previous);
    EXPECT_EQ(client_->getPendingCount(), 0);
    EXPECT_TRUE(client_->isDeliveryPaused());
    ASSERT_EQ(log.size(), 1u);
    EXPECT_NE(log[0].find("null"), std::string::npos) << log[0];

    TestHttpServer server(echo);
    send(CCHttpRequestType::Get, server.url("/after"), "after");
    ASSERT_TRUE(runFramesUntilDelivered(1));
    EXPECT_TRUE(recorder_->deliveries[0].succeed);
}

// Purges the client from inside its own delivery, as a game leaving for good might.
class Purger : public CCObject {
public:
    void onResponse(CCHttpClient*, CCHttpResponse* response) {
        code = response->getResponseCode();
        CCHttpClient::purgeSharedHttpClient();
    }
    int code = 0;
};

TEST_F(HttpClientTest, AHandlerMayPurgeTheClientThatCallsIt) {
    TestHttpServer server(echo);
    auto* purger = new Purger();
    auto* request = new CCHttpRequest();
    request->setRequestType(CCHttpRequestType::Get);
    request->setUrl(server.url("/bye").c_str());
    request->setResponseCallback(purger, static_cast<HttpResponseHandler>(&Purger::onResponse));
    client_->send(request);
    request->release();
    send(CCHttpRequestType::Get, server.url("/dropped"), "dropped");
    ASSERT_TRUE(waitFor([&] { return server.requests().size() == 2; }));
    for (int i = 0; i < 500 && purger->code == 0; ++i) {
        tick();
        std::this_thread::sleep_for(2ms);
    }
    EXPECT_EQ(purger->code, 200);
    EXPECT_EQ(purger->retainCount(), 1u);
    purger->release();
    tick();
    EXPECT_TRUE(recorder_->deliveries.empty());
}

// Destroying the client ends the worker at once, even in the middle of a transfer, and lets go
// of every request it still held without calling their targets.
TEST_F(HttpClientTest, PurgingStopsTheWorkerMidTransferAndReleasesEverything) {
    TestHttpServer server([](const TestHttpRequest&) {
        TestHttpReply reply;
        reply.streamIntervalMilliseconds = 50;
        return reply;
    });
    send(CCHttpRequestType::Get, server.url("/endless"), "in flight", "", {},
         size_t{2} << 30);  // a gigabyte is accepted
    send(CCHttpRequestType::Get, server.url("/never"), "queued");
    ASSERT_TRUE(waitFor([&] { return server.requests().size() == 1; }));
    EXPECT_GT(recorder_->retainCount(), 1u);

    const auto start = std::chrono::steady_clock::now();
    CCHttpClient::purgeSharedHttpClient();
    EXPECT_LT(std::chrono::steady_clock::now() - start, 3s);
    EXPECT_TRUE(recorder_->deliveries.empty());
    EXPECT_EQ(recorder_->retainCount(), 1u);
    EXPECT_EQ(server.requests().size(), 1u);

    // A new client starts afresh.
    client_ = CCHttpClient::sharedHttpClient();
    EXPECT_EQ(client_->getPendingCount(), 0);
    EXPECT_EQ(client_->getTimeoutForRead(), 60);
}

}  // namespace

// The request and response records: defaults, copies of the caller's data, and what they retain.
#include "CCHttpRequest.h"
#include "CCHttpResponse.h"

#include <gtest/gtest.h>

using engine::CCObject;
using engine::extension::CCHttpClient;
using engine::extension::CCHttpRequest;
using engine::extension::CCHttpRequestType;
using engine::extension::CCHttpResponse;
using engine::extension::HttpResponseHandler;

namespace {

// Both member functions have the response-handler signature, so they can be cast to
// HttpResponseHandler; their bodies are empty because no test here calls them.
class Receiver : public CCObject {
public:
    void onResponse(CCHttpClient*, CCHttpResponse*) {}
    void onOtherResponse(CCHttpClient*, CCHttpResponse*) {}
};

}  // namespace

TEST(CCHttpRequest, StartsUnknownAndEmptyAndCopiesWhatItIsGiven) {
    auto* request = new CCHttpRequest();
    EXPECT_EQ(request->getRequestType(), CCHttpRequestType::Unknown);
    EXPECT_STREQ(request->getUrl(), "");
    EXPECT_STREQ(request->getTag(), "");
    EXPECT_TRUE(request->getRequestData().empty());
    EXPECT_TRUE(request->getHeaders().empty());
    EXPECT_EQ(request->getTarget(), nullptr);
    EXPECT_EQ(request->getSelector(), nullptr);
    EXPECT_EQ(request->getUserData(), nullptr);

    // The body holds an embedded NUL, so the check of index 1 shows the data is stored by length,
    // not as a C string; overwriting body[0] after the call shows the request kept its own copy.
    char body[] = {'a', '\0', 'b'};
    request->setRequestData(body, sizeof body);
    body[0] = 'z';
    ASSERT_EQ(request->getRequestData().size(), 3u);
    EXPECT_EQ(request->getRequestData()[0], 'a');
    EXPECT_EQ(request->getRequestData()[1], '\0');
    // A null pointer with a nonzero length leaves the data empty instead of reading 5 bytes.
    request->setRequestData(nullptr, 5);
    EXPECT_TRUE(request->getRequestData().empty());

    // A null URL reads back as "" rather than null.
    request->setUrl(nullptr);
    EXPECT_STREQ(request->getUrl(), "");
    request->setHeaders({"X-One: 1", "X-Two: 2"});
    EXPECT_EQ(request->getHeaders(), (std::vector<std::string>{"X-One: 1", "X-Two: 2"}));
    request->release();
}

TEST(CCHttpRequest, RetainsItsTargetUntilItIsDestroyed) {
    auto* first = new Receiver();
    auto* second = new Receiver();
    auto* request = new CCHttpRequest();
    const auto onResponse = static_cast<HttpResponseHandler>(&Receiver::onResponse);
    request->setResponseCallback(first, onResponse);
    // A new object starts with one reference (first is back to 1 once the request lets go of it),
    // so 2 means the request took one.
    EXPECT_EQ(first->retainCount(), 2u);
    // Setting the same target again keeps exactly one reference.
    request->setResponseCallback(first, static_cast<HttpResponseHandler>(&Receiver::onOtherResponse));
    EXPECT_EQ(first->retainCount(), 2u);
    // Switching to another target gives up the reference on the old one and takes one on the new
    // one.
    request->setResponseCallback(second, onResponse);
    EXPECT_EQ(first->retainCount(), 1u);
    EXPECT_EQ(second->retainCount(), 2u);
    EXPECT_EQ(request->getTarget(), second);
    EXPECT_TRUE(request->getSelector() == onResponse);
    // Releasing the request's only reference destroys it, and that gives up its reference on the
    // target, so second falls from 2 to 1.
    request->release();
    EXPECT_EQ(second->retainCount(), 1u);
    first->release();
    second->release();
}

TEST(CCHttpResponse, RetainsItsRequestAndStartsAsAFailureWithoutStatus) {
    auto* request = new CCHttpRequest();
    auto* response = new CCHttpResponse(request);
    // Making a response takes a reference on its request, which the response's destruction gives
    // back.
    EXPECT_EQ(request->retainCount(), 2u);
    EXPECT_EQ(response->getHttpRequest(), request);
    EXPECT_FALSE(response->isSucceed());
    // -1 stands for "no status received", and isSucceed is false until something sets it.
    EXPECT_EQ(response->getResponseCode(), -1);
    EXPECT_TRUE(response->getResponseData().empty());
    EXPECT_TRUE(response->getResponseHeader().empty());
    EXPECT_STREQ(response->getErrorBuffer(), "");
    response->release();
    EXPECT_EQ(request->retainCount(), 1u);
    request->release();
}

// One HTTP request for the client's worker: method, address, headers, body, and the object and
// handler that receive the response on the main thread.
#pragma once

#include "CCObject.h"

#include <cstddef>
#include <string>
#include <vector>

namespace engine::extension {

class CCHttpClient;
class CCHttpResponse;

// A member function of a CCObject subclass that receives a finished request, written as
// static_cast<HttpResponseHandler>(&MyLayer::onHttpRequestCompleted).
using HttpResponseHandler = void (CCObject::*)(CCHttpClient* client, CCHttpResponse* response);

enum class CCHttpRequestType {
    Get = 0,
    Post = 1,
    Put = 2,
    Delete = 3,
    Unknown = 4,
};

// Filled on the main thread and then read by the worker: a request must not be changed once it
// has been sent.
class CCHttpRequest : public CCObject {
public:
    // Type Unknown, everything else empty; owned by the caller (not autoreleased).
    CCHttpRequest();
    ~CCHttpRequest() override;

    void setRequestType(CCHttpRequestType type) { m_eRequestType = type; }
    CCHttpRequestType getRequestType() const { return m_eRequestType; }

    // Null is taken as the empty text.
    void setUrl(const char* url) { m_sUrl = url != nullptr ? url : ""; }
    const char* getUrl() const { return m_sUrl.c_str(); }

    // The body of a POST or PUT; `length` bytes are copied. Null or 0 clears it.
    void setRequestData(const char* buffer, unsigned int length);
    const std::vector<char>& getRequestData() const { return m_requestData; }

    // Free text for the caller's use; null is taken as the empty text.
    void setTag(const char* tag) { m_sTag = tag != nullptr ? tag : ""; }
    const char* getTag() const { return m_sTag.c_str(); }

    // The object whose `selector` receives the response; the target is retained until this request
    // is destroyed, so it lives at least until the response has been delivered.
    void setResponseCallback(CCObject* target, HttpResponseHandler selector);
    CCObject* getTarget() const { return m_pTarget; }
    HttpResponseHandler getSelector() const { return m_pSelector; }

    // Not owned; the caller keeps it valid until the response is delivered.
    void setUserData(void* userData) { m_pUserData = userData; }
    void* getUserData() const { return m_pUserData; }

    // Each text is one complete header line, "Name: value", sent in this order.
    void setHeaders(const std::vector<std::string>& headers) { m_headers = headers; }
    const std::vector<std::string>& getHeaders() const { return m_headers; }

    // The most body bytes the response may bring: a longer body (or a Content-Length above it)
    // breaks the transfer off and the response fails, with what had arrived dropped. A caller
    // that knows how small its answer is sets its own; 0 is taken as the default.
    static constexpr size_t kDefaultMaxResponseSize = size_t{16} << 20;
    void setMaxResponseSize(size_t bytes) { m_maxResponseSize = bytes != 0 ? bytes : kDefaultMaxResponseSize; }
    size_t getMaxResponseSize() const { return m_maxResponseSize; }

private:
    CCHttpRequestType m_eRequestType;
    std::string m_sUrl;
    std::vector<char> m_requestData;
    std::string m_sTag;
    CCObject* m_pTarget;  // retained
    HttpResponseHandler m_pSelector;
    void* m_pUserData;  // weak: the caller's
    std::vector<std::string> m_headers;
    size_t m_maxResponseSize = kDefaultMaxResponseSize;
};

}  // namespace engine::extension

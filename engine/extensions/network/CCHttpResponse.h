// What came back for one request: status, headers and body as received, and whether the transfer
// counts as a success (it completed with status 200).
#pragma once

#include "CCObject.h"

#include <string>
#include <vector>

namespace engine::extension {

class CCHttpRequest;

class CCHttpResponse : public CCObject {
public:
    // Retains `request` (which must not be null); owned by the caller (not autoreleased). The
    // client makes responses on the main thread and fills them with what its worker received.
    explicit CCHttpResponse(CCHttpRequest* request);
    ~CCHttpResponse() override;

    CCHttpRequest* getHttpRequest() const { return m_pHttpRequest; }

    bool isSucceed() const { return m_bSucceed; }
    void setSucceed(bool succeed) { m_bSucceed = succeed; }

    // The body, byte for byte.
    const std::vector<char>& getResponseData() const { return m_responseData; }
    void setResponseData(std::vector<char> data) { m_responseData = std::move(data); }

    // The status line and header lines as received, with their line breaks (after redirects, the
    // headers of every response on the way).
    const std::vector<char>& getResponseHeader() const { return m_responseHeader; }
    void setResponseHeader(std::vector<char> header) { m_responseHeader = std::move(header); }

    // The HTTP status code, or -1 when the transfer failed before a status was obtained.
    int getResponseCode() const { return m_nResponseCode; }
    void setResponseCode(int code) { m_nResponseCode = code; }

    // Why the transfer failed, in libcurl's words; empty after a success and for a transfer that
    // completed with a status other than 200.
    const char* getErrorBuffer() const { return m_sErrorBuffer.c_str(); }
    void setErrorBuffer(const char* text) { m_sErrorBuffer = text != nullptr ? text : ""; }

private:
    CCHttpRequest* m_pHttpRequest;  // retained
    bool m_bSucceed;
    std::vector<char> m_responseData;
    std::vector<char> m_responseHeader;
    int m_nResponseCode;
    std::string m_sErrorBuffer;
};

}  // namespace engine::extension

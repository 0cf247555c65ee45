// The response record and its retained request.
#include "CCHttpResponse.h"

#include "CCHttpRequest.h"
#include "ccMacros.h"

namespace engine::extension {

CCHttpResponse::CCHttpResponse(CCHttpRequest* request)
    : m_pHttpRequest(request), m_bSucceed(false), m_nResponseCode(-1) {
    CC_SAFE_RETAIN(m_pHttpRequest);
}

CCHttpResponse::~CCHttpResponse() {
    CC_SAFE_RELEASE(m_pHttpRequest);
}

}  // namespace engine::extension

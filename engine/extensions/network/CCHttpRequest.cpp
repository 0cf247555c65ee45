// The request record and its retained response target.
#include "CCHttpRequest.h"

#include "ccMacros.h"

namespace engine::extension {

CCHttpRequest::CCHttpRequest()
    : m_eRequestType(CCHttpRequestType::Unknown), m_pTarget(nullptr), m_pSelector(nullptr), m_pUserData(nullptr) {}

CCHttpRequest::~CCHttpRequest() {
    CC_SAFE_RELEASE(m_pTarget);
}

void CCHttpRequest::setRequestData(const char* buffer, unsigned int length) {
    if (buffer == nullptr || length == 0) {
        m_requestData.clear();
        return;
    }
    m_requestData.assign(buffer, buffer + length);
}

void CCHttpRequest::setResponseCallback(CCObject* target, HttpResponseHandler selector) {
    // Retain first: the new target may be the one already held.
    CC_SAFE_RETAIN(target);
    CC_SAFE_RELEASE(m_pTarget);
    m_pTarget = target;
    m_pSelector = selector;
}

}  // namespace engine::extension

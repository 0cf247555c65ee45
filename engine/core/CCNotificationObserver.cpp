// An observer keeps its own copy of the name it waits under.
#include "CCNotificationObserver.h"

#include <cstdlib>
#include <cstring>

namespace engine {

CCNotificationObserver::CCNotificationObserver(CCObject* pTarget, NotificationHandler pfnSelector, const char* pszName,
                                               CCObject* pObject)
    : m_pTarget(pTarget), m_pfnSelector(pfnSelector), m_pszName(nullptr), m_pObject(pObject), m_nHandler(0) {
    // A null name is stored as empty, so the centre can compare names with strcmp without checking
    // for null.
    const char* pszText = pszName != nullptr ? pszName : "";
    size_t uLength = std::strlen(pszText);
    // calloc zero-fills the buffer, so the extra byte is already the terminator and memcpy copies
    // only the text; for example, "tick" gets 5 bytes, of which 4 are copied.
    m_pszName = static_cast<char*>(std::calloc(uLength + 1, 1));
    std::memcpy(m_pszName, pszText, uLength);
}

CCNotificationObserver::~CCNotificationObserver() {
    // free matches the calloc that made the copy.
    std::free(m_pszName);
}

CCObject* CCNotificationObserver::getTarget() {
    return m_pTarget;
}

NotificationHandler CCNotificationObserver::getSelector() {
    return m_pfnSelector;
}

const char* CCNotificationObserver::getName() {
    return m_pszName;
}

CCObject* CCNotificationObserver::getObject() {
    return m_pObject;
}

int CCNotificationObserver::getHandler() {
    return m_nHandler;
}

void CCNotificationObserver::setHandler(int nHandler) {
    m_nHandler = nHandler;
}

}  // namespace engine

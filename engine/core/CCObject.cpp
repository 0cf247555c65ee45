// Reference counting and the copy protocol of the root object.
#include "CCObject.h"

#include "CCDataVisitor.h"
#include "CCPoolManager.h"
#include "CCScriptSupport.h"
#include "ccMacros.h"

namespace engine {
namespace {
// Main thread only, like every reference count.
unsigned int g_objectCount = 0;
// Raised by each constructor and lowered at the start of each destructor, so it counts objects
// whose destruction has not begun.
unsigned int g_liveObjects = 0;
detail::ObjectDestroyedHook g_destroyedHook = nullptr;
}  // namespace

void detail::setObjectDestroyedHook(ObjectDestroyedHook hook) {
    g_destroyedHook = hook;
}

unsigned int detail::liveObjectCount() {
    return g_liveObjects;
}

CCObject* CCCopying::copyWithZone(CCZone* pZone) {
    return nullptr;
}

// The id takes the incremented counter, so the first object gets 1; the count starts at 1 because
// the creator holds the first reference.
CCObject::CCObject() : m_uID(++g_objectCount), m_nScriptObjectID(0), m_uReference(1), m_uAutoReleaseCount(0) {
    ++g_liveObjects;
}

CCObject::~CCObject() {
    --g_liveObjects;
    if (g_destroyedHook != nullptr) {
        // Called from the base destructor, so every derived destructor has already run and only
        // the address is usable.
        g_destroyedHook(this);
    }
    // A pool must never keep a pointer to a dead object.
    if (m_uAutoReleaseCount > 0) {
        CCPoolManager::sharedPoolManager()->removeObject(this);
    }
    CCScriptEngineProtocol* pEngine = CCScriptEngineManager::sharedManager()->getScriptEngine();
    // Script cleanup runs for an object with a bound id, or for every object when the engine
    // tracks all of them.
    if (pEngine != nullptr && (m_nScriptObjectID != 0 || pEngine->getScriptType() == kScriptTypeTracksObjects)) {
        pEngine->removeScriptObjectByCCObject(this);
    }
}

void CCObject::retain() {
    CCAssert(m_uReference > 0, "reference count should be greater than 0");
    ++m_uReference;
}

void CCObject::release() {
    CCAssert(m_uReference > 0, "reference count should be greater than 0");
    --m_uReference;
    if (m_uReference == 0) {
        // Nothing may touch members after this; the method returns right away.
        delete this;
    }
}

CCObject* CCObject::autorelease() {
    CCPoolManager::sharedPoolManager()->addObject(this);
    return this;
}

CCObject* CCObject::copy() {
    // A null zone tells the class to make its own new instance.
    return copyWithZone(nullptr);
}

bool CCObject::isEqual(const CCObject* pObject) {
    return this == pObject;
}

void CCObject::acceptVisitor(CCDataVisitor& visitor) {
    visitor.visitObject(this);
}

}  // namespace engine

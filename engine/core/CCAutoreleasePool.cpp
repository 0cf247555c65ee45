// The autorelease pool.
#include "CCAutoreleasePool.h"

#include "CCArray.h"

namespace engine {

CCAutoreleasePool::CCAutoreleasePool() {
    m_pManagedObjectArray = new CCArray();
    m_pManagedObjectArray->initWithCapacity(1);
}

CCAutoreleasePool::~CCAutoreleasePool() {
    m_pManagedObjectArray->release();
}

void CCAutoreleasePool::addObject(CCObject* pObject) {
    m_pManagedObjectArray->addObject(pObject);
    ++pObject->m_uAutoReleaseCount;
    pObject->release();
}

void CCAutoreleasePool::removeObject(CCObject* pObject) {
    for (unsigned int i = 0; i < pObject->m_uAutoReleaseCount; ++i) {
        m_pManagedObjectArray->removeObject(pObject, false);
    }
}

void CCAutoreleasePool::clear() {
    ccArray* data = m_pManagedObjectArray->data;
    if (data->num == 0) {
        return;
    }
    // The registrations are given up before the releases, so an object destroyed by one of them
    // does not try to take itself out of this pool again.
    for (unsigned int i = data->num; i > 0; --i) {
        --data->arr[i - 1]->m_uAutoReleaseCount;
    }
    m_pManagedObjectArray->removeAllObjects();
}

}  // namespace engine

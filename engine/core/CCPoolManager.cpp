// The autorelease pool stack.
#include "CCPoolManager.h"

#include "CCArray.h"
#include "CCAutoreleasePool.h"

namespace engine {
namespace {
CCPoolManager* s_pPoolManager = nullptr;
}

CCPoolManager* CCPoolManager::sharedPoolManager() {
    if (s_pPoolManager == nullptr) {
        // Made lazily, so the first call creates a manager with an empty stack.
        s_pPoolManager = new CCPoolManager();
    }
    return s_pPoolManager;
}

void CCPoolManager::purgePoolManager() {
    if (s_pPoolManager == nullptr) {
        return;
    }
    CCPoolManager* manager = s_pPoolManager;
    manager->finalize();
    // With no current pool, removeObject from objects dying during the teardown does nothing.
    manager->m_pCurReleasePool = nullptr;
    if (manager->m_pReleasePoolStack->count() > 0) {
        manager->m_pReleasePoolStack->removeObjectAtIndex(0, true);
    }
    // An object released while the stack goes away may still ask for the manager; it must find
    // this one, not make a new one, until the stack is gone.
    manager->m_pReleasePoolStack->release();
    manager->m_pReleasePoolStack = nullptr;
    s_pPoolManager = nullptr;
    delete manager;
}

// No pool exists yet; the first push or addObject makes one.
CCPoolManager::CCPoolManager() : m_pReleasePoolStack(new CCArray()), m_pCurReleasePool(nullptr) {
    m_pReleasePoolStack->initWithCapacity(1);
}

CCPoolManager::~CCPoolManager() {
    // Null after purgePoolManager has released the stack, so it is not released twice.
    if (m_pReleasePoolStack != nullptr) {
        m_pReleasePoolStack->release();
    }
}

unsigned int CCPoolManager::getPoolCount() const {
    return m_pReleasePoolStack->count();
}

void CCPoolManager::finalize() {
    ccArray* pools = m_pReleasePoolStack->data;
    // Pools stay on the stack; only their contents are cleared.
    for (unsigned int i = 0; i < pools->num; ++i) {
        static_cast<CCAutoreleasePool*>(pools->arr[i])->clear();
    }
}

void CCPoolManager::push() {
    CCAutoreleasePool* pPool = new CCAutoreleasePool();
    m_pCurReleasePool = pPool;
    m_pReleasePoolStack->addObject(pPool);
    // The stack now holds the pool, so dropping the creation reference leaves the stack its only
    // owner.
    pPool->release();
}

void CCPoolManager::pop() {
    if (m_pCurReleasePool == nullptr) {
        return;
    }
    const unsigned int count = m_pReleasePoolStack->count();
    m_pCurReleasePool->clear();
    // The bottom pool is never removed: with one pool it is drained and stays current; with three,
    // the pool at index 2 goes and index 1 becomes current.
    if (count > 1) {
        m_pReleasePoolStack->removeObjectAtIndex(count - 1, true);
        m_pCurReleasePool = static_cast<CCAutoreleasePool*>(m_pReleasePoolStack->objectAtIndex(count - 2));
    }
}

void CCPoolManager::addObject(CCObject* pObject) {
    if (m_pCurReleasePool == nullptr) {
        // An autorelease before any push still finds a pool.
        push();
    }
    m_pCurReleasePool->addObject(pObject);
}

void CCPoolManager::removeObject(CCObject* pObject) {
    if (m_pCurReleasePool != nullptr) {
        m_pCurReleasePool->removeObject(pObject);
    }
}

}  // namespace engine

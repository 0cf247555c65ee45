// The address-ordered object set.
#include "CCSet.h"

#include "CCDataVisitor.h"

namespace engine {

CCSet::CCSet() : m_pSet(new std::set<CCObject*>) {}

CCSet::CCSet(const CCSet& rSetObject) : CCObject(), m_pSet(new std::set<CCObject*>(*rSetObject.m_pSet)) {
    // Null members are copied without a retain, matching addObject, which inserts null unretained.
    for (CCObject* pObject : *m_pSet) {
        if (pObject != nullptr) {
            pObject->retain();
        }
    }
}

CCSet::~CCSet() {
    for (CCObject* pObject : *m_pSet) {
        // A null member sorts first; skipping it (rather than stopping there) keeps the others
        // from leaking.
        if (pObject != nullptr) {
            pObject->release();
        }
    }
    delete m_pSet;
}

CCSet* CCSet::create() {
    CCSet* pRet = new CCSet();
    pRet->autorelease();
    return pRet;
}

CCSet* CCSet::copy() {
    return new CCSet(*this);
}

int CCSet::count() const {
    return static_cast<int>(m_pSet->size());
}

void CCSet::addObject(CCObject* pObject) {
    // Null is inserted but never retained; removeObject and the destructor skip it in the same
    // way.
    if (pObject != nullptr) {
        pObject->retain();
    }
    m_pSet->insert(pObject);
}

void CCSet::removeObject(CCObject* pObject) {
    // Releases only when erase actually removed a member, so removing a non-member leaves its
    // reference count untouched.
    if (m_pSet->erase(pObject) > 0 && pObject != nullptr) {
        pObject->release();
    }
}

bool CCSet::containsObject(CCObject* pObject) const {
    // Matches by address, not by isEqual, so two equal but distinct objects are separate members.
    return m_pSet->find(pObject) != m_pSet->end();
}

CCSetIterator CCSet::begin() {
    return m_pSet->begin();
}

CCSetIterator CCSet::end() {
    return m_pSet->end();
}

CCObject* CCSet::anyObject() {
    // A null member sorts first and is skipped, so the result is the non-null member with the
    // lowest address.
    for (CCObject* pObject : *m_pSet) {
        if (pObject != nullptr) {
            return pObject;
        }
    }
    return nullptr;
}

void CCSet::acceptVisitor(CCDataVisitor& visitor) {
    visitor.visit(this);
}

}  // namespace engine

// The dictionary over a uthash table. An allocation failure inside the table ends the process
// with exit status -1 (the table's own fatal handler).
#include "CCDictionary.h"

#include "CCFileUtils.h"

#include "CCArray.h"
#include "CCDataVisitor.h"
#include "CCInteger.h"
#include "CCString.h"
#include "ccMacros.h"

namespace engine {

// The hash handle is zeroed; uthash fills it in when appendElement links the entry.
CCDictElement::CCDictElement(const std::string& key, CCObject* pObject)
    : m_sKey(key), m_iKey(0), m_pObject(pObject), hh() {}

CCDictElement::CCDictElement(int key, CCObject* pObject) : m_sKey(), m_iKey(key), m_pObject(pObject), hh() {}

CCDictionary::CCDictionary() : m_pElements(nullptr), m_eDictType(kCCDictUnknown) {}

// Every value is released here, in insertion order.
CCDictionary::~CCDictionary() {
    removeAllObjects();
}

CCDictionary* CCDictionary::create() {
    CCDictionary* pRet = new CCDictionary();
    pRet->autorelease();
    return pRet;
}

// The copy comes back owned by the caller, so autorelease passes that reference to the pool.
CCDictionary* CCDictionary::createWithDictionary(CCDictionary* srcDict) {
    CCObject* pCopy = srcDict->copy();
    pCopy->autorelease();
    return static_cast<CCDictionary*>(pCopy);
}

CCDictionary* CCDictionary::createWithContentsOfFileRetained(const char* pFileName) {
    return CCFileUtils::sharedFileUtils()->createCCDictionaryWithContentsOfFile(pFileName ? pFileName : "");
}

CCDictionary* CCDictionary::createWithContentsOfFile(const char* pFileName) {
    CCDictionary* pRet = createWithContentsOfFileRetained(pFileName);
    if (pRet) pRet->autorelease();
    return pRet;
}

// HASH_COUNT on a null head gives 0, so an empty or never-used dictionary counts 0.
unsigned int CCDictionary::count() const {
    return HASH_COUNT(m_pElements);
}

// An unset kind accepts either key type. A mismatch is logged and refused, so a string-keyed
// dictionary never holds an integer key.
bool CCDictionary::acceptsKeyKind(CCDictType kind, const char* operation) const {
    if (m_eDictType == kCCDictUnknown || m_eDictType == kind) {
        return true;
    }
    CCLog("CCDictionary::%s: this dictionary has %s keys; use a key of that kind", operation,
          m_eDictType == kCCDictStr ? "string" : "integer");
    return false;
}

// An unset kind returns null before acceptsKeyKind, so a lookup in a never-filled dictionary logs
// nothing.
CCObject* CCDictionary::objectForKey(const std::string& key) const {
    if (m_eDictType == kCCDictUnknown || !acceptsKeyKind(kCCDictStr, "objectForKey")) {
        return nullptr;
    }
    CCDictElement* pElement = nullptr;
    // The key is hashed by its bytes and length, so a key with an embedded zero byte is distinct
    // from its prefix.
    HASH_FIND(hh, m_pElements, key.data(), key.size(), pElement);
    return pElement ? pElement->m_pObject : nullptr;
}

CCObject* CCDictionary::objectForKey(int key) const {
    if (m_eDictType == kCCDictUnknown || !acceptsKeyKind(kCCDictInt, "objectForKey")) {
        return nullptr;
    }
    CCDictElement* pElement = nullptr;
    HASH_FIND_INT(m_pElements, &key, pElement);
    return pElement ? pElement->m_pObject : nullptr;
}

namespace {
// A missing key and a non-string value both give a new autoreleased empty string, one per call.
const CCString* asStringOrEmpty(CCObject* pObject) {
    if (auto* pStr = dynamic_cast<CCString*>(pObject)) {
        return pStr;
    }
    return CCString::create("");
}
}  // namespace

const CCString* CCDictionary::valueForKey(const std::string& key) const {
    return asStringOrEmpty(objectForKey(key));
}

const CCString* CCDictionary::valueForKey(int key) const {
    return asStringOrEmpty(objectForKey(key));
}

// The table keys point into the entry's own m_sKey, which is why entries are never copied and must
// stay at one address until removed.
void CCDictionary::appendElement(CCDictElement* pElement) {
    if (m_eDictType == kCCDictStr) {
        HASH_ADD_KEYPTR(hh, m_pElements, pElement->m_sKey.data(), pElement->m_sKey.size(), pElement);
    } else {
        HASH_ADD_INT(m_pElements, m_iKey, pElement);
    }
}

// The entry is unlinked and freed before the value is released, so anything that release triggers
// no longer finds it in the table.
void CCDictionary::removeElement(CCDictElement* pElement) {
    HASH_DEL(m_pElements, pElement);
    CCObject* pObject = pElement->m_pObject;
    delete pElement;
    pObject->release();
}

// A null value is logged and refused; removing the key is the way to clear it.
void CCDictionary::setObject(CCObject* pObject, const std::string& key) {
    CC_FAIL_IF_VOID(pObject == nullptr, "cannot store null under \"%s\"; remove the key instead", key.c_str());
    if (!acceptsKeyKind(kCCDictStr, "setObject")) {
        return;
    }
    // The first successful insertion fixes the kind; removals never reset it.
    m_eDictType = kCCDictStr;
    CCDictElement* pElement = nullptr;
    HASH_FIND(hh, m_pElements, key.data(), key.size(), pElement);
    // Storing the object already under the key returns early, so the key keeps its place in the
    // order and the retain count does not change.
    if (pElement != nullptr && pElement->m_pObject == pObject) {
        return;
    }
    // Retained before the old value goes, in case the old value held the only other reference.
    pObject->retain();
    if (pElement != nullptr) {
        removeElement(pElement);
    }
    appendElement(new CCDictElement(key, pObject));
}

// Same steps as the string overload, keyed by the integer.
void CCDictionary::setObject(CCObject* pObject, int key) {
    CC_FAIL_IF_VOID(pObject == nullptr, "cannot store null under %d; remove the key instead", key);
    if (!acceptsKeyKind(kCCDictInt, "setObject")) {
        return;
    }
    m_eDictType = kCCDictInt;
    CCDictElement* pElement = nullptr;
    HASH_FIND_INT(m_pElements, &key, pElement);
    if (pElement != nullptr && pElement->m_pObject == pObject) {
        return;
    }
    pObject->retain();
    if (pElement != nullptr) {
        removeElement(pElement);
    }
    appendElement(new CCDictElement(key, pObject));
}

// Removing a missing key, or using a key of the wrong kind, leaves the dictionary unchanged; the
// wrong kind is also logged.
void CCDictionary::removeObjectForKey(const std::string& key) {
    if (m_eDictType == kCCDictUnknown || !acceptsKeyKind(kCCDictStr, "removeObjectForKey")) {
        return;
    }
    CCDictElement* pElement = nullptr;
    HASH_FIND(hh, m_pElements, key.data(), key.size(), pElement);
    if (pElement != nullptr) {
        removeElement(pElement);
    }
}

void CCDictionary::removeObjectForKey(int key) {
    if (m_eDictType == kCCDictUnknown || !acceptsKeyKind(kCCDictInt, "removeObjectForKey")) {
        return;
    }
    CCDictElement* pElement = nullptr;
    HASH_FIND_INT(m_pElements, &key, pElement);
    if (pElement != nullptr) {
        removeElement(pElement);
    }
}

// HASH_ITER keeps the next entry in pTmp, so freeing the current one does not break the walk.
void CCDictionary::removeAllObjects() {
    CCDictElement* pElement = nullptr;
    CCDictElement* pTmp = nullptr;
    HASH_ITER(hh, m_pElements, pElement, pTmp) {
        removeElement(pElement);
    }
}

// An empty dictionary gives null, not an empty array; callers must check before iterating.
CCArray* CCDictionary::allKeys() const {
    const unsigned int n = count();
    if (n == 0) {
        return nullptr;
    }
    CCArray* pArray = CCArray::createWithCapacity(n);
    for (CCDictElement* pElement = m_pElements; pElement != nullptr; pElement = pElement->nextElement()) {
        CCObject* pKey = nullptr;
        if (m_eDictType == kCCDictStr) {
            pKey = new CCString(pElement->m_sKey);
        } else {
            pKey = new CCInteger(pElement->m_iKey);
        }
        pArray->addObject(pKey);
        // The array retained the key, so this drops the creation reference, and the array holds
        // the only one. For example, 3 entries give an array of 3 keys in insertion order.
        pKey->release();
    }
    return pArray;
}

// The zone is not used. The new dictionary starts with one reference, which the caller owns.
CCObject* CCDictionary::copyWithZone(CCZone* pZone) {
    CCDictionary* pNewDict = new CCDictionary();
    // The kind is copied first, so the copy keeps it even when every value is left out.
    pNewDict->m_eDictType = m_eDictType;
    for (CCDictElement* pElement = m_pElements; pElement != nullptr; pElement = pElement->nextElement()) {
        CCObject* pCopy = pElement->m_pObject->copy();
        if (pCopy == nullptr) {
            if (m_eDictType == kCCDictStr) {
                CC_WARN("the value under \"%s\" cannot be copied; the copy leaves it out", pElement->getStrKey());
            } else {
                CC_WARN("the value under %d cannot be copied; the copy leaves it out", pElement->m_iKey);
            }
            continue;
        }
        if (m_eDictType == kCCDictStr) {
            pNewDict->setObject(pCopy, pElement->m_sKey);
        } else {
            pNewDict->setObject(pCopy, pElement->m_iKey);
        }
        // The new dictionary retained the copy, so after this release it holds the only reference.
        pCopy->release();
    }
    return pNewDict;
}

// Calls the visitor's dictionary overload; the default overload passes it on to visitObject.
void CCDictionary::acceptVisitor(CCDataVisitor& visitor) {
    visitor.visit(this);
}

}  // namespace engine

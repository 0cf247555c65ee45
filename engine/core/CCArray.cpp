// The ordered object container.
#include "CCArray.h"

#include "CCDataVisitor.h"
#include "ccMacros.h"

#include <cstdarg>

namespace engine {

// The one-slot storage made here is freed and replaced when init or initWithCapacity runs.
CCArray::CCArray() : data(ccArrayNew(1)) {}

CCArray::~CCArray() {
    ccArrayFree(data);
}

CCArray* CCArray::create() {
    CCArray* pArray = new CCArray();
    pArray->init();
    pArray->autorelease();
    return pArray;
}

// The argument list must end with a null. create(a, b, nullptr) gives [a, b], and a null first
// argument gives null instead of an empty array.
CCArray* CCArray::create(CCObject* pObject, ...) {
    CCArray* pArray = create();
    if (pObject == nullptr) {
        // The pool holds the only reference; its destructor takes it out of the pool again.
        pArray->release();
        return nullptr;
    }
    pArray->addObject(pObject);
    va_list args;
    va_start(args, pObject);
    for (CCObject* i = va_arg(args, CCObject*); i != nullptr; i = va_arg(args, CCObject*)) {
        pArray->addObject(i);
    }
    va_end(args);
    return pArray;
}

CCArray* CCArray::createWithCapacity(unsigned int capacity) {
    CCArray* pArray = new CCArray();
    pArray->initWithCapacity(capacity);
    pArray->autorelease();
    return pArray;
}

// otherArray must be non-null, since it is dereferenced. The result is otherArray's copy(), handed
// to the pool.
CCArray* CCArray::createWithArray(CCArray* otherArray) {
    CCObject* pCopy = otherArray->copy();
    pCopy->autorelease();
    return static_cast<CCArray*>(pCopy);
}

bool CCArray::init() {
    return initWithCapacity(1);
}

// Whatever storage the array had is handed to ccArrayFree before the new capacity is allocated.
bool CCArray::initWithCapacity(unsigned int capacity) {
    ccArrayFree(data);
    data = ccArrayNew(capacity);
    return true;
}

unsigned int CCArray::indexOfObject(CCObject* object) const {
    return ccArrayGetIndexOfObject(data, object);
}

// Null when the array is empty.
CCObject* CCArray::lastObject() const {
    return data->num > 0 ? data->arr[data->num - 1] : nullptr;
}

bool CCArray::containsObject(CCObject* object) const {
    return ccArrayContainsObject(data, object);
}

void CCArray::addObject(CCObject* object) {
    ccArrayAppendObjectWithResize(data, object);
}

void CCArray::insertObject(CCObject* object, unsigned int index) {
    ccArrayInsertObjectAtIndex(data, object, index);
}

void CCArray::removeObject(CCObject* object, bool bReleaseObj) {
    ccArrayRemoveObject(data, object, bReleaseObj);
}

void CCArray::removeObjectAtIndex(unsigned int index, bool bReleaseObj) {
    ccArrayRemoveObjectAtIndex(data, index, bReleaseObj);
}

void CCArray::removeAllObjects() {
    ccArrayRemoveAllObjects(data);
}

// Inserting first shifts the old object to index+1, where it is then removed and released. For
// [A,B,C], replacing index 1 with X goes [A,X,B,C], then [A,X,C].
void CCArray::replaceObjectAtIndex(unsigned int index, CCObject* object) {
    ccArrayInsertObjectAtIndex(data, object, index);
    ccArrayRemoveObjectAtIndex(data, index + 1, true);
}

CCObject* CCArray::copyWithZone(CCZone* pZone) {
    CCArray* pArray = new CCArray();
    // An empty source still gets capacity 1, so the storage is never made with zero slots.
    pArray->initWithCapacity(data->num > 0 ? data->num : 1);
    // Copying stops at the first null element, and anything after it is left out of the copy.
    for (unsigned int i = 0; i < data->num && data->arr[i] != nullptr; ++i) {
        CCObject* pCopy = data->arr[i]->copy();
        if (pCopy == nullptr) {
            // An element whose copy() returns null is logged and skipped, so the copy can be
            // shorter than the source.
            CC_WARN("element %u (object %u) cannot be copied; the copy leaves it out", i, data->arr[i]->m_uID);
            continue;
        }
        pArray->addObject(pCopy);
        pCopy->release();
    }
    return pArray;
}

void CCArray::acceptVisitor(CCDataVisitor& visitor) {
    visitor.visit(this);
}

}  // namespace engine

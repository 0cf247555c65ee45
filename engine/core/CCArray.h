// The engine's ordered container of objects. It retains what it holds and never holds null;
// indices given to it are not checked.
#pragma once

#include "CCObject.h"
#include "ccPlainArray.h"

namespace engine {

class CCArray : public CCObject {
public:
    ccArray* data;  // owned; retains its elements

    CCArray();
    ~CCArray() override;

    // A new empty array, autoreleased.
    static CCArray* create();
    // A new array holding the arguments up to the first null, autoreleased; null when the first
    // argument is null.
    static CCArray* create(CCObject* pObject, ...) __attribute__((sentinel));
    // A new empty array with room for `capacity` elements, autoreleased.
    static CCArray* createWithCapacity(unsigned int capacity);
    // A deep copy of `otherArray`, autoreleased.
    static CCArray* createWithArray(CCArray* otherArray);

    bool init();
    // Drops the current elements (releasing them) and starts empty with the given capacity.
    bool initWithCapacity(unsigned int capacity);

    unsigned int count() const { return data->num; }
    unsigned int capacity() const { return data->max; }
    // First index of the object, or CC_INVALID_INDEX.
    unsigned int indexOfObject(CCObject* object) const;
    CCObject* objectAtIndex(unsigned int index) const { return data->arr[index]; }
    // The last element, or null when the array is empty.
    CCObject* lastObject() const;
    bool containsObject(CCObject* object) const;

    // Retains and appends, growing the storage when needed.
    void addObject(CCObject* object);
    void insertObject(CCObject* object, unsigned int index);
    void removeObject(CCObject* object, bool bReleaseObj = true);
    void removeObjectAtIndex(unsigned int index, bool bReleaseObj = true);
    // Releases the elements from the last to the first.
    void removeAllObjects();
    // Puts `object` at `index` and releases the element that was there.
    void replaceObjectAtIndex(unsigned int index, CCObject* object);

    // A deep copy: every element is copied with its own copy operation. Elements that cannot be
    // copied are left out (and logged). Owned by the caller.
    CCObject* copyWithZone(CCZone* pZone) override;
    void acceptVisitor(CCDataVisitor& visitor) override;
};

}  // namespace engine

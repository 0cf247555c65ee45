// The plain growable arrays beneath the engine's containers: ccArray holds retained objects,
// ccValueArray holds pointer-size values it does not own. Both grow by doubling and never shrink.
// Callers keep indices within bounds; no function checks them.
#pragma once

#include <climits>

namespace engine {

class CCObject;

// Index answer for an absent element.
constexpr unsigned int CC_INVALID_INDEX = UINT_MAX;

struct ccArray {
    unsigned int num;  // elements in use
    unsigned int max;  // capacity, at least 1
    CCObject** arr;    // max entries; 0 to num - 1 are valid, each retained once by the array
};

struct ccValueArray {
    unsigned int num;
    unsigned int max;
    void** arr;  // values the array never retains or releases
};

// A new array with room for `capacity` elements (1 when 0), allocated with the C allocator.
ccArray* ccArrayNew(unsigned int capacity);
// Releases every element, frees the array and sets the caller's pointer to null; nothing for null.
void ccArrayFree(ccArray*& arr);
void ccArrayDoubleCapacity(ccArray* arr);
// Doubles the capacity until num + extra elements fit.
void ccArrayEnsureExtraCapacity(ccArray* arr, unsigned int extra);
// First index holding the object (pointer comparison), or CC_INVALID_INDEX.
unsigned int ccArrayGetIndexOfObject(ccArray* arr, CCObject* object);
bool ccArrayContainsObject(ccArray* arr, CCObject* object);
// Retains and appends without checking the capacity: the caller has made room.
void ccArrayAppendObject(ccArray* arr, CCObject* object);
void ccArrayAppendObjectWithResize(ccArray* arr, CCObject* object);
void ccArrayInsertObjectAtIndex(ccArray* arr, CCObject* object, unsigned int index);
// Releases the elements from the last to the first; the capacity is kept.
void ccArrayRemoveAllObjects(ccArray* arr);
void ccArrayRemoveObjectAtIndex(ccArray* arr, unsigned int index, bool bReleaseObj = true);
// Removes the first occurrence of the object; nothing when it is absent.
void ccArrayRemoveObject(ccArray* arr, CCObject* object, bool bReleaseObj = true);

// A new value array with room for `capacity` values (1 when 0); the storage is not cleared.
ccValueArray* ccValueArrayNew(unsigned int capacity);
void ccValueArrayFree(ccValueArray*& arr);
void ccValueArrayRemoveAllValues(ccValueArray* arr);
bool ccValueArrayContainsValue(ccValueArray* arr, void* value);
void ccValueArrayInsertValueAtIndex(ccValueArray* arr, void* value, unsigned int index);
void ccValueArrayAppendValue(ccValueArray* arr, void* value);
void ccValueArrayRemoveValueAtIndex(ccValueArray* arr, unsigned int index);
// Removes the first element equal to the value; nothing when it is absent.
void ccValueArrayRemoveValue(ccValueArray* arr, void* value);

}  // namespace engine

// The plain growable arrays.
#include "ccPlainArray.h"

#include "CCObject.h"
#include "ccMacros.h"

#include <cstdlib>
#include <cstring>

namespace engine {
namespace {

// Running out of memory for an engine container is not recoverable.
void* reallocOrDie(void* memory, size_t bytes) {
    // A null `memory` makes realloc allocate fresh storage, so the constructors below also use
    // this helper.
    void* grown = std::realloc(memory, bytes);
    if (grown == nullptr) {
        CCLog("cannot grow an array to %zu bytes: out of memory", bytes);
        std::exit(-1);
    }
    return grown;
}

}  // namespace

// Every slot is zeroed, so slots past num read as null rather than as stale pointers.
ccArray* ccArrayNew(unsigned int capacity) {
    if (capacity == 0) {
        capacity = 1;
    }
    auto* arr = static_cast<ccArray*>(reallocOrDie(nullptr, sizeof(ccArray)));
    arr->num = 0;
    arr->max = capacity;
    arr->arr = static_cast<CCObject**>(reallocOrDie(nullptr, capacity * sizeof(CCObject*)));
    std::memset(arr->arr, 0, capacity * sizeof(CCObject*));
    return arr;
}

// Elements are released before their storage is freed, since each still holds the array's
// reference.
void ccArrayFree(ccArray*& arr) {
    if (arr == nullptr) {
        return;
    }
    ccArrayRemoveAllObjects(arr);
    std::free(arr->arr);
    std::free(arr);
    arr = nullptr;
}

// The slots added by the doubling are not cleared.
void ccArrayDoubleCapacity(ccArray* arr) {
    arr->max *= 2;
    arr->arr = static_cast<CCObject**>(reallocOrDie(arr->arr, arr->max * sizeof(CCObject*)));
}

// Example: max 4, num 3, extra 5 needs 8, so one doubling to 8 is enough; extra 0 never grows.
void ccArrayEnsureExtraCapacity(ccArray* arr, unsigned int extra) {
    while (arr->max < arr->num + extra) {
        ccArrayDoubleCapacity(arr);
    }
}

unsigned int ccArrayGetIndexOfObject(ccArray* arr, CCObject* object) {
    for (unsigned int i = 0; i < arr->num; ++i) {
        if (arr->arr[i] == object) {
            return i;
        }
    }
    return CC_INVALID_INDEX;
}

bool ccArrayContainsObject(ccArray* arr, CCObject* object) {
    return ccArrayGetIndexOfObject(arr, object) != CC_INVALID_INDEX;
}

// The retain is the array's own reference, which the removal functions release.
void ccArrayAppendObject(ccArray* arr, CCObject* object) {
    CCAssert(object != nullptr, "an array cannot hold null");
    object->retain();
    arr->arr[arr->num] = object;
    arr->num++;
}

void ccArrayAppendObjectWithResize(ccArray* arr, CCObject* object) {
    ccArrayEnsureExtraCapacity(arr, 1);
    ccArrayAppendObject(arr, object);
}

// Room is ensured first, then the tail from index to num - 1 is shifted up one slot to free the
// index.
void ccArrayInsertObjectAtIndex(ccArray* arr, CCObject* object, unsigned int index) {
    CCAssert(index <= arr->num, "insertion index out of range");
    CCAssert(object != nullptr, "an array cannot hold null");
    ccArrayEnsureExtraCapacity(arr, 1);
    if (index != arr->num) {
        std::memmove(&arr->arr[index + 1], &arr->arr[index], (arr->num - index) * sizeof(CCObject*));
    }
    object->retain();
    arr->arr[index] = object;
    arr->num++;
}

// The capacity and the storage stay; only num goes back to 0.
void ccArrayRemoveAllObjects(ccArray* arr) {
    while (arr->num > 0) {
        arr->arr[--arr->num]->release();
    }
}

// With bReleaseObj false the array's reference passes to the caller, who must release it later.
void ccArrayRemoveObjectAtIndex(ccArray* arr, unsigned int index, bool bReleaseObj) {
    CCAssert(index < arr->num, "removal index out of range");
    if (bReleaseObj) {
        arr->arr[index]->release();
    }
    arr->num--;
    // Counted after num is lowered: with num 5 and index 1, num becomes 4 and the 3 elements at 2
    // to 4 move down one slot.
    const unsigned int remaining = arr->num - index;
    if (remaining > 0) {
        std::memmove(&arr->arr[index], &arr->arr[index + 1], remaining * sizeof(CCObject*));
    }
}

void ccArrayRemoveObject(ccArray* arr, CCObject* object, bool bReleaseObj) {
    const unsigned int index = ccArrayGetIndexOfObject(arr, object);
    if (index != CC_INVALID_INDEX) {
        ccArrayRemoveObjectAtIndex(arr, index, bReleaseObj);
    }
}

ccValueArray* ccValueArrayNew(unsigned int capacity) {
    if (capacity == 0) {
        capacity = 1;
    }
    auto* arr = static_cast<ccValueArray*>(reallocOrDie(nullptr, sizeof(ccValueArray)));
    arr->num = 0;
    arr->max = capacity;
    arr->arr = static_cast<void**>(reallocOrDie(nullptr, capacity * sizeof(void*)));
    return arr;
}

void ccValueArrayFree(ccValueArray*& arr) {
    if (arr == nullptr) {
        return;
    }
    arr->num = 0;
    std::free(arr->arr);
    std::free(arr);
    arr = nullptr;
}

void ccValueArrayRemoveAllValues(ccValueArray* arr) {
    arr->num = 0;
}

bool ccValueArrayContainsValue(ccValueArray* arr, void* value) {
    for (unsigned int i = 0; i < arr->num; ++i) {
        if (arr->arr[i] == value) {
            return true;
        }
    }
    return false;
}

namespace {
void doubleValueCapacity(ccValueArray* arr) {
    arr->max *= 2;
    arr->arr = static_cast<void**>(reallocOrDie(arr->arr, arr->max * sizeof(void*)));
}
}  // namespace

void ccValueArrayInsertValueAtIndex(ccValueArray* arr, void* value, unsigned int index) {
    CCAssert(index <= arr->num, "insertion index out of range");
    // Grows when the insert would fill the last slot, leaving one slot free just as append does.
    if (arr->num + 1 == arr->max) {
        doubleValueCapacity(arr);
    }
    if (index != arr->num) {
        std::memmove(&arr->arr[index + 1], &arr->arr[index], (arr->num - index) * sizeof(void*));
    }
    arr->arr[index] = value;
    arr->num++;
}

// Stores before checking the capacity, which relies on append and insert always leaving one free
// slot.
void ccValueArrayAppendValue(ccValueArray* arr, void* value) {
    arr->arr[arr->num] = value;
    arr->num++;
    // Growing after the store keeps one free slot ready for the next append.
    if (arr->num >= arr->max) {
        doubleValueCapacity(arr);
    }
}

void ccValueArrayRemoveValueAtIndex(ccValueArray* arr, unsigned int index) {
    CCAssert(index < arr->num, "removal index out of range");
    arr->num--;
    const unsigned int remaining = arr->num - index;
    if (remaining > 0) {
        std::memmove(&arr->arr[index], &arr->arr[index + 1], remaining * sizeof(void*));
    }
}

// Only the first equal value is removed, and a missing value changes nothing.
void ccValueArrayRemoveValue(ccValueArray* arr, void* value) {
    for (unsigned int i = 0; i < arr->num; ++i) {
        if (arr->arr[i] == value) {
            ccValueArrayRemoveValueAtIndex(arr, i);
            return;
        }
    }
}

}  // namespace engine

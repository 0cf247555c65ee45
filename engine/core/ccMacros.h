// Small macros shared by the whole engine: reference-count helpers, iteration over the engine's
// containers, and the error policy (log the function and the values, then return).
#pragma once

#include "CCCommon.h"

#include <cassert>
#include <cstdlib>

namespace engine::detail {

// Logs "<Class::function>: <message>" through CCLog. The function text is the compiler's pretty
// name with the return type, the parameter list and the engine namespace stripped.
void logFailure(const char* prettyFunction, const char* format, ...) __attribute__((format(printf, 2, 3)));

// The qualified function name the failure macros print, e.g. "CCArray::initWithCapacity".
const char* shortFunctionName(const char* prettyFunction, char* buffer, unsigned long size);

}  // namespace engine::detail

// --- Reference counts ------------------------------------------------------------------------

#define CC_SAFE_RETAIN(p)  \
    do {                   \
        if (p) {           \
            (p)->retain(); \
        }                  \
    } while (0)

#define CC_SAFE_RELEASE(p)  \
    do {                    \
        if (p) {            \
            (p)->release(); \
        }                   \
    } while (0)

#define CC_SAFE_RELEASE_NULL(p) \
    do {                        \
        if (p) {                \
            (p)->release();     \
            (p) = nullptr;      \
        }                       \
    } while (0)

#define CC_SAFE_DELETE(p) \
    do {                  \
        delete (p);       \
        (p) = nullptr;    \
    } while (0)

#define CC_SAFE_DELETE_ARRAY(p) \
    do {                        \
        delete[](p);            \
        (p) = nullptr;          \
    } while (0)

#define CC_SAFE_FREE(p) \
    do {                \
        std::free(p);   \
        (p) = nullptr;  \
    } while (0)

#define CC_BREAK_IF(cond) \
    if (cond) break

#define CC_UNUSED_PARAM(unusedparam) (void)(unusedparam)

// Degrees to radians and back with the engine's single-precision factors.
#define CC_DEGREES_TO_RADIANS(angle) ((angle)*0.0174532924f)
#define CC_RADIANS_TO_DEGREES(angle) ((angle)*57.29577951f)

// --- Iteration -------------------------------------------------------------------------------
// Every walk over a CCArray runs from index 0 (or from the last index, for the reverse form) and
// stops at the first null element. `pArray` may be null; `pObject` must be a CCObject* variable.

#define CCARRAY_FOREACH(pArray, pObject)                                                    \
    if ((pArray) && (pArray)->data->num > 0)                                                \
        for (::engine::CCObject** arr__ = (pArray)->data->arr,                              \
                                  ** end__ = (pArray)->data->arr + (pArray)->data->num - 1; \
             arr__ <= end__ && (((pObject) = *arr__) != nullptr); arr__++)

#define CCARRAY_FOREACH_REVERSE(pArray, pObject)                                         \
    if ((pArray) && (pArray)->data->num > 0)                                             \
        for (::engine::CCObject** arr__ = (pArray)->data->arr + (pArray)->data->num - 1, \
                                  ** end__ = (pArray)->data->arr;                        \
             arr__ >= end__ && (((pObject) = *arr__) != nullptr); arr__--)

// Walks a CCDictionary in insertion order; `pElement` must be a CCDictElement* variable. The
// current element may be removed inside the loop.
#define CCDICT_FOREACH(pDict, pElement)                                                                   \
    if (pDict)                                                                                            \
        for (::engine::CCDictElement* elem_next__ =                                                       \
                 ((pElement) = (pDict)->firstElement()) != nullptr ? (pElement)->nextElement() : nullptr; \
             (pElement) != nullptr;                                                                       \
             (pElement) = elem_next__, elem_next__ = (pElement) ? (pElement)->nextElement() : nullptr)

// --- Assertions and the error policy ---------------------------------------------------------

// An invariant of our own: logged with the message and checked in debug builds.
#define CCAssert(cond, msg)                                                                 \
    do {                                                                                    \
        if (!(cond)) {                                                                      \
            ::engine::detail::logFailure(__PRETTY_FUNCTION__, "assertion failed: %s", msg); \
            assert(cond);                                                                   \
        }                                                                                   \
    } while (0)

// Logs "<Class::function>: <message>" and returns `value` (a null, false or marker value fixed by
// the operation). Messages name the value and the way out: "cannot load 'x.png': not a PNG file".
#define CC_FAIL_RETURN(value, ...)                                      \
    do {                                                                \
        ::engine::detail::logFailure(__PRETTY_FUNCTION__, __VA_ARGS__); \
        return value;                                                   \
    } while (0)

// The same for functions without a result.
#define CC_FAIL_RETURN_VOID(...)                                        \
    do {                                                                \
        ::engine::detail::logFailure(__PRETTY_FUNCTION__, __VA_ARGS__); \
        return;                                                         \
    } while (0)

// When `cond` holds: log and return `value`.
#define CC_FAIL_IF(cond, value, ...)            \
    do {                                        \
        if (cond) {                             \
            CC_FAIL_RETURN(value, __VA_ARGS__); \
        }                                       \
    } while (0)

// When `cond` holds: log and return from a function without a result.
#define CC_FAIL_IF_VOID(cond, ...)            \
    do {                                      \
        if (cond) {                           \
            CC_FAIL_RETURN_VOID(__VA_ARGS__); \
        }                                     \
    } while (0)

// Logs a failure that the operation survives (a skipped element, a default that applies).
#define CC_WARN(...) ::engine::detail::logFailure(__PRETTY_FUNCTION__, __VA_ARGS__)

// The class identifier interface of the engine's singletons and of the call-function actions: a
// 32-bit hash of the class's mangled type name, computed once per class.
#pragma once

#include <cctype>
#include <cstdint>

namespace engine {

class TypeInfo {
public:
    virtual long getClassTypeInfo() = 0;

protected:
    ~TypeInfo() = default;
};

namespace detail {

// Starting from 0, each character (upper-cased) is xor-ed into the running value multiplied by
// 16777619, with unsigned 32-bit wrap-around.
inline long typeNameHash(const char* mangledName) {
    uint32_t hash = 0;
    for (const char* c = mangledName; *c; ++c) {
        const auto upper = static_cast<uint32_t>(std::toupper(static_cast<unsigned char>(*c)));
        hash = upper ^ (hash * 16777619u);
    }
    return static_cast<long>(hash);
}

}  // namespace detail
}  // namespace engine

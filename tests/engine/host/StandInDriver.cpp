// A stand-in for the system's software GL driver, found in its place through LIBGL_DRIVERS_PATH
// (its file is named as the driver's): it hands the GL libraries the real driver's entry points,
// and keeps what the real driver keeps on some machines, a table filled once and held for the life
// of the process from the module's own globals (Mesa's map of the processor's L3 caches, 128 bytes
// a cache, made only where the processor reports its caches). Built without the sanitizers, as a
// system library is.
#include <dlfcn.h>

#include <cstddef>
#include <cstdio>
#include <cstring>

#ifndef SYSTEM_DRIVER
#error "SYSTEM_DRIVER must name the system's software GL driver"
#endif

// Like the system's driver, the stand-in keeps no frame pointer: a leak report of its table shows
// only the frame that called the allocator, in this module, and none of its callers (the GL
// libraries, the window library, the program). The call below clears the frame pointer itself, so
// that this holds whatever the compiler keeps.
extern "C" void* standInAllocateTable(std::size_t size);
#if defined(__x86_64__)
asm(R"(
    .text
    .p2align 4
    .type standInAllocateTable, @function
standInAllocateTable:
    push %rbp
    xor %ebp, %ebp
    mov %rdi, %rsi
    xor %edi, %edi
    call realloc@PLT
    pop %rbp
    ret
    .size standInAllocateTable, .-standInAllocateTable
)");
#elif defined(__aarch64__)
asm(R"(
    .text
    .p2align 2
    .type standInAllocateTable, %function
standInAllocateTable:
    stp x29, x30, [sp, #-16]!
    mov x29, xzr
    mov x1, x0
    mov x0, xzr
    bl realloc
    ldp x29, x30, [sp], #16
    ret
    .size standInAllocateTable, .-standInAllocateTable
)");
#else
#error "the stand-in driver clears the frame pointer on x86-64 and AArch64 only"
#endif

namespace {

constexpr std::size_t kTableBytes = 128;

void* g_table = nullptr;         // kept for the life of the process, as the driver's is
void* g_systemDriver = nullptr;  // the real driver, opened at the first call

}  // namespace

// The loader's entry point: the extensions of the real driver, whose functions do the drawing.
extern "C" __attribute__((visibility("default"))) const void* __driDriverGetExtensions_swrast() {
    if (g_table == nullptr) {
        g_table = standInAllocateTable(kTableBytes);
        if (g_table != nullptr) std::memset(g_table, 0xff, kTableBytes);
        std::fprintf(stderr, "stand-in driver: in use, its table kept\n");
    }
    if (g_systemDriver == nullptr) g_systemDriver = dlopen(SYSTEM_DRIVER, RTLD_NOW | RTLD_LOCAL);
    if (g_systemDriver == nullptr) {
        std::fprintf(stderr, "stand-in driver: cannot load %s: %s\n", SYSTEM_DRIVER, dlerror());
        return nullptr;
    }
    using Entry = const void* (*)();
    auto entry = reinterpret_cast<Entry>(dlsym(g_systemDriver, "__driDriverGetExtensions_swrast"));
    return entry != nullptr ? entry() : nullptr;
}

// Unloaded with the module, as the real driver's own modules are with it.
__attribute__((destructor)) static void closeSystemDriver() {
    if (g_systemDriver != nullptr) dlclose(g_systemDriver);
}

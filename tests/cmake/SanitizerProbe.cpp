// A program that commits one sanitizer fault on request, for the test of the sanitized build's
// default options: `sanitizer_probe leak` leaks a block, `sanitizer_probe overflow` overflows a
// signed integer; with no argument it ends cleanly.
#include <climits>
#include <cstdio>
#include <cstring>

namespace {
volatile int g_seen = 0;
volatile int g_base = INT_MAX;

// The block's only pointer is in this function's frame, gone when it returns: a leak at exit.
__attribute__((noinline)) void leakBlock() {
    int* block = new int[16];
    block[0] = 1;
    g_seen = block[0];
}

// Writes over the stack below the caller, where the leaked block's pointer was, so that the leak
// check does not take a stale copy there for a live pointer.
__attribute__((noinline)) void clearStack() {
    volatile char scratch[4096];
    for (int i = 0; i < 4096; ++i) {
        scratch[i] = 0;
    }
}
}  // namespace

int main(int argc, char** argv) {
    if (argc > 1 && std::strcmp(argv[1], "leak") == 0) {
        leakBlock();
        clearStack();
    } else if (argc > 1 && std::strcmp(argv[1], "overflow") == 0) {
        const int sum = g_base + argc;  // INT_MAX + 2: signed overflow
        std::printf("%d\n", sum);
    }
    std::printf("sanitizer_probe: ends\n");
    return 0;
}

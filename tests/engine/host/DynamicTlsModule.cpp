// A module with one thread-local block, loaded after start-up: each thread that first uses it gets
// its own copy of the block from malloc (dynamic TLS), as with the GL driver's LLVM.
#include <cstdint>

namespace {
thread_local unsigned char t_block[16];
}

extern "C" __attribute__((visibility("default"))) void* engineTestThreadBlock() {
    t_block[0] = static_cast<unsigned char>(t_block[0] + 1);
    return t_block;
}

// The allocator settings of a program that draws frames.
//
// The GL driver (Mesa's software rasteriser here, others alike) allocates large blocks every frame
// (vertex outputs, binned scene data, new buffer storage) and frees them at the frame's end. By
// default the C library serves blocks of 128 KiB and more with their own mmap and unmaps them on
// free, and trims the top of the heap back to the system: the next frame then pays a page fault
// for every page it touches again (about 1,200 a frame at 10,000 sprites), and a frame's cost
// depends on what the process allocated before. With a fixed, high mmap threshold and trim
// threshold the freed blocks stay in the heap and the next frame reuses them. Without them a fresh
// process draws its first scene two to three times slower than the same scene drawn after another
// one, so the GL surface applies them itself rather than leaving it to each program.
#include "HostAllocator.h"

#include <malloc.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>

namespace engine::host {
namespace {

// The highest threshold the C library takes on 64-bit systems; blocks below it come from the heap.
constexpr int kMmapThreshold = 32 * 1024 * 1024;
// Free memory at the top of the heap kept before trimming: a few frames' worth of driver blocks.
constexpr int kTrimThreshold = 256 * 1024 * 1024;
// What the heap grows by beyond the block that made it grow, so that its top keeps room for a
// scene's frames (made ready by prepareHeapHeadroom); the pages are only taken once used.
constexpr int kTopPad = static_cast<int>(kFrameHeapHeadroom);

enum class FrameSettings { Undecided, Kept, Defaults };
FrameSettings g_frameSettings = FrameSettings::Undecided;

bool defaultsRequestedByEnvironment() {
    const char* value = std::getenv("ENGINE_MALLOC_DEFAULTS");
    return value != nullptr && std::strcmp(value, "1") == 0;
}

}  // namespace

bool keepLargeBlocksForReuse() {
    const bool mmapSet = mallopt(M_MMAP_THRESHOLD, kMmapThreshold) == 1;
    const bool trimSet = mallopt(M_TRIM_THRESHOLD, kTrimThreshold) == 1;
    const bool padSet = mallopt(M_TOP_PAD, kTopPad) == 1;
    return mmapSet && trimSet && padSet;
}

void leaveAllocatorDefaults() {
    if (g_frameSettings == FrameSettings::Undecided) g_frameSettings = FrameSettings::Defaults;
}

bool applyFrameAllocatorSettings() {
    if (g_frameSettings == FrameSettings::Undecided) {
        g_frameSettings = !defaultsRequestedByEnvironment() && keepLargeBlocksForReuse() ? FrameSettings::Kept
                                                                                          : FrameSettings::Defaults;
    }
    return g_frameSettings == FrameSettings::Kept;
}

bool frameAllocatorSettingsSettled() {
    return g_frameSettings != FrameSettings::Undecided;
}

size_t prepareHeapHeadroom(size_t bytes) {
    if (g_frameSettings != FrameSettings::Kept || bytes == 0) return 0;
    // Written through a volatile pointer, so the writes (and with them the block) are kept though
    // nothing reads them.
    volatile unsigned char* const block = static_cast<volatile unsigned char*>(std::malloc(bytes));
    if (block == nullptr) return 0;
    constexpr size_t kPage = 4096;  // the smallest page; a larger one is written more than once
    for (size_t at = 0; at < bytes; at += kPage) block[at] = 0;
    block[bytes - 1] = 0;
    std::free(const_cast<unsigned char*>(block));
    // The block may have come from free space inside the heap, which the next blocks use up; the
    // free top of the heap (the last growth, with its pad) is made ready as well. Asking the
    // kernel for its pages changes nothing in them; on a kernel without that request they come on
    // first use, as before.
#if defined(__GLIBC__) && defined(MADV_POPULATE_WRITE)
    const size_t top = mallinfo2().keepcost;
    const auto end = reinterpret_cast<uintptr_t>(sbrk(0));
    const auto page = static_cast<uintptr_t>(sysconf(_SC_PAGESIZE));
    if (top > 0 && end != static_cast<uintptr_t>(-1) && top < end && page > 0) {
        const uintptr_t start = (end - top + page - 1) & ~(page - 1);
        if (start < end) madvise(reinterpret_cast<void*>(start), end - start, MADV_POPULATE_WRITE);
    }
#endif
    return bytes;
}

}  // namespace engine::host

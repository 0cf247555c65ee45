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

#include <cstdlib>
#include <cstring>

namespace engine::host {
namespace {

// The highest threshold the C library takes on 64-bit systems; blocks below it come from the heap.
constexpr int kMmapThreshold = 32 * 1024 * 1024;
// Free memory at the top of the heap kept before trimming: a few frames' worth of driver blocks.
constexpr int kTrimThreshold = 256 * 1024 * 1024;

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
    return mmapSet && trimSet;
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

}  // namespace engine::host

// How the program's C library allocator treats large blocks.
#pragma once

#include <cstddef>

namespace engine::host {

// Keeps large freed blocks in the process for the next allocation instead of giving them back to
// the system. Every GL surface applies this when it is made (see applyFrameAllocatorSettings), so a
// program needs no call of its own. Returns false when the C library refused a setting (the
// defaults then stay).
bool keepLargeBlocksForReuse();

// The opt-out: the GL surfaces made after this call leave the C library's allocator settings as
// they are. ENGINE_MALLOC_DEFAULTS=1 in the environment does the same for the whole run.
void leaveAllocatorDefaults();

// Called where a GL surface is made: keeps large blocks for reuse unless the program opted out.
// Settles once; a later call changes nothing. True when the settings are in force.
bool applyFrameAllocatorSettings();

// Whether the settings of this run are decided: by a GL surface made, or by the opt-out.
bool frameAllocatorSettingsSettled();

// The heap space a scene's frames may grow into, made ready by prepareHeapHeadroom.
constexpr size_t kFrameHeapHeadroom = 8u << 20;

// Makes `bytes` of the heap free and backed by memory now, so that the frames which later grow the
// heap into it take no page faults: where the heap has to grow for a block (the driver's 1 MiB
// upload buffers, say), the first touch of each new page costs a fault, 256 for such a block in one
// frame. A block of `bytes` is taken, each of its pages written, and given back; with the frame
// settings in force it stays in the heap for the next blocks. Call it where waiting a moment is
// fine (a level's set-up); on pages already in memory it costs a write a page. Returns the bytes
// prepared: 0 when the frame settings are not in force (the C library would map such a block apart
// and unmap it on free) or the block cannot be had.
size_t prepareHeapHeadroom(size_t bytes = kFrameHeapHeadroom);

}  // namespace engine::host

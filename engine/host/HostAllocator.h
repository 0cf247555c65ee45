// How the program's C library allocator treats large blocks.
#pragma once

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

}  // namespace engine::host

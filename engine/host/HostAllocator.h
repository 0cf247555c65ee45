// How the program's C library allocator treats large blocks.
#pragma once

namespace engine::host {

// Keeps large freed blocks in the process for the next allocation instead of giving them back to
// the system. Call once, early in main, before the GL surface is made. Returns false when the C
// library refused a setting (the defaults then stay).
bool keepLargeBlocksForReuse();

}  // namespace engine::host

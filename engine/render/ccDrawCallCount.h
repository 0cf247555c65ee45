// The process-wide count of GL draw calls: every draw call of every drawing class adds one, and the
// director reads and resets it once a frame.
#pragma once

namespace engine {

extern unsigned long ccDrawCallCount;

}  // namespace engine

namespace engine::detail {

// Bytes of vertex data sent to GL buffers by the texture atlases since start; the benchmark and
// the tests read its change over a frame.
extern unsigned long long g_vertexBytesUploaded;

}  // namespace engine::detail

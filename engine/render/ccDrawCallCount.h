// The process-wide count of GL draw calls: every draw call of every drawing class adds one, and the
// director reads and resets it once a frame.
#pragma once

namespace engine {

extern unsigned long ccDrawCallCount;

}  // namespace engine

namespace engine::detail {

// Bytes of vertex data sent to GL buffers since start (texture atlases, particle systems, draw
// nodes); the benchmarks and the tests read its change over a frame.
extern unsigned long long g_vertexBytesUploaded;

// Bytes of vertex data drawn straight from client memory since start (a sprite outside a batch,
// a colour layer, a progress bar): GL copies them at every draw.
extern unsigned long long g_clientVertexBytes;

// Bytes of pixels given to GL as texture images since start (images loaded, labels drawn again).
extern unsigned long long g_textureBytesUploaded;

}  // namespace engine::detail

// The draw-call counter.
#include "ccDrawCallCount.h"

namespace engine {

unsigned long ccDrawCallCount = 0;

}  // namespace engine

namespace engine::detail {

unsigned long long g_vertexBytesUploaded = 0;
unsigned long long g_clientVertexBytes = 0;
unsigned long long g_textureBytesUploaded = 0;

}  // namespace engine::detail

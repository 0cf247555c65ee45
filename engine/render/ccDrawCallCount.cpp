// The draw-call counter.
#include "ccDrawCallCount.h"

namespace engine {

unsigned long ccDrawCallCount = 0;

}  // namespace engine

namespace engine::detail {

unsigned long long g_vertexBytesUploaded = 0;

}  // namespace engine::detail

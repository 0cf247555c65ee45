// The director's content scale factor (points to pixels) as the classes that convert between
// points and pixels read it. The director keeps it in step with its own factor; 1 until then.
#pragma once

namespace engine::detail {

float contentScaleFactor();
void setContentScaleFactor(float factor);

}  // namespace engine::detail

#define CC_CONTENT_SCALE_FACTOR() ::engine::detail::contentScaleFactor()

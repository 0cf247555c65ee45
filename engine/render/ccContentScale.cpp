// The content scale factor shared by the rendering classes.
#include "ccContentScale.h"

namespace engine::detail {
namespace {
float g_contentScaleFactor = 1.0f;
}  // namespace

float contentScaleFactor() {
    return g_contentScaleFactor;
}

void setContentScaleFactor(float factor) {
    g_contentScaleFactor = factor;
}

}  // namespace engine::detail

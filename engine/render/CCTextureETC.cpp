// ETC textures: recognised, never loaded.
#include "CCTextureETC.h"

#include "ccMacros.h"

namespace engine {

CCTextureETC::CCTextureETC() : m_uName(0), m_uWidth(0), m_uHeight(0) {}

bool CCTextureETC::initWithFile(const char* file) {
    CCLog("CCTextureETC: cannot load '%s': ETC textures are not supported on this platform", file ? file : "");
    return false;
}

}  // namespace engine

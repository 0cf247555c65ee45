// The holder of ETC (".pkm") textures. This platform's GL has no ETC support for the engine, so
// loading always fails and ".pkm" files never become textures.
#pragma once

#include "CCGL.h"
#include "CCObject.h"

namespace engine {

class CCTextureETC : public CCObject {
public:
    CCTextureETC();

    // Always false, without reading anything.
    bool initWithFile(const char* file);

    GLuint getName() const { return m_uName; }
    int getWidth() const { return m_uWidth; }
    unsigned int getHeight() const { return m_uHeight; }

private:
    GLuint m_uName;
    int m_uWidth;
    unsigned int m_uHeight;
};

}  // namespace engine

// A texture file in the PVR container (versions 2 and 3), optionally wrapped in the engine's
// compressed container (".ccz") or gzip (".gz"): split into mipmap levels and uploaded to a new GL
// texture. Lives only while a texture loads it.
#pragma once

#include "CCGL.h"
#include "CCObject.h"
#include "CCTexture2D.h"

namespace engine {

// A PVR file holds at most this many levels.
constexpr unsigned int CC_PVRMIPMAP_MAX = 16;

struct ccPVRMipmap {
    const unsigned char* address;  // inside the file buffer
    unsigned int len;              // bytes
};

// One pixel format a PVR file can hold, and how GL takes it.
struct ccPVRTexturePixelFormatInfo {
    GLenum internalFormat;
    GLenum format;
    GLenum type;
    unsigned int bpp;
    bool compressed;
    bool alpha;
    CCTexture2DPixelFormat ccPixelFormat;
};

class CCTexturePVR : public CCObject {
public:
    CCTexturePVR();
    ~CCTexturePVR() override;

    // Reads, unpacks and uploads the file. On failure the object releases itself before
    // returning false: the caller must not touch it again.
    bool initWithContentsOfFile(const char* path);
    // Split a version 2 or 3 file held in memory into its levels; false when the data is not a
    // usable file of that version.
    bool unpackPVRv2(const unsigned char* data, unsigned int len);
    bool unpackPVRv3(const unsigned char* data, unsigned int len);
    // Uploads the levels into a new GL texture; with no level there is nothing to upload.
    bool createGLTexture();

    GLuint getName() const { return m_uName; }
    unsigned int getWidth() const { return m_uWidth; }
    unsigned int getHeight() const { return m_uHeight; }
    CCTexture2DPixelFormat getFormat() const { return m_eFormat; }
    unsigned int getNumberOfMipmaps() const { return m_uNumberOfMipmaps; }
    const ccPVRMipmap& getMipmap(unsigned int level) const { return m_asMipmaps[level]; }
    bool hasAlpha() const { return m_bHasAlpha; }
    bool hasPremultipliedAlpha() const { return m_bHasPremultipliedAlpha; }
    bool isForcePremultipliedAlpha() const { return m_bForcePremultipliedAlpha; }
    // When set, the GL texture outlives this object (a CCTexture2D has adopted it).
    void setRetainName(bool retainName) { m_bRetainName = retainName; }

private:
    void reset();

    ccPVRMipmap m_asMipmaps[CC_PVRMIPMAP_MAX];
    unsigned int m_uNumberOfMipmaps;
    unsigned int m_uWidth;
    unsigned int m_uHeight;
    GLuint m_uName;
    bool m_bHasAlpha;
    bool m_bHasPremultipliedAlpha;
    bool m_bForcePremultipliedAlpha;
    bool m_bRetainName;
    CCTexture2DPixelFormat m_eFormat;
    const ccPVRTexturePixelFormatInfo* m_pPixelFormatInfo;  // one of the constant records
};

}  // namespace engine

// One GL texture object with its pixel format, its size in pixels, the part of it that holds the
// image, whether its colours are premultiplied, and a default shader program. Made from raw
// pixels, a decoded image, system-font text, or a PVR file.
#pragma once

#include "CCGL.h"
#include "CCGeometry.h"
#include "CCObject.h"
#include "ccTextTypes.h"

namespace engine {

class CCGLProgram;
class CCImage;

enum CCTexture2DPixelFormat {
    kCCTexture2DPixelFormat_RGBA8888 = 0,  // 32 bits
    kCCTexture2DPixelFormat_RGB888 = 1,    // 24 bits
    kCCTexture2DPixelFormat_RGB565 = 2,    // 16 bits
    kCCTexture2DPixelFormat_A8 = 3,        // 8 bits of alpha
    kCCTexture2DPixelFormat_I8 = 4,        // 8 bits of luminance
    kCCTexture2DPixelFormat_AI88 = 5,      // 8 bits of luminance and 8 of alpha
    kCCTexture2DPixelFormat_RGBA4444 = 6,  // 16 bits
    kCCTexture2DPixelFormat_RGB5A1 = 7,    // 16 bits, one of alpha
    kCCTexture2DPixelFormat_PVRTC4 = 8,    // compressed, from PVR files only
    kCCTexture2DPixelFormat_PVRTC2 = 9,    // compressed, from PVR files only
    kCCTexture2DPixelFormat_Default = kCCTexture2DPixelFormat_RGBA8888,
};

// The engine's name of a format ("RGBA8888" ... "PVRTC2"); "unknown" for another value.
const char* ccTexture2DPixelFormatName(int format);

class CCTexture2D : public CCObject {
public:
    CCTexture2D();
    ~CCTexture2D() override;

    virtual CCTexture2DPixelFormat getPixelFormat() { return m_ePixelFormat; }
    virtual unsigned int getPixelsWide() { return m_uPixelsWide; }
    virtual unsigned int getPixelsHigh() { return m_uPixelsHigh; }
    virtual GLuint getName() { return m_uName; }
    virtual GLfloat getMaxS() { return m_fMaxS; }
    virtual void setMaxS(GLfloat maxS) { m_fMaxS = maxS; }
    virtual GLfloat getMaxT() { return m_fMaxT; }
    virtual void setMaxT(GLfloat maxT) { m_fMaxT = maxT; }
    // The content size in points (pixels divided by the content scale factor).
    virtual CCSize getContentSize();
    virtual CCGLProgram* getShaderProgram() { return m_pShaderProgram; }
    // Retains the new program and releases the old one.
    virtual void setShaderProgram(CCGLProgram* program);

    const CCSize& getContentSizeInPixels() const { return m_tContentSize; }
    bool hasPremultipliedAlpha() const { return m_bHasPremultipliedAlpha; }
    bool hasMipmaps() const { return m_bHasMipmaps; }
    // Every pixel's alpha is 255: the pixels given at initWithData had no alpha, or alpha 255
    // everywhere. Drawn at full opacity, such a texture hides what lies below it entirely.
    bool isOpaque() const { return m_bOpaque; }

    // Makes the GL texture and uploads the pixels; the first row (an image's top row) lies at
    // texture coordinate t = 0. False when GL refuses the upload.
    bool initWithData(const void* data, CCTexture2DPixelFormat pixelFormat, unsigned int pixelsWide,
                      unsigned int pixelsHigh, const CCSize& contentSize);
    // False for a null image or one larger than GL's largest texture side.
    bool initWithImage(CCImage* uiImage);
    // Repacks the image's 32-bit pixels into the chosen format and uploads them.
    bool initPremultipliedATextureWithImage(CCImage* image, unsigned int pixelsWide, unsigned int pixelsHigh);
    // Renders the text with the system font the definition names. False (logged) for a box or a
    // font size in pixels past GL's largest texture side, or a text whose picture would have more
    // pixels than the budget of decoded pictures.
    bool initWithString(const char* text, const ccFontDefinition& textDefinition);
    // Adopts the GL texture a PVR file (optionally ".ccz" or ".gz" wrapped) loads into.
    bool initWithPVRFile(const char* file);
    // ETC files never load on this platform: always false.
    bool initWithETCFile(const char* file);

    // Nearest filtering, for tile maps.
    void setAliasTexParameters();

    // The format given to images with alpha; RGBA8888 at start.
    static void setDefaultAlphaPixelFormat(CCTexture2DPixelFormat format);
    static CCTexture2DPixelFormat getDefaultAlphaPixelFormat();
    // Whether textures from PVR files count as premultiplied; false at start.
    static void setPVRImagesHavePremultipliedAlpha(bool haveAlphaPremultiplied);

private:
    CCTexture2DPixelFormat m_ePixelFormat;
    unsigned int m_uPixelsWide;
    unsigned int m_uPixelsHigh;
    GLuint m_uName;  // the GL texture, 0 when none
    GLfloat m_fMaxS;
    GLfloat m_fMaxT;
    CCSize m_tContentSize;  // pixels
    bool m_bHasPremultipliedAlpha;
    bool m_bHasMipmaps;
    bool m_bOpaque;
    CCGLProgram* m_pShaderProgram;  // retained, may be null
};

}  // namespace engine

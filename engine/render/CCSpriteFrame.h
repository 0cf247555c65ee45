// A sprite frame: one rectangle of a texture, whether it is stored turned by 90 degrees, and how the
// trimmed rectangle sits in the untrimmed picture. Values are kept in texture pixels and in points
// (pixels / the director's content scale factor). A frame holds its texture, or names its file.
#pragma once

#include "CCGeometry.h"
#include "CCObject.h"

#include <string>

namespace engine {

class CCTexture2D;

class CCSpriteFrame : public CCObject {
public:
    CCSpriteFrame();
    // Releases the texture.
    ~CCSpriteFrame() override;

    // An autoreleased frame showing the rectangle (points) of the texture, untrimmed and upright.
    static CCSpriteFrame* createWithTexture(CCTexture2D* pobTexture, const CCRect& rect);
    // An autoreleased frame from pixel values: the rectangle in the texture, whether it is stored
    // turned, the offset of its centre from the untrimmed picture's centre, and the untrimmed size.
    static CCSpriteFrame* createWithTexture(CCTexture2D* pobTexture, const CCRect& rect, bool rotated,
                                            const CCPoint& offset, const CCSize& originalSize);

    // The rectangle is in points; the frame is upright and untrimmed. Always true.
    bool initWithTexture(CCTexture2D* pobTexture, const CCRect& rect);
    // Every value in pixels; the point values follow from the content scale factor. Retains the
    // texture. Always true.
    bool initWithTexture(CCTexture2D* pobTexture, const CCRect& rect, bool rotated, const CCPoint& offset,
                         const CCSize& originalSize);
    // The same for a frame that names its texture file instead of holding the texture.
    bool initWithTextureFilename(const char* filename, const CCRect& rect, bool rotated, const CCPoint& offset,
                                 const CCSize& originalSize);

    // A new frame with the same file name, pixel values and texture (one reference, not
    // autoreleased).
    CCObject* copyWithZone(CCZone* pZone) override;

    // The frame's texture; for a frame that names a file, the texture cache's texture of that file
    // (not kept by the frame). Null when there is neither.
    CCTexture2D* getTexture();
    // Retains the new texture and releases the old one.
    void setTexture(CCTexture2D* pobTexture);

    // In points.
    const CCRect& getRect() const { return m_obRect; }
    const CCPoint& getOffset() const { return m_obOffset; }
    const CCSize& getOriginalSize() const { return m_obOriginalSize; }
    // In texture pixels.
    const CCRect& getRectInPixels() const { return m_obRectInPixels; }
    const CCPoint& getOffsetInPixels() const { return m_obOffsetInPixels; }
    const CCSize& getOriginalSizeInPixels() const { return m_obOriginalSizeInPixels; }
    bool isRotated() const { return m_bRotated; }
    const std::string& getTextureFilename() const { return m_strTextureFilename; }

protected:
    // Stores the geometry given in texture pixels and its point values at the content scale.
    void setGeometryInPixels(const CCRect& rect, bool rotated, const CCPoint& offset, const CCSize& originalSize);

    CCPoint m_obOffset;       // points
    CCSize m_obOriginalSize;  // points
    CCRect m_obRectInPixels;  // texture pixels
    bool m_bRotated;          // stored turned by 90 degrees in the texture
    CCRect m_obRect;          // points
    CCPoint m_obOffsetInPixels;
    CCSize m_obOriginalSizeInPixels;
    CCTexture2D* m_pobTexture;  // retained; null when the frame names a file instead
    std::string m_strTextureFilename;
};

}  // namespace engine

// One rectangle of a texture in pixels and points.
#include "CCSpriteFrame.h"

#include "CCTexture2D.h"
#include "CCTextureCache.h"
#include "ccContentScale.h"
#include "ccMacros.h"

namespace engine {
namespace {

// Divides every component by the scale. At scale 2, the pixel rectangle (10, 20, 64, 32) becomes
// (5, 10, 32, 16) points.
CCRect rectToPoints(const CCRect& r, float scale) {
    return CCRect(r.origin.x / scale, r.origin.y / scale, r.size.width / scale, r.size.height / scale);
}

}  // namespace

CCSpriteFrame::CCSpriteFrame() : m_bRotated(false), m_pobTexture(nullptr) {}

CCSpriteFrame::~CCSpriteFrame() {
    CC_SAFE_RELEASE(m_pobTexture);
}

CCSpriteFrame* CCSpriteFrame::createWithTexture(CCTexture2D* pobTexture, const CCRect& rect) {
    auto* frame = new CCSpriteFrame();
    // The init result is not checked, since this init always returns true.
    frame->initWithTexture(pobTexture, rect);
    frame->autorelease();
    return frame;
}

CCSpriteFrame* CCSpriteFrame::createWithTexture(CCTexture2D* pobTexture, const CCRect& rect, bool rotated,
                                                const CCPoint& offset, const CCSize& originalSize) {
    auto* frame = new CCSpriteFrame();
    frame->initWithTexture(pobTexture, rect, rotated, offset, originalSize);
    frame->autorelease();
    return frame;
}

bool CCSpriteFrame::initWithTexture(CCTexture2D* pobTexture, const CCRect& rect) {
    const float scale = CC_CONTENT_SCALE_FACTOR();
    // Converts points to pixels: at scale 2, (5, 10, 32, 16) becomes (10, 20, 64, 32). The
    // untrimmed size is the rectangle's own size, with a zero offset.
    const CCRect inPixels(rect.origin.x * scale, rect.origin.y * scale, rect.size.width * scale,
                          rect.size.height * scale);
    return initWithTexture(pobTexture, inPixels, false, CCPointZero, inPixels.size);
}

bool CCSpriteFrame::initWithTexture(CCTexture2D* pobTexture, const CCRect& rect, bool rotated, const CCPoint& offset,
                                    const CCSize& originalSize) {
    setTexture(pobTexture);
    setGeometryInPixels(rect, rotated, offset, originalSize);
    return true;
}

void CCSpriteFrame::setGeometryInPixels(const CCRect& rect, bool rotated, const CCPoint& offset,
                                        const CCSize& originalSize) {
    const float scale = CC_CONTENT_SCALE_FACTOR();
    // Both units are computed once here, so a later change of the content scale factor does not
    // update them.
    m_obRectInPixels = rect;
    m_obRect = rectToPoints(rect, scale);
    m_obOffsetInPixels = offset;
    m_obOffset = CCPoint(offset.x / scale, offset.y / scale);
    m_obOriginalSizeInPixels = originalSize;
    m_obOriginalSize = CCSize(originalSize.width / scale, originalSize.height / scale);
    m_bRotated = rotated;
}

bool CCSpriteFrame::initWithTextureFilename(const char* filename, const CCRect& rect, bool rotated,
                                            const CCPoint& offset, const CCSize& originalSize) {
    // Dropping the held texture makes getTexture fall back to the file name.
    CC_SAFE_RELEASE_NULL(m_pobTexture);
    m_strTextureFilename = filename != nullptr ? filename : "";
    setGeometryInPixels(rect, rotated, offset, originalSize);
    return true;
}

CCObject* CCSpriteFrame::copyWithZone(CCZone* pZone) {
    CCSpriteFrame* pCopy = nullptr;
    // A zone's object is reused as the copy; otherwise a new frame with one reference is made.
    if (pZone != nullptr && pZone->m_pCopyObject != nullptr) {
        pCopy = static_cast<CCSpriteFrame*>(pZone->m_pCopyObject);
    } else {
        pCopy = new CCSpriteFrame();
    }
    pCopy->initWithTextureFilename(m_strTextureFilename.c_str(), m_obRectInPixels, m_bRotated, m_obOffsetInPixels,
                                   m_obOriginalSizeInPixels);
    // The texture is set after initWithTextureFilename, because that call released whatever
    // texture the target held.
    pCopy->setTexture(m_pobTexture);
    return pCopy;
}

CCTexture2D* CCSpriteFrame::getTexture() {
    if (m_pobTexture != nullptr) {
        return m_pobTexture;
    }
    // The cache is asked on every call, and the frame keeps no reference to its answer.
    if (!m_strTextureFilename.empty()) {
        return CCTextureCache::sharedTextureCache()->addImage(m_strTextureFilename.c_str());
    }
    return nullptr;
}

void CCSpriteFrame::setTexture(CCTexture2D* pobTexture) {
    // Setting the same texture does nothing; otherwise the new one is retained before the old one
    // is released.
    if (m_pobTexture != pobTexture) {
        CC_SAFE_RETAIN(pobTexture);
        CC_SAFE_RELEASE(m_pobTexture);
        m_pobTexture = pobTexture;
    }
}

}  // namespace engine

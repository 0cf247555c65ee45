// The progress timer's shapes: a fan around the midpoint (radial) or a strip over a box (bar),
// built in unit coordinates over the sprite and mapped onto its quad.
#include "CCProgressTimer.h"

#include "CCCommon.h"
#include "CCGLProgram.h"
#include "CCGLStateCache.h"
#include "CCPointExtension.h"
#include "CCShaderCache.h"
#include "CCSprite.h"
#include "CCTexture2D.h"
#include "ccDrawCallCount.h"
#include "ccMacros.h"

#include <cfloat>
#include <cstddef>
#include <cstdlib>

namespace engine {
namespace {

// The stride between interleaved vertices for the attribute pointers in draw.
constexpr GLsizei kVertexBytes = sizeof(ccV2F_C4B_T2F);
constexpr float kTwoPi = 6.2831855f;

// Each axis uses its own weight: t = (0, 1) takes x from a and y from b.
CCPoint lerp(const CCPoint& a, const CCPoint& b, const CCPoint& t) {
    return CCPoint(a.x * (1.0f - t.x) + b.x * t.x, a.y * (1.0f - t.y) + b.y * t.y);
}

}  // namespace

// Only zeroed fields; initWithSprite sets the midpoint, rate and sprite.
CCProgressTimer::CCProgressTimer()
    : m_eType(kCCProgressTimerTypeRadial),
      m_fPercentage(0.0f),
      m_pSprite(nullptr),
      m_nVertexDataCount(0),
      m_pVertexData(nullptr),
      m_tMidpoint(0, 0),
      m_tBarChangeRate(0, 0),
      m_bReverseDirection(false) {}

CCProgressTimer::~CCProgressTimer() {
    freeVertexData();
    CC_SAFE_RELEASE(m_pSprite);
}

CCProgressTimer* CCProgressTimer::create(CCSprite* sprite) {
    auto* timer = new CCProgressTimer();
    timer->initWithSprite(sprite);
    timer->autorelease();
    return timer;
}

bool CCProgressTimer::initWithSprite(CCSprite* sprite) {
    // On a fresh timer the percentage is already 0, so this returns without building a shape.
    setPercentage(0.0f);
    freeVertexData();
    setAnchorPoint(CCPoint(0.5f, 0.5f));
    m_eType = kCCProgressTimerTypeRadial;
    m_bReverseDirection = false;
    setMidpoint(CCPoint(0.5f, 0.5f));
    setBarChangeRate(CCPoint(1, 1));
    if (sprite != nullptr) {
        setSprite(sprite);
    } else {
        // No sprite: nothing to show, and no size to take from it.
        setContentSize(CCSizeZero);
    }
    // The shader comes from the shared cache; initWithSprite always reports success.
    setShaderProgram(CCShaderCache::sharedShaderCache()->programForKey(kCCShader_PositionTextureColor));
    return true;
}

void CCProgressTimer::freeVertexData() {
    // Freeing null does nothing; resetting the count keeps updateColor and draw from reading a
    // freed list.
    free(m_pVertexData);
    m_pVertexData = nullptr;
    m_nVertexDataCount = 0;
}

// The flag is ignored, and isOpacityModifyRGB always answers false.
void CCProgressTimer::setOpacityModifyRGB(bool) {}

bool CCProgressTimer::isOpacityModifyRGB() {
    return false;
}

CCPoint CCProgressTimer::getMidpoint() {
    return m_tMidpoint;
}

void CCProgressTimer::setMidpoint(const CCPoint& point) {
    // Example: (1.5, -0.2) becomes (1, 0).
    m_tMidpoint = ccPointClamp(point, CCPoint(0, 0), CCPoint(1, 1));
}

CCPoint CCProgressTimer::getBarChangeRate() {
    return m_tBarChangeRate;
}

void CCProgressTimer::setBarChangeRate(const CCPoint& rate) {
    m_tBarChangeRate = rate;
}

void CCProgressTimer::setPercentage(float percentage) {
    // Compared before clamping: setting 150 twice rebuilds twice.
    if (m_fPercentage == percentage) return;
    m_fPercentage = ccClampFloat(percentage, 0.0f, 100.0f);
    updateProgress();
}

void CCProgressTimer::setType(int type) {
    // Setting the same type keeps the current shape.
    if (type == m_eType) return;
    freeVertexData();
    m_eType = type;
}

void CCProgressTimer::setSprite(CCSprite* sprite) {
    if (sprite == m_pSprite) return;
    if (sprite == nullptr) {
        CCLog("CCProgressTimer::setSprite: a timer's sprite cannot be replaced by NULL; keeping the current sprite");
        return;
    }
    sprite->retain();
    CC_SAFE_RELEASE(m_pSprite);
    m_pSprite = sprite;
    setContentSize(m_pSprite->getContentSize());
    // The old list used the previous sprite's quad; nothing is drawn until the next percentage
    // change rebuilds it.
    freeVertexData();
}

void CCProgressTimer::updateProgress() {
    // Any other type value builds nothing.
    if (m_eType == kCCProgressTimerTypeBar) {
        updateBar();
    } else if (m_eType == kCCProgressTimerTypeRadial) {
        updateRadial();
    }
}

ccTex2F CCProgressTimer::textureCoordFromAlphaPoint(CCPoint alpha) {
    if (m_pSprite == nullptr) return ccTex2F{0, 0};
    // Unit coordinates run from the quad's bottom-left to its top-right texture coordinates: with
    // bl at (0, 0.5) and tr at (0.5, 1), alpha (0.5, 0.5) maps to (0.25, 0.75).
    const ccV3F_C4B_T2F_Quad& quad = m_pSprite->getQuad();
    const CCPoint min(quad.bl.texCoords.u, quad.bl.texCoords.v);
    const CCPoint max(quad.tr.texCoords.u, quad.tr.texCoords.v);
    // A rectangle rotated in its atlas runs along the other axis of the texture.
    if (m_pSprite->isTextureRectRotated()) alpha = CCPoint(alpha.y, alpha.x);
    const CCPoint t = lerp(min, max, alpha);
    return ccTex2F{t.x, t.y};
}

ccVertex2F CCProgressTimer::vertexFromAlphaPoint(CCPoint alpha) {
    if (m_pSprite == nullptr) return ccVertex2F{0, 0};
    const ccV3F_C4B_T2F_Quad& quad = m_pSprite->getQuad();
    const CCPoint min(quad.bl.vertices.x, quad.bl.vertices.y);
    const CCPoint max(quad.tr.vertices.x, quad.tr.vertices.y);
    // The same mapping over the quad's corner positions, so a point's vertex and texture
    // coordinate match.
    const CCPoint p = lerp(min, max, alpha);
    return ccVertex2F{p.x, p.y};
}

void CCProgressTimer::updateColor() {
    if (m_pSprite == nullptr || m_pVertexData == nullptr) return;
    // The top-left corner's colour is copied to every vertex, so the timer has one flat colour.
    const ccColor4B color = m_pSprite->getQuad().tl.colors;
    for (int i = 0; i < m_nVertexDataCount; ++i) m_pVertexData[i].colors = color;
}

CCPoint CCProgressTimer::boundaryTexCoord(int index) {
    // Corners in clockwise order from the top right: 0 top right, 1 bottom right, 2 bottom left, 3
    // top left. Edge i runs from corner i to corner (i + 3) % 4.
    switch (index) {
        case 0:
            return CCPoint(1, 1);
        case 1:
            return CCPoint(1, 0);
        case 2:
            return CCPoint(0, 0);
        case 3:
            return CCPoint(0, 1);
        default:
            return CCPoint(0, 0);
    }
}

void CCProgressTimer::updateRadial() {
    if (m_pSprite == nullptr) return;
    const float alpha = m_fPercentage / 100.0f;
    // angle = 2π(1 − alpha): 25% gives 1.5π, and a zero or full turn both put the point back at
    // twelve o'clock, which is why those cases are handled apart below.
    const float angle = kTwoPi * (1.0f - alpha);
    const CCPoint topMid(m_tMidpoint.x, 1.0f);
    const CCPoint percentagePt = ccPointRotateByAngle(topMid, m_tMidpoint, angle);

    int index = 0;
    CCPoint hit;
    // 0% uses index 0, a fan of three vertices with nothing between; 100% uses index 4, passing
    // all four corners.
    if (alpha == 0.0f) {
        hit = topMid;
        index = 0;
    } else if (alpha == 1.0f) {
        hit = topMid;
        index = 4;
    } else {
        float minT = FLT_MAX;
        for (int i = 0; i <= 4; ++i) {
            CCPoint a = boundaryTexCoord(i % 4);
            CCPoint b = boundaryTexCoord((i + 3) % 4);
            // The top edge is split at twelve o'clock into its two halves.
            if (i == 0) {
                // With midpoint x 0.5, edge 0 runs from (1, 1) to (0.5, 1) and edge 4 from (0.5,
                // 1) to (0, 1).
                b = CCPoint(a.x + (b.x - a.x) * (1.0f - m_tMidpoint.x), a.y + (b.y - a.y) * (1.0f - m_tMidpoint.x));
            } else if (i == 4) {
                a = CCPoint(a.x + (b.x - a.x) * (1.0f - m_tMidpoint.x), a.y + (b.y - a.y) * (1.0f - m_tMidpoint.x));
            }
            float s = 0.0f;
            float t = 0.0f;
            // s is the position along the edge, t along the ray from the midpoint through the
            // rotated point; the smallest non-negative t picks the first edge the ray reaches.
            if (!ccLineIntersection(a, b, m_tMidpoint, percentagePt, &s, &t)) continue;
            // Only the split top edge is held to its segment, so a hit past twelve o'clock is
            // given to the correct half.
            if ((i == 0 || i == 4) && !(s >= 0.0f && s <= 1.0f)) continue;
            if (t >= 0.0f && t < minT) {
                minT = t;
                index = i;
            }
        }
        // The hit point is midpoint + (percentagePt − midpoint) · minT.
        hit = CCPoint(m_tMidpoint.x + (percentagePt.x - m_tMidpoint.x) * minT,
                      m_tMidpoint.y + (percentagePt.y - m_tMidpoint.y) * minT);
    }

    bool sameCount = true;
    // Vertices are the midpoint, twelve o'clock, the corners passed, and the hit. Example: a hit
    // on edge 2 (bottom) gives index 2 and 5 vertices: midpoint, top middle, top-right,
    // bottom-right, hit.
    const int count = index + 3;
    // Only a change of vertex count reallocates; within one edge only the last vertex moves.
    if (m_nVertexDataCount != count) {
        sameCount = false;
        freeVertexData();
        // calloc leaves every field zero until written below.
        m_pVertexData = static_cast<ccV2F_C4B_T2F*>(calloc(static_cast<size_t>(count), sizeof(ccV2F_C4B_T2F)));
        if (m_pVertexData == nullptr) {
            CCLog("CCProgressTimer::updateRadial: cannot allocate %d vertices; nothing drawn", count);
            return;
        }
        m_nVertexDataCount = count;
    }
    // Colour is written on every update.
    updateColor();
    // The fixed vertices are written only into a fresh list; a list of the same size keeps them.
    if (!sameCount) {
        m_pVertexData[0].texCoords = textureCoordFromAlphaPoint(m_tMidpoint);
        m_pVertexData[0].vertices = vertexFromAlphaPoint(m_tMidpoint);
        m_pVertexData[1].texCoords = textureCoordFromAlphaPoint(topMid);
        m_pVertexData[1].vertices = vertexFromAlphaPoint(topMid);
        for (int i = 0; i < index; ++i) {
            const CCPoint corner = boundaryTexCoord(i);
            m_pVertexData[i + 2].texCoords = textureCoordFromAlphaPoint(corner);
            m_pVertexData[i + 2].vertices = vertexFromAlphaPoint(corner);
        }
    }
    m_pVertexData[m_nVertexDataCount - 1].texCoords = textureCoordFromAlphaPoint(hit);
    m_pVertexData[m_nVertexDataCount - 1].vertices = vertexFromAlphaPoint(hit);
}

void CCProgressTimer::updateBar() {
    if (m_pSprite == nullptr) return;
    const float alpha = m_fPercentage / 100.0f;
    // offset is half the bar's size per axis: rate 1 grows with the percentage, rate 0 stays at
    // full size. Example: midpoint (0, 0.5), rate (1, 0), 40% gives offset (0.2, 0.5), min (-0.2,
    // 0) and max (0.2, 1); shifting makes x 0..0.4, the left 40%.
    const CCPoint offset(((1.0f - m_tBarChangeRate.x) + alpha * m_tBarChangeRate.x) * 0.5f,
                         ((1.0f - m_tBarChangeRate.y) + alpha * m_tBarChangeRate.y) * 0.5f);
    CCPoint min(m_tMidpoint.x - offset.x, m_tMidpoint.y - offset.y);
    CCPoint max(m_tMidpoint.x + offset.x, m_tMidpoint.y + offset.y);
    // Kept inside the unit square by shifting, not cutting: a bar from an edge fills from it.
    if (min.x < 0.0f) {
        max.x += -min.x;
        min.x = 0.0f;
    }
    if (max.x > 1.0f) {
        min.x -= max.x - 1.0f;
        max.x = 1.0f;
    }
    if (min.y < 0.0f) {
        max.y += -min.y;
        min.y = 0.0f;
    }
    if (max.y > 1.0f) {
        min.y -= max.y - 1.0f;
        max.y = 1.0f;
    }

    // Allocated once with four vertices and reused; setType and setSprite free it, so a change
    // from radial starts here.
    if (m_pVertexData == nullptr) {
        m_pVertexData = static_cast<ccV2F_C4B_T2F*>(calloc(4, sizeof(ccV2F_C4B_T2F)));
        if (m_pVertexData == nullptr) {
            CCLog("CCProgressTimer::updateBar: cannot allocate 4 vertices; nothing drawn");
            return;
        }
        m_nVertexDataCount = 4;
    }
    // Order top-left, bottom-left, top-right, bottom-right, which a triangle strip draws as the
    // two triangles of the box.
    const CCPoint corners[4] = {CCPoint(min.x, max.y), CCPoint(min.x, min.y), CCPoint(max.x, max.y),
                                CCPoint(max.x, min.y)};
    for (int i = 0; i < 4; ++i) {
        m_pVertexData[i].texCoords = textureCoordFromAlphaPoint(corners[i]);
        m_pVertexData[i].vertices = vertexFromAlphaPoint(corners[i]);
    }
    updateColor();
}

void CCProgressTimer::draw() {
    // Nothing is drawn before a shape is built.
    if (m_pVertexData == nullptr || m_pSprite == nullptr) return;
    ccGLEnable(m_eGLServerState);
    CCGLProgram* program = getShaderProgram();
    if (program != nullptr) {
        program->use();
        program->setUniformsForBuiltins();
    }
    const ccBlendFunc blend = m_pSprite->getBlendFunc();
    ccGLBlendFunc(blend.src, blend.dst);
    ccGLEnableVertexAttribs(kCCVertexAttribFlag_PosColorTex);
    CCTexture2D* texture = m_pSprite->getTexture();
    // Texture name 0 when the sprite has no texture.
    ccGLBindTexture2D(texture != nullptr ? texture->getName() : 0);
    // Client-side arrays: the attribute pointers address m_pVertexData directly, interleaved at
    // one vertex stride.
    const auto* base = reinterpret_cast<const unsigned char*>(m_pVertexData);
    CC_GL(glVertexAttribPointer(kCCVertexAttrib_Position, 2, GL_FLOAT, GL_FALSE, kVertexBytes,
                                base + offsetof(ccV2F_C4B_T2F, vertices)));
    CC_GL(glVertexAttribPointer(kCCVertexAttrib_TexCoords, 2, GL_FLOAT, GL_FALSE, kVertexBytes,
                                base + offsetof(ccV2F_C4B_T2F, texCoords)));
    CC_GL(glVertexAttribPointer(kCCVertexAttrib_Color, 4, GL_UNSIGNED_BYTE, GL_TRUE, kVertexBytes,
                                base + offsetof(ccV2F_C4B_T2F, colors)));
    detail::g_clientVertexBytes += static_cast<unsigned long long>(m_nVertexDataCount) * kVertexBytes;
    if (m_eType == kCCProgressTimerTypeRadial) {
        // The fan is centred on vertex 0, the midpoint.
        CC_GL(glDrawArrays(GL_TRIANGLE_FAN, 0, m_nVertexDataCount));
        ++ccDrawCallCount;
    } else if (m_eType == kCCProgressTimerTypeBar) {
        CC_GL(glDrawArrays(GL_TRIANGLE_STRIP, 0, m_nVertexDataCount));
        ++ccDrawCallCount;
    }
}

}  // namespace engine

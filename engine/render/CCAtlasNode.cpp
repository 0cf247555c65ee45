// The atlas node: an item grid over one texture, tinted by a uniform.
#include "CCAtlasNode.h"

#include "CCGLProgram.h"
#include "CCGLStateCache.h"
#include "CCShaderCache.h"
#include "CCTexture2D.h"
#include "CCTextureAtlas.h"
#include "ccMacros.h"

namespace engine {

CCAtlasNode::CCAtlasNode()
    : m_uItemsPerRow(0),
      m_uItemsPerColumn(0),
      m_uItemWidth(0),
      m_uItemHeight(0),
      m_tColorUnmodified{0, 0, 0},
      m_pTextureAtlas(nullptr),
      m_bIsOpacityModifyRGB(false),
      m_tBlendFunc{0, 0},
      m_uQuadsToDraw(0),
      m_nUniformColor(0),
      m_bIgnoreContentScaleFactor(false) {}

CCAtlasNode::~CCAtlasNode() {
    CC_SAFE_RELEASE(m_pTextureAtlas);
}

bool CCAtlasNode::initWithTexture(CCTexture2D* texture, unsigned int width, unsigned int height,
                                  unsigned int itemsToRender) {
    CC_FAIL_IF(!texture, false, "no texture given for items of %ux%u; load the grid image first", width, height);
    if (!CCNodeRGBA::init()) return false;
    m_uItemWidth = width;
    m_uItemHeight = height;
    // These are the defaults for a premultiplied texture; the lines below switch to source-alpha
    // blending and turn the premultiply flag off when the texture lacks premultiplied alpha.
    m_tColorUnmodified = ccColor3B{255, 255, 255};
    m_bIsOpacityModifyRGB = true;
    m_tBlendFunc = ccBlendFunc{GL_ONE, GL_ONE_MINUS_SRC_ALPHA};

    auto* atlas = new CCTextureAtlas();
    if (!atlas->initWithTexture(texture, itemsToRender)) {
        // On failure the only reference is the one from new, so releasing it frees the atlas.
        atlas->release();
        CC_FAIL_RETURN(false, "cannot make an atlas of %u items", itemsToRender);
    }
    setTextureAtlas(atlas);
    // setTextureAtlas has retained the atlas, so after this release the node's reference is the
    // one that keeps it.
    atlas->release();

    if (!texture->hasPremultipliedAlpha()) m_tBlendFunc = ccBlendFunc{GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA};
    m_bIsOpacityModifyRGB = texture->hasPremultipliedAlpha();

    // An item larger than the texture gives no whole item; a zero item size counts none rather
    // than dividing by zero.
    const CCSize size = m_bIgnoreContentScaleFactor ? texture->getContentSizeInPixels() : texture->getContentSize();
    // Only whole items count, truncated: a 256 by 100 texture with 32 by 16 items gives 100 / 16 =
    // 6.25, so 6 per column, and 256 / 32 = 8 per row.
    m_uItemsPerColumn =
        m_uItemHeight > 0 ? static_cast<unsigned int>(static_cast<int>(size.height / m_uItemHeight)) : 0;
    m_uItemsPerRow = m_uItemWidth > 0 ? static_cast<unsigned int>(static_cast<int>(size.width / m_uItemWidth)) : 0;

    m_uQuadsToDraw = itemsToRender;
    setShaderProgram(CCShaderCache::sharedShaderCache()->programForKey(kCCShader_PositionTexture_uColor));
    // With -1 the colour upload in draw is skipped, since the program's uniform cache refuses
    // negative locations.
    m_nUniformColor = m_pShaderProgram ? CC_GL(glGetUniformLocation(m_pShaderProgram->getProgram(), "u_color")) : -1;
    return true;
}

void CCAtlasNode::draw() {
    // Nothing is drawn until initWithTexture has set both a program and an atlas.
    if (!m_pShaderProgram || !m_pTextureAtlas) return;
    ccGLEnable(m_eGLServerState);
    m_pShaderProgram->use();
    m_pShaderProgram->setUniformsForBuiltins();
    ccGLBlendFunc(m_tBlendFunc.src, m_tBlendFunc.dst);
    // The tint goes to the shader as floats from 0 to 1, with the displayed opacity as alpha; for
    // example, red 255 becomes 1.0.
    const GLfloat colors[4] = {m_tDisplayedColor.r / 255.0f, m_tDisplayedColor.g / 255.0f, m_tDisplayedColor.b / 255.0f,
                               m_cDisplayedOpacity / 255.0f};
    m_pShaderProgram->setUniformLocationWith4fv(m_nUniformColor, colors, 1);
    m_pTextureAtlas->drawNumberOfQuads(m_uQuadsToDraw, 0);
}

// With premultiplying on, each channel is scaled by the displayed opacity: red 200 at opacity 128
// is 200 * 128 / 255 = 100 in integer division.
void CCAtlasNode::setColor(const ccColor3B& color) {
    m_tColorUnmodified = color;
    ccColor3B tmp = color;
    if (m_bIsOpacityModifyRGB) {
        tmp.r = static_cast<GLubyte>(tmp.r * m_cDisplayedOpacity / 255);
        tmp.g = static_cast<GLubyte>(tmp.g * m_cDisplayedOpacity / 255);
        tmp.b = static_cast<GLubyte>(tmp.b * m_cDisplayedOpacity / 255);
    }
    CCNodeRGBA::setColor(tmp);
}

const ccColor3B& CCAtlasNode::getColor() {
    return m_bIsOpacityModifyRGB ? m_tColorUnmodified : CCNodeRGBA::getColor();
}

void CCAtlasNode::setOpacity(GLubyte opacity) {
    CCNodeRGBA::setOpacity(opacity);
    // Sets the stored unmodified colour again so that the premultiplied channels follow the new
    // opacity.
    if (m_bIsOpacityModifyRGB) setColor(m_tColorUnmodified);
}

void CCAtlasNode::setOpacityModifyRGB(bool value) {
    // The colour is read before the flag changes, since getColor answers from the unmodified
    // colour only while premultiplying; it is then set again under the new rule.
    const ccColor3B color = getColor();
    m_bIsOpacityModifyRGB = value;
    setColor(color);
}

bool CCAtlasNode::isOpacityModifyRGB() {
    return m_bIsOpacityModifyRGB;
}

CCTextureAtlas* CCAtlasNode::getTextureAtlas() {
    return m_pTextureAtlas;
}

void CCAtlasNode::setTextureAtlas(CCTextureAtlas* textureAtlas) {
    // Retaining before releasing means that passing the atlas already held does not free it in
    // between.
    CC_SAFE_RETAIN(textureAtlas);
    CC_SAFE_RELEASE(m_pTextureAtlas);
    m_pTextureAtlas = textureAtlas;
}

ccBlendFunc CCAtlasNode::getBlendFunc() {
    return m_tBlendFunc;
}

void CCAtlasNode::setBlendFunc(ccBlendFunc blendFunc) {
    m_tBlendFunc = blendFunc;
}

unsigned int CCAtlasNode::getQuadsToDraw() {
    return m_uQuadsToDraw;
}

void CCAtlasNode::setQuadsToDraw(unsigned int quadsToDraw) {
    m_uQuadsToDraw = quadsToDraw;
}

void CCAtlasNode::updateAtlasValues() {}

CCTexture2D* CCAtlasNode::getTexture() {
    return m_pTextureAtlas ? m_pTextureAtlas->getTexture() : nullptr;
}

void CCAtlasNode::setTexture(CCTexture2D* texture) {
    // The texture lives in the atlas, so there is nowhere to put it before initialisation.
    CC_FAIL_IF_VOID(!m_pTextureAtlas, "the node has no atlas yet; initialise it with a texture first");
    CC_FAIL_IF_VOID(!texture, "no texture given; the node keeps its texture");
    m_pTextureAtlas->setTexture(texture);
    // This is the same alpha rule as in initWithTexture; a premultiplied texture leaves the blend
    // function as it was.
    if (!texture->hasPremultipliedAlpha()) m_tBlendFunc = ccBlendFunc{GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA};
    m_bIsOpacityModifyRGB = texture->hasPremultipliedAlpha();
}

}  // namespace engine

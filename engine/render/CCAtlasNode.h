// A node that draws a texture atlas of equal-sized items cut from a grid texture, in one draw call,
// tinted through a colour uniform rather than per-vertex colours.
#pragma once

#include "CCGL.h"
#include "CCNodeRGBA.h"
#include "CCTextureProtocol.h"

namespace engine {

class CCTextureAtlas;

class CCAtlasNode : public CCNodeRGBA, public CCTextureProtocol {
public:
    CCAtlasNode();
    // Releases the atlas.
    ~CCAtlasNode() override;

    // Items of width x height points (pixels when the content scale factor is ignored) from the
    // texture, and an atlas with room for itemsToRender quads. False without a texture or when the
    // atlas cannot be made.
    bool initWithTexture(CCTexture2D* texture, unsigned int width, unsigned int height, unsigned int itemsToRender);

    // Draws quadsToDraw quads of the atlas with one call, tinted by the displayed colour.
    void draw() override;

    // With premultiplied drawing the colour follows the opacity.
    void setOpacity(GLubyte opacity) override;
    // The colour as last set, before premultiplying.
    const ccColor3B& getColor() override;
    void setColor(const ccColor3B& color) override;
    void setOpacityModifyRGB(bool value) override;
    bool isOpacityModifyRGB() override;

    virtual CCTextureAtlas* getTextureAtlas();
    // Retains the new atlas and releases the old one.
    virtual void setTextureAtlas(CCTextureAtlas* textureAtlas);
    ccBlendFunc getBlendFunc() override;
    void setBlendFunc(ccBlendFunc blendFunc) override;
    virtual unsigned int getQuadsToDraw();
    virtual void setQuadsToDraw(unsigned int quadsToDraw);
    // Writes the atlas's quads; nothing here, subclasses lay out their items.
    virtual void updateAtlasValues();
    // The atlas's texture.
    CCTexture2D* getTexture() override;
    // The atlas takes the texture; the blend function and premultiplying follow its alpha.
    void setTexture(CCTexture2D* texture) override;

    // Item counts and texture coordinates use the texture's pixel size and take the item size as
    // pixels. Set it before initialising.
    void setIgnoreContentScaleFactor(bool ignore) { m_bIgnoreContentScaleFactor = ignore; }
    bool isIgnoreContentScaleFactor() const { return m_bIgnoreContentScaleFactor; }

    unsigned int getItemsPerRow() const { return m_uItemsPerRow; }
    unsigned int getItemsPerColumn() const { return m_uItemsPerColumn; }

protected:
    unsigned int m_uItemsPerRow;
    unsigned int m_uItemsPerColumn;
    unsigned int m_uItemWidth;        // points
    unsigned int m_uItemHeight;       // points
    ccColor3B m_tColorUnmodified;     // the colour as last set, before premultiplying
    CCTextureAtlas* m_pTextureAtlas;  // retained
    bool m_bIsOpacityModifyRGB;
    ccBlendFunc m_tBlendFunc;
    unsigned int m_uQuadsToDraw;
    GLint m_nUniformColor;  // location of "u_color" in the program; -1 when it has none
    bool m_bIgnoreContentScaleFactor;
};

}  // namespace engine

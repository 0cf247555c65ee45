// A layer that draws its content rectangle in one colour (or, through CCLayerGradient, a colour
// per corner) as a four-vertex triangle strip.
#pragma once

#include "CCBlendProtocol.h"
#include "CCLayerRGBA.h"
#include "ccVertexTypes.h"

namespace engine {

class CCLayerColor : public CCLayerRGBA, public CCBlendProtocol {
public:
    CCLayerColor();
    ~CCLayerColor() override;

    // Transparent black over the window, autoreleased; null when init fails.
    static CCLayerColor* create();
    // The colour over the window, autoreleased.
    static CCLayerColor* createWithColor(const ccColor4B& color);
    // The colour over a width x height rectangle (points), autoreleased.
    static CCLayerColor* createWithColorAndSize(const ccColor4B& color, float width, float height);

    bool init() override;
    // Moves the far corners with the size.
    void setContentSize(const CCSize& size) override;
    void draw() override;
    // Both recompute the corner colours.
    void setOpacity(GLubyte opacity) override;
    void setColor(const ccColor3B& color) override;
    void setOpacityModifyRGB(bool bValue) override;
    bool isOpacityModifyRGB() override;

    // The order of the operations below is fixed. Straight-alpha blending after these inits.
    virtual bool initWithColorAndSize(const ccColor4B& color, float width, float height);
    virtual bool initWithColor(const ccColor4B& color);
    ccBlendFunc getBlendFunc() override;
    void setBlendFunc(ccBlendFunc blendFunc) override;
    // Every corner takes the displayed colour and opacity.
    virtual void updateColor();

    // Corners in triangle-strip order: (0, 0), (w, 0), (0, h), (w, h).
    const ccVertex2F* getSquareVertices() const { return m_pSquareVertices; }
    const ccColor4F* getSquareColors() const { return m_pSquareColors; }

protected:
    ccVertex2F m_pSquareVertices[4];
    ccColor4F m_pSquareColors[4];
    ccBlendFunc m_tBlendFunc;
};

}  // namespace engine

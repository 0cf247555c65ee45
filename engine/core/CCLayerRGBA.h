// A layer with a colour and an opacity that can cascade to its RGBA children.
#pragma once

#include "CCLayer.h"
#include "CCRGBAProtocol.h"

namespace engine {

class CCLayerRGBA : public CCLayer, public CCRGBAProtocol {
public:
    CCLayerRGBA();
    ~CCLayerRGBA() override;

    // A new layer after init, autoreleased; null when init fails.
    static CCLayerRGBA* create();

    // White, fully opaque, cascading off.
    bool init() override;

    // The order of these declarations fixes the layer's own slots after CCLayer's.
    GLubyte getOpacity() override;
    GLubyte getDisplayedOpacity() override;
    void setOpacity(GLubyte opacity) override;
    void updateDisplayedOpacity(GLubyte parentOpacity) override;
    bool isCascadeOpacityEnabled() override;
    void setCascadeOpacityEnabled(bool cascadeOpacityEnabled) override;
    const ccColor3B& getColor() override;
    const ccColor3B& getDisplayedColor() override;
    void setColor(const ccColor3B& color) override;
    void updateDisplayedColor(const ccColor3B& parentColor) override;
    bool isCascadeColorEnabled() override;
    void setCascadeColorEnabled(bool cascadeColorEnabled) override;
    // Layers never premultiply: the setter does nothing and the answer is false.
    void setOpacityModifyRGB(bool bValue) override;
    bool isOpacityModifyRGB() override;

protected:
    GLubyte m_cDisplayedOpacity;
    GLubyte m_cRealOpacity;
    ccColor3B m_tDisplayedColor;
    ccColor3B m_tRealColor;
    bool m_bCascadeOpacityEnabled;
    bool m_bCascadeColorEnabled;
};

}  // namespace engine

// Colour and opacity of a layer and their cascade to RGBA children, as an RGBA node has them.
#include "CCLayerRGBA.h"

#include "detail/RGBACascade.h"

#include "CCArray.h"
#include "ccMacros.h"

namespace engine {

// Starts white and fully opaque with both cascades off, the same values init sets again.
CCLayerRGBA::CCLayerRGBA()
    : m_cDisplayedOpacity(255),
      m_cRealOpacity(255),
      m_tDisplayedColor(ccWHITE),
      m_tRealColor(ccWHITE),
      m_bCascadeOpacityEnabled(false),
      m_bCascadeColorEnabled(false) {}

CCLayerRGBA::~CCLayerRGBA() = default;

CCLayerRGBA* CCLayerRGBA::create() {
    auto* layer = new CCLayerRGBA();
    if (layer->init()) {
        layer->autorelease();
        return layer;
    }
    delete layer;
    return nullptr;
}

bool CCLayerRGBA::init() {
    if (!CCLayer::init()) {
        return false;
    }
    // init restores these defaults even if setters ran on the object before it.
    m_cDisplayedOpacity = m_cRealOpacity = 255;
    m_tDisplayedColor = m_tRealColor = ccWHITE;
    setCascadeOpacityEnabled(false);
    setCascadeColorEnabled(false);
    return true;
}

GLubyte CCLayerRGBA::getOpacity() {
    return m_cRealOpacity;
}

GLubyte CCLayerRGBA::getDisplayedOpacity() {
    return m_cDisplayedOpacity;
}

void CCLayerRGBA::setOpacity(GLubyte opacity) {
    // Real and displayed opacity are set together. With cascade on, the displayed value is then
    // recombined with the parent's displayed opacity, so it can differ from the argument.
    m_cDisplayedOpacity = m_cRealOpacity = opacity;
    if (m_bCascadeOpacityEnabled) {
        updateDisplayedOpacity(detail::parentDisplayedOpacity(m_pParent));
    }
}

void CCLayerRGBA::updateDisplayedOpacity(GLubyte parentOpacity) {
    // The displayed opacity comes from the layer's own real value combined with the parent's. The
    // real value itself is never changed here.
    m_cDisplayedOpacity = detail::cascadeChannel(m_cRealOpacity, parentOpacity);
    if (m_bCascadeOpacityEnabled) {
        // A child without colour stops the cascade for its whole subtree.
        detail::cascadeOpacityToChildren(m_pChildren, m_cDisplayedOpacity);
    }
}

bool CCLayerRGBA::isCascadeOpacityEnabled() {
    return m_bCascadeOpacityEnabled;
}

void CCLayerRGBA::setCascadeOpacityEnabled(bool cascadeOpacityEnabled) {
    // Only stores the flag. Displayed values are not recomputed until the next setOpacity or
    // parent update.
    m_bCascadeOpacityEnabled = cascadeOpacityEnabled;
}

const ccColor3B& CCLayerRGBA::getColor() {
    return m_tRealColor;
}

const ccColor3B& CCLayerRGBA::getDisplayedColor() {
    return m_tDisplayedColor;
}

void CCLayerRGBA::setColor(const ccColor3B& color) {
    // Same pattern as setOpacity: the displayed colour is recombined with the parent's only when
    // colour cascade is on.
    m_tDisplayedColor = m_tRealColor = color;
    if (m_bCascadeColorEnabled) {
        updateDisplayedColor(detail::parentDisplayedColor(m_pParent));
    }
}

void CCLayerRGBA::updateDisplayedColor(const ccColor3B& parentColor) {
    // Each channel is combined separately with the matching parent channel.
    m_tDisplayedColor.r = detail::cascadeChannel(m_tRealColor.r, parentColor.r);
    m_tDisplayedColor.g = detail::cascadeChannel(m_tRealColor.g, parentColor.g);
    m_tDisplayedColor.b = detail::cascadeChannel(m_tRealColor.b, parentColor.b);
    if (m_bCascadeColorEnabled) {
        detail::cascadeColorToChildren(m_pChildren, m_tDisplayedColor);
    }
}

bool CCLayerRGBA::isCascadeColorEnabled() {
    return m_bCascadeColorEnabled;
}

void CCLayerRGBA::setCascadeColorEnabled(bool cascadeColorEnabled) {
    // Only stores the flag, like setCascadeOpacityEnabled.
    m_bCascadeColorEnabled = cascadeColorEnabled;
}

void CCLayerRGBA::setOpacityModifyRGB(bool) {}

bool CCLayerRGBA::isOpacityModifyRGB() {
    return false;
}

}  // namespace engine

// Colour and opacity of a node and their cascade to RGBA children.
#include "CCNodeRGBA.h"

#include "detail/RGBACascade.h"

#include "CCArray.h"
#include "ccMacros.h"

namespace engine {

// The initialiser list sets the same white, opaque, non-cascading state that init sets again, so
// the fields hold defined values even before init runs.
CCNodeRGBA::CCNodeRGBA()
    : m_cDisplayedOpacity(255),
      m_cRealOpacity(255),
      m_tDisplayedColor(ccWHITE),
      m_tRealColor(ccWHITE),
      m_bCascadeColorEnabled(false),
      m_bCascadeOpacityEnabled(false) {}

CCNodeRGBA::~CCNodeRGBA() = default;

// On success the node is autoreleased before it is returned, so a caller that keeps it must retain
// it; on failure it is deleted at once and null is returned.
CCNodeRGBA* CCNodeRGBA::create() {
    auto* node = new CCNodeRGBA();
    if (node->init()) {
        node->autorelease();
        return node;
    }
    delete node;
    return nullptr;
}

bool CCNodeRGBA::init() {
    // Both the real and the displayed values are reset, so calling init again leaves no colour or
    // opacity cascaded from an earlier parent.
    m_cDisplayedOpacity = m_cRealOpacity = 255;
    m_tDisplayedColor = m_tRealColor = ccWHITE;
    m_bCascadeOpacityEnabled = m_bCascadeColorEnabled = false;
    return true;
}

GLubyte CCNodeRGBA::getOpacity() {
    return m_cRealOpacity;
}

GLubyte CCNodeRGBA::getDisplayedOpacity() {
    return m_cDisplayedOpacity;
}

void CCNodeRGBA::setOpacity(GLubyte opacity) {
    // Displayed is set equal to real first, so with cascading off the node shows exactly the value
    // given; for example, setOpacity(128) leaves both at 128 whatever the parent shows.
    m_cDisplayedOpacity = m_cRealOpacity = opacity;
    if (m_bCascadeOpacityEnabled) {
        updateDisplayedOpacity(detail::parentDisplayedOpacity(m_pParent));
    }
}

void CCNodeRGBA::updateDisplayedOpacity(GLubyte parentOpacity) {
    // The real opacity is only read here and never changed, so repeated calls as the parent's
    // opacity changes always start from the node's own value and do not compound.
    m_cDisplayedOpacity = detail::cascadeChannel(m_cRealOpacity, parentOpacity);
    // Children are updated only when this node cascades; otherwise they keep whatever displayed
    // opacity they already had.
    if (m_bCascadeOpacityEnabled) {
        // A child without colour stops the cascade for its whole subtree.
        detail::cascadeOpacityToChildren(m_pChildren, m_cDisplayedOpacity);
    }
}

bool CCNodeRGBA::isCascadeOpacityEnabled() {
    return m_bCascadeOpacityEnabled;
}

void CCNodeRGBA::setCascadeOpacityEnabled(bool cascadeOpacityEnabled) {
    m_bCascadeOpacityEnabled = cascadeOpacityEnabled;
}

const ccColor3B& CCNodeRGBA::getColor() {
    return m_tRealColor;
}

const ccColor3B& CCNodeRGBA::getDisplayedColor() {
    return m_tDisplayedColor;
}

void CCNodeRGBA::setColor(const ccColor3B& color) {
    // Both fields take the new colour first, as in setOpacity, so without cascading the displayed
    // colour is exactly the one set.
    m_tDisplayedColor = m_tRealColor = color;
    if (m_bCascadeColorEnabled) {
        updateDisplayedColor(detail::parentDisplayedColor(m_pParent));
    }
}

void CCNodeRGBA::updateDisplayedColor(const ccColor3B& parentColor) {
    // Each channel is combined with the parent's matching channel on its own, and the real colour
    // stays unchanged for later recomputation.
    m_tDisplayedColor.r = detail::cascadeChannel(m_tRealColor.r, parentColor.r);
    m_tDisplayedColor.g = detail::cascadeChannel(m_tRealColor.g, parentColor.g);
    m_tDisplayedColor.b = detail::cascadeChannel(m_tRealColor.b, parentColor.b);
    if (m_bCascadeColorEnabled) {
        detail::cascadeColorToChildren(m_pChildren, m_tDisplayedColor);
    }
}

bool CCNodeRGBA::isCascadeColorEnabled() {
    return m_bCascadeColorEnabled;
}

void CCNodeRGBA::setCascadeColorEnabled(bool cascadeColorEnabled) {
    m_bCascadeColorEnabled = cascadeColorEnabled;
}

void CCNodeRGBA::setOpacityModifyRGB(bool) {}

bool CCNodeRGBA::isOpacityModifyRGB() {
    return false;
}

}  // namespace engine

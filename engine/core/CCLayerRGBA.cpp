// Colour and opacity of a layer and their cascade to RGBA children, as an RGBA node has them.
#include "CCLayerRGBA.h"

#include "CCArray.h"
#include "ccMacros.h"

namespace engine {
namespace {

// real x parent / 255 in double precision, truncated toward zero.
GLubyte multiplyChannel(GLubyte real, GLubyte parent) {
    return static_cast<GLubyte>(real * parent / 255.0);
}

}  // namespace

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
    m_cDisplayedOpacity = m_cRealOpacity = opacity;
    if (m_bCascadeOpacityEnabled) {
        GLubyte parentOpacity = 255;
        auto* parent = dynamic_cast<CCRGBAProtocol*>(m_pParent);
        if (parent != nullptr && parent->isCascadeOpacityEnabled()) {
            parentOpacity = parent->getDisplayedOpacity();
        }
        updateDisplayedOpacity(parentOpacity);
    }
}

void CCLayerRGBA::updateDisplayedOpacity(GLubyte parentOpacity) {
    m_cDisplayedOpacity = multiplyChannel(m_cRealOpacity, parentOpacity);
    if (m_bCascadeOpacityEnabled) {
        CCObject* child = nullptr;
        CCARRAY_FOREACH(m_pChildren, child) {
            auto* rgba = dynamic_cast<CCRGBAProtocol*>(child);
            if (rgba != nullptr) {
                rgba->updateDisplayedOpacity(m_cDisplayedOpacity);
            }
        }
    }
}

bool CCLayerRGBA::isCascadeOpacityEnabled() {
    return m_bCascadeOpacityEnabled;
}

void CCLayerRGBA::setCascadeOpacityEnabled(bool cascadeOpacityEnabled) {
    m_bCascadeOpacityEnabled = cascadeOpacityEnabled;
}

const ccColor3B& CCLayerRGBA::getColor() {
    return m_tRealColor;
}

const ccColor3B& CCLayerRGBA::getDisplayedColor() {
    return m_tDisplayedColor;
}

void CCLayerRGBA::setColor(const ccColor3B& color) {
    m_tDisplayedColor = m_tRealColor = color;
    if (m_bCascadeColorEnabled) {
        ccColor3B parentColor = ccWHITE;
        auto* parent = dynamic_cast<CCRGBAProtocol*>(m_pParent);
        if (parent != nullptr && parent->isCascadeColorEnabled()) {
            parentColor = parent->getDisplayedColor();
        }
        updateDisplayedColor(parentColor);
    }
}

void CCLayerRGBA::updateDisplayedColor(const ccColor3B& parentColor) {
    m_tDisplayedColor.r = multiplyChannel(m_tRealColor.r, parentColor.r);
    m_tDisplayedColor.g = multiplyChannel(m_tRealColor.g, parentColor.g);
    m_tDisplayedColor.b = multiplyChannel(m_tRealColor.b, parentColor.b);
    if (m_bCascadeColorEnabled) {
        CCObject* child = nullptr;
        CCARRAY_FOREACH(m_pChildren, child) {
            auto* rgba = dynamic_cast<CCRGBAProtocol*>(child);
            if (rgba != nullptr) {
                rgba->updateDisplayedColor(m_tDisplayedColor);
            }
        }
    }
}

bool CCLayerRGBA::isCascadeColorEnabled() {
    return m_bCascadeColorEnabled;
}

void CCLayerRGBA::setCascadeColorEnabled(bool cascadeColorEnabled) {
    m_bCascadeColorEnabled = cascadeColorEnabled;
}

void CCLayerRGBA::setOpacityModifyRGB(bool) {}

bool CCLayerRGBA::isOpacityModifyRGB() {
    return false;
}

}  // namespace engine

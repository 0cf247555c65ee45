// The loader of gradient layers.
#include "CCLayerGradientLoader.h"

#include "CCLayerGradient.h"

#include <string>

namespace engine::extension {

// The loader is allocated with new and autoreleased, so a caller that keeps it must retain it.
CCLayerGradientLoader* CCLayerGradientLoader::create() {
    CCLayerGradientLoader* ret = new CCLayerGradientLoader();
    ret->autorelease();
    return ret;
}

// The gradient starts from CCLayerGradient::create() without arguments; its colours, opacities,
// direction and blending come later from the handlers below.
CCNode* CCLayerGradientLoader::createNode(CCNode* pParent, CCBReader* pCCBReader) {
    (void)pParent;
    (void)pCCBReader;
    return CCLayerGradient::create();
}

// The two ends are separate properties, and each sets only its own end. A file that gives only
// "startColor" leaves the end colour as create() made it. The name is built into a std::string
// once and then serves both comparisons.
void CCLayerGradientLoader::handleColor3Property(CCNode* pNode, CCNode* pParent, const char* pPropertyName,
                                                 ccColor3B color, CCBReader* pCCBReader) {
    const std::string name = pPropertyName;
    if (name == "startColor") {
        static_cast<CCLayerGradient*>(pNode)->setStartColor(color);
    } else if (name == "endColor") {
        static_cast<CCLayerGradient*>(pNode)->setEndColor(color);
    } else {
        CCLayerLoader::handleColor3Property(pNode, pParent, pPropertyName, color, pCCBReader);
    }
}

// Start and end opacity are independent bytes in 0 to 255. For example, 255 then 0 fades the layer
// out toward its end.
void CCLayerGradientLoader::handleByteProperty(CCNode* pNode, CCNode* pParent, const char* pPropertyName,
                                               unsigned char value, CCBReader* pCCBReader) {
    const std::string name = pPropertyName;
    if (name == "startOpacity") {
        static_cast<CCLayerGradient*>(pNode)->setStartOpacity(value);
    } else if (name == "endOpacity") {
        static_cast<CCLayerGradient*>(pNode)->setEndOpacity(value);
    } else {
        CCLayerLoader::handleByteProperty(pNode, pParent, pPropertyName, value, pCCBReader);
    }
}

// "vector" sets the gradient's direction as a point. Other point properties, such as position, go
// on through CCLayerLoader to the node loader.
void CCLayerGradientLoader::handlePointProperty(CCNode* pNode, CCNode* pParent, const char* pPropertyName,
                                                CCPoint point, CCBReader* pCCBReader) {
    if (std::string(pPropertyName) == "vector") {
        static_cast<CCLayerGradient*>(pNode)->setVector(point);
    } else {
        CCLayerLoader::handlePointProperty(pNode, pParent, pPropertyName, point, pCCBReader);
    }
}

// "blendFunc" is applied unchanged; any other blend property continues down the chain.
void CCLayerGradientLoader::handleBlendFuncProperty(CCNode* pNode, CCNode* pParent, const char* pPropertyName,
                                                    ccBlendFunc blendFunc, CCBReader* pCCBReader) {
    if (std::string(pPropertyName) == "blendFunc") {
        static_cast<CCLayerGradient*>(pNode)->setBlendFunc(blendFunc);
    } else {
        CCLayerLoader::handleBlendFuncProperty(pNode, pParent, pPropertyName, blendFunc, pCCBReader);
    }
}

}  // namespace engine::extension

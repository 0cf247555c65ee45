// The loader of colour layers.
#include "CCLayerColorLoader.h"

#include "CCLayerColor.h"

#include <string>

namespace engine::extension {

// The loader is made with new and then autoreleased, so the pool frees it unless the caller
// retains it.
CCLayerColorLoader* CCLayerColorLoader::create() {
    CCLayerColorLoader* ret = new CCLayerColorLoader();
    ret->autorelease();
    return ret;
}

// The layer starts from CCLayerColor::create() with no arguments. The file's colour, opacity and
// blend function are applied afterwards by the handlers below.
CCNode* CCLayerColorLoader::createNode(CCNode* pParent, CCBReader* pCCBReader) {
    (void)pParent;
    (void)pCCBReader;
    return CCLayerColor::create();
}

// An unmatched name goes to CCLayerLoader rather than straight to CCNodeLoader, so the chain runs
// through the layer loader on its way to the node loader.
void CCLayerColorLoader::handleColor3Property(CCNode* pNode, CCNode* pParent, const char* pPropertyName,
                                              ccColor3B color, CCBReader* pCCBReader) {
    if (std::string(pPropertyName) == "color") {
        static_cast<CCLayerColor*>(pNode)->setColor(color);
    } else {
        CCLayerLoader::handleColor3Property(pNode, pParent, pPropertyName, color, pCCBReader);
    }
}

// "opacity" is a byte, 0 to 255, set on the layer directly; other byte properties continue down
// the chain.
void CCLayerColorLoader::handleByteProperty(CCNode* pNode, CCNode* pParent, const char* pPropertyName,
                                            unsigned char value, CCBReader* pCCBReader) {
    if (std::string(pPropertyName) == "opacity") {
        static_cast<CCLayerColor*>(pNode)->setOpacity(value);
    } else {
        CCLayerLoader::handleByteProperty(pNode, pParent, pPropertyName, value, pCCBReader);
    }
}

// "blendFunc" goes to the layer as read; other names go to CCLayerLoader.
void CCLayerColorLoader::handleBlendFuncProperty(CCNode* pNode, CCNode* pParent, const char* pPropertyName,
                                                 ccBlendFunc blendFunc, CCBReader* pCCBReader) {
    if (std::string(pPropertyName) == "blendFunc") {
        static_cast<CCLayerColor*>(pNode)->setBlendFunc(blendFunc);
    } else {
        CCLayerLoader::handleBlendFuncProperty(pNode, pParent, pPropertyName, blendFunc, pCCBReader);
    }
}

}  // namespace engine::extension

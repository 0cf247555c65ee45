// The loader of layers.
#include "CCLayerLoader.h"

#include "CCLayer.h"

#include <string>

namespace engine::extension {

// The loader is made with new and then autoreleased; retain it to keep it past the pool.
CCLayerLoader* CCLayerLoader::create() {
    CCLayerLoader* ret = new CCLayerLoader();
    ret->autorelease();
    return ret;
}

// Each call returns a new CCLayer; parent and reader are unused.
CCNode* CCLayerLoader::createNode(CCNode* pParent, CCBReader* pCCBReader) {
    (void)pParent;
    (void)pCCBReader;
    return CCLayer::create();
}

// The mouse and keyboard names are matched and dropped without being forwarded, so CCNodeLoader
// never sees them. Only names outside all four reach the node loader.
void CCLayerLoader::handleBoolProperty(CCNode* pNode, CCNode* pParent, const char* pPropertyName, bool value,
                                       CCBReader* pCCBReader) {
    const std::string name = pPropertyName;
    if (name == "isTouchEnabled") {
        static_cast<CCLayer*>(pNode)->setTouchEnabled(value);
    } else if (name == "isAccelerometerEnabled") {
        static_cast<CCLayer*>(pNode)->setAccelerometerEnabled(value);
    } else if (name == "isMouseEnabled" || name == "isKeyboardEnabled") {
        // No mouse or keyboard layer input on this system.
    } else {
        // This forwarding is what lets a layer take the ordinary node booleans as well.
        CCNodeLoader::handleBoolProperty(pNode, pParent, pPropertyName, value, pCCBReader);
    }
}

}  // namespace engine::extension

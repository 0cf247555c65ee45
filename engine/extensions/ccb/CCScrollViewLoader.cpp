// The loader of scroll views.
#include "CCScrollViewLoader.h"

#include "CCScrollView.h"

#include <string>

namespace engine::extension {

// The loader is autoreleased before it is returned, so a caller that keeps it must retain it; a
// loader needs no init step.
CCScrollViewLoader* CCScrollViewLoader::create() {
    CCScrollViewLoader* ret = new CCScrollViewLoader();
    ret->autorelease();
    return ret;
}

// The parent and the reader play no part here: every scroll view starts the same, and the file's
// values reach the returned node through the handlers below.
CCNode* CCScrollViewLoader::createNode(CCNode* pParent, CCBReader* pCCBReader) {
    (void)pParent;
    (void)pCCBReader;
    return CCScrollView::create();
}

void CCScrollViewLoader::handleSceneFileProperty(CCNode* pNode, CCNode* pParent, const char* pPropertyName,
                                                 CCNode* pFileNode, CCBReader* pCCBReader) {
    // Each handler compares the property name as a string and passes any other name to the base
    // loader, so the generic node properties still apply to the view.
    if (std::string(pPropertyName) == "container") {
        // A null nested node means the file gave nothing usable, so the view keeps its current
        // container.
        if (pFileNode != nullptr) {
            auto* view = static_cast<CCScrollView*>(pNode);
            view->setContainer(pFileNode);
            // This must come after setContainer, so the insets are computed from the new
            // container's size and not from the one it replaced.
            view->updateBounceInsets();
        }
    } else {
        CCNodeLoader::handleSceneFileProperty(pNode, pParent, pPropertyName, pFileNode, pCCBReader);
    }
}

void CCScrollViewLoader::handleSizeProperty(CCNode* pNode, CCNode* pParent, const char* pPropertyName, CCSize size,
                                            CCBReader* pCCBReader) {
    if (std::string(pPropertyName) == "contentSize") {
        // This goes to setViewSize and not to the base handler, so the node's own content size is
        // not set from this value and the container keeps its size.
        static_cast<CCScrollView*>(pNode)->setViewSize(size);
    } else {
        CCNodeLoader::handleSizeProperty(pNode, pParent, pPropertyName, size, pCCBReader);
    }
}

void CCScrollViewLoader::handleIntegerChoiceProperty(CCNode* pNode, CCNode* pParent, const char* pPropertyName,
                                                     int value, CCBReader* pCCBReader) {
    if (std::string(pPropertyName) == "direction") {
        // The integer is cast straight to the direction enum, so the file's choice values must
        // match its enumerators.
        static_cast<CCScrollView*>(pNode)->setDirection(static_cast<CCScrollViewDirection>(value));
    } else {
        CCNodeLoader::handleIntegerChoiceProperty(pNode, pParent, pPropertyName, value, pCCBReader);
    }
}

void CCScrollViewLoader::handleBoolProperty(CCNode* pNode, CCNode* pParent, const char* pPropertyName, bool value,
                                            CCBReader* pCCBReader) {
    const std::string name = pPropertyName;
    if (name == "clipsToBounds") {
        static_cast<CCScrollView*>(pNode)->setClippingToBounds(value);
    } else if (name == "bounces") {
        static_cast<CCScrollView*>(pNode)->setBounceable(value);
    } else {
        CCNodeLoader::handleBoolProperty(pNode, pParent, pPropertyName, value, pCCBReader);
    }
}

void CCScrollViewLoader::handleFloatProperty(CCNode* pNode, CCNode* pParent, const char* pPropertyName, float value,
                                             CCBReader* pCCBReader) {
    if (std::string(pPropertyName) == "scale") {
        // Both axes get the same factor; every other float name falls through to the base loader.
        pNode->setScale(value);
    } else {
        CCNodeLoader::handleFloatProperty(pNode, pParent, pPropertyName, value, pCCBReader);
    }
}

}  // namespace engine::extension

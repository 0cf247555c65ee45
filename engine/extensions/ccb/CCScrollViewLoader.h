// The loader of scroll views.
#pragma once

#include "CCNodeLoader.h"

namespace engine::extension {

class CCScrollViewLoader : public CCNodeLoader {
public:
    // Autoreleased.
    static CCScrollViewLoader* create();

    // A new autoreleased CCScrollView.
    CCNode* createNode(CCNode* pParent, CCBReader* pCCBReader) override;

protected:
    // "container": the nested file's root becomes the scrolled content, and the bounce insets
    // follow its size at once. An unreadable file leaves the view as it is.
    void handleSceneFileProperty(CCNode* pNode, CCNode* pParent, const char* pPropertyName, CCNode* pFileNode,
                                 CCBReader* pCCBReader) override;
    // "contentSize" is the size of the view, not of the content.
    void handleSizeProperty(CCNode* pNode, CCNode* pParent, const char* pPropertyName, CCSize size,
                            CCBReader* pCCBReader) override;
    // "direction"
    void handleIntegerChoiceProperty(CCNode* pNode, CCNode* pParent, const char* pPropertyName, int value,
                                     CCBReader* pCCBReader) override;
    // "clipsToBounds", "bounces"
    void handleBoolProperty(CCNode* pNode, CCNode* pParent, const char* pPropertyName, bool value,
                            CCBReader* pCCBReader) override;
    // "scale": one value for both axes
    void handleFloatProperty(CCNode* pNode, CCNode* pParent, const char* pPropertyName, float value,
                             CCBReader* pCCBReader) override;
};

}  // namespace engine::extension

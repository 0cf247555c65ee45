// The loader of control buttons. Per-state names end in "|1" (normal), "|2" (highlighted) or
// "|3" (disabled).
#pragma once

#include "CCControlLoader.h"

namespace engine::extension {

class CCControlButtonLoader : public CCControlLoader {
public:
    // Autoreleased.
    static CCControlButtonLoader* create();

    // A new autoreleased CCControlButton.
    CCNode* createNode(CCNode* pParent, CCBReader* pCCBReader) override;

protected:
    // "zoomOnTouchDown"
    void handleBoolProperty(CCNode* pNode, CCNode* pParent, const char* pPropertyName, bool value,
                            CCBReader* pCCBReader) override;
    // "title|n"
    void handleStringProperty(CCNode* pNode, CCNode* pParent, const char* pPropertyName, const char* pString,
                              CCBReader* pCCBReader) override;
    // "titleTTF|n"
    void handleFontNameProperty(CCNode* pNode, CCNode* pParent, const char* pPropertyName, const char* pFontName,
                                CCBReader* pCCBReader) override;
    // "titleTTFSize|n"
    void handleScaledFloatProperty(CCNode* pNode, CCNode* pParent, const char* pPropertyName, float value,
                                   CCBReader* pCCBReader) override;
    // "labelAnchorPoint"
    void handlePointProperty(CCNode* pNode, CCNode* pParent, const char* pPropertyName, CCPoint point,
                             CCBReader* pCCBReader) override;
    // "preferedSize"
    void handleSizeProperty(CCNode* pNode, CCNode* pParent, const char* pPropertyName, CCSize size,
                            CCBReader* pCCBReader) override;
    // "backgroundSpriteFrame|n"; a frame that could not be found leaves that state as it is.
    void handleSpriteFrameProperty(CCNode* pNode, CCNode* pParent, const char* pPropertyName,
                                   CCSpriteFrame* pSpriteFrame, CCBReader* pCCBReader) override;
    // "titleColor|n"
    void handleColor3Property(CCNode* pNode, CCNode* pParent, const char* pPropertyName, ccColor3B color,
                              CCBReader* pCCBReader) override;
};

}  // namespace engine::extension

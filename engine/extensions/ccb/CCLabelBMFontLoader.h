// The loader of bitmap-font labels.
#pragma once

#include "CCNodeLoader.h"

namespace engine::extension {

// Builds bitmap-font labels for the scene reader. createNode makes an empty CCLabelBMFont, and
// each handler claims its one named property while forwarding every other name to CCNodeLoader, so
// generic node properties still apply. The handlers cast the node to CCLabelBMFont, so it must
// come from this loader's createNode.
class CCLabelBMFontLoader : public CCNodeLoader {
public:
    // Autoreleased.
    static CCLabelBMFontLoader* create();

    // A new autoreleased, empty CCLabelBMFont.
    CCNode* createNode(CCNode* pParent, CCBReader* pCCBReader) override;

protected:
    // "fntFile"
    void handleFontFileProperty(CCNode* pNode, CCNode* pParent, const char* pPropertyName, const char* pFontFile,
                                CCBReader* pCCBReader) override;
    // "string"
    void handleTextProperty(CCNode* pNode, CCNode* pParent, const char* pPropertyName, const char* pText,
                            CCBReader* pCCBReader) override;
    // "color"
    void handleColor3Property(CCNode* pNode, CCNode* pParent, const char* pPropertyName, ccColor3B color,
                              CCBReader* pCCBReader) override;
    // "opacity"
    void handleByteProperty(CCNode* pNode, CCNode* pParent, const char* pPropertyName, unsigned char value,
                            CCBReader* pCCBReader) override;
    // "blendFunc"
    void handleBlendFuncProperty(CCNode* pNode, CCNode* pParent, const char* pPropertyName, ccBlendFunc blendFunc,
                                 CCBReader* pCCBReader) override;
};

}  // namespace engine::extension

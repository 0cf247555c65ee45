// The loader of system-font labels.
#pragma once

#include "CCNodeLoader.h"

namespace engine::extension {

// Builds system-font labels. createNode returns an empty CCLabelTTF, and the reader then calls
// these handlers; each claims its named properties and passes the rest to CCNodeLoader. "fontSize"
// and "dimensions" are checked against the current texture limit, and the two alignments against
// their enumeration ranges, before they are applied. A value that fails makes the handler return
// early with a message, and the label keeps its own setting. The handlers cast pNode to
// CCLabelTTF, so the node must come from this loader's createNode.
class CCLabelTTFLoader : public CCNodeLoader {
public:
    // Autoreleased.
    static CCLabelTTFLoader* create();

    // A new autoreleased, empty CCLabelTTF.
    CCNode* createNode(CCNode* pParent, CCBReader* pCCBReader) override;

protected:
    // "fontName"
    void handleFontNameProperty(CCNode* pNode, CCNode* pParent, const char* pPropertyName, const char* pFontName,
                                CCBReader* pCCBReader) override;
    // "fontSize"
    void handleScaledFloatProperty(CCNode* pNode, CCNode* pParent, const char* pPropertyName, float value,
                                   CCBReader* pCCBReader) override;
    // "string"
    void handleTextProperty(CCNode* pNode, CCNode* pParent, const char* pPropertyName, const char* pText,
                            CCBReader* pCCBReader) override;
    // "horizontalAlignment", "verticalAlignment"
    void handleIntegerChoiceProperty(CCNode* pNode, CCNode* pParent, const char* pPropertyName, int value,
                                     CCBReader* pCCBReader) override;
    // "dimensions"
    void handleSizeProperty(CCNode* pNode, CCNode* pParent, const char* pPropertyName, CCSize size,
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

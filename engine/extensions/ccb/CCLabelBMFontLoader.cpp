// The loader of bitmap-font labels.
#include "CCLabelBMFontLoader.h"

#include "CCLabelBMFont.h"

#include <string>

namespace engine::extension {

// The loader is made with new and then handed to the autorelease pool, so a caller that needs it
// beyond the current pool must retain it.
CCLabelBMFontLoader* CCLabelBMFontLoader::create() {
    CCLabelBMFontLoader* ret = new CCLabelBMFontLoader();
    ret->autorelease();
    return ret;
}

// Parent and reader play no part here. Each call returns a new empty label, and the font file,
// text and look arrive afterwards through the handlers below.
CCNode* CCLabelBMFontLoader::createNode(CCNode* pParent, CCBReader* pCCBReader) {
    (void)pParent;
    (void)pCCBReader;
    return CCLabelBMFont::create();
}

// The whole name is compared exactly and with case. "fntFile" sets the label's font file, and
// every other font-file property goes to CCNodeLoader.
void CCLabelBMFontLoader::handleFontFileProperty(CCNode* pNode, CCNode* pParent, const char* pPropertyName,
                                                 const char* pFontFile, CCBReader* pCCBReader) {
    if (std::string(pPropertyName) == "fntFile") {
        static_cast<CCLabelBMFont*>(pNode)->setFntFile(pFontFile);
    } else {
        CCNodeLoader::handleFontFileProperty(pNode, pParent, pPropertyName, pFontFile, pCCBReader);
    }
}

// "string" sets the label's text; other text properties go on to CCNodeLoader.
void CCLabelBMFontLoader::handleTextProperty(CCNode* pNode, CCNode* pParent, const char* pPropertyName,
                                             const char* pText, CCBReader* pCCBReader) {
    if (std::string(pPropertyName) == "string") {
        static_cast<CCLabelBMFont*>(pNode)->setString(pText);
    } else {
        CCNodeLoader::handleTextProperty(pNode, pParent, pPropertyName, pText, pCCBReader);
    }
}

// Only the name "color" is taken here, so a differently named colour property reaches CCNodeLoader
// unchanged.
void CCLabelBMFontLoader::handleColor3Property(CCNode* pNode, CCNode* pParent, const char* pPropertyName,
                                               ccColor3B color, CCBReader* pCCBReader) {
    if (std::string(pPropertyName) == "color") {
        static_cast<CCLabelBMFont*>(pNode)->setColor(color);
    } else {
        CCNodeLoader::handleColor3Property(pNode, pParent, pPropertyName, color, pCCBReader);
    }
}

// The opacity arrives as a byte, so it is always in 0 to 255 and is passed on without a check.
void CCLabelBMFontLoader::handleByteProperty(CCNode* pNode, CCNode* pParent, const char* pPropertyName,
                                             unsigned char value, CCBReader* pCCBReader) {
    if (std::string(pPropertyName) == "opacity") {
        static_cast<CCLabelBMFont*>(pNode)->setOpacity(value);
    } else {
        CCNodeLoader::handleByteProperty(pNode, pParent, pPropertyName, value, pCCBReader);
    }
}

// "blendFunc" is applied as read; any other blend property goes to CCNodeLoader.
void CCLabelBMFontLoader::handleBlendFuncProperty(CCNode* pNode, CCNode* pParent, const char* pPropertyName,
                                                  ccBlendFunc blendFunc, CCBReader* pCCBReader) {
    if (std::string(pPropertyName) == "blendFunc") {
        static_cast<CCLabelBMFont*>(pNode)->setBlendFunc(blendFunc);
    } else {
        CCNodeLoader::handleBlendFuncProperty(pNode, pParent, pPropertyName, blendFunc, pCCBReader);
    }
}

}  // namespace engine::extension

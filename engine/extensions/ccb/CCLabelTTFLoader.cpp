// The loader of system-font labels.
#include "CCLabelTTFLoader.h"

#include "CCLabelTTF.h"
#include "ccMacros.h"
#include "detail/TextureLimit.h"

#include <cmath>
#include <string>

namespace engine::extension {

CCLabelTTFLoader* CCLabelTTFLoader::create() {
    CCLabelTTFLoader* ret = new CCLabelTTFLoader();
    ret->autorelease();
    return ret;
}

CCNode* CCLabelTTFLoader::createNode(CCNode* pParent, CCBReader* pCCBReader) {
    (void)pParent;
    (void)pCCBReader;
    return CCLabelTTF::create();
}

void CCLabelTTFLoader::handleFontNameProperty(CCNode* pNode, CCNode* pParent, const char* pPropertyName,
                                              const char* pFontName, CCBReader* pCCBReader) {
    if (std::string(pPropertyName) == "fontName") {
        static_cast<CCLabelTTF*>(pNode)->setFontName(pFontName);
    } else {
        CCNodeLoader::handleFontNameProperty(pNode, pParent, pPropertyName, pFontName, pCCBReader);
    }
}

void CCLabelTTFLoader::handleScaledFloatProperty(CCNode* pNode, CCNode* pParent, const char* pPropertyName, float value,
                                                 CCBReader* pCCBReader) {
    if (std::string(pPropertyName) == "fontSize") {
        // A line of glyphs is at least as tall as the size, in the label's one texture: a size past
        // GL's largest side either way (or not a number, from a damaged or foreign file) is one no
        // texture holds, so the label keeps its own.
        const detail::TextureLimit limit = detail::TextureLimit::current();
        CC_FAIL_IF_VOID(!limit.holds(std::fabs(value)),
                        "the \"fontSize\" of %g points does not fit a texture (at most %d pixels a side, at %g "
                        "pixels a point); the label keeps its font size",
                        static_cast<double>(value), limit.largestSide, static_cast<double>(limit.scale));
        static_cast<CCLabelTTF*>(pNode)->setFontSize(value);
    } else {
        CCNodeLoader::handleScaledFloatProperty(pNode, pParent, pPropertyName, value, pCCBReader);
    }
}

void CCLabelTTFLoader::handleTextProperty(CCNode* pNode, CCNode* pParent, const char* pPropertyName, const char* pText,
                                          CCBReader* pCCBReader) {
    if (std::string(pPropertyName) == "string") {
        static_cast<CCLabelTTF*>(pNode)->setString(pText);
    } else {
        CCNodeLoader::handleTextProperty(pNode, pParent, pPropertyName, pText, pCCBReader);
    }
}

void CCLabelTTFLoader::handleIntegerChoiceProperty(CCNode* pNode, CCNode* pParent, const char* pPropertyName, int value,
                                                   CCBReader* pCCBReader) {
    const std::string name = pPropertyName;
    // The file's integer becomes an enumeration only when it names one of its values: any other
    // (a damaged or foreign file) would be undefined as an enumeration, so the label keeps its own.
    if (name == "horizontalAlignment") {
        CC_FAIL_IF_VOID(value < kCCTextAlignmentLeft || value > kCCTextAlignmentRight,
                        "the \"horizontalAlignment\" value %d is not 0 (left), 1 (centre) or 2 (right); the label "
                        "keeps its alignment",
                        value);
        static_cast<CCLabelTTF*>(pNode)->setHorizontalAlignment(static_cast<CCTextAlignment>(value));
    } else if (name == "verticalAlignment") {
        CC_FAIL_IF_VOID(value < kCCVerticalTextAlignmentTop || value > kCCVerticalTextAlignmentBottom,
                        "the \"verticalAlignment\" value %d is not 0 (top), 1 (centre) or 2 (bottom); the label "
                        "keeps its alignment",
                        value);
        static_cast<CCLabelTTF*>(pNode)->setVerticalAlignment(static_cast<CCVerticalTextAlignment>(value));
    } else {
        CCNodeLoader::handleIntegerChoiceProperty(pNode, pParent, pPropertyName, value, pCCBReader);
    }
}

void CCLabelTTFLoader::handleSizeProperty(CCNode* pNode, CCNode* pParent, const char* pPropertyName, CCSize size,
                                          CCBReader* pCCBReader) {
    if (std::string(pPropertyName) == "dimensions") {
        // The label draws its box into one texture, in whole pixels: a side larger than GL's largest
        // texture (or not a number, from a damaged or foreign file) is a box no text can be drawn
        // in, so the label keeps its own. A side of zero or less bounds nothing, as ever. Before a
        // GL view exists the largest side is not known (0); the texture checks the box when drawn.
        const detail::TextureLimit limit = detail::TextureLimit::current();
        CC_FAIL_IF_VOID(!limit.holds(size.width) || !limit.holds(size.height),
                        "the \"dimensions\" %g x %g points do not fit a texture (at most %d pixels a side, at %g "
                        "pixels a point); the label keeps its dimensions",
                        static_cast<double>(size.width), static_cast<double>(size.height), limit.largestSide,
                        static_cast<double>(limit.scale));
        static_cast<CCLabelTTF*>(pNode)->setDimensions(size);
    } else {
        CCNodeLoader::handleSizeProperty(pNode, pParent, pPropertyName, size, pCCBReader);
    }
}

void CCLabelTTFLoader::handleColor3Property(CCNode* pNode, CCNode* pParent, const char* pPropertyName, ccColor3B color,
                                            CCBReader* pCCBReader) {
    if (std::string(pPropertyName) == "color") {
        static_cast<CCLabelTTF*>(pNode)->setColor(color);
    } else {
        CCNodeLoader::handleColor3Property(pNode, pParent, pPropertyName, color, pCCBReader);
    }
}

void CCLabelTTFLoader::handleByteProperty(CCNode* pNode, CCNode* pParent, const char* pPropertyName,
                                          unsigned char value, CCBReader* pCCBReader) {
    if (std::string(pPropertyName) == "opacity") {
        static_cast<CCLabelTTF*>(pNode)->setOpacity(value);
    } else {
        CCNodeLoader::handleByteProperty(pNode, pParent, pPropertyName, value, pCCBReader);
    }
}

void CCLabelTTFLoader::handleBlendFuncProperty(CCNode* pNode, CCNode* pParent, const char* pPropertyName,
                                               ccBlendFunc blendFunc, CCBReader* pCCBReader) {
    if (std::string(pPropertyName) == "blendFunc") {
        static_cast<CCLabelTTF*>(pNode)->setBlendFunc(blendFunc);
    } else {
        CCNodeLoader::handleBlendFuncProperty(pNode, pParent, pPropertyName, blendFunc, pCCBReader);
    }
}

}  // namespace engine::extension

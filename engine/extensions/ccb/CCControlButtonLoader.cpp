// The loader of control buttons.
#include "CCControlButtonLoader.h"

#include "CCControlButton.h"
#include "CCString.h"
#include "ccMacros.h"
#include "detail/TextureLimit.h"

#include <cmath>
#include <cstring>
#include <string>

namespace engine::extension {

namespace {

// The state named by a per-state property "<base>|1", "|2" or "|3"; false for any other name.
bool stateOf(const char* propertyName, const char* base, CCControlState* state) {
    // The length check demands exactly one character after the bar, so with base "title" the name
    // "title|2" (7 = 5 + 2) passes while "titleTTF|1" fails and is left for its own base.
    const size_t length = std::strlen(base);
    if (std::strlen(propertyName) != length + 2 || std::strncmp(propertyName, base, length) != 0 ||
        propertyName[length] != '|') {
        return false;
    }
    // The digit after the bar picks the state: 1 is normal, 2 highlighted and 3 disabled.
    switch (propertyName[length + 1]) {
        case '1':
            *state = CCControlState::Normal;
            return true;
        case '2':
            *state = CCControlState::Highlighted;
            return true;
        case '3':
            *state = CCControlState::Disabled;
            return true;
        default:
            // A name like "title|4" is not a state name; the caller then passes it to the control
            // loader.
            return false;
    }
}

}  // namespace

// Autoreleased; the reader or whoever registers the loader must retain it to keep it.
CCControlButtonLoader* CCControlButtonLoader::create() {
    CCControlButtonLoader* ret = new CCControlButtonLoader();
    ret->autorelease();
    return ret;
}

CCNode* CCControlButtonLoader::createNode(CCNode* pParent, CCBReader* pCCBReader) {
    (void)pParent;
    (void)pCCBReader;
    // The parent and reader are not needed: every button starts from a plain create() and gets its
    // looks from the handlers below.
    return CCControlButton::create();
}

// Each handler sets only the button's own properties and passes every other name to
// CCControlLoader, so the shared control properties still apply.
void CCControlButtonLoader::handleBoolProperty(CCNode* pNode, CCNode* pParent, const char* pPropertyName, bool value,
                                               CCBReader* pCCBReader) {
    // Only this exact name is handled here; any other bool goes to the control loader.
    if (std::string(pPropertyName) == "zoomOnTouchDown") {
        static_cast<CCControlButton*>(pNode)->setZoomOnTouchDown(value);
    } else {
        CCControlLoader::handleBoolProperty(pNode, pParent, pPropertyName, value, pCCBReader);
    }
}

void CCControlButtonLoader::handleStringProperty(CCNode* pNode, CCNode* pParent, const char* pPropertyName,
                                                 const char* pString, CCBReader* pCCBReader) {
    CCControlState state;
    if (stateOf(pPropertyName, "title", &state)) {
        // The text is wrapped in a CCString because the button takes titles as objects; the state
        // from the name's suffix says which title is set.
        static_cast<CCControlButton*>(pNode)->setTitleForState(CCString::create(pString), state);
    } else {
        CCControlLoader::handleStringProperty(pNode, pParent, pPropertyName, pString, pCCBReader);
    }
}

void CCControlButtonLoader::handleFontNameProperty(CCNode* pNode, CCNode* pParent, const char* pPropertyName,
                                                   const char* pFontName, CCBReader* pCCBReader) {
    CCControlState state;
    // Base "titleTTF" matches only "titleTTF|n"; "titleTTFSize|n" is longer and arrives through
    // the scaled-float handler instead.
    if (stateOf(pPropertyName, "titleTTF", &state)) {
        static_cast<CCControlButton*>(pNode)->setTitleTTFForState(pFontName, state);
    } else {
        CCControlLoader::handleFontNameProperty(pNode, pParent, pPropertyName, pFontName, pCCBReader);
    }
}

void CCControlButtonLoader::handleScaledFloatProperty(CCNode* pNode, CCNode* pParent, const char* pPropertyName,
                                                      float value, CCBReader* pCCBReader) {
    CCControlState state;
    if (stateOf(pPropertyName, "titleTTFSize", &state)) {
        // The title is a label drawn into one texture, as tall as its size at least: a size no
        // texture holds (see the label's loader) leaves the title's own.
        const detail::TextureLimit limit = detail::TextureLimit::current();
        // The size is checked by its magnitude, so a negative size is tested as its absolute
        // value; when it does not fit, the failure is logged and the handler returns without
        // changing the button.
        CC_FAIL_IF_VOID(!limit.holds(std::fabs(value)),
                        "the \"%s\" of %g points does not fit a texture (at most %d pixels a side, at %g pixels a "
                        "point); the button keeps its title size",
                        pPropertyName, static_cast<double>(value), limit.largestSide, static_cast<double>(limit.scale));
        // Reached only when the texture limit holds the size, so the label can be drawn at that
        // size.
        static_cast<CCControlButton*>(pNode)->setTitleTTFSizeForState(value, state);
    } else {
        CCControlLoader::handleScaledFloatProperty(pNode, pParent, pPropertyName, value, pCCBReader);
    }
}

void CCControlButtonLoader::handlePointProperty(CCNode* pNode, CCNode* pParent, const char* pPropertyName,
                                                CCPoint point, CCBReader* pCCBReader) {
    if (std::string(pPropertyName) == "labelAnchorPoint") {
        // The point sets where the title label is anchored within the button.
        static_cast<CCControlButton*>(pNode)->setLabelAnchorPoint(point);
    } else {
        CCControlLoader::handlePointProperty(pNode, pParent, pPropertyName, point, pCCBReader);
    }
}

void CCControlButtonLoader::handleSizeProperty(CCNode* pNode, CCNode* pParent, const char* pPropertyName, CCSize size,
                                               CCBReader* pCCBReader) {
    // The name is matched exactly as the file writes it; any other size goes to the control
    // loader.
    if (std::string(pPropertyName) == "preferedSize") {
        static_cast<CCControlButton*>(pNode)->setPreferredSize(size);
    } else {
        CCControlLoader::handleSizeProperty(pNode, pParent, pPropertyName, size, pCCBReader);
    }
}

void CCControlButtonLoader::handleSpriteFrameProperty(CCNode* pNode, CCNode* pParent, const char* pPropertyName,
                                                      CCSpriteFrame* pSpriteFrame, CCBReader* pCCBReader) {
    CCControlState state;
    if (stateOf(pPropertyName, "backgroundSpriteFrame", &state)) {
        // A null frame sets nothing, so that state keeps the background it had; the name is still
        // treated as handled and is not passed to the control loader.
        if (pSpriteFrame != nullptr) {
            static_cast<CCControlButton*>(pNode)->setBackgroundSpriteFrameForState(pSpriteFrame, state);
        }
    } else {
        CCControlLoader::handleSpriteFrameProperty(pNode, pParent, pPropertyName, pSpriteFrame, pCCBReader);
    }
}

void CCControlButtonLoader::handleColor3Property(CCNode* pNode, CCNode* pParent, const char* pPropertyName,
                                                 ccColor3B color, CCBReader* pCCBReader) {
    CCControlState state;
    if (stateOf(pPropertyName, "titleColor", &state)) {
        // The color from the file is set only for the state named by the suffix, so each state has
        // its own title color.
        static_cast<CCControlButton*>(pNode)->setTitleColorForState(color, state);
    } else {
        CCControlLoader::handleColor3Property(pNode, pParent, pPropertyName, color, pCCBReader);
    }
}

}  // namespace engine::extension

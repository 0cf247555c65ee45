// The loader of menus.
#include "CCMenuLoader.h"

#include "CCMenu.h"

namespace engine::extension {

// The loader is made with new and autoreleased, so a caller retains it to keep it.
CCMenuLoader* CCMenuLoader::create() {
    CCMenuLoader* ret = new CCMenuLoader();
    ret->autorelease();
    return ret;
}

// Parent and reader are unused; each call returns a new, empty CCMenu from CCMenu::create().
CCNode* CCMenuLoader::createNode(CCNode* pParent, CCBReader* pCCBReader) {
    (void)pParent;
    (void)pCCBReader;
    return CCMenu::create();
}

}  // namespace engine::extension

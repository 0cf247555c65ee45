// The loader of nested-file placeholders.
#include "CCBFileLoader.h"

#include "CCBFile.h"

#include <string>

namespace engine::extension {

// Returns an autoreleased loader, so a caller that keeps it past the current pool must retain it.
CCBFileLoader* CCBFileLoader::create() {
    CCBFileLoader* ret = new CCBFileLoader();
    ret->autorelease();
    return ret;
}

CCNode* CCBFileLoader::createNode(CCNode* pParent, CCBReader* pCCBReader) {
    (void)pParent;
    (void)pCCBReader;
    // Both arguments are unused; the placeholder starts with no nested root and gets one only when
    // its ccbFile property is handled.
    return CCBFile::create();
}

void CCBFileLoader::handleSceneFileProperty(CCNode* pNode, CCNode* pParent, const char* pPropertyName,
                                            CCNode* pFileNode, CCBReader* pCCBReader) {
    if (std::string(pPropertyName) == "ccbFile") {
        // The static_cast relies on pNode being the CCBFile made by createNode; any other property
        // name goes to the base loader.
        static_cast<CCBFile*>(pNode)->setCCBFileNode(pFileNode);
    } else {
        CCNodeLoader::handleSceneFileProperty(pNode, pParent, pPropertyName, pFileNode, pCCBReader);
    }
}

}  // namespace engine::extension

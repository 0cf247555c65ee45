// The loader of nested-file placeholders.
#pragma once

#include "CCNodeLoader.h"

namespace engine::extension {

class CCBFileLoader : public CCNodeLoader {
public:
    // Autoreleased.
    static CCBFileLoader* create();

    // A new autoreleased, empty CCBFile.
    CCNode* createNode(CCNode* pParent, CCBReader* pCCBReader) override;

protected:
    // "ccbFile" stores the nested file's root in the placeholder.
    void handleSceneFileProperty(CCNode* pNode, CCNode* pParent, const char* pPropertyName, CCNode* pFileNode,
                                 CCBReader* pCCBReader) override;
};

}  // namespace engine::extension

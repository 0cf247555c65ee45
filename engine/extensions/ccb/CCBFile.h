// The placeholder a scene file puts where it nests another file. The reader swaps the nested
// file's root in for it, so a placeholder never outlives the read holding a sub-graph.
#pragma once

#include "CCNode.h"

namespace engine::extension {

class CCBFile : public CCNode {
public:
    CCBFile();
    ~CCBFile() override;

    // An empty placeholder, autoreleased.
    static CCBFile* create();

    CCNode* getCCBFileNode() const { return m_pCCBFileNode; }
    // Retains the new sub-graph and releases the old one; null empties the placeholder.
    void setCCBFileNode(CCNode* pNode);

private:
    CCNode* m_pCCBFileNode;  // retained
};

}  // namespace engine::extension

// The placeholder for a nested scene file.
#include "CCBFile.h"

namespace engine::extension {

// Holds one retained sub-graph for a nested file: it starts empty, setCCBFileNode swaps the held
// node, and the destructor releases whatever is still held.
CCBFile::CCBFile() : m_pCCBFileNode(nullptr) {}

CCBFile::~CCBFile() {
    if (m_pCCBFileNode != nullptr) {
        m_pCCBFileNode->release();
    }
}

CCBFile* CCBFile::create() {
    CCBFile* ret = new CCBFile();
    if (!ret->init()) {
        delete ret;
        return nullptr;
    }
    ret->autorelease();
    return ret;
}

void CCBFile::setCCBFileNode(CCNode* pNode) {
    if (pNode == m_pCCBFileNode) {
        return;
    }
    // Retain comes before release, so a new node that is kept alive only through the old one
    // survives the swap.
    if (pNode != nullptr) {
        pNode->retain();
    }
    if (m_pCCBFileNode != nullptr) {
        m_pCCBFileNode->release();
    }
    m_pCCBFileNode = pNode;
}

}  // namespace engine::extension

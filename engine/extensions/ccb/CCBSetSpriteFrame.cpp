// The instant step of a "displayFrame" track.
#include "CCBSetSpriteFrame.h"

#include "CCSprite.h"
#include "CCSpriteFrame.h"
#include "ccMacros.h"

namespace engine::extension {

CCBSetSpriteFrame::CCBSetSpriteFrame() : m_pSpriteFrame(nullptr) {}

CCBSetSpriteFrame::~CCBSetSpriteFrame() {
    CC_SAFE_RELEASE(m_pSpriteFrame);
}

CCBSetSpriteFrame* CCBSetSpriteFrame::create(CCSpriteFrame* pSpriteFrame) {
    CCBSetSpriteFrame* pRet = new CCBSetSpriteFrame();
    // On a null frame, the half-made object is released and null is returned, so callers must
    // check the result.
    if (!pRet->initWithSpriteFrame(pSpriteFrame)) {
        pRet->release();
        return nullptr;
    }
    pRet->autorelease();
    return pRet;
}

bool CCBSetSpriteFrame::initWithSpriteFrame(CCSpriteFrame* pSpriteFrame) {
    // The check logs the message and returns false, leaving any frame already held in place.
    CC_FAIL_IF(pSpriteFrame == nullptr, false, "no sprite frame to show; give the keyframe a frame");
    // The new frame is retained before the old one is released, so passing the frame already held
    // keeps it alive.
    pSpriteFrame->retain();
    CC_SAFE_RELEASE(m_pSpriteFrame);
    m_pSpriteFrame = pSpriteFrame;
    return true;
}

CCObject* CCBSetSpriteFrame::copyWithZone(CCZone* pZone) {
    CCZone* pNewZone = nullptr;
    CCBSetSpriteFrame* pCopy = nullptr;
    if (pZone != nullptr && pZone->m_pCopyObject != nullptr) {
        pCopy = static_cast<CCBSetSpriteFrame*>(pZone->m_pCopyObject);
    } else {
        pCopy = new CCBSetSpriteFrame();
        pZone = pNewZone = new CCZone(pCopy);
    }
    CCActionInstant::copyWithZone(pZone);
    // The copy shows the same frame object, which each of the two actions now retains.
    pCopy->initWithSpriteFrame(m_pSpriteFrame);
    delete pNewZone;
    return pCopy;
}

void CCBSetSpriteFrame::update(float t) {
    CC_UNUSED_PARAM(t);
    // The dynamic_cast checks that the target really is a sprite instead of assuming it.
    CCSprite* pSprite = dynamic_cast<CCSprite*>(m_pTarget);
    // When the target is not a sprite, this logs and returns, so the keyframe is skipped without
    // stopping the sequence.
    CC_FAIL_IF_VOID(pSprite == nullptr, "a displayFrame keyframe runs on a node that is not a sprite; nothing shown");
    pSprite->setDisplayFrame(m_pSpriteFrame);
}

}  // namespace engine::extension

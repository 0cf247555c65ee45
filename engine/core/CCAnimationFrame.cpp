// One frame of a frame animation.
#include "CCAnimationFrame.h"

#include "CCDictionary.h"
#include "CCSpriteFrame.h"
#include "ccMacros.h"

namespace engine {

// Starts with no sprite frame, 0 delay units and no user info.
CCAnimationFrame::CCAnimationFrame() : m_pSpriteFrame(nullptr), m_fDelayUnits(0.0f), m_pUserInfo(nullptr) {}

CCAnimationFrame::~CCAnimationFrame() {
    CC_SAFE_RELEASE(m_pSpriteFrame);
    CC_SAFE_RELEASE(m_pUserInfo);
}

// Going through the setters means a second init releases the previous sprite frame and user info
// instead of overwriting them.
bool CCAnimationFrame::initWithSpriteFrame(CCSpriteFrame* spriteFrame, float delayUnits, CCDictionary* userInfo) {
    setSpriteFrame(spriteFrame);
    setDelayUnits(delayUnits);
    setUserInfo(userInfo);
    return true;
}

CCObject* CCAnimationFrame::copyWithZone(CCZone* pZone) {
    CCAnimationFrame* pCopy = nullptr;
    if (pZone != nullptr && pZone->m_pCopyObject != nullptr) {
        pCopy = static_cast<CCAnimationFrame*>(pZone->m_pCopyObject);
    } else {
        pCopy = new CCAnimationFrame();
    }
    // The copies are autoreleased, so the retain in initWithSpriteFrame is the copy frame's only
    // lasting hold on them. A null member stays null.
    CCSpriteFrame* spriteFrame =
        m_pSpriteFrame != nullptr ? static_cast<CCSpriteFrame*>(m_pSpriteFrame->copy()->autorelease()) : nullptr;
    CCDictionary* userInfo =
        m_pUserInfo != nullptr ? static_cast<CCDictionary*>(m_pUserInfo->copy()->autorelease()) : nullptr;
    pCopy->initWithSpriteFrame(spriteFrame, m_fDelayUnits, userInfo);
    return pCopy;
}

CCSpriteFrame* CCAnimationFrame::getSpriteFrame() {
    return m_pSpriteFrame;
}

// Retaining before releasing keeps the new sprite frame alive when the old one was its only
// holder.
void CCAnimationFrame::setSpriteFrame(CCSpriteFrame* spriteFrame) {
    if (m_pSpriteFrame != spriteFrame) {
        CC_SAFE_RETAIN(spriteFrame);
        CC_SAFE_RELEASE(m_pSpriteFrame);
        m_pSpriteFrame = spriteFrame;
    }
}

float CCAnimationFrame::getDelayUnits() {
    return m_fDelayUnits;
}

void CCAnimationFrame::setDelayUnits(float delayUnits) {
    m_fDelayUnits = delayUnits;
}

CCDictionary* CCAnimationFrame::getUserInfo() {
    return m_pUserInfo;
}

// Same order as setSpriteFrame: the new user info is retained before the old one is released.
void CCAnimationFrame::setUserInfo(CCDictionary* userInfo) {
    if (m_pUserInfo != userInfo) {
        CC_SAFE_RETAIN(userInfo);
        CC_SAFE_RELEASE(m_pUserInfo);
        m_pUserInfo = userInfo;
    }
}

}  // namespace engine

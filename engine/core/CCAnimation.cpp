// A frame animation.
#include "CCAnimation.h"

#include "CCAnimationFrame.h"
#include "CCArray.h"
#include "ccMacros.h"

namespace engine {

// Frames stay null until initWithAnimationFrames runs, so getFrames returns null for an animation
// that was never initialized.
CCAnimation::CCAnimation()
    : m_fTotalDelayUnits(0.0f),
      m_fDelayPerUnit(0.0f),
      m_pFrames(nullptr),
      m_bRestoreOriginalFrame(false),
      m_uLoops(0) {}

CCAnimation::~CCAnimation() {
    CC_SAFE_RELEASE(m_pFrames);
}

// The result of init is not checked, since it is always true. The pool holds the only reference.
CCAnimation* CCAnimation::create(CCArray* arrayOfAnimationFrames, float delayPerUnit, unsigned int loops) {
    CCAnimation* pAnimation = new CCAnimation();
    pAnimation->initWithAnimationFrames(arrayOfAnimationFrames, delayPerUnit, loops);
    pAnimation->autorelease();
    return pAnimation;
}

// Every frame element is cast to CCAnimationFrame, so the array must hold only those. Frames of 1,
// 2 and 1 units with delayPerUnit 0.1 add up to 4 units and a duration of 0.4 s.
bool CCAnimation::initWithAnimationFrames(CCArray* arrayOfAnimationFrames, float delayPerUnit, unsigned int loops) {
    m_fDelayPerUnit = delayPerUnit;
    m_uLoops = loops;

    // A null argument gives an empty array, so the loop runs zero times and a fresh animation
    // keeps 0 units.
    setFrames(arrayOfAnimationFrames != nullptr ? CCArray::createWithArray(arrayOfAnimationFrames) : CCArray::create());

    CCObject* pObject = nullptr;
    CCARRAY_FOREACH(m_pFrames, pObject) {
        m_fTotalDelayUnits += static_cast<CCAnimationFrame*>(pObject)->getDelayUnits();
    }
    return true;
}

// The zone's object is filled in when one is given. Otherwise a new animation is made with the
// reference owned by the caller, not autoreleased.
CCObject* CCAnimation::copyWithZone(CCZone* pZone) {
    CCAnimation* pCopy = nullptr;
    if (pZone != nullptr && pZone->m_pCopyObject != nullptr) {
        pCopy = static_cast<CCAnimation*>(pZone->m_pCopyObject);
    } else {
        pCopy = new CCAnimation();
    }
    pCopy->initWithAnimationFrames(m_pFrames, m_fDelayPerUnit, m_uLoops);
    pCopy->setRestoreOriginalFrame(m_bRestoreOriginalFrame);
    return pCopy;
}

float CCAnimation::getTotalDelayUnits() {
    return m_fTotalDelayUnits;
}

float CCAnimation::getDelayPerUnit() {
    return m_fDelayPerUnit;
}

void CCAnimation::setDelayPerUnit(float delayPerUnit) {
    m_fDelayPerUnit = delayPerUnit;
}

float CCAnimation::getDuration() {
    return m_fTotalDelayUnits * m_fDelayPerUnit;
}

CCArray* CCAnimation::getFrames() {
    return m_pFrames;
}

// Retaining before releasing keeps the new array alive even when the old array held its only
// reference.
void CCAnimation::setFrames(CCArray* frames) {
    if (m_pFrames != frames) {
        CC_SAFE_RETAIN(frames);
        CC_SAFE_RELEASE(m_pFrames);
        m_pFrames = frames;
    }
}

bool CCAnimation::getRestoreOriginalFrame() {
    return m_bRestoreOriginalFrame;
}

void CCAnimation::setRestoreOriginalFrame(bool restoreOriginalFrame) {
    m_bRestoreOriginalFrame = restoreOriginalFrame;
}

unsigned int CCAnimation::getLoops() {
    return m_uLoops;
}

void CCAnimation::setLoops(unsigned int loops) {
    m_uLoops = loops;
}

}  // namespace engine

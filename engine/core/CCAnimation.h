// A frame animation: an ordered list of animation frames, each shown for a number of delay units,
// with the length of one unit in seconds and a loop count. A data holder read by sprites.
#pragma once

#include "CCObject.h"

namespace engine {

class CCArray;

class CCAnimation : public CCObject {
public:
    CCAnimation();
    // Releases the frames.
    ~CCAnimation() override;

    // A new animation of the frames (CCAnimationFrame elements), autoreleased.
    static CCAnimation* create(CCArray* arrayOfAnimationFrames, float delayPerUnit, unsigned int loops);

    // Stores the unit length and loops, holds a copy of the frame array (no frames for null) and
    // adds up the frames' delay units. The original frame stays off. Always true.
    bool initWithAnimationFrames(CCArray* arrayOfAnimationFrames, float delayPerUnit, unsigned int loops);

    // A new animation from the same values and frames.
    CCObject* copyWithZone(CCZone* pZone) override;

    virtual float getTotalDelayUnits();
    // Seconds per delay unit.
    virtual float getDelayPerUnit();
    virtual void setDelayPerUnit(float delayPerUnit);
    // Seconds: total delay units x delay per unit.
    virtual float getDuration();
    virtual CCArray* getFrames();
    // Retains the new array and releases the old one, unless it is the same.
    virtual void setFrames(CCArray* frames);
    // Whether a sprite goes back to its own frame after playing.
    virtual bool getRestoreOriginalFrame();
    virtual void setRestoreOriginalFrame(bool restoreOriginalFrame);
    virtual unsigned int getLoops();
    virtual void setLoops(unsigned int loops);

protected:
    float m_fTotalDelayUnits;
    float m_fDelayPerUnit;  // seconds
    CCArray* m_pFrames;     // retained: CCAnimationFrame elements in playing order
    bool m_bRestoreOriginalFrame;
    unsigned int m_uLoops;
};

}  // namespace engine

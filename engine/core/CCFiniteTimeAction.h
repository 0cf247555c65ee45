// The actions that end: an instant one or one spread over a duration, which can be reversed.
#pragma once

#include "CCAction.h"

namespace engine {

class CCFiniteTimeAction : public CCAction {
public:
    CCFiniteTimeAction();
    ~CCFiniteTimeAction() override;

    // Seconds; 0 for instant actions.
    float getDuration() const { return m_fDuration; }
    void setDuration(float fDuration) { m_fDuration = fDuration; }

    // A new autoreleased action that undoes this one, or null where the class has none.
    virtual CCFiniteTimeAction* reverse();

protected:
    float m_fDuration;  // seconds
};

}  // namespace engine

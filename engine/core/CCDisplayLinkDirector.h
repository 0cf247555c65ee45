// The director whose mainLoop the platform's frame driver calls once per display period.
#pragma once

#include "CCDirector.h"

namespace engine {

class CCDisplayLinkDirector : public CCDirector {
public:
    CCDisplayLinkDirector() = default;

    // Stores the interval; a running display link restarts at it.
    void setAnimationInterval(double dValue) override;
    // Frames stop being drawn until startAnimation.
    void stopAnimation() override;
    // The next delta counts from now; the application runs the frame driver at the interval.
    void startAnimation() override;
    // Purges when end asked for it; otherwise, unless stopped, draws a frame, runs the work posted
    // to the main thread and drains the autorelease pool.
    void mainLoop() override;

    bool isInvalid() const { return m_bInvalid; }

private:
    bool m_bInvalid = false;  // the display link is stopped: mainLoop draws nothing
};

}  // namespace engine

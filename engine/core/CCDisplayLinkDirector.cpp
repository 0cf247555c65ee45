// The display-link director's frame loop.
#include "CCDisplayLinkDirector.h"

#include "CCApplication.h"
#include "CCPoolManager.h"
#include "HostMainQueue.h"

namespace engine {

void CCDisplayLinkDirector::setAnimationInterval(double dValue) {
    m_dAnimationInterval = dValue;
    if (!m_bInvalid) {
        stopAnimation();
        startAnimation();
    }
}

void CCDisplayLinkDirector::stopAnimation() {
    m_bInvalid = true;
}

void CCDisplayLinkDirector::startAnimation() {
    ccGetTimeOfDay(m_pLastUpdate);
    m_bInvalid = false;
    // Without an application (a test driving frames by hand) nobody paces the loop.
    if (CCApplication* application = CCApplication::sharedApplication()) {
        application->setAnimationInterval(m_dAnimationInterval);
    }
}

void CCDisplayLinkDirector::mainLoop() {
    if (m_bPurgeDirectorInNextLoop) {
        m_bPurgeDirectorInNextLoop = false;
        purgeDirector();
    } else if (!m_bInvalid) {
        drawScene();
        // Work other threads handed to the main thread (sound loads, platform answers) runs here,
        // once a frame, never inside the call that posted it.
        host::drainMainQueue();
        CCPoolManager::sharedPoolManager()->pop();
    }
}

}  // namespace engine

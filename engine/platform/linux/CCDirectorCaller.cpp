// The frame driver.
#include "CCDirectorCaller.h"

#include "CCDirector.h"
#include "LinuxGLView.h"
#include "detail/FramePacing.h"

#include <chrono>
#include <optional>
#include <thread>

namespace engine {
namespace {

CCDirectorCaller* s_pSharedDirectorCaller = nullptr;  // owned: deleted by destroy

}  // namespace

CCDirectorCaller* CCDirectorCaller::sharedDirectorCaller() {
    if (s_pSharedDirectorCaller == nullptr) {
        s_pSharedDirectorCaller = new CCDirectorCaller();
    }
    return s_pSharedDirectorCaller;
}

void CCDirectorCaller::destroy() {
    delete s_pSharedDirectorCaller;
    s_pSharedDirectorCaller = nullptr;
}

bool CCDirectorCaller::isLooping() {
    // Checks the pointer first, so it answers false once destroy has deleted the driver.
    return s_pSharedDirectorCaller != nullptr && s_pSharedDirectorCaller->m_bRunning;
}

void CCDirectorCaller::startMainLoop() {
    m_bRunning = true;
}

void CCDirectorCaller::setAnimationInterval(double seconds) {
    // Truncates to whole sixtieths: 0.02 s gives 1 (from 1.2), and anything below 1/60 s gives 0.
    m_nInterval = static_cast<int>(seconds * 60.0);
    startMainLoop();
}

void CCDirectorCaller::doCaller() {
    CCDirector::sharedDirector()->mainLoop();
}

double CCDirectorCaller::framePeriod() const {
    // An interval of 0 or less runs at 1/60 s; an interval of 2 gives 1/30 s.
    return (m_nInterval > 0 ? m_nInterval : 1) / 60.0;
}

void CCDirectorCaller::runOnRealClock() {
    // Empty before the first frame; each later deadline is derived from the previous one and the
    // current time.
    std::optional<detail::FrameClock::time_point> deadline;
    while (isLooping()) {
        if (LinuxGLView* view = LinuxGLView::sharedEGLView()) {
            view->pollEvents();
        }
        // Polling can end the director and delete the driver, and the pointer dereferenced below
        // would then be null.
        if (!isLooping()) {
            break;  // the window was closed and the director ended at once
        }
        const detail::FrameClock::time_point now = detail::FrameClock::now();
        // The period is read every frame, so a new interval takes effect on the next deadline.
        deadline = detail::nextFrameDeadline(deadline, now,
                                             std::chrono::duration<double>(s_pSharedDirectorCaller->framePeriod()));
        std::this_thread::sleep_until(*deadline);
        // The frame may end the director, which destroys this driver.
        s_pSharedDirectorCaller->doCaller();
    }
}

bool CCDirectorCaller::advanceFrame(host::VirtualClock& clock) {
    if (!isLooping()) {
        return false;
    }
    // The clock moves before the frame runs, so the frame sees time already one period later.
    clock.advanceSeconds(s_pSharedDirectorCaller->framePeriod());
    s_pSharedDirectorCaller->doCaller();
    return true;
}

}  // namespace engine

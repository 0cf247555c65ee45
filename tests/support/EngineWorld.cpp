// The clean-world fixture.
#include "EngineWorld.h"

#include "CCDirectorCaller.h"
#include "CCGLStateCache.h"
#include "CCObject.h"
#include "CCPoolManager.h"
#include "GLTestEnvironment.h"
#include "ccContentScale.h"
#include "detail/CCTouchSlots.h"

#include <GLES2/gl2.h>

namespace engine::test {

void EngineWorld::SetUp() {
    ASSERT_NE(glSurface(), nullptr);
    CCPoolManager::purgePoolManager();
    m_liveAtStart = detail::liveObjectCount();
    m_contentScaleAtStart = detail::contentScaleFactor();
    host::setClock(&clock);
    ccGLInvalidateStateCache();

    m_platformView = std::make_unique<LinuxGLView>(glSurface());
    m_application = std::make_unique<WorldApplication>();

    director = CCDirector::sharedDirector();
    view = CCEGLView::sharedOpenGLView();
    // The view outlives every director: give it this program's surface and a fresh design.
    view->setFrameSize(static_cast<float>(kSurfaceWidth), static_cast<float>(kSurfaceHeight));
    director->setOpenGLView(view);
    view->setDesignResolutionSize(320, 480, kResolutionFixedWidth);
    director->setContentScaleFactor(2.0f);
}

void EngineWorld::TearDown() {
    if (director != nullptr) {
        endNow();
    }
    // Touch slots outlive directors by design; a test that left a touch down must not leak it.
    detail::resetTouchSlots();
    CCDirectorCaller::destroy();
    m_application.reset();
    m_platformView.reset();
    host::setClock(nullptr);
    // The world sets content scale 2, and a test may set another: the next test, whatever its
    // fixture, finds the scale this one found.
    detail::setContentScaleFactor(m_contentScaleAtStart);
    CCPoolManager::purgePoolManager();
    EXPECT_EQ(detail::liveObjectCount(), m_liveAtStart) << "objects made by the test are still alive";
}

void EngineWorld::runFrames(int n) {
    for (int i = 0; i < n; ++i) {
        ASSERT_TRUE(CCDirectorCaller::advanceFrame(clock)) << "the frame driver stopped at frame " << i;
    }
}

void EngineWorld::usePixelDesign() {
    view->setDesignResolutionSize(static_cast<float>(kSurfaceWidth), static_cast<float>(kSurfaceHeight),
                                  kResolutionExactFit);
    director->setContentScaleFactor(1.0f);
    glViewport(0, 0, kSurfaceWidth, kSurfaceHeight);
    loadPixelProjection();
}

void EngineWorld::startWithoutView() {
    endNow();
    director = CCDirector::sharedDirector();
    view = nullptr;
}

void EngineWorld::drainPool() {
    CCPoolManager::sharedPoolManager()->pop();
}

void EngineWorld::endNow() {
    director->end();
    director->mainLoop();
    director = nullptr;
}

}  // namespace engine::test

// The director's services: their creation, the setters' ownership rules and the purge.
#include "CCDirector.h"

#include "CCActionManager.h"
#include "CCEGLViewProtocol.h"
#include "CCKeypadDispatcher.h"
#include "CCScheduler.h"
#include "CCTouchDispatcher.h"

#include <gtest/gtest.h>

namespace engine {
namespace {

// A view whose end() counts the call and deletes itself; purging the director calls it, which lets
// the test check that end runs once.
class EndCountingView : public CCEGLViewProtocol {
public:
    explicit EndCountingView(int* ends) : m_ends(ends) {}
    void end() override {
        ++*m_ends;
        delete this;
    }
    // The other overrides are stubs; the view reports itself ready.
    bool isOpenGLReady() override { return true; }
    void swapBuffers() override {}
    void setIMEKeyboardState(bool) override {}

private:
    int* m_ends;
};

// Each service starts with the test's own reference from new; the setter's retain makes 2, and
// setting null releases it back to 1.
TEST(DirectorTest, ServiceSettersRetainTheNewAndReleaseTheOld) {
    CCDirector* director = CCDirector::sharedDirector();
    EXPECT_EQ(CCDirector::sharedDirector(), director);

    auto* scheduler = new CCScheduler();
    auto* manager = new CCActionManager();
    auto* touches = new CCTouchDispatcher();
    touches->init();
    auto* keypad = new CCKeypadDispatcher();

    director->setScheduler(scheduler);
    director->setActionManager(manager);
    director->setTouchDispatcher(touches);
    director->setKeypadDispatcher(keypad);
    for (CCObject* o : {static_cast<CCObject*>(scheduler), static_cast<CCObject*>(manager),
                        static_cast<CCObject*>(touches), static_cast<CCObject*>(keypad)}) {
        EXPECT_EQ(o->retainCount(), 2u);
    }
    // Setting the current one again changes nothing.
    director->setScheduler(scheduler);
    director->setKeypadDispatcher(keypad);
    EXPECT_EQ(scheduler->retainCount(), 2u);
    EXPECT_EQ(keypad->retainCount(), 2u);
    EXPECT_EQ(director->getScheduler(), scheduler);
    EXPECT_EQ(director->getActionManager(), manager);
    EXPECT_EQ(director->getTouchDispatcher(), touches);
    EXPECT_EQ(director->getKeypadDispatcher(), keypad);

    director->setScheduler(nullptr);
    EXPECT_EQ(scheduler->retainCount(), 1u);
    EXPECT_EQ(director->getScheduler(), nullptr);
    // Handed back so the director holds the scheduler again before the test drops its own
    // reference below.
    director->setScheduler(scheduler);

    scheduler->release();
    manager->release();
    touches->release();
    keypad->release();
    // The purge releases the director's references to the services.
    director->purgeDirector();
}

// With no view the window and visible areas are zero and the scale factor is 1.
TEST(DirectorTest, WindowAndVisibleAreaFollowTheView) {
    CCDirector* director = CCDirector::sharedDirector();
    EXPECT_TRUE(director->getWinSize().equals(CCSizeZero));
    EXPECT_TRUE(director->getVisibleSize().equals(CCSizeZero));
    EXPECT_TRUE(director->getVisibleOrigin().equals(CCPointZero));
    EXPECT_EQ(director->getContentScaleFactor(), 1.0f);

    int ends = 0;
    auto* view = new EndCountingView(&ends);
    view->setFrameSize(640, 1136);
    // NoBorder takes the larger ratio, max(640/320, 1136/480) = 2.3667, so the visible width is
    // 640 / 2.3667 = 270.42 and the origin x is (320 - 270.42) / 2 = 24.79.
    view->setDesignResolutionSize(320, 480, kResolutionNoBorder);
    director->setOpenGLView(view);
    EXPECT_EQ(director->getOpenGLView(), view);
    EXPECT_TRUE(director->getWinSize().equals(CCSize(320, 480)));
    // With a scale factor of 1 the pixel size equals the design size.
    EXPECT_TRUE(director->getWinSizeInPixels().equals(CCSize(320, 480)));
    EXPECT_NEAR(director->getVisibleSize().width, 270.42f, 0.01f);
    EXPECT_NEAR(director->getVisibleOrigin().x, 24.79f, 0.01f);
    EXPECT_TRUE(director->getTouchDispatcher()->isDispatchEvents());

    director->purgeDirector();
    EXPECT_EQ(ends, 1);
    // A fresh director after the purge.
    director = CCDirector::sharedDirector();
    // The director made after the purge has no view and a zero window size.
    EXPECT_EQ(director->getOpenGLView(), nullptr);
    EXPECT_TRUE(director->getWinSize().equals(CCSizeZero));
    director->purgeDirector();
}

}  // namespace
}  // namespace engine

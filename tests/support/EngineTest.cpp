// The leak-checking engine fixture.
#include "EngineTest.h"

#include "CCObject.h"
#include "CCPoolManager.h"
#include "ccContentScale.h"

namespace engine::test {

void EngineTest::SetUp() {
    CCPoolManager::purgePoolManager();
    liveAtStart_ = detail::liveObjectCount();
    contentScaleAtStart_ = detail::contentScaleFactor();
}

void EngineTest::TearDown() {
    // A test that changed the content scale leaves it as it found it.
    detail::setContentScaleFactor(contentScaleAtStart_);
    CCPoolManager::purgePoolManager();
    EXPECT_EQ(detail::liveObjectCount(), liveAtStart_) << "objects made by the test are still alive";
}

void EngineTest::drainPool() {
    CCPoolManager::sharedPoolManager()->pop();
}

}  // namespace engine::test

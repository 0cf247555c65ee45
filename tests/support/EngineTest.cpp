// The leak-checking engine fixture.
#include "EngineTest.h"

#include "CCObject.h"
#include "CCPoolManager.h"

namespace engine::test {

void EngineTest::SetUp() {
    CCPoolManager::purgePoolManager();
    liveAtStart_ = detail::liveObjectCount();
}

void EngineTest::TearDown() {
    CCPoolManager::purgePoolManager();
    EXPECT_EQ(detail::liveObjectCount(), liveAtStart_) << "objects made by the test are still alive";
}

void EngineTest::drainPool() {
    CCPoolManager::sharedPoolManager()->pop();
}

}  // namespace engine::test

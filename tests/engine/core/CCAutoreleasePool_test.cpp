// The autorelease pool and the pool stack: one release per autorelease at drain, pools that come
// and go, and objects that die while still registered.
#include "CCAutoreleasePool.h"
#include "CCArray.h"
#include "CCPoolManager.h"
#include "EngineTest.h"

#include <gtest/gtest.h>

#include <vector>

using namespace engine;

namespace {

class CCAutoreleasePoolTest : public engine::test::EngineTest {};

// Records the order in which instances are destroyed.
class Tracked : public CCObject {
public:
    Tracked(std::vector<int>* log, int tag) : log_(log), tag_(tag) {}
    ~Tracked() override { log_->push_back(tag_); }

private:
    std::vector<int>* log_;
    int tag_;
};

}  // namespace

TEST_F(CCAutoreleasePoolTest, AutoreleaseWithoutPoolPushesOneAndKeepsTheCount) {
    auto* manager = CCPoolManager::sharedPoolManager();
    EXPECT_EQ(manager->getCurrentPool(), nullptr);
    CCObject* obj = new CCObject();
    EXPECT_EQ(obj->autorelease(), obj);
    ASSERT_NE(manager->getCurrentPool(), nullptr);
    EXPECT_EQ(manager->getPoolCount(), 1u);
    // The pool now holds the caller's reference: the count is unchanged.
    EXPECT_EQ(obj->retainCount(), 1u);
    EXPECT_EQ(obj->autoreleaseCount(), 1u);
    EXPECT_TRUE(manager->getCurrentPool()->getManagedObjects()->containsObject(obj));
}

TEST_F(CCAutoreleasePoolTest, PopDeletesUnretainedAndKeepsRetained) {
    std::vector<int> destroyed;
    auto* loose = new Tracked(&destroyed, 1);
    auto* kept = new Tracked(&destroyed, 2);
    loose->autorelease();
    kept->autorelease();
    kept->retain();

    CCPoolManager::sharedPoolManager()->pop();
    EXPECT_EQ(destroyed, std::vector<int>{1});
    EXPECT_EQ(kept->retainCount(), 1u);
    EXPECT_EQ(kept->autoreleaseCount(), 0u);
    EXPECT_EQ(CCPoolManager::sharedPoolManager()->getCurrentPool()->getManagedObjects()->count(), 0u);
    kept->release();
    EXPECT_EQ(destroyed, (std::vector<int>{1, 2}));
}

TEST_F(CCAutoreleasePoolTest, EachAutoreleaseIsOneReleaseAtDrain) {
    std::vector<int> destroyed;
    auto* obj = new Tracked(&destroyed, 1);
    obj->retain();
    obj->retain();  // three references
    obj->autorelease();
    obj->autorelease();
    obj->autorelease();
    EXPECT_EQ(obj->retainCount(), 3u);
    EXPECT_EQ(obj->autoreleaseCount(), 3u);
    EXPECT_EQ(CCPoolManager::sharedPoolManager()->getCurrentPool()->getManagedObjects()->count(), 3u);

    CCPoolManager::sharedPoolManager()->pop();
    EXPECT_EQ(destroyed, std::vector<int>{1});
}

TEST_F(CCAutoreleasePoolTest, ClearReleasesLastRegisteredFirst) {
    std::vector<int> destroyed;
    for (int tag = 1; tag <= 3; ++tag) {
        (new Tracked(&destroyed, tag))->autorelease();
    }
    CCPoolManager::sharedPoolManager()->pop();
    EXPECT_EQ(destroyed, (std::vector<int>{3, 2, 1}));
}

TEST_F(CCAutoreleasePoolTest, PopKeepsTheLastPoolAndRemovesUpperOnes) {
    auto* manager = CCPoolManager::sharedPoolManager();
    manager->push();
    CCAutoreleasePool* bottom = manager->getCurrentPool();
    manager->push();
    CCAutoreleasePool* top = manager->getCurrentPool();
    ASSERT_NE(bottom, top);
    EXPECT_EQ(manager->getPoolCount(), 2u);

    std::vector<int> destroyed;
    (new Tracked(&destroyed, 1))->autorelease();  // into the top pool
    manager->pop();
    EXPECT_EQ(destroyed, std::vector<int>{1});
    EXPECT_EQ(manager->getPoolCount(), 1u);
    EXPECT_EQ(manager->getCurrentPool(), bottom);

    (new Tracked(&destroyed, 2))->autorelease();
    manager->pop();
    EXPECT_EQ(destroyed, (std::vector<int>{1, 2}));
    EXPECT_EQ(manager->getPoolCount(), 1u);
    EXPECT_EQ(manager->getCurrentPool(), bottom);
}

TEST_F(CCAutoreleasePoolTest, PopWithoutPoolDoesNothing) {
    auto* manager = CCPoolManager::sharedPoolManager();
    manager->pop();
    EXPECT_EQ(manager->getCurrentPool(), nullptr);
    EXPECT_EQ(manager->getPoolCount(), 0u);
}

TEST_F(CCAutoreleasePoolTest, ObjectDeletedWhileRegisteredLeavesNoEntry) {
    CCObject* other = new CCObject();
    other->autorelease();
    CCObject* obj = new CCObject();
    obj->retain();
    obj->autorelease();
    obj->autorelease();  // the pool now holds both references
    CCArray* managed = CCPoolManager::sharedPoolManager()->getCurrentPool()->getManagedObjects();
    ASSERT_EQ(managed->count(), 3u);

    // Dropping the pool's references by hand destroys the object while it is still registered.
    obj->release();
    obj->release();
    EXPECT_EQ(managed->count(), 1u);
    EXPECT_EQ(managed->objectAtIndex(0), other);
    CCPoolManager::sharedPoolManager()->pop();
}

TEST_F(CCAutoreleasePoolTest, PurgeDrainsEveryPoolAndAFreshManagerFollows) {
    std::vector<int> destroyed;
    auto* manager = CCPoolManager::sharedPoolManager();
    manager->push();
    (new Tracked(&destroyed, 1))->autorelease();
    manager->push();
    (new Tracked(&destroyed, 2))->autorelease();

    CCPoolManager::purgePoolManager();
    EXPECT_EQ(destroyed.size(), 2u);

    // The next autorelease makes a new manager with its own first pool.
    (new Tracked(&destroyed, 3))->autorelease();
    EXPECT_EQ(CCPoolManager::sharedPoolManager()->getPoolCount(), 1u);
    CCPoolManager::sharedPoolManager()->pop();
    EXPECT_EQ(destroyed.size(), 3u);
}

TEST_F(CCAutoreleasePoolTest, ReleasingDuringDrainDoesNotDoubleRelease) {
    // An object whose destructor releases another object of the same pool: the pool's own
    // reference to the second object is still given back exactly once.
    struct Holder : CCObject {
        CCObject* held = nullptr;
        ~Holder() override { held->release(); }
    };
    CCObject* held = new CCObject();
    held->autorelease();
    held->retain();  // the holder's reference
    auto* holder = new Holder();
    holder->held = held;
    holder->autorelease();
    CCPoolManager::sharedPoolManager()->pop();
    // Nothing is left: the fixture checks that every object is gone.
}

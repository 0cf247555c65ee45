// The address-ordered set: membership, ownership of members and copies that share members.
#include "CCSet.h"
#include "EngineTest.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

using namespace engine;

namespace {

// Fixture taken from EngineTest, which supplies drainPool() for the autoreleased sets made by
// create().
class CCSetTest : public engine::test::EngineTest {};

}  // namespace

TEST_F(CCSetTest, MembersAreRetainedAndReleasedOnce) {
    CCObject* a = new CCObject();
    CCObject* b = new CCObject();
    CCSet* set = new CCSet();
    set->addObject(a);
    set->addObject(b);
    EXPECT_EQ(set->count(), 2);
    // Count of 2: the creator's reference plus the one the set took in addObject.
    EXPECT_EQ(a->retainCount(), 2u);
    EXPECT_TRUE(set->containsObject(a));

    set->removeObject(a);
    EXPECT_EQ(a->retainCount(), 1u);
    EXPECT_FALSE(set->containsObject(a));
    EXPECT_EQ(set->count(), 1);

    // Releasing the set drops its reference to each remaining member exactly once. b falls back to
    // 1, and the test then releases both objects.
    set->release();
    EXPECT_EQ(b->retainCount(), 1u);
    a->release();
    b->release();
}

TEST_F(CCSetTest, IterationAndAnyObjectFollowAddresses) {
    CCObject* objs[4];
    for (auto& o : objs) {
        o = new CCObject();
    }
    CCSet* set = CCSet::create();
    // Objects are added out of order; the walk still has to follow ascending addresses.
    for (CCObject* o : {objs[2], objs[0], objs[3], objs[1]}) {
        set->addObject(o);
    }
    std::vector<CCObject*> sorted(objs, objs + 4);
    std::sort(sorted.begin(), sorted.end());
    std::vector<CCObject*> walked(set->begin(), set->end());
    EXPECT_EQ(walked, sorted);
    // anyObject gives the member with the lowest address, and null for an empty set.
    EXPECT_EQ(set->anyObject(), sorted.front());
    EXPECT_EQ(CCSet::create()->anyObject(), nullptr);
    for (CCObject* o : objs) {
        o->release();
    }
    drainPool();
}

TEST_F(CCSetTest, CopySharesMembers) {
    CCObject* a = new CCObject();
    CCSet* set = CCSet::create();
    set->addObject(a);
    // copy() gives a new set owned by the caller (count 1, not in the pool). It retains each
    // shared member again, so a is held by its creator, the original and the copy: 3.
    CCSet* copy = set->copy();
    EXPECT_EQ(copy->retainCount(), 1u);
    EXPECT_EQ(copy->autoreleaseCount(), 0u);
    EXPECT_TRUE(copy->containsObject(a));
    EXPECT_EQ(a->retainCount(), 3u);
    copy->release();
    EXPECT_EQ(a->retainCount(), 2u);
    a->release();
    drainPool();
}

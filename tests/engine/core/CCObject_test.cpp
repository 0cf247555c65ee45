// Reference counts, ids, identity and the copy protocol of the root object.
#include "CCObject.h"
#include "CCScriptSupport.h"
#include "EngineTest.h"

#include <gtest/gtest.h>

using namespace engine;

namespace {

// Gives each test the engine environment from EngineTest.
class CCObjectTest : public engine::test::EngineTest {};

// Counts its own destruction, so tests can see exactly when the last reference goes.
class Tracked : public CCObject {
public:
    // The destructor bumps a counter the test owns, so deletion can be seen without touching the
    // freed object.
    explicit Tracked(int* destroyed) : destroyed_(destroyed) {}
    ~Tracked() override { ++*destroyed_; }

private:
    // Points at the test's counter; not owned.
    int* destroyed_;
};

// A script engine that records which objects it was told about.
class RecordingScriptEngine : public CCScriptEngineProtocol {
public:
    // Stores the m_uID of each object it is told about in a vector the caller owns. It keeps the
    // id rather than the pointer, since the object is being destroyed.
    explicit RecordingScriptEngine(ccScriptType type, std::vector<unsigned int>* removed)
        : type_(type), removed_(removed) {}
    ccScriptType getScriptType() override { return type_; }
    void removeScriptObjectByCCObject(CCObject* pObj) override { removed_->push_back(pObj->m_uID); }
    void removeScriptHandler(int) override {}

private:
    ccScriptType type_;
    std::vector<unsigned int>* removed_;
};

}  // namespace

// Objects created back to back get consecutive ids. A new object starts with one reference, no
// autorelease and script id 0.
TEST_F(CCObjectTest, NewObjectHoldsOneReferenceAndConsecutiveIds) {
    CCObject* a = new CCObject();
    CCObject* b = new CCObject();
    EXPECT_EQ(a->retainCount(), 1u);
    EXPECT_EQ(a->autoreleaseCount(), 0u);
    EXPECT_EQ(a->m_nScriptObjectID, 0);
    EXPECT_EQ(b->m_uID, a->m_uID + 1);
    a->release();
    b->release();
}

// The first release only lowers the count to 1. The second deletes, and obj must not be used after
// it.
TEST_F(CCObjectTest, ReleaseDeletesAtZeroOnly) {
    int destroyed = 0;
    auto* obj = new Tracked(&destroyed);
    obj->retain();
    EXPECT_EQ(obj->retainCount(), 2u);
    obj->release();
    EXPECT_EQ(destroyed, 0);
    EXPECT_EQ(obj->retainCount(), 1u);
    obj->release();
    EXPECT_EQ(destroyed, 1);
}

TEST_F(CCObjectTest, IsEqualIsIdentity) {
    CCObject* a = new CCObject();
    CCObject* b = new CCObject();
    EXPECT_TRUE(a->isEqual(a));
    EXPECT_FALSE(a->isEqual(b));
    EXPECT_FALSE(a->isEqual(nullptr));
    a->release();
    b->release();
}

// The base class copies to null, with or without a zone.
TEST_F(CCObjectTest, ClassWithoutCopySupportCopiesToNull) {
    CCObject* a = new CCObject();
    EXPECT_EQ(a->copy(), nullptr);
    CCZone zone(a);
    EXPECT_EQ(a->copyWithZone(&zone), nullptr);
    a->release();
}

TEST_F(CCObjectTest, ZoneDefaultsToNoObject) {
    CCZone zone;
    EXPECT_EQ(zone.m_pCopyObject, nullptr);
}

// A handlers-type engine hears only of the object given a nonzero script id (7). A tracks-objects
// engine hears of every object.
TEST_F(CCObjectTest, ScriptEngineHearsOfDestroyedObjectsOnlyWhenItTracksThemOrOneIsBound) {
    std::vector<unsigned int> removed;
    auto* manager = CCScriptEngineManager::sharedManager();
    ASSERT_EQ(manager->getScriptEngine(), nullptr);

    manager->setScriptEngine(new RecordingScriptEngine(kScriptTypeHandlers, &removed));
    CCObject* plain = new CCObject();
    CCObject* bound = new CCObject();
    bound->m_nScriptObjectID = 7;
    const unsigned int boundId = bound->m_uID;
    plain->release();
    bound->release();
    EXPECT_EQ(removed, std::vector<unsigned int>{boundId});

    removed.clear();
    manager->setScriptEngine(new RecordingScriptEngine(kScriptTypeTracksObjects, &removed));
    CCObject* tracked = new CCObject();
    const unsigned int trackedId = tracked->m_uID;
    tracked->release();
    EXPECT_EQ(removed, std::vector<unsigned int>{trackedId});

    // After the purge the manager has no engine, so later tests start without one.
    CCScriptEngineManager::purgeSharedManager();
    EXPECT_EQ(CCScriptEngineManager::sharedManager()->getScriptEngine(), nullptr);
}

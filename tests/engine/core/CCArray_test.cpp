// The object array: factories, ownership of elements, order, replacement and deep copies.
#include "CCArray.h"
#include "CCSet.h"
#include "CCString.h"
#include "EngineTest.h"
#include "LogCapture.h"
#include "ccMacros.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace engine;

namespace {

class CCArrayTest : public engine::test::EngineTest {};

// Each element is read as a CCString, so this helper is only used on arrays of strings.
std::vector<std::string> texts(CCArray* arr) {
    std::vector<std::string> out;
    CCObject* obj = nullptr;
    CCARRAY_FOREACH(arr, obj) {
        out.push_back(static_cast<CCString*>(obj)->getCString());
    }
    return out;
}

}  // namespace

TEST_F(CCArrayTest, FactoriesAutoreleaseAndRetainElements) {
    CCString* a = CCString::create("a");
    CCString* b = CCString::create("b");
    // The variadic factory stops at the nullptr sentinel.
    CCArray* arr = CCArray::create(a, b, nullptr);
    ASSERT_NE(arr, nullptr);
    EXPECT_EQ(arr->count(), 2u);
    EXPECT_EQ(arr->retainCount(), 1u);
    EXPECT_EQ(arr->autoreleaseCount(), 1u);
    EXPECT_EQ(a->retainCount(), 2u);  // the pool's and the array's
    EXPECT_EQ(texts(arr), (std::vector<std::string>{"a", "b"}));

    // A null first element means an empty argument list, and the factory then returns null.
    EXPECT_EQ(CCArray::create(nullptr, nullptr), nullptr);
    EXPECT_EQ(CCArray::create()->count(), 0u);
    EXPECT_EQ(CCArray::createWithCapacity(7)->capacity(), 7u);
    // A capacity of 0 is raised to 1.
    EXPECT_EQ(CCArray::createWithCapacity(0)->capacity(), 1u);
    drainPool();
}

TEST_F(CCArrayTest, QueriesOnEmptyAndAbsent) {
    CCArray* arr = CCArray::create();
    CCObject* absent = CCString::create("x");
    EXPECT_EQ(arr->lastObject(), nullptr);
    // An absent object gives CC_INVALID_INDEX rather than a valid position.
    EXPECT_EQ(arr->indexOfObject(absent), CC_INVALID_INDEX);
    EXPECT_FALSE(arr->containsObject(absent));
    arr->addObject(absent);
    EXPECT_EQ(arr->lastObject(), absent);
    EXPECT_TRUE(arr->containsObject(absent));
    drainPool();
}

TEST_F(CCArrayTest, RemovalsKeepInsertionOrder) {
    CCArray* arr = CCArray::create();
    CCString* items[5];
    for (int i = 0; i < 5; ++i) {
        items[i] = CCString::create(std::string(1, static_cast<char>('a' + i)));
        arr->addObject(items[i]);
    }
    // Starting from a b c d e: dropping index 0 leaves b c d e, removing c leaves b d e, and
    // inserting a at 1 gives b a d e.
    arr->removeObjectAtIndex(0);
    arr->removeObject(items[2]);
    arr->insertObject(items[0], 1);
    EXPECT_EQ(texts(arr), (std::vector<std::string>{"b", "a", "d", "e"}));
    arr->removeObjectAtIndex(arr->count() - 1);
    EXPECT_EQ(texts(arr), (std::vector<std::string>{"b", "a", "d"}));

    // Without the release flag the element keeps the array's reference.
    const unsigned int before = items[3]->retainCount();
    arr->removeObject(items[3], false);
    EXPECT_EQ(items[3]->retainCount(), before);
    // The reference the array kept is now this test's, so it is released here.
    items[3]->release();
    drainPool();
}

TEST_F(CCArrayTest, ReplaceKeepsCountAndReleasesTheOldElement) {
    CCArray* arr = CCArray::create();
    CCString* old = new CCString("old");
    arr->addObject(CCString::create("first"));
    arr->addObject(old);
    arr->addObject(CCString::create("last"));
    CCString* fresh = new CCString("new");
    arr->replaceObjectAtIndex(1, fresh);
    EXPECT_EQ(arr->count(), 3u);
    // old started at 1 from new and went to 2 in the array; replacing it gives back the array's
    // reference, while fresh gains one.
    EXPECT_EQ(old->retainCount(), 1u);
    EXPECT_EQ(fresh->retainCount(), 2u);
    EXPECT_EQ(texts(arr), (std::vector<std::string>{"first", "new", "last"}));
    old->release();
    fresh->release();
    drainPool();
}

TEST_F(CCArrayTest, InitWithCapacityDropsCurrentElements) {
    CCArray* arr = new CCArray();
    CCString* s = new CCString("s");
    arr->addObject(s);
    // Re-initialising a used array releases its elements, so s drops back to the single reference
    // from new.
    EXPECT_TRUE(arr->initWithCapacity(3));
    EXPECT_EQ(arr->count(), 0u);
    EXPECT_EQ(arr->capacity(), 3u);
    EXPECT_EQ(s->retainCount(), 1u);
    s->release();
    arr->release();
}

TEST_F(CCArrayTest, RemoveAllReleasesFromTheLast) {
    std::vector<unsigned int> order;
    struct Tracked : CCObject {
        std::vector<unsigned int>* log;
        // Each object logs its id when destroyed, which records the order in which the array lets
        // them go.
        ~Tracked() override { log->push_back(m_uID); }
    };
    CCArray* arr = new CCArray();
    std::vector<unsigned int> ids;
    for (int i = 0; i < 3; ++i) {
        auto* t = new Tracked();
        t->log = &order;
        // Ids are put in front, so the expected list runs from the last object added to the first.
        ids.insert(ids.begin(), t->m_uID);
        arr->addObject(t);
        // After this release the array is the only owner, so removeAllObjects destroys each object
        // in turn.
        t->release();
    }
    arr->removeAllObjects();
    EXPECT_EQ(order, ids);
    arr->release();
}

TEST_F(CCArrayTest, CopyIsDeepAndOwnedByTheCaller) {
    CCArray* src = CCArray::create(CCString::create("a"), CCString::create("b"), nullptr);
    auto* copy = static_cast<CCArray*>(src->copy());
    // The copy is owned by the caller: one reference and never autoreleased, unlike
    // createWithArray's result.
    EXPECT_EQ(copy->retainCount(), 1u);
    EXPECT_EQ(copy->autoreleaseCount(), 0u);
    ASSERT_EQ(copy->count(), src->count());
    for (unsigned int i = 0; i < src->count(); ++i) {
        EXPECT_NE(copy->objectAtIndex(i), src->objectAtIndex(i));
        EXPECT_TRUE(copy->objectAtIndex(i)->isEqual(src->objectAtIndex(i)));
        // Elements are copies equal to the source ones but separate objects, and only the copy
        // holds them.
        EXPECT_EQ(copy->objectAtIndex(i)->retainCount(), 1u);  // only the copy holds it
    }
    copy->release();

    CCArray* viaFactory = CCArray::createWithArray(src);
    EXPECT_EQ(viaFactory->autoreleaseCount(), 1u);
    EXPECT_EQ(texts(viaFactory), texts(src));

    auto* emptyCopy = static_cast<CCArray*>(CCArray::create()->copy());
    EXPECT_EQ(emptyCopy->count(), 0u);
    EXPECT_EQ(emptyCopy->capacity(), 1u);
    emptyCopy->release();
    drainPool();
}

TEST_F(CCArrayTest, CopySkipsElementsThatCannotBeCopied) {
    CCArray* src = CCArray::create();
    src->addObject(CCString::create("a"));
    // The set's copy is null; it is left out with a log naming index 1, and the other elements
    // keep their order.
    src->addObject(CCSet::create());  // a set has no copyWithZone: its copy is null
    src->addObject(CCString::create("c"));
    engine::test::LogCapture log;
    auto* copy = static_cast<CCArray*>(src->copy());
    ASSERT_EQ(copy->count(), 2u);
    EXPECT_EQ(texts(copy), (std::vector<std::string>{"a", "c"}));
    EXPECT_TRUE(log.contains("CCArray::copyWithZone: element 1")) << log.joined();
    copy->release();
    drainPool();
}

TEST_F(CCArrayTest, ForeachMacrosWalkBothWays) {
    CCArray* arr = CCArray::create(CCString::create("a"), CCString::create("b"), CCString::create("c"), nullptr);
    std::string forward;
    std::string backward;
    CCObject* obj = nullptr;
    CCARRAY_FOREACH(arr, obj) {
        forward += static_cast<CCString*>(obj)->getCString();
    }
    CCARRAY_FOREACH_REVERSE(arr, obj) {
        backward += static_cast<CCString*>(obj)->getCString();
    }
    EXPECT_EQ(forward, "abc");
    EXPECT_EQ(backward, "cba");
    CCArray* none = nullptr;
    int visits = 0;
    // A null array and an empty one are both walked without a single visit.
    CCARRAY_FOREACH(none, obj) {
        ++visits;
    }
    CCARRAY_FOREACH(CCArray::create(), obj) {
        ++visits;
    }
    EXPECT_EQ(visits, 0);
    drainPool();
}

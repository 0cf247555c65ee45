// The plain arrays beneath the containers: growth by doubling, order through removals, and the
// retain/release rules of the object array.
#include "ccPlainArray.h"
#include "CCObject.h"
#include "EngineTest.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

using namespace engine;

namespace {

class ccPlainArrayTest : public engine::test::EngineTest {};

// Each instance appends its tag to the shared log when destroyed. The log shows which objects died
// and in what order.
class Tracked : public CCObject {
public:
    Tracked(std::vector<int>* log, int tag) : log_(log), tag_(tag) {}
    ~Tracked() override { log_->push_back(tag_); }

private:
    std::vector<int>* log_;
    int tag_;
};

// This stores an integer directly as a pointer for the value arrays.
void* value(intptr_t v) {
    return reinterpret_cast<void*>(v);
}

// This reads only the first num slots, which are the live ones.
std::vector<intptr_t> values(const ccValueArray* arr) {
    std::vector<intptr_t> out;
    for (unsigned int i = 0; i < arr->num; ++i) {
        out.push_back(reinterpret_cast<intptr_t>(arr->arr[i]));
    }
    return out;
}

}  // namespace

TEST_F(ccPlainArrayTest, ZeroCapacityBecomesOneAndGrowsByDoubling) {
    ccArray* arr = ccArrayNew(0);
    EXPECT_EQ(arr->max, 1u);
    EXPECT_EQ(arr->num, 0u);
    CCObject* objs[3] = {new CCObject(), new CCObject(), new CCObject()};
    const unsigned int expectedMax[3] = {1, 2, 4};
    // The first append fits the single slot, the second doubles the capacity to 2 and the third to
    // 4. Each append retains, so each count is 2: one from creation and one from the array.
    for (int i = 0; i < 3; ++i) {
        ccArrayAppendObjectWithResize(arr, objs[i]);
        EXPECT_EQ(arr->max, expectedMax[i]) << "after appending element " << i;
        EXPECT_EQ(objs[i]->retainCount(), 2u);
    }
    ccArrayEnsureExtraCapacity(arr, 6);  // 3 + 6 needs 16
    EXPECT_EQ(arr->max, 16u);
    ccArrayFree(arr);
    // ccArrayFree releases every element and sets the caller's pointer to null.
    EXPECT_EQ(arr, nullptr);
    for (CCObject* o : objs) {
        EXPECT_EQ(o->retainCount(), 1u);
        o->release();
    }
    ccArray* none = nullptr;
    ccArrayFree(none);  // nothing for null
}

TEST_F(ccPlainArrayTest, IndexOfAbsentObjectIsAllBitsSet) {
    ccArray* arr = ccArrayNew(2);
    CCObject* in = new CCObject();
    CCObject* out = new CCObject();
    ccArrayAppendObject(arr, in);
    ccArrayAppendObject(arr, in);
    // The same object appended twice reports the index of its first occurrence.
    EXPECT_EQ(ccArrayGetIndexOfObject(arr, in), 0u);
    // An absent object gives the largest unsigned int rather than a separate flag.
    EXPECT_EQ(ccArrayGetIndexOfObject(arr, out), 0xFFFFFFFFu);
    EXPECT_FALSE(ccArrayContainsObject(arr, out));
    // Removing takes the first occurrence only.
    ccArrayRemoveObject(arr, in);
    EXPECT_EQ(arr->num, 1u);
    // Removal released one of the array's two retains, leaving creation plus the remaining entry.
    EXPECT_EQ(in->retainCount(), 2u);
    ccArrayRemoveObject(arr, out);  // absent: nothing happens
    EXPECT_EQ(arr->num, 1u);
    ccArrayFree(arr);
    in->release();
    out->release();
}

TEST_F(ccPlainArrayTest, RemovalKeepsOrderAndHonoursTheReleaseFlag) {
    std::vector<int> destroyed;
    ccArray* arr = ccArrayNew(4);
    Tracked* t[4];
    for (int i = 0; i < 4; ++i) {
        t[i] = new Tracked(&destroyed, i);
        ccArrayAppendObject(arr, t[i]);
        t[i]->release();  // the array holds the only reference
    }
    // The first element goes and its only reference is released, which destroys t[0]. The
    // remaining elements move down one slot.
    ccArrayRemoveObjectAtIndex(arr, 0);
    EXPECT_EQ(destroyed, std::vector<int>{0});
    ASSERT_EQ(arr->num, 3u);
    EXPECT_EQ(arr->arr[0], t[1]);
    EXPECT_EQ(arr->arr[1], t[2]);
    EXPECT_EQ(arr->arr[2], t[3]);

    // Without releasing, the caller takes the reference over.
    ccArrayRemoveObjectAtIndex(arr, 2, false);
    EXPECT_EQ(arr->num, 2u);
    EXPECT_EQ(t[3]->retainCount(), 1u);
    t[3]->release();

    // The remaining t[1] and t[2] are released; tag 3 in the log comes from the manual release
    // above.
    ccArrayRemoveAllObjects(arr);
    EXPECT_EQ(destroyed, (std::vector<int>{0, 3, 2, 1}));  // the rest from the last to the first
    EXPECT_EQ(arr->max, 4u);                               // capacity kept
    ccArrayFree(arr);
}

TEST_F(ccPlainArrayTest, InsertShiftsTheTail) {
    ccArray* arr = ccArrayNew(1);
    CCObject* a = new CCObject();
    CCObject* b = new CCObject();
    CCObject* c = new CCObject();
    ccArrayInsertObjectAtIndex(arr, a, 0);
    // Inserting at index num appends, and a capacity of 1 must grow here.
    ccArrayInsertObjectAtIndex(arr, c, 1);  // at the end
    ccArrayInsertObjectAtIndex(arr, b, 1);  // in the middle
    ASSERT_EQ(arr->num, 3u);
    EXPECT_EQ(arr->arr[0], a);
    EXPECT_EQ(arr->arr[1], b);
    EXPECT_EQ(arr->arr[2], c);
    // Insertion retains, like append does.
    EXPECT_EQ(b->retainCount(), 2u);
    ccArrayFree(arr);
    a->release();
    b->release();
    c->release();
}

TEST_F(ccPlainArrayTest, ValueArrayGrowthRules) {
    // Insert doubles first when one slot is left: capacity 2 holding one value becomes 4.
    ccValueArray* arr = ccValueArrayNew(2);
    ccValueArrayAppendValue(arr, value(10));
    EXPECT_EQ(arr->max, 2u);
    // Inserting at 0 shifts 10 to index 1.
    ccValueArrayInsertValueAtIndex(arr, value(5), 0);
    EXPECT_EQ(arr->max, 4u);
    EXPECT_EQ(values(arr), (std::vector<intptr_t>{5, 10}));

    // Append doubles after the store once the array is full.
    ccValueArrayAppendValue(arr, value(20));
    EXPECT_EQ(arr->max, 4u);
    ccValueArrayAppendValue(arr, value(30));
    // Storing the fourth value filled the array, so append doubled the capacity to 8 afterwards.
    EXPECT_EQ(arr->max, 8u);
    EXPECT_EQ(values(arr), (std::vector<intptr_t>{5, 10, 20, 30}));

    ccValueArrayFree(arr);
    // As with the object array, freeing sets the caller's pointer to null.
    EXPECT_EQ(arr, nullptr);
    ccValueArray* zero = ccValueArrayNew(0);
    // A requested capacity of 0 becomes 1 here as well.
    EXPECT_EQ(zero->max, 1u);
    ccValueArrayFree(zero);
}

TEST_F(ccPlainArrayTest, ValueArrayRemovalAndSearch) {
    ccValueArray* arr = ccValueArrayNew(1);
    for (intptr_t v : {1, 2, 3, 2}) {
        ccValueArrayAppendValue(arr, value(v));
    }
    EXPECT_TRUE(ccValueArrayContainsValue(arr, value(3)));
    EXPECT_FALSE(ccValueArrayContainsValue(arr, value(4)));
    // Of the two 2s, only the one at index 1 goes.
    ccValueArrayRemoveValue(arr, value(2));  // first occurrence only
    EXPECT_EQ(values(arr), (std::vector<intptr_t>{1, 3, 2}));
    ccValueArrayRemoveValue(arr, value(9));  // absent
    EXPECT_EQ(values(arr), (std::vector<intptr_t>{1, 3, 2}));
    ccValueArrayRemoveValueAtIndex(arr, 2);  // the last: nothing moves
    EXPECT_EQ(values(arr), (std::vector<intptr_t>{1, 3}));
    ccValueArrayRemoveAllValues(arr);
    EXPECT_EQ(arr->num, 0u);
    ccValueArrayFree(arr);
}

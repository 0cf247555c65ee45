// The small value classes a scene file is decoded into: boxed values, byte blocks and the
// placeholder of a nested file.
#include "CCBValue.h"

#include "CCBFile.h"
#include "CCData.h"
#include "EngineTest.h"
#include "NodeTest.h"

#include <gtest/gtest.h>

#include <climits>
#include <cmath>

namespace engine::extension {
namespace {

// A plain engine fixture; the values below are autoreleased, so the test drains the pool itself
// once it is done with them.
class CCBValueTest : public engine::test::EngineTest {};

// Each case gives the value every getter must report. Worked conversions: Int 300 keeps its low 8
// bits as a byte, 300 - 256 = 44; Float -2.75 truncates toward zero to -2, whose low byte is 254;
// Int -1 gives byte 255. getBoolValue is true only when the int form is exactly 1, so 7, -1 and
// 2.75 all read false.
TEST_F(CCBValueTest, EachTypeAnswersEveryGetter) {
    struct Case {
        CCBValue* value;
        CCBValueType type;
        int asInt;
        float asFloat;
        bool asBool;
        unsigned char asByte;
    } const cases[] = {
        {CCBValue::create(7), CCBValueType::Int, 7, 7.0f, false, 7},
        {CCBValue::create(1), CCBValueType::Int, 1, 1.0f, true, 1},
        {CCBValue::create(-1), CCBValueType::Int, -1, -1.0f, false, 255},    // true only for exactly 1
        {CCBValue::create(300), CCBValueType::Int, 300, 300.0f, false, 44},  // low 8 bits
        {CCBValue::create(2.75f), CCBValueType::Float, 2, 2.75f, false, 2},
        {CCBValue::create(-2.75f), CCBValueType::Float, -2, -2.75f, false, 254},
        {CCBValue::create(true), CCBValueType::Bool, 1, 1.0f, true, 1},
        {CCBValue::create(false), CCBValueType::Bool, 0, 0.0f, false, 0},
        {CCBValue::create(static_cast<unsigned char>(200)), CCBValueType::UnsignedChar, 200, 200.0f, false, 200},
    };
    for (const Case& c : cases) {
        // Failures are labelled by the float form, the one getter every case answers with a
        // number.
        SCOPED_TRACE(testing::Message() << "value " << c.asFloat);
        EXPECT_EQ(c.value->getType(), c.type);
        EXPECT_EQ(c.value->getIntValue(), c.asInt);
        EXPECT_FLOAT_EQ(c.value->getFloatValue(), c.asFloat);
        EXPECT_EQ(c.value->getBoolValue(), c.asBool);
        EXPECT_EQ(c.value->getByteValue(), c.asByte);
        // Each factory call leaves exactly one pending autorelease, the one reference drainPool
        // gives back at the end.
        EXPECT_EQ(c.value->autoreleaseCount(), 1u);
    }
    CCBValue* text = CCBValue::create("Level 1");
    EXPECT_EQ(text->getType(), CCBValueType::String);
    EXPECT_STREQ(text->getStringValue(), "Level 1");
    // A null string comes back as the empty string, not as a null pointer.
    EXPECT_STREQ(CCBValue::create(static_cast<const char*>(nullptr))->getStringValue(), "");

    // Floats beyond the int range are held to it instead of converting out of range.
    EXPECT_EQ(CCBValue::create(1e20f)->getIntValue(), INT_MAX);
    EXPECT_EQ(CCBValue::create(-1e20f)->getIntValue(), INT_MIN);
    // NaN has no int to be held to, and reads as 0.
    EXPECT_EQ(CCBValue::create(std::nanf(""))->getIntValue(), 0);
    drainPool();
}

TEST_F(CCBValueTest, DataOwnsACopyOfItsBytes) {
    unsigned char source[] = {1, 2, 3};
    // The constructor copies the bytes, so the write to source that follows must not show through
    // getBytes.
    CCData* data = new CCData(source, sizeof source);
    source[0] = 9;
    ASSERT_EQ(data->getSize(), 3u);
    EXPECT_EQ(data->getBytes()[0], 1);
    EXPECT_NE(data->getBytes(), source);
    data->release();

    // A null pointer with a nonzero length gives an empty block (size 0, no bytes), never 5 bytes
    // read from null.
    CCData* empty = new CCData(nullptr, 5);
    EXPECT_EQ(empty->getSize(), 0u);
    EXPECT_EQ(empty->getBytes(), nullptr);
    empty->release();
}

class CCBFileTest : public test::NodeTest {};

// setCCBFileNode retains the node it is given and releases the one it held. Each node starts at 1
// from create, so a held node counts 2.
TEST_F(CCBFileTest, PlaceholderHoldsOneSubGraphAtATime) {
    CCBFile* placeholder = CCBFile::create();
    ASSERT_NE(placeholder, nullptr);
    EXPECT_EQ(placeholder->getCCBFileNode(), nullptr);
    CCNode* first = CCNode::create();
    CCNode* second = CCNode::create();
    placeholder->setCCBFileNode(first);
    placeholder->setCCBFileNode(first);
    // Setting the same node twice takes one reference, not two.
    EXPECT_EQ(first->retainCount(), 2u);
    placeholder->setCCBFileNode(second);
    EXPECT_EQ(first->retainCount(), 1u);
    EXPECT_EQ(second->retainCount(), 2u);
    placeholder->setCCBFileNode(nullptr);
    EXPECT_EQ(second->retainCount(), 1u);
    placeholder->setCCBFileNode(second);  // the placeholder goes with the pool, and its reference with it
}

}  // namespace
}  // namespace engine::extension

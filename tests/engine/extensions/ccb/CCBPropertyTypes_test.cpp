// The primitive codec of scene files in both directions, and the shared property-type table.
#include "CCBPropertyTypes.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

namespace engine::extension {
namespace {

using Bytes = std::vector<unsigned char>;

// One row of the integer table: whether the value takes the signed or unsigned path, the value
// itself, and the exact bytes that both the reader and the writer must agree on.
struct IntegerCase {
    bool isSigned;
    int value;
    Bytes bytes;
};

// The worked examples of the format, each decoded and encoded.
const IntegerCase kIntegerExamples[] = {
    {false, 0, {0x01}}, {false, 1, {0x02}}, {false, 2, {0x06}}, {false, 5, {0x0C}}, {false, 100, {0xC0, 0x14}},
    {true, 0, {0x01}},  {true, 1, {0x06}},  {true, -1, {0x02}}, {true, 2, {0x14}},  {true, -2, {0x04}},
};

// Each row is checked in both directions. The reader must yield the value and consume every byte
// without failing, and the writer must emit exactly the row's bytes, so the table pins down the
// format and not just a round trip.
TEST(CCBPrimitiveCodec, IntegerExamplesDecodeAndEncode) {
    for (const IntegerCase& c : kIntegerExamples) {
        SCOPED_TRACE(testing::Message() << (c.isSigned ? "signed " : "unsigned ") << c.value);
        CCBPrimitiveReader reader(c.bytes.data(), c.bytes.size());
        EXPECT_EQ(reader.readInt(c.isSigned), c.value);
        EXPECT_FALSE(reader.failed());
        EXPECT_TRUE(reader.atEnd());

        CCBPrimitiveWriter writer;
        if (c.isSigned) {
            writer.writeInt(c.value);
        } else {
            // Every unsigned row holds a nonnegative value, so the cast only changes the declared
            // type.
            writer.writeUnsignedInt(static_cast<uint32_t>(c.value));
        }
        EXPECT_EQ(writer.bytes(), c.bytes);
    }
}

TEST(CCBPrimitiveCodec, EveryIntegerEndsOnAByteBoundary) {
    // 06 uses three bits; the byte after it must be read whole, not from bit 3.
    const Bytes bytes = {0x06, 0xAB, 0x02, 0x01};
    CCBPrimitiveReader reader(bytes.data(), bytes.size());
    // After the first integer the reader sits at byte 1, bit 0, which is the padding rule the
    // comment above describes.
    EXPECT_EQ(reader.readInt(false), 2);
    EXPECT_EQ(reader.currentByte(), 1u);
    EXPECT_EQ(reader.currentBit(), 0);
    EXPECT_EQ(reader.readByte(), 0xAB);
    // The same byte is unsigned 1 and signed -1.
    EXPECT_EQ(reader.readInt(true), -1);
    // The lone 0x01 byte decodes to 0 on the signed path, just as it does on the unsigned path in
    // the table.
    EXPECT_EQ(reader.readInt(true), 0);
    EXPECT_FALSE(reader.failed());
}

// All extremes are written back to back into one buffer and read back in the same order. A coding
// that overran or fell short by even one bit would shift every later value. INT32_MIN and
// UINT32_MAX exercise the widest codes.
TEST(CCBPrimitiveCodec, IntegerExtremesRoundTrip) {
    const int32_t signedValues[] = {INT32_MIN, INT32_MIN + 1, -65536, -3, 3, 127, 128, 65535, INT32_MAX};
    const uint32_t unsignedValues[] = {0u, 254u, 255u, 256u, 0x7fffffffu, 0x80000000u, UINT32_MAX};
    CCBPrimitiveWriter writer;
    for (int32_t v : signedValues) writer.writeInt(v);
    for (uint32_t v : unsignedValues) writer.writeUnsignedInt(v);

    CCBPrimitiveReader reader(writer.bytes().data(), writer.bytes().size());
    for (int32_t v : signedValues) EXPECT_EQ(reader.readInt(true), v);
    for (uint32_t v : unsignedValues) EXPECT_EQ(reader.readUnsignedInt(), v);
    EXPECT_FALSE(reader.failed());
    EXPECT_TRUE(reader.atEnd());
}

// The first byte selects the coding. Types 0 to 3 stand alone. Type 4 is followed by bytes that
// match the signed integer table (0x14 is 2, 0x04 is -2). Type 5 and above are followed by four
// bytes.
TEST(CCBPrimitiveCodec, FloatTypeBytes) {
    struct Case {
        Bytes bytes;
        float value;
    } const cases[] = {
        {{0x00}, 0.0f},
        {{0x01}, 1.0f},
        {{0x02}, -1.0f},
        {{0x03}, 0.5f},
        {{0x04, 0x14}, 2.0f},
        {{0x04, 0x04}, -2.0f},
        {{0x05, 0x00, 0x00, 0x80, 0x3F}, 1.0f},
        {{0x05, 0x00, 0x00, 0xC0, 0xBF}, -1.5f},
        // Any type byte above 5 also means four bytes follow.
        {{0xC8, 0x00, 0x00, 0x20, 0x41}, 10.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "value " << c.value);
        CCBPrimitiveReader reader(c.bytes.data(), c.bytes.size());
        // Exact float equality is intended here, because each of these codings reproduces its
        // value exactly.
        EXPECT_EQ(reader.readFloat(), c.value);
        EXPECT_TRUE(reader.atEnd());
        EXPECT_FALSE(reader.failed());
    }
}

// The writer must use a one-byte type when the value fits one, then type 4 for whole numbers
// within the integer range, and four raw bytes otherwise. Each result is then read back to confirm
// the coding is lossless.
TEST(CCBPrimitiveCodec, WriterPicksTheShortestExactFloatCoding) {
    struct Case {
        float value;
        Bytes bytes;
    } const cases[] = {
        {0.0f, {0x00}},
        {1.0f, {0x01}},
        {-1.0f, {0x02}},
        {0.5f, {0x03}},
        {2.0f, {0x04, 0x14}},
        {3.0f, {0x04, 0x1C}},
        {-2.0f, {0x04, 0x04}},
        {-1.5f, {0x05, 0x00, 0x00, 0xC0, 0xBF}},
        // Negative zero would come back positive through type 0.
        {-0.0f, {0x05, 0x00, 0x00, 0x00, 0x80}},
        // Whole but beyond 32 bits: only the four bytes keep it.
        {1e10f, {0x05, 0xF9, 0x02, 0x15, 0x50}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "value " << c.value);
        CCBPrimitiveWriter writer;
        writer.writeFloat(c.value);
        EXPECT_EQ(writer.bytes(), c.bytes);

        CCBPrimitiveReader reader(writer.bytes().data(), writer.bytes().size());
        const float back = reader.readFloat();
        // The bit patterns are compared with memcmp rather than ==, because -0.0f == 0.0f is true
        // and would hide a sign lost through type 0.
        EXPECT_EQ(std::memcmp(&back, &c.value, sizeof back), 0) << "read back " << back;
    }

    // NaN is checked apart from the table because NaN never compares equal to itself. Only its
    // NaN-ness after the round trip is required.
    CCBPrimitiveWriter nan;
    nan.writeFloat(std::nanf(""));
    CCBPrimitiveReader reader(nan.bytes().data(), nan.bytes().size());
    EXPECT_TRUE(std::isnan(reader.readFloat()));
}

// The two-byte length 0x0003 covers 'A', the zero and 'B'. The reader returns text only up to the
// zero but still skips all three bytes, so the next byte read is 0x07.
TEST(CCBPrimitiveCodec, StringStopsAtZeroButMovesPastAllBytes) {
    const Bytes bytes = {0x00, 0x03, 0x41, 0x00, 0x42, 0x07};
    CCBPrimitiveReader reader(bytes.data(), bytes.size());
    EXPECT_EQ(reader.readUTF8(), "A");
    EXPECT_EQ(reader.readByte(), 0x07);

    CCBPrimitiveWriter writer;
    // A length of 300 exceeds 255, so both length bytes are used. The 302 bytes are 2 length bytes
    // plus 300 characters.
    EXPECT_TRUE(writer.writeUTF8(std::string(300, 'x')));
    ASSERT_EQ(writer.bytes().size(), 302u);
    EXPECT_EQ(writer.bytes()[0], 0x01);  // length big-endian: 300 = 0x012C
    EXPECT_EQ(writer.bytes()[1], 0x2C);
    CCBPrimitiveReader back(writer.bytes().data(), writer.bytes().size());
    EXPECT_EQ(back.readUTF8(), std::string(300, 'x'));

    CCBPrimitiveWriter tooLong;
    // 65536 does not fit in two length bytes, so the write is refused and nothing is appended, not
    // even a partial prefix.
    EXPECT_FALSE(tooLong.writeUTF8(std::string(65536, 'y')));
    EXPECT_TRUE(tooLong.bytes().empty());
}

// Every case hands the reader fewer bytes than the requested read needs, including the empty
// buffer for the float-type and single-byte reads.
TEST(CCBPrimitiveCodec, ReadsPastTheEndFailWithoutTouchingOtherMemory) {
    struct Case {
        const char* what;
        Bytes bytes;
        void (*read)(CCBPrimitiveReader&);
    } const cases[] = {
        {"integer of zero bits", {0x00, 0x00}, [](CCBPrimitiveReader& r) { r.readInt(false); }},
        {"integer cut short", {0x00, 0x01}, [](CCBPrimitiveReader& r) { r.readInt(false); }},
        {"integer over 63 bits", Bytes(9, 0x00), [](CCBPrimitiveReader& r) { r.readInt(true); }},
        {"float of two bytes", {0x05, 0x00, 0x00}, [](CCBPrimitiveReader& r) { r.readFloat(); }},
        {"float type alone", {}, [](CCBPrimitiveReader& r) { r.readFloat(); }},
        {"string longer than the data", {0x00, 0x0A, 0x41}, [](CCBPrimitiveReader& r) { r.readUTF8(); }},
        {"byte of nothing", {}, [](CCBPrimitiveReader& r) { r.readByte(); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A heap copy of exactly the bytes, so the address sanitizer sees any read beyond them.
        std::vector<unsigned char> exact(c.bytes);
        // The reader is built over the copy, so the sanitizer's bounds are exactly those of the
        // case's bytes.
        CCBPrimitiveReader reader(exact.data(), exact.size());
        c.read(reader);
        EXPECT_TRUE(reader.failed());
        // The flag stays, and later reads keep returning nothing.
        EXPECT_EQ(reader.readByte(), 0);
        EXPECT_TRUE(reader.failed());
    }
}

// The magic is written in file order as 'i','b','c','c'. Read as a host integer on a little-endian
// machine, those bytes equal kCCBMagic.
TEST(CCBPrimitiveCodec, MagicIsCheckedBeforeAnythingIsConsumed) {
    CCBPrimitiveWriter writer;
    writer.writeMagic();
    writer.writeUnsignedInt(kCCBVersion);
    const Bytes good = writer.bytes();
    EXPECT_EQ(Bytes(good.begin(), good.begin() + 4), (Bytes{'i', 'b', 'c', 'c'}));
    uint32_t asInteger;
    std::memcpy(&asInteger, good.data(), 4);
    EXPECT_EQ(asInteger, kCCBMagic);  // little-endian host

    CCBPrimitiveReader reader(good.data(), good.size());
    EXPECT_TRUE(reader.readMagic());
    EXPECT_EQ(reader.readInt(false), kCCBVersion);

    // This magic differs only in its last byte. The reader must reject it and report position 0,
    // so nothing is consumed.
    const Bytes wrong = {'i', 'b', 'c', 'd', 0x02};
    CCBPrimitiveReader wrongReader(wrong.data(), wrong.size());
    EXPECT_FALSE(wrongReader.readMagic());
    EXPECT_EQ(wrongReader.currentByte(), 0u);

    // Three bytes are too few for the four-byte magic, and the reader reports this as a mismatch
    // rather than reading past the end.
    const Bytes shortData = {'i', 'b', 'c'};
    CCBPrimitiveReader shortReader(shortData.data(), shortData.size());
    EXPECT_FALSE(shortReader.readMagic());
}

// Each index below kCCBPropertyTypeCount must have an entry whose stored type equals its index and
// whose name maps back to that index, with at least one item. Indices outside the range give null.
TEST(CCBPropertyTypeTable, NamesAndNumbersAgree) {
    for (int type = 0; type < kCCBPropertyTypeCount; ++type) {
        const CCBPropertyTypeInfo* info = ccbPropertyTypeInfo(type);
        ASSERT_NE(info, nullptr) << type;
        EXPECT_EQ(static_cast<int>(info->type), type);
        EXPECT_EQ(ccbPropertyTypeByName(info->name), type) << info->name;
        EXPECT_GT(info->itemCount, 0) << info->name;
    }
    EXPECT_EQ(ccbPropertyTypeInfo(kCCBPropertyTypeCount), nullptr);
    EXPECT_EQ(ccbPropertyTypeInfo(-1), nullptr);
    // Name lookup is case-sensitive: "position" fails while the table holds "Position".
    EXPECT_EQ(ccbPropertyTypeByName("position"), -1);  // names are exact

    // Every easing index must survive name and back. One past the end has no name.
    for (int e = 0; e < kCCBEasingTypeCount; ++e) {
        EXPECT_EQ(ccbEasingTypeByName(ccbEasingTypeName(e)), e);
    }
    EXPECT_EQ(ccbEasingTypeName(kCCBEasingTypeCount), nullptr);
    // These fixed checks tie a few position, size, scale and target names to their numbers.
    EXPECT_EQ(ccbPositionTypeByName("TopLeft"), 1);
    EXPECT_EQ(ccbSizeTypeByName("RelativeContainer"), 2);
    EXPECT_EQ(ccbScaleTypeName(1), std::string("MultiplyResolution"));
    EXPECT_EQ(ccbTargetTypeByName("Owner"), 2);
}

// Names are collected in index order, so the expected list also fixes the relative order of the
// animatable types.
TEST(CCBPropertyTypeTable, OnlyTheAnimatableTypesHaveKeyframeValues) {
    std::vector<std::string> animatable;
    for (int type = 0; type < kCCBPropertyTypeCount; ++type) {
        const CCBPropertyTypeInfo* info = ccbPropertyTypeInfo(type);
        if (info->keyframeItemCount > 0) {
            animatable.push_back(info->name);
        }
    }
    EXPECT_EQ(animatable, (std::vector<std::string>{"Position", "Scale", "Degrees", "Bool", "SpriteFrame", "Byte",
                                                    "Color3", "FloatXY"}));
    // A keyframe position has no position type; the property does.
    EXPECT_EQ(ccbPropertyTypeInfo(0)->itemCount, 3);
    EXPECT_EQ(ccbPropertyTypeInfo(0)->keyframeItemCount, 2);
    // Easings 2 and 7 take an option while 1 and 8 do not. The indices between them are not
    // checked here.
    EXPECT_FALSE(ccbEasingHasOption(1));
    EXPECT_TRUE(ccbEasingHasOption(2));
    EXPECT_TRUE(ccbEasingHasOption(7));
    EXPECT_FALSE(ccbEasingHasOption(8));
}

}  // namespace
}  // namespace engine::extension

// The scene-file format in one place: header constants, the enums the file's numbers stand for,
// the table of property types with the primitive items each one is coded as, and the primitive
// codec in both directions. The reader decodes with CCBPrimitiveReader and the scene-file writer
// encodes with CCBPrimitiveWriter, so the two read the same table and cannot drift apart.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace engine::extension {

// The first four bytes, "ibcc", read as one little-endian 32-bit integer.
inline constexpr uint32_t kCCBMagic = 0x63636269;
inline constexpr unsigned char kCCBMagicBytes[4] = {0x69, 0x62, 0x63, 0x63};
// The only version the reader accepts and the writer produces.
inline constexpr int kCCBVersion = 5;
inline constexpr const char* kCCBFileExtension = ".ccbi";

// What a CCBValue holds.
enum class CCBValueType : int { Int = 0, Float = 1, Bool = 2, UnsignedChar = 3, String = 4 };

// Whom a member, a callback or a keyframe callback is bound to.
enum class CCBTargetType : int { None = 0, DocumentRoot = 1, Owner = 2 };

// The property types, numbered as in the file. 28 and above have no known coding.
enum class CCBPropertyType : int {
    Position = 0,
    Size = 1,
    Point = 2,
    OtherPoint = 3,
    Scale = 4,
    Degrees = 5,
    Integer = 6,
    Float = 7,
    FloatVariance = 8,
    Bool = 9,
    SpriteFrame = 10,
    Texture = 11,
    Byte = 12,
    Color3 = 13,
    Color4Variance = 14,
    Flip = 15,
    BlendFunc = 16,
    FontFile = 17,
    Text = 18,
    FontName = 19,
    IntegerChoice = 20,
    MenuCallback = 21,
    Animation = 22,
    SceneFile = 23,
    String = 24,
    ControlCallback = 25,
    ScaledFloat = 26,
    FloatXY = 27,
};
inline constexpr int kCCBPropertyTypeCount = 28;

// The type byte in front of every Float; 5 and every other value mean four bytes follow.
enum class CCBFloatType : int { Zero = 0, One = 1, Minus1 = 2, Half = 3, Integer = 4, Full = 5 };

// How a position is measured in its container (width cw, height ch).
enum class CCBPositionType : int {
    BottomLeft = 0,
    TopLeft = 1,
    TopRight = 2,
    BottomRight = 3,
    Percent = 4,
    MultiplyResolution = 5,
};

enum class CCBSizeType : int {
    Absolute = 0,
    Percent = 1,
    RelativeContainer = 2,
    HorizontalPercent = 3,
    VerticalPercent = 4,
    MultiplyResolution = 5,
};

enum class CCBScaleType : int { Absolute = 0, MultiplyResolution = 1 };

// The curve between one keyframe and the next. Types 2 to 7 carry an option (rate or period).
enum class CCBEasingType : int {
    Instant = 0,
    Linear = 1,
    EaseIn = 2,
    EaseOut = 3,
    EaseInOut = 4,
    ElasticIn = 5,
    ElasticOut = 6,
    ElasticInOut = 7,
    BounceIn = 8,
    BounceOut = 9,
    BounceInOut = 10,
    BackIn = 11,
    BackOut = 12,
    BackInOut = 13,
};
inline constexpr int kCCBEasingTypeCount = 14;

// True for the easing types whose keyframes carry the option Float.
constexpr bool ccbEasingHasOption(int easingType) {
    return easingType >= 2 && easingType <= 7;
}

// The primitive items of the file.
enum class CCBItem : int {
    UnsignedInteger,  // Elias-gamma code of value + 1
    Integer,          // Elias-gamma code of the zig-zag mapped value
    Float,            // type byte, then nothing, a signed Integer or four bytes
    Bool,             // one byte, non-zero is true
    Byte,             // one unsigned byte
    String,           // 2-byte big-endian length, then the bytes (used by the string cache only)
    CachedString,     // unsigned Integer: index into the string cache
};

// The longest item list of any property value (Color4Variance: eight Floats).
inline constexpr int kCCBMaxItems = 8;

// One row of the table: the type's name and the ordered items of a property value and of a
// keyframe value of that type (keyframe items are empty for types that cannot be animated).
struct CCBPropertyTypeInfo {
    CCBPropertyType type;
    const char* name;
    int itemCount;
    CCBItem items[kCCBMaxItems];
    int keyframeItemCount;
    CCBItem keyframeItems[kCCBMaxItems];
};

// The row of a property type, or null for a type without a known coding (negative or 28 and above).
const CCBPropertyTypeInfo* ccbPropertyTypeInfo(int type);
// The type with that name ("Position", "FloatXY"), or -1.
int ccbPropertyTypeByName(const std::string& name);

// Names of the other enums, for readable descriptions of a file; null or -1 when out of range.
const char* ccbPositionTypeName(int type);
int ccbPositionTypeByName(const std::string& name);
const char* ccbSizeTypeName(int type);
int ccbSizeTypeByName(const std::string& name);
const char* ccbScaleTypeName(int type);
int ccbScaleTypeByName(const std::string& name);
const char* ccbTargetTypeName(int type);
int ccbTargetTypeByName(const std::string& name);
const char* ccbEasingTypeName(int type);
int ccbEasingTypeByName(const std::string& name);

// Decodes primitive items front to back from bytes it does not own. Nothing is ever read outside
// the bytes: a read past the end (or an Integer longer than 63 bits) returns 0, false or an empty
// text and sets the failed flag, which stays set, so a caller checks once after a group of reads.
class CCBPrimitiveReader {
public:
    CCBPrimitiveReader() = default;
    CCBPrimitiveReader(const unsigned char* bytes, size_t size) : bytes_(bytes), size_(size) {}

    // Integers are decoded bit by bit, least significant bit of each byte first, and every
    // Integer ends on a byte boundary. The decoded value is taken as a 32-bit integer.
    int readInt(bool isSigned);
    unsigned int readUnsignedInt() { return static_cast<unsigned int>(readInt(false)); }
    float readFloat();
    bool readBool();
    unsigned char readByte();
    // The text ends at the first zero byte among its L bytes; the read always moves past all L.
    std::string readUTF8();

    // The first four bytes are the magic; moves past them only when they are.
    bool readMagic();

    bool failed() const { return failed_; }
    bool atEnd() const { return currentByte_ >= size_; }
    size_t currentByte() const { return currentByte_; }
    int currentBit() const { return currentBit_; }
    size_t size() const { return size_; }

private:
    // One bit, or -1 past the end.
    int readBit();
    void alignToByte();

    const unsigned char* bytes_ = nullptr;  // weak: owned by whoever holds the data
    size_t size_ = 0;
    size_t currentByte_ = 0;
    int currentBit_ = 0;  // 0-7, counted from the least significant bit
    bool failed_ = false;
};

// Encodes primitive items into a growing byte buffer, the exact inverse of CCBPrimitiveReader.
class CCBPrimitiveWriter {
public:
    void writeUnsignedInt(uint32_t value);
    void writeInt(int32_t value);
    // The shortest coding that decodes to exactly this value: the four one-byte forms, a whole
    // number as a signed Integer, otherwise the full four bytes (also for -0.0 and NaN).
    void writeFloat(float value);
    // A chosen coding: Zero, One, Minus1 and Half write only the type byte (the value is
    // ignored), Integer writes the value truncated toward zero, Full writes the four bytes.
    void writeFloatAs(CCBFloatType type, float value);
    void writeBool(bool value);
    void writeByte(unsigned char value);
    // Fails (writing nothing) for a text longer than 65535 bytes.
    bool writeUTF8(const std::string& text);
    void writeMagic();
    void writeBytes(const unsigned char* bytes, size_t count);

    const std::vector<unsigned char>& bytes() const { return bytes_; }
    std::vector<unsigned char> take() { return std::move(bytes_); }

private:
    // The Elias-gamma code of v >= 1, padded with 0 bits to the next byte boundary.
    void writeGamma(uint64_t v);

    std::vector<unsigned char> bytes_;
};

}  // namespace engine::extension

// The property-type table and the primitive codec of scene files.
#include "CCBPropertyTypes.h"

#include <cmath>
#include <cstring>
#include <limits>

namespace engine::extension {

namespace {

// Single-letter aliases for the item kinds, so each table row below fits on one line.
constexpr CCBItem U = CCBItem::UnsignedInteger;
constexpr CCBItem I = CCBItem::Integer;
constexpr CCBItem F = CCBItem::Float;
constexpr CCBItem B = CCBItem::Bool;
constexpr CCBItem Y = CCBItem::Byte;
constexpr CCBItem C = CCBItem::CachedString;

// Indexed by the type's number.
const CCBPropertyTypeInfo kPropertyTypes[kCCBPropertyTypeCount] = {
    {CCBPropertyType::Position, "Position", 3, {F, F, U}, 2, {F, F}},
    {CCBPropertyType::Size, "Size", 3, {F, F, U}, 0, {}},
    {CCBPropertyType::Point, "Point", 2, {F, F}, 0, {}},
    {CCBPropertyType::OtherPoint, "OtherPoint", 2, {F, F}, 0, {}},
    {CCBPropertyType::Scale, "Scale", 3, {F, F, U}, 2, {F, F}},
    {CCBPropertyType::Degrees, "Degrees", 1, {F}, 1, {F}},
    {CCBPropertyType::Integer, "Integer", 1, {I}, 0, {}},
    {CCBPropertyType::Float, "Float", 1, {F}, 0, {}},
    {CCBPropertyType::FloatVariance, "FloatVariance", 2, {F, F}, 0, {}},
    {CCBPropertyType::Bool, "Bool", 1, {B}, 1, {B}},
    {CCBPropertyType::SpriteFrame, "SpriteFrame", 2, {C, C}, 2, {C, C}},
    {CCBPropertyType::Texture, "Texture", 1, {C}, 0, {}},
    {CCBPropertyType::Byte, "Byte", 1, {Y}, 1, {Y}},
    {CCBPropertyType::Color3, "Color3", 3, {Y, Y, Y}, 3, {Y, Y, Y}},
    {CCBPropertyType::Color4Variance, "Color4Variance", 8, {F, F, F, F, F, F, F, F}, 0, {}},
    {CCBPropertyType::Flip, "Flip", 2, {B, B}, 0, {}},
    {CCBPropertyType::BlendFunc, "BlendFunc", 2, {U, U}, 0, {}},
    {CCBPropertyType::FontFile, "FontFile", 1, {C}, 0, {}},
    {CCBPropertyType::Text, "Text", 1, {C}, 0, {}},
    {CCBPropertyType::FontName, "FontName", 1, {C}, 0, {}},
    {CCBPropertyType::IntegerChoice, "IntegerChoice", 1, {I}, 0, {}},
    {CCBPropertyType::MenuCallback, "MenuCallback", 2, {C, U}, 0, {}},
    {CCBPropertyType::Animation, "Animation", 2, {C, C}, 0, {}},
    {CCBPropertyType::SceneFile, "SceneFile", 1, {C}, 0, {}},
    {CCBPropertyType::String, "String", 1, {C}, 0, {}},
    {CCBPropertyType::ControlCallback, "ControlCallback", 3, {C, U, U}, 0, {}},
    {CCBPropertyType::ScaledFloat, "ScaledFloat", 2, {F, U}, 0, {}},
    {CCBPropertyType::FloatXY, "FloatXY", 2, {F, F}, 2, {F, F}},
};

// Each array is indexed by its enum's number, so ccbPositionTypeName(4) is "Percent" and the
// position of a name is its value.
const char* const kPositionTypeNames[] = {"BottomLeft",  "TopLeft", "TopRight",
                                          "BottomRight", "Percent", "MultiplyResolution"};
const char* const kSizeTypeNames[] = {"Absolute",          "Percent",         "RelativeContainer",
                                      "HorizontalPercent", "VerticalPercent", "MultiplyResolution"};
const char* const kScaleTypeNames[] = {"Absolute", "MultiplyResolution"};
const char* const kTargetTypeNames[] = {"None", "DocumentRoot", "Owner"};
const char* const kEasingTypeNames[kCCBEasingTypeCount] = {
    "Instant",      "Linear",   "EaseIn",    "EaseOut",     "EaseInOut", "ElasticIn", "ElasticOut",
    "ElasticInOut", "BounceIn", "BounceOut", "BounceInOut", "BackIn",    "BackOut",   "BackInOut"};

// N comes from the array itself, so the bound always matches its length; a negative index or one
// past the end gives null, e.g. ccbScaleTypeName(2).
template <size_t N>
const char* nameAt(const char* const (&names)[N], int index) {
    return index >= 0 && static_cast<size_t>(index) < N ? names[index] : nullptr;
}

// Linear, case-sensitive comparison; the first match wins and an unlisted name gives -1.
template <size_t N>
int indexOf(const char* const (&names)[N], const std::string& name) {
    for (size_t i = 0; i < N; ++i) {
        if (name == names[i]) {
            return static_cast<int>(i);
        }
    }
    return -1;
}

// Longest Elias-gamma prefix the reader accepts: values up to 63 bits.
constexpr int kMaxGammaZeros = 63;

}  // namespace

const CCBPropertyTypeInfo* ccbPropertyTypeInfo(int type) {
    // The rows are in enum order, so after this range check the type number is also the row index.
    if (type < 0 || type >= kCCBPropertyTypeCount) {
        return nullptr;
    }
    return &kPropertyTypes[type];
}

int ccbPropertyTypeByName(const std::string& name) {
    // Searches by row name and returns the row's own type field rather than its position.
    for (const CCBPropertyTypeInfo& info : kPropertyTypes) {
        if (name == info.name) {
            return static_cast<int>(info.type);
        }
    }
    return -1;
}

const char* ccbPositionTypeName(int type) {
    return nameAt(kPositionTypeNames, type);
}
int ccbPositionTypeByName(const std::string& name) {
    return indexOf(kPositionTypeNames, name);
}
const char* ccbSizeTypeName(int type) {
    return nameAt(kSizeTypeNames, type);
}
int ccbSizeTypeByName(const std::string& name) {
    return indexOf(kSizeTypeNames, name);
}
const char* ccbScaleTypeName(int type) {
    return nameAt(kScaleTypeNames, type);
}
int ccbScaleTypeByName(const std::string& name) {
    return indexOf(kScaleTypeNames, name);
}
const char* ccbTargetTypeName(int type) {
    return nameAt(kTargetTypeNames, type);
}
int ccbTargetTypeByName(const std::string& name) {
    return indexOf(kTargetTypeNames, name);
}
const char* ccbEasingTypeName(int type) {
    return nameAt(kEasingTypeNames, type);
}
int ccbEasingTypeByName(const std::string& name) {
    return indexOf(kEasingTypeNames, name);
}

// ---- reading ----

int CCBPrimitiveReader::readBit() {
    // Past the end the position does not move, so every later read fails at the same place.
    if (currentByte_ >= size_) {
        failed_ = true;
        return -1;
    }
    // Bits come out least significant first: the byte 0x06 yields 0, 1, 1.
    const int bit = (bytes_[currentByte_] >> currentBit_) & 1;
    if (++currentBit_ >= 8) {
        currentBit_ = 0;
        ++currentByte_;
    }
    return bit;
}

void CCBPrimitiveReader::alignToByte() {
    // A partly used byte is skipped so the next item starts on a fresh byte; at a boundary nothing
    // moves.
    if (currentBit_ != 0) {
        currentBit_ = 0;
        ++currentByte_;
    }
}

int CCBPrimitiveReader::readInt(bool isSigned) {
    // Elias-gamma: count zero bits up to the first 1, then read that many more bits under the
    // leading 1. For byte 0x06 that is one zero, then 1 and 1, so v = 3.
    int zeros = 0;
    for (;;) {
        const int bit = readBit();
        if (bit < 0) {
            return 0;
        }
        if (bit == 1) {
            break;
        }
        // More than 63 zeros is refused as too long; the rest of the current byte is skipped.
        if (++zeros > kMaxGammaZeros) {
            failed_ = true;
            alignToByte();
            return 0;
        }
    }
    uint64_t v = 1;
    for (int i = 0; i < zeros; ++i) {
        const int bit = readBit();
        if (bit < 0) {
            return 0;
        }
        v = (v << 1) | static_cast<uint64_t>(bit);
    }
    alignToByte();

    // The decoded value is taken as 32 bits (two's complement wrap for out-of-range codes).
    if (!isSigned) {
        // Unsigned codes store value + 1: v = 3 decodes to 2, v = 1 to 0.
        return static_cast<int>(static_cast<uint32_t>(v - 1));
    }
    // Zig-zag back: odd v gives v / 2 (v = 3 gives 1), even v gives -(v / 2) (v = 2 gives -1, v =
    // 4 gives -2); the subtraction is unsigned so the largest codes wrap.
    if (v & 1) {
        return static_cast<int>(static_cast<uint32_t>(v / 2));
    }
    return static_cast<int>(static_cast<uint32_t>(0) - static_cast<uint32_t>(v / 2));
}

float CCBPrimitiveReader::readFloat() {
    const unsigned char type = readByte();
    if (failed_) {
        return 0.0f;
    }
    switch (type) {
        case static_cast<int>(CCBFloatType::Zero):
            return 0.0f;
        case static_cast<int>(CCBFloatType::One):
            return 1.0f;
        case static_cast<int>(CCBFloatType::Minus1):
            return -1.0f;
        case static_cast<int>(CCBFloatType::Half):
            return 0.5f;
        case static_cast<int>(CCBFloatType::Integer):
            // An Integer-coded float is the type byte followed by a signed gamma code, so 7.0
            // decodes from zig-zag 14.
            return static_cast<float>(readInt(true));
        default:
            break;
    }
    // Type 5 and any unlisted type byte take four raw bytes; too few left sets failure and moves
    // to the end so no later read starts mid-item.
    if (size_ - currentByte_ < 4) {
        failed_ = true;
        currentByte_ = size_;
        return 0.0f;
    }
    // Assembled little-endian byte by byte, independent of the host's byte order; memcpy then
    // reinterprets the bits as a float.
    const uint32_t bits = static_cast<uint32_t>(bytes_[currentByte_]) |
                          (static_cast<uint32_t>(bytes_[currentByte_ + 1]) << 8) |
                          (static_cast<uint32_t>(bytes_[currentByte_ + 2]) << 16) |
                          (static_cast<uint32_t>(bytes_[currentByte_ + 3]) << 24);
    currentByte_ += 4;
    float value;
    std::memcpy(&value, &bits, sizeof value);
    return value;
}

unsigned char CCBPrimitiveReader::readByte() {
    if (currentByte_ >= size_) {
        failed_ = true;
        return 0;
    }
    return bytes_[currentByte_++];
}

bool CCBPrimitiveReader::readBool() {
    return readByte() != 0;
}

std::string CCBPrimitiveReader::readUTF8() {
    // Both length bytes are read before the check, so a lone remaining byte still fails through
    // the flag.
    const unsigned int high = readByte();
    const unsigned int low = readByte();
    if (failed_) {
        return std::string();
    }
    // Big-endian length: bytes 0x01 0x02 mean 258.
    const size_t length = (high << 8) | low;
    // Compared as a remaining count so a large length cannot overflow the position.
    if (size_ - currentByte_ < length) {
        failed_ = true;
        currentByte_ = size_;
        return std::string();
    }
    const char* start = reinterpret_cast<const char*>(bytes_ + currentByte_);
    // A zero byte ends the text early: length 4 with "ab", 0, "c" gives "ab", yet the position
    // still moves by 4.
    const void* zero = std::memchr(start, 0, length);
    const size_t textLength = zero != nullptr ? static_cast<size_t>(static_cast<const char*>(zero) - start) : length;
    currentByte_ += length;
    return std::string(start, textLength);
}

bool CCBPrimitiveReader::readMagic() {
    // The first tests keep the subtraction from wrapping; a mismatch moves nothing and sets no
    // failed flag, leaving the report to the caller.
    if (currentByte_ > size_ || size_ - currentByte_ < 4 ||
        std::memcmp(bytes_ + currentByte_, kCCBMagicBytes, sizeof kCCBMagicBytes) != 0) {
        return false;
    }
    currentByte_ += 4;
    return true;
}

// ---- writing ----

void CCBPrimitiveWriter::writeGamma(uint64_t v) {
    // Finds the highest set bit; both callers pass v of at least 1.
    int topBit = 63;
    while (((v >> topBit) & 1) == 0) {
        --topBit;
    }
    // topBit zeros, then the bits of v from the top one down, least significant bit of each
    // byte first.
    std::vector<int> bits(static_cast<size_t>(topBit), 0);
    // For v = 3 (binary 11) topBit is 1, so the bits are 0, then 1, 1.
    for (int i = topBit; i >= 0; --i) {
        bits.push_back(static_cast<int>((v >> i) & 1));
    }
    unsigned char current = 0;
    int bitIndex = 0;
    for (int bit : bits) {
        // Packs least significant bit first to match readBit: 0, 1, 1 becomes the byte 0x06.
        current = static_cast<unsigned char>(current | (bit << bitIndex));
        if (++bitIndex == 8) {
            bytes_.push_back(current);
            current = 0;
            bitIndex = 0;
        }
    }
    // A partly filled last byte keeps zero upper bits, the padding readInt skips with alignToByte.
    if (bitIndex != 0) {
        bytes_.push_back(current);
    }
}

void CCBPrimitiveWriter::writeUnsignedInt(uint32_t value) {
    // Adds 1 because gamma cannot code 0; widening to 64 bits keeps 4294967295 + 1 from wrapping
    // to 0.
    writeGamma(static_cast<uint64_t>(value) + 1);
}

void CCBPrimitiveWriter::writeInt(int32_t value) {
    // Zig-zag: 0 -> 1, 1 -> 3, -1 -> 2, 2 -> 5, -2 -> 4.
    const int64_t wide = value;
    // In 64 bits the most negative int32 negates to 2147483648 and doubles to 4294967296 without
    // overflow.
    writeGamma(wide >= 0 ? static_cast<uint64_t>(wide) * 2 + 1 : static_cast<uint64_t>(-wide) * 2);
}

void CCBPrimitiveWriter::writeFloat(float value) {
    // -0.0 and NaN go in full, since Zero would drop the sign and Integer cannot hold NaN; -0.0
    // equals 0.0, so it is tested first.
    if (std::isnan(value) || (std::signbit(value) && value == 0.0f)) {
        writeFloatAs(CCBFloatType::Full, value);
    } else if (value == 0.0f) {
        writeFloatAs(CCBFloatType::Zero, value);
    } else if (value == 1.0f) {
        writeFloatAs(CCBFloatType::One, value);
    } else if (value == -1.0f) {
        writeFloatAs(CCBFloatType::Minus1, value);
    } else if (value == 0.5f) {
        writeFloatAs(CCBFloatType::Half, value);
    } else if (std::trunc(value) == value && value >= -2147483648.0f && value < 2147483648.0f &&
               static_cast<float>(static_cast<int32_t>(value)) == value) {
        writeFloatAs(CCBFloatType::Integer, value);
    } else {
        writeFloatAs(CCBFloatType::Full, value);
    }
}

void CCBPrimitiveWriter::writeFloatAs(CCBFloatType type, float value) {
    // The type byte always comes first, even for the kinds that write nothing more.
    bytes_.push_back(static_cast<unsigned char>(type));
    if (type == CCBFloatType::Integer) {
        const bool inRange = value >= -2147483648.0f && value < 2147483648.0f;
        // A value the int32 range cannot hold is written as 0 instead of being converted.
        writeInt(inRange ? static_cast<int32_t>(value) : 0);
    } else if (type == CCBFloatType::Full) {
        uint32_t bits;
        std::memcpy(&bits, &value, sizeof bits);
        // Little-endian, the order readFloat assembles.
        for (int shift = 0; shift < 32; shift += 8) {
            bytes_.push_back(static_cast<unsigned char>(bits >> shift));
        }
    }
}

void CCBPrimitiveWriter::writeBool(bool value) {
    bytes_.push_back(value ? 1 : 0);
}

void CCBPrimitiveWriter::writeByte(unsigned char value) {
    bytes_.push_back(value);
}

bool CCBPrimitiveWriter::writeUTF8(const std::string& text) {
    // The length must fit the two-byte prefix; a longer text is refused before any byte is pushed.
    if (text.size() > std::numeric_limits<uint16_t>::max()) {
        return false;
    }
    // High length byte first, then the raw bytes with no terminating zero.
    bytes_.push_back(static_cast<unsigned char>(text.size() >> 8));
    bytes_.push_back(static_cast<unsigned char>(text.size() & 0xff));
    bytes_.insert(bytes_.end(), text.begin(), text.end());
    return true;
}

void CCBPrimitiveWriter::writeMagic() {
    writeBytes(kCCBMagicBytes, sizeof kCCBMagicBytes);
}

void CCBPrimitiveWriter::writeBytes(const unsigned char* bytes, size_t count) {
    bytes_.insert(bytes_.end(), bytes, bytes + count);
}

}  // namespace engine::extension

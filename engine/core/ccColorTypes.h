// Colour records: three or four unsigned bytes, or four floats from 0 to 1.
#pragma once

namespace engine {

// Byte channels 0 to 255, with no alpha.
struct ccColor3B {
    unsigned char r;
    unsigned char g;
    unsigned char b;
};

// Byte channels 0 to 255; a is the alpha.
struct ccColor4B {
    unsigned char r;
    unsigned char g;
    unsigned char b;
    unsigned char a;
};

// Float channels, expected from 0 to 1 as the converters below produce.
struct ccColor4F {
    float r;
    float g;
    float b;
    float a;
};

inline ccColor3B ccc3(unsigned char r, unsigned char g, unsigned char b) {
    return ccColor3B{r, g, b};
}
inline ccColor4B ccc4(unsigned char r, unsigned char g, unsigned char b, unsigned char a) {
    return ccColor4B{r, g, b, a};
}
inline ccColor4F ccc4f(float r, float g, float b, float a) {
    return ccColor4F{r, g, b, a};
}

// Compares every channel exactly; there is no tolerance.
inline bool ccc3BEqual(const ccColor3B& x, const ccColor3B& y) {
    return x.r == y.r && x.g == y.g && x.b == y.b;
}
inline bool ccc4BEqual(const ccColor4B& x, const ccColor4B& y) {
    return x.r == y.r && x.g == y.g && x.b == y.b && x.a == y.a;
}

// Byte channels to floats from 0 to 1, single precision.
inline ccColor4F ccc4FFromccc3B(const ccColor3B& c) {
    // Alpha becomes fully opaque, since a three-byte colour has none. Example: r = 128 gives 128 /
    // 255 = about 0.502.
    return ccColor4F{c.r / 255.0f, c.g / 255.0f, c.b / 255.0f, 1.0f};
}
inline ccColor4F ccc4FFromccc4B(const ccColor4B& c) {
    return ccColor4F{c.r / 255.0f, c.g / 255.0f, c.b / 255.0f, c.a / 255.0f};
}

// The cascade uses this as the colour a parent passes on when it does not cascade colour.
constexpr ccColor3B ccWHITE = {255, 255, 255};
constexpr ccColor3B ccBLACK = {0, 0, 0};

}  // namespace engine

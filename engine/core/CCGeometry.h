// Points, sizes and rectangles: plain single-precision values compared within FLT_EPSILON, and
// their braced text forms ("{3,4}", "{{1,2},{3,4}}") as property lists carry them.
#pragma once

namespace engine {

class CCSize;

class CCPoint {
public:
    float x;
    float y;

    constexpr CCPoint() : x(0.0f), y(0.0f) {}
    constexpr CCPoint(float x, float y) : x(x), y(y) {}
    constexpr CCPoint(const CCPoint& other) = default;
    explicit CCPoint(const CCSize& size);
    CCPoint& operator=(const CCPoint& other) = default;
    CCPoint& operator=(const CCSize& size);

    CCPoint operator+(const CCPoint& right) const { return CCPoint(x + right.x, y + right.y); }
    CCPoint operator-(const CCPoint& right) const { return CCPoint(x - right.x, y - right.y); }
    CCPoint operator-() const { return CCPoint(-x, -y); }
    CCPoint operator*(float a) const { return CCPoint(x * a, y * a); }
    CCPoint operator/(float a) const { return CCPoint(x / a, y / a); }

    void setPoint(float x, float y) {
        this->x = x;
        this->y = y;
    }
    // Every component within FLT_EPSILON.
    bool equals(const CCPoint& target) const;

    // This point rotated about pivot by angle radians (single-precision sine and cosine).
    CCPoint rotateByAngle(const CCPoint& pivot, float angle) const;
};

class CCSize {
public:
    float width;
    float height;

    constexpr CCSize() : width(0.0f), height(0.0f) {}
    constexpr CCSize(float width, float height) : width(width), height(height) {}
    constexpr CCSize(const CCSize& other) = default;
    explicit CCSize(const CCPoint& point) : width(point.x), height(point.y) {}
    CCSize& operator=(const CCSize& other) = default;

    CCSize operator+(const CCSize& right) const { return CCSize(width + right.width, height + right.height); }
    CCSize operator-(const CCSize& right) const { return CCSize(width - right.width, height - right.height); }
    CCSize operator*(float a) const { return CCSize(width * a, height * a); }
    CCSize operator/(float a) const { return CCSize(width / a, height / a); }

    void setSize(float width, float height) {
        this->width = width;
        this->height = height;
    }
    bool equals(const CCSize& target) const;
};

class CCRect {
public:
    CCPoint origin;
    CCSize size;

    constexpr CCRect() = default;
    constexpr CCRect(float x, float y, float width, float height) : origin(x, y), size(width, height) {}
    constexpr CCRect(const CCRect& other) = default;
    CCRect& operator=(const CCRect& other) = default;

    void setRect(float x, float y, float width, float height) {
        origin.setPoint(x, y);
        size.setSize(width, height);
    }

    float getMinX() const { return origin.x; }
    float getMidX() const { return origin.x + size.width / 2.0f; }
    float getMaxX() const { return origin.x + size.width; }
    float getMinY() const { return origin.y; }
    float getMidY() const { return origin.y + size.height / 2.0f; }
    float getMaxY() const { return origin.y + size.height; }

    bool equals(const CCRect& rect) const;
    // All four edges count as inside.
    bool containsPoint(const CCPoint& point) const;
    // Rectangles that only touch intersect.
    bool intersectsRect(const CCRect& rect) const;
};

// The zero point, size and rectangle, set before any start-up code runs.
extern const CCPoint CCPointZero;
extern const CCSize CCSizeZero;
extern const CCRect CCRectZero;

inline CCPoint CCPointMake(float x, float y) {
    return CCPoint(x, y);
}
inline CCSize CCSizeMake(float width, float height) {
    return CCSize(width, height);
}
inline CCRect CCRectMake(float x, float y, float width, float height) {
    return CCRect(x, y, width, height);
}

// "{x,y}" as a point; CCPointZero when the text does not parse.
CCPoint CCPointFromString(const char* pszContent);
// "{w,h}" as a size; CCSizeZero when the text does not parse.
CCSize CCSizeFromString(const char* pszContent);
// "{{x,y},{w,h}}" as a rectangle; CCRectZero when the text does not parse.
CCRect CCRectFromString(const char* pszContent);

}  // namespace engine

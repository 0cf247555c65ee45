// Point, size and rectangle operations and the braced text forms.
#include "CCGeometry.h"

#include <cfloat>
#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

namespace engine {

// Constant-initialised (constexpr constructors), so they hold their values before any other static initialiser runs.
const CCPoint CCPointZero = CCPoint(0.0f, 0.0f);
const CCSize CCSizeZero = CCSize(0.0f, 0.0f);
const CCRect CCRectZero = CCRect(0.0f, 0.0f, 0.0f, 0.0f);

namespace {

bool nearlyEqual(float a, float b) {
    return std::fabs(a - b) < FLT_EPSILON;
}

// Splits "{a,b}" into its two non-empty pieces. Text outside the first pair of braces is ignored;
// anything but exactly two non-empty pieces inside them fails and leaves the list empty.
bool splitBracedList(const char* pStr, std::vector<std::string>& strs) {
    strs.clear();
    if (pStr == nullptr || *pStr == '\0') {
        return false;
    }
    const std::string content = pStr;
    const size_t nPosLeft = content.find('{');
    const size_t nPosRight = content.find('}');
    if (nPosLeft == std::string::npos || nPosRight == std::string::npos || nPosRight < nPosLeft) {
        return false;
    }
    const std::string inner = content.substr(nPosLeft + 1, nPosRight - nPosLeft - 1);
    if (inner.empty() || inner.find('{') != std::string::npos || inner.find('}') != std::string::npos) {
        return false;
    }
    size_t start = 0;
    while (true) {
        const size_t comma = inner.find(',', start);
        if (comma == std::string::npos) {
            strs.push_back(inner.substr(start));
            break;
        }
        strs.push_back(inner.substr(start, comma - start));
        start = comma + 1;
    }
    if (strs.size() != 2 || strs[0].empty() || strs[1].empty()) {
        strs.clear();
        return false;
    }
    return true;
}

// The C library's conversion: leading blanks allowed, trailing text ignored, narrowed to float.
float toFloat(const std::string& piece) {
    return static_cast<float>(std::atof(piece.c_str()));
}

}  // namespace

CCPoint::CCPoint(const CCSize& size) : x(size.width), y(size.height) {}

CCPoint& CCPoint::operator=(const CCSize& size) {
    x = size.width;
    y = size.height;
    return *this;
}

bool CCPoint::equals(const CCPoint& target) const {
    return nearlyEqual(x, target.x) && nearlyEqual(y, target.y);
}

CCPoint CCPoint::rotateByAngle(const CCPoint& pivot, float angle) const {
    const float c = cosf(angle);
    const float s = sinf(angle);
    const float dx = x - pivot.x;
    const float dy = y - pivot.y;
    return CCPoint(pivot.x + (c * dx - s * dy), pivot.y + (s * dx + c * dy));
}

bool CCSize::equals(const CCSize& target) const {
    return nearlyEqual(width, target.width) && nearlyEqual(height, target.height);
}

bool CCRect::equals(const CCRect& rect) const {
    return origin.equals(rect.origin) && size.equals(rect.size);
}

bool CCRect::containsPoint(const CCPoint& point) const {
    return point.x >= getMinX() && point.x <= getMaxX() && point.y >= getMinY() && point.y <= getMaxY();
}

bool CCRect::intersectsRect(const CCRect& rect) const {
    return !(getMaxX() < rect.getMinX() || rect.getMaxX() < getMinX() || getMaxY() < rect.getMinY() ||
             rect.getMaxY() < getMinY());
}

CCPoint CCPointFromString(const char* pszContent) {
    std::vector<std::string> strs;
    if (!splitBracedList(pszContent, strs)) {
        return CCPointZero;
    }
    return CCPoint(toFloat(strs[0]), toFloat(strs[1]));
}

CCSize CCSizeFromString(const char* pszContent) {
    std::vector<std::string> strs;
    if (!splitBracedList(pszContent, strs)) {
        return CCSizeZero;
    }
    return CCSize(toFloat(strs[0]), toFloat(strs[1]));
}

CCRect CCRectFromString(const char* pszContent) {
    if (pszContent == nullptr) {
        return CCRectZero;
    }
    const std::string content = pszContent;
    // The outer braces: the first '{' and the third '}' of the text.
    const size_t nPosLeft = content.find('{');
    size_t nPosRight = content.find('}');
    for (int i = 1; i < 3 && nPosRight != std::string::npos; ++i) {
        nPosRight = content.find('}', nPosRight + 1);
    }
    if (nPosLeft == std::string::npos || nPosRight == std::string::npos || nPosRight < nPosLeft) {
        return CCRectZero;
    }
    const std::string inner = content.substr(nPosLeft + 1, nPosRight - nPosLeft - 1);
    // The comma after the point's closing brace separates the two pairs.
    const size_t nPointEnd = inner.find('}');
    if (nPointEnd == std::string::npos) {
        return CCRectZero;
    }
    const size_t nComma = inner.find(',', nPointEnd);
    if (nComma == std::string::npos) {
        return CCRectZero;
    }
    const std::string pointStr = inner.substr(0, nComma);
    const std::string sizeStr = inner.substr(nComma + 1);
    std::vector<std::string> pointParts;
    std::vector<std::string> sizeParts;
    if (!splitBracedList(pointStr.c_str(), pointParts) || !splitBracedList(sizeStr.c_str(), sizeParts)) {
        return CCRectZero;
    }
    return CCRect(toFloat(pointParts[0]), toFloat(pointParts[1]), toFloat(sizeParts[0]), toFloat(sizeParts[1]));
}

}  // namespace engine

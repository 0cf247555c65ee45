// The text object.
#include "CCString.h"

#include "CCDataVisitor.h"
#include "CCFileUtils.h"

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <new>

namespace engine {
namespace {
// The longest text a formatted string can hold is one byte less.
constexpr size_t kFormatBufferSize = 1024 * 100;
}  // namespace

CCString::CCString() = default;

CCString::CCString(const char* str) : m_sString(str ? str : "") {}

CCString::CCString(const std::string& str) : m_sString(str) {}

CCString::~CCString() {
    m_sString.clear();
}

CCString* CCString::create(const std::string& str) {
    CCString* pRet = new CCString(str);
    pRet->autorelease();
    return pRet;
}

CCString* CCString::createWithFormat(const char* format, ...) {
    CCString* pRet = CCString::create("");
    va_list ap;
    va_start(ap, format);
    pRet->initWithFormatAndValist(format, ap);
    va_end(ap);
    return pRet;
}

CCString* CCString::createWithData(const unsigned char* pData, unsigned long nLen) {
    if (pData == nullptr) {
        return nullptr;
    }
    char* pStr = static_cast<char*>(std::malloc(nLen + 1));
    if (pStr == nullptr) {
        return nullptr;
    }
    std::memcpy(pStr, pData, nLen);
    pStr[nLen] = '\0';
    // The text ends at the first zero byte, as a C string does.
    CCString* pRet = CCString::create(pStr);
    std::free(pStr);
    return pRet;
}

CCString* CCString::createWithContentsOfFile(const char* pszFileName) {
    unsigned long size = 0;
    unsigned char* pData = CCFileUtils::sharedFileUtils()->getFileData(pszFileName, "rb", &size);
    if (!pData) return nullptr;
    CCString* pRet = createWithData(pData, size);
    delete[] pData;
    return pRet;
}

bool CCString::initWithFormatAndValist(const char* format, va_list ap) {
    char* pBuf = static_cast<char*>(std::malloc(kFormatBufferSize));
    if (pBuf == nullptr) {
        return false;
    }
    std::vsnprintf(pBuf, kFormatBufferSize, format, ap);
    m_sString = pBuf;
    std::free(pBuf);
    return true;
}

bool CCString::initWithFormat(const char* format, ...) {
    va_list ap;
    va_start(ap, format);
    const bool bRet = initWithFormatAndValist(format, ap);
    va_end(ap);
    return bRet;
}

// The C library's decimal conversion, with text beyond the result's range held to it: atoi's
// result is undefined there, and in practice wraps (2^64 - 1 reads as -1).
int CCString::intValue() const {
    if (m_sString.empty()) return 0;
    const long long value = std::strtoll(m_sString.c_str(), nullptr, 10);
    return static_cast<int>(std::clamp<long long>(value, INT_MIN, INT_MAX));
}

// As atoi converted to unsigned, so "-1" still reads as 4294967295; text beyond the unsigned range
// is held to its largest value.
unsigned int CCString::uintValue() const {
    if (m_sString.empty()) return 0;
    const long long value = std::strtoll(m_sString.c_str(), nullptr, 10);
    return static_cast<unsigned int>(std::clamp<long long>(value, INT_MIN, UINT_MAX));
}

float CCString::floatValue() const {
    return m_sString.empty() ? 0.0f : static_cast<float>(std::atof(m_sString.c_str()));
}

double CCString::doubleValue() const {
    return m_sString.empty() ? 0.0 : std::atof(m_sString.c_str());
}

bool CCString::boolValue() const {
    if (m_sString.empty()) {
        return false;
    }
    return m_sString != "0" && m_sString != "false";
}

int CCString::compare(const char* pStr) const {
    return std::strcmp(getCString(), pStr);
}

bool CCString::isEqual(const CCObject* pObject) {
    const auto* pStr = dynamic_cast<const CCString*>(pObject);
    return pStr != nullptr && m_sString == pStr->m_sString;
}

CCObject* CCString::copyWithZone(CCZone* pZone) {
    return new CCString(m_sString);
}

void CCString::acceptVisitor(CCDataVisitor& visitor) {
    visitor.visit(this);
}

}  // namespace engine

// The engine's text object: a byte string with the numeric and boolean readings that property
// lists and the configuration need.
#pragma once

#include "CCObject.h"

#include <cstdarg>
#include <string>

namespace engine {

class CCString : public CCObject {
public:
    std::string m_sString;  // the text, bytes as given

    CCString();
    CCString(const char* str);
    CCString(const std::string& str);
    ~CCString() override;

    // A new string holding str, autoreleased.
    static CCString* create(const std::string& str);
    // A new string formatted like printf (cut to 102399 bytes), autoreleased.
    static CCString* createWithFormat(const char* format, ...) __attribute__((format(printf, 1, 2)));
    // A new string of the bytes up to `nLen` or the first zero byte, autoreleased; null for null bytes.
    static CCString* createWithData(const unsigned char* pData, unsigned long nLen);
    // A new string of a whole file found through the file utilities, autoreleased; null when the
    // file cannot be read.
    static CCString* createWithContentsOfFile(const char* pszFileName);

    // Formats into a 102400-byte buffer; false (text unchanged) when the buffer cannot be allocated.
    bool initWithFormatAndValist(const char* format, va_list ap) __attribute__((format(printf, 2, 0)));
    bool initWithFormat(const char* format, ...) __attribute__((format(printf, 2, 3)));

    const char* getCString() const { return m_sString.c_str(); }
    unsigned int length() const { return static_cast<unsigned int>(m_sString.length()); }

    // The leading decimal number (0 for an empty text or none).
    int intValue() const;
    unsigned int uintValue() const;
    // The leading floating number narrowed to float (0 for an empty text or none).
    float floatValue() const;
    double doubleValue() const;
    // False for "", "0" and "false" exactly; true for anything else.
    bool boolValue() const;

    // Byte-wise three-way comparison with pStr.
    int compare(const char* pStr) const;

    // True for another CCString with the same bytes.
    bool isEqual(const CCObject* pObject) override;
    // A new string with the same text, owned by the caller.
    CCObject* copyWithZone(CCZone* pZone) override;
    void acceptVisitor(CCDataVisitor& visitor) override;
};

}  // namespace engine

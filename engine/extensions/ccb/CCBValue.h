// A boxed value read from a scene file: the custom properties handed to the owning layer and the
// base values of animated properties.
#pragma once

#include "CCBPropertyTypes.h"
#include "CCObject.h"

#include <string>

namespace engine::extension {

class CCBValue : public CCObject {
public:
    // Each factory returns an autoreleased value of the matching CCBValueType. Bools and bytes
    // are stored as integers (a bool as 0 or 1).
    static CCBValue* create(int nValue);
    static CCBValue* create(float fValue);
    static CCBValue* create(bool bValue);
    static CCBValue* create(unsigned char byte);
    static CCBValue* create(const char* pStr);

    // The stored integer (a float value is converted toward zero, held to the int range).
    int getIntValue() const;
    // The stored float (an integer value is converted).
    float getFloatValue() const;
    // True exactly when the stored integer is 1.
    bool getBoolValue() const;
    // The low 8 bits of the stored integer.
    unsigned char getByteValue() const;
    // The text of a String value; empty for the other types.
    const char* getStringValue() const { return m_strValue.c_str(); }
    CCBValueType getType() const { return m_eType; }

private:
    CCBValue() = default;

    // One 32-bit slot holds either form, as the type says.
    union {
        int nValue;
        float fValue;
    } m_value{};
    std::string m_strValue;
    CCBValueType m_eType = CCBValueType::Int;
};

}  // namespace engine::extension

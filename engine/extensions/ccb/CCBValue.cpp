// A boxed value read from a scene file.
#include "CCBValue.h"

#include <climits>

namespace engine::extension {

namespace {

// Toward zero, held to the int range (and 0 for NaN), so no float converts out of range.
int toInt(float f) {
    // NaN is the only value not equal to itself, so this catches it before any cast.
    if (!(f == f)) {
        return 0;
    }
    // 2147483648 is 2^31, exact in float; INT_MAX itself rounds up to that value as a float, so >=
    // is the true bound.
    if (f >= 2147483648.0f) {
        return INT_MAX;
    }
    // -2^31 equals INT_MIN exactly, so values at or below it are pinned there.
    if (f <= -2147483648.0f) {
        return INT_MIN;
    }
    // The cast drops the fraction toward zero: 2.9 gives 2 and -2.7 gives -2.
    return static_cast<int>(f);
}

}  // namespace

CCBValue* CCBValue::create(int nValue) {
    CCBValue* ret = new CCBValue();
    ret->m_value.nValue = nValue;
    ret->m_eType = CCBValueType::Int;
    ret->autorelease();
    return ret;
}

CCBValue* CCBValue::create(float fValue) {
    CCBValue* ret = new CCBValue();
    ret->m_value.fValue = fValue;
    ret->m_eType = CCBValueType::Float;
    ret->autorelease();
    return ret;
}

CCBValue* CCBValue::create(bool bValue) {
    CCBValue* ret = new CCBValue();
    // Storing a bool as 0 or 1 lets getBoolValue and getIntValue share one path.
    ret->m_value.nValue = bValue ? 1 : 0;
    ret->m_eType = CCBValueType::Bool;
    ret->autorelease();
    return ret;
}

CCBValue* CCBValue::create(unsigned char byte) {
    CCBValue* ret = new CCBValue();
    // The byte is widened to 0..255, never negative.
    ret->m_value.nValue = byte;
    ret->m_eType = CCBValueType::UnsignedChar;
    ret->autorelease();
    return ret;
}

CCBValue* CCBValue::create(const char* pStr) {
    CCBValue* ret = new CCBValue();
    // A null text is stored as empty; nValue stays 0 from m_value{}, so a String value reads as 0,
    // 0.0 and false.
    ret->m_strValue = pStr != nullptr ? pStr : "";
    ret->m_eType = CCBValueType::String;
    ret->autorelease();
    return ret;
}

int CCBValue::getIntValue() const {
    // Only Float values need converting; Int, Bool, UnsignedChar and String all read nValue
    // directly.
    return m_eType == CCBValueType::Float ? toInt(m_value.fValue) : m_value.nValue;
}

float CCBValue::getFloatValue() const {
    return m_eType == CCBValueType::Float ? m_value.fValue : static_cast<float>(m_value.nValue);
}

bool CCBValue::getBoolValue() const {
    // Only 1 counts as true: an Int of 2 gives false, while a Float of 1.9 truncates to 1 and
    // gives true.
    return getIntValue() == 1;
}

unsigned char CCBValue::getByteValue() const {
    // Only the low 8 bits are kept: 300 gives 44 and -1 gives 255.
    return static_cast<unsigned char>(getIntValue() & 0xff);
}

}  // namespace engine::extension

// A block of bytes owned by an object, so that a scene file's contents can be retained and shared
// by the readers that decode it.
#pragma once

#include "CCObject.h"

namespace engine::extension {

class CCData : public CCObject {
public:
    // Copies `size` bytes from `bytes` into a new buffer; owned by the caller (not autoreleased).
    // A null `bytes` or a size of 0 makes an empty block.
    CCData(const unsigned char* bytes, unsigned long size);
    ~CCData() override;

    // The copy; null for an empty block.
    unsigned char* getBytes() const { return m_pBytes; }
    unsigned long getSize() const { return m_nSize; }

private:
    unsigned char* m_pBytes;  // owned
    unsigned long m_nSize;
};

}  // namespace engine::extension

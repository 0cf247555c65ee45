// A block of bytes owned by an object.
#include "CCData.h"

#include <cstring>

namespace engine::extension {

CCData::CCData(const unsigned char* bytes, unsigned long size) : m_pBytes(nullptr), m_nSize(0) {
    if (bytes != nullptr && size > 0) {
        m_pBytes = new unsigned char[size];
        std::memcpy(m_pBytes, bytes, size);
        m_nSize = size;
    }
}

CCData::~CCData() {
    delete[] m_pBytes;
}

}  // namespace engine::extension

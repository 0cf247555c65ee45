// A tile layer's record.
#include "CCTMXLayerInfo.h"

#include "CCDictionary.h"
#include "ccMacros.h"

namespace engine {

// A new record owns its tile array; it is still null here and is later filled by the reader's
// decode step, which also sets ownership.
CCTMXLayerInfo::CCTMXLayerInfo()
    : m_pProperties(new CCDictionary()),
      m_pTiles(nullptr),
      m_bVisible(true),
      m_cOpacity(255),
      m_bOwnTiles(true),
      m_uMinGID(100000),
      m_uMaxGID(0) {}

CCTMXLayerInfo::~CCTMXLayerInfo() {
    CC_SAFE_RELEASE(m_pProperties);
    // When m_bOwnTiles is false the array is left for its other holder to free.
    if (m_bOwnTiles) CC_SAFE_DELETE_ARRAY(m_pTiles);
}

CCDictionary* CCTMXLayerInfo::getProperties() {
    return m_pProperties;
}

void CCTMXLayerInfo::setProperties(CCDictionary* properties) {
    // Retaining before releasing keeps a dictionary that is already the current one alive when it
    // is set again.
    CC_SAFE_RETAIN(properties);
    CC_SAFE_RELEASE(m_pProperties);
    m_pProperties = properties;
}

}  // namespace engine

// The loader library and the engine's default loaders.
#include "CCNodeLoaderLibrary.h"

#include "CCBFileLoader.h"
#include "CCControlButtonLoader.h"
#include "CCLabelBMFontLoader.h"
#include "CCLabelTTFLoader.h"
#include "CCLayerColorLoader.h"
#include "CCLayerGradientLoader.h"
#include "CCLayerLoader.h"
#include "CCMenuItemImageLoader.h"
#include "CCMenuLoader.h"
#include "CCNodeLoader.h"
#include "CCParticleSystemQuadLoader.h"
#include "CCScale9SpriteLoader.h"
#include "CCScrollViewLoader.h"
#include "CCSpriteLoader.h"

namespace engine::extension {

// Passes true, so every loader still in the map gives back the reference registerNodeLoader took;
// after removeAllNodeLoaders(false) the map is empty and nothing is released twice.
CCNodeLoaderLibrary::~CCNodeLoaderLibrary() {
    removeAllNodeLoaders(true);
}

// The library is autoreleased, so a caller that keeps it past the current autorelease pool must
// retain it.
CCNodeLoaderLibrary* CCNodeLoaderLibrary::create() {
    CCNodeLoaderLibrary* ret = new CCNodeLoaderLibrary();
    ret->autorelease();
    return ret;
}

// Registration retains each default loader, so they outlive their own autorelease for as long as
// this library holds them.
CCNodeLoaderLibrary* CCNodeLoaderLibrary::createWithDefaultLoaders() {
    CCNodeLoaderLibrary* ret = create();
    ret->registerDefaultNodeLoaders();
    return ret;
}

// Each create() result is autoreleased and then retained by registerNodeLoader, so the library
// becomes their lasting owner. A name registered earlier, or by a second call to this method,
// keeps its first loader, and the new loader goes away with the pool.
void CCNodeLoaderLibrary::registerDefaultNodeLoaders() {
    registerNodeLoader("CCNode", CCNodeLoader::create());
    registerNodeLoader("CCLayer", CCLayerLoader::create());
    registerNodeLoader("CCLayerColor", CCLayerColorLoader::create());
    registerNodeLoader("CCLayerGradient", CCLayerGradientLoader::create());
    registerNodeLoader("CCSprite", CCSpriteLoader::create());
    registerNodeLoader("CCLabelBMFont", CCLabelBMFontLoader::create());
    registerNodeLoader("CCLabelTTF", CCLabelTTFLoader::create());
    registerNodeLoader("CCScale9Sprite", CCScale9SpriteLoader::create());
    registerNodeLoader("CCScrollView", CCScrollViewLoader::create());
    registerNodeLoader("CCBFile", CCBFileLoader::create());
    registerNodeLoader("CCMenu", CCMenuLoader::create());
    registerNodeLoader("CCMenuItemImage", CCMenuItemImageLoader::create());
    registerNodeLoader("CCControlButton", CCControlButtonLoader::create());
    registerNodeLoader("CCParticleSystemQuad", CCParticleSystemQuadLoader::create());
}

void CCNodeLoaderLibrary::registerNodeLoader(const char* pClassName, CCNodeLoader* pCCNodeLoader) {
    // A null name or loader is ignored: nothing is stored or retained.
    if (pClassName == nullptr || pCCNodeLoader == nullptr) {
        return;
    }
    // emplace stores nothing when the name is taken, so only a stored loader is retained.
    if (m_loaders.emplace(pClassName, pCCNodeLoader).second) {
        pCCNodeLoader->retain();
    }
}

CCNodeLoader* CCNodeLoaderLibrary::getNodeLoader(const char* pClassName) const {
    if (pClassName == nullptr) {
        return nullptr;
    }
    // The name is turned into a std::string key, so the match is exact and case-sensitive:
    // "ccsprite" does not find "CCSprite".
    const auto it = m_loaders.find(pClassName);
    return it != m_loaders.end() ? it->second : nullptr;
}

void CCNodeLoaderLibrary::removeAllNodeLoaders(bool bRelease) {
    if (bRelease) {
        for (auto& entry : m_loaders) {
            // The release must come before clear(); clearing alone would leave each loader holding
            // the reference taken at registration.
            entry.second->release();
        }
    }
    m_loaders.clear();
}

}  // namespace engine::extension

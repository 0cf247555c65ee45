// The texture cache: the loader is chosen by the extension of the file name itself.
#include "CCTextureCache.h"

#include "CCArray.h"
#include "CCDictionary.h"
#include "CCFileUtils.h"
#include "CCImage.h"
#include "CCString.h"
#include "CCTexture2D.h"
#include "ccMacros.h"

#include <algorithm>
#include <cctype>
#include <string>
#include <vector>

namespace engine {
namespace {

// Made on the first call to sharedTextureCache and released by purgeSharedTextureCache.
CCTextureCache* g_sharedTextureCache = nullptr;

enum class Loader { PVR, ETC, Picture };

// For Picture, the format is handed to CCImage; the other loaders ignore it.
struct LoaderChoice {
    Loader loader;
    CCImageFormat format;
};

// The file name's own extension decides, never a folder's name ("sheets.png/a.pvr" is PVR) and
// never a word inside the name; ".pvr.ccz" and ".pvr.gz" wrap a PVR.
LoaderChoice chooseLoader(const std::string& fullPath) {
    // Only '/' is treated as a folder separator here.
    std::string name =
        fullPath.substr(fullPath.find_last_of('/') == std::string::npos ? 0 : fullPath.find_last_of('/') + 1);
    std::transform(name.begin(), name.end(), name.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    std::vector<std::string> extensions;
    // Each dot starts one extension, which runs to the next dot. Example: 'Hero.PVR.CCZ' lowers to
    // 'hero.pvr.ccz' and yields '.pvr' and '.ccz'; the wrapper is skipped, so PVR is chosen.
    for (size_t dot = name.find('.'); dot != std::string::npos; dot = name.find('.', dot + 1)) {
        const size_t next = name.find('.', dot + 1);
        extensions.push_back(name.substr(dot, next == std::string::npos ? std::string::npos : next - dot));
    }
    std::string last = extensions.empty() ? "" : extensions.back();
    // A lone '.gz' or '.ccz' has nothing before it, so it falls through to the picture loader with
    // an unknown format, as does a name with no dot.
    if ((last == ".ccz" || last == ".gz") && extensions.size() >= 2) last = extensions[extensions.size() - 2];
    if (last == ".pvr") return {Loader::PVR, kCCImageFormatUnknown};
    if (last == ".pkm") return {Loader::ETC, kCCImageFormatUnknown};
    if (last == ".png") return {Loader::Picture, kCCImageFormatPNG};
    if (last == ".jpg" || last == ".jpeg") return {Loader::Picture, kCCImageFormatJPEG};
    if (last == ".tif" || last == ".tiff") return {Loader::Picture, kCCImageFormatTIFF};
    if (last == ".webp") return {Loader::Picture, kCCImageFormatWEBP};
    return {Loader::Picture, kCCImageFormatUnknown};
}

}  // namespace

CCTextureCache* CCTextureCache::sharedTextureCache() {
    if (!g_sharedTextureCache) g_sharedTextureCache = new CCTextureCache();
    return g_sharedTextureCache;
}

void CCTextureCache::purgeSharedTextureCache() {
    // The next sharedTextureCache call makes a new, empty cache.
    CC_SAFE_RELEASE_NULL(g_sharedTextureCache);
}

CCTextureCache::CCTextureCache() : m_pTextures(new CCDictionary()) {}

CCTextureCache::~CCTextureCache() {
    CC_SAFE_RELEASE(m_pTextures);
}

CCTexture2D* CCTextureCache::addImage(const char* path) {
    CC_FAIL_IF(!path, nullptr, "no path given");
    // Entries are keyed by the resolved full path, so two spellings of one file share a texture. A
    // path that does not resolve gives null without a log.
    const std::string fullPath = CCFileUtils::sharedFileUtils()->fullPathForFilename(path);
    if (fullPath.empty()) return nullptr;
    if (auto* cached = static_cast<CCTexture2D*>(m_pTextures->objectForKey(fullPath))) return cached;

    const LoaderChoice choice = chooseLoader(fullPath);
    // The PVR and ETC loaders get the full path, which they use as their own key.
    if (choice.loader == Loader::PVR) return addPVRImage(fullPath.c_str());
    if (choice.loader == Loader::ETC) return addETCImage(fullPath.c_str());

    auto* image = new CCImage();
    CCTexture2D* texture = nullptr;
    // A file that does not decode returns null without a log. The image is released on every path.
    if (image->initWithImageFile(fullPath.c_str(), choice.format)) {
        texture = new CCTexture2D();
        if (texture->initWithImage(image)) {
            m_pTextures->setObject(texture, fullPath);
            // After this release, the dictionary's retain is what keeps the texture alive.
            texture->release();
        } else {
            CCLog("CCTextureCache: cannot make a texture of '%s'", path);
            texture->release();
            texture = nullptr;
        }
    }
    image->release();
    return texture;
}

CCTexture2D* CCTextureCache::addPVRImage(const char* path) {
    CC_FAIL_IF(!path, nullptr, "no path given");
    // The key is the path as given, not resolved, unlike in addImage.
    const std::string key = path;
    if (auto* cached = static_cast<CCTexture2D*>(m_pTextures->objectForKey(key))) return cached;
    const std::string fullPath = CCFileUtils::sharedFileUtils()->fullPathForFilename(path);
    auto* texture = new CCTexture2D();
    if (!texture->initWithPVRFile(fullPath.c_str())) {
        texture->release();
        CC_FAIL_RETURN(nullptr, "cannot load the PVR texture '%s'", path);
    }
    m_pTextures->setObject(texture, key);
    // Autoreleased after the dictionary has taken its own reference.
    texture->autorelease();
    return texture;
}

CCTexture2D* CCTextureCache::addETCImage(const char* path) {
    CC_FAIL_IF(!path, nullptr, "no path given");
    const std::string key = path;
    if (auto* cached = static_cast<CCTexture2D*>(m_pTextures->objectForKey(key))) return cached;
    const std::string fullPath = CCFileUtils::sharedFileUtils()->fullPathForFilename(path);
    auto* texture = new CCTexture2D();
    if (!texture->initWithETCFile(fullPath.c_str())) {
        texture->release();
        // Fails without a log, unlike the PVR loader.
        return nullptr;
    }
    m_pTextures->setObject(texture, key);
    texture->autorelease();
    return texture;
}

CCTexture2D* CCTextureCache::addUIImage(CCImage* image, const char* key) {
    CC_FAIL_IF(!image, nullptr, "no image given");
    std::string fullPath;
    // Without a key nothing is looked up or stored, and the texture is returned without
    // autorelease.
    if (key) {
        fullPath = CCFileUtils::sharedFileUtils()->fullPathForFilename(key);
        if (auto* cached = static_cast<CCTexture2D*>(m_pTextures->objectForKey(fullPath))) return cached;
    }
    auto* texture = new CCTexture2D();
    if (!texture->initWithImage(image)) {
        texture->release();
        CC_FAIL_RETURN(nullptr, "cannot make a texture of the image%s%s", key ? " for " : "", key ? key : "");
    }
    if (key) {
        m_pTextures->setObject(texture, fullPath);
        texture->autorelease();
    }
    return texture;
}

void CCTextureCache::removeTextureForKey(const char* textureKeyName) {
    if (!textureKeyName) return;
    // The name is resolved the same way as in addImage, so it finds the key addImage stored.
    m_pTextures->removeObjectForKey(CCFileUtils::sharedFileUtils()->fullPathForFilename(textureKeyName));
}

void CCTextureCache::removeUnusedTextures() {
    if (m_pTextures->count() == 0) return;
    // Keys are gathered first and removed after the loop, so the dictionary is not changed while
    // it is being walked.
    std::vector<std::string> unused;
    CCDictElement* element = nullptr;
    CCDICT_FOREACH(m_pTextures, element) {
        // A retain count of 1 is taken to mean the cache alone holds the texture.
        if (element->getObject()->retainCount() == 1) unused.emplace_back(element->getStrKey());
    }
    for (const std::string& key : unused) m_pTextures->removeObjectForKey(key);
}

}  // namespace engine

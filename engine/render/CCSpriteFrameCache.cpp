// Sprite frames by name, read from sprite-sheet lists.
#include "CCSpriteFrameCache.h"

#include "CCArray.h"
#include "CCDictionary.h"
#include "CCFileUtils.h"
#include "CCSpriteFrame.h"
#include "CCString.h"
#include "CCTexture2D.h"
#include "CCTextureCache.h"
#include "ccMacros.h"

#include <cstdlib>

namespace engine {

// The single shared instance: null until the first sharedSpriteFrameCache call, and null again
// after a purge.
CCSpriteFrameCache* CCSpriteFrameCache::s_pSharedSpriteFrameCache = nullptr;

CCSpriteFrameCache* CCSpriteFrameCache::sharedSpriteFrameCache() {
    // Built on the first call; every later call returns the same pointer until
    // purgeSharedSpriteFrameCache resets it.
    if (s_pSharedSpriteFrameCache == nullptr) {
        s_pSharedSpriteFrameCache = new CCSpriteFrameCache();
    }
    return s_pSharedSpriteFrameCache;
}

void CCSpriteFrameCache::purgeSharedSpriteFrameCache() {
    // Releases the shared cache and sets the pointer back to null, so the next
    // sharedSpriteFrameCache call builds a fresh, empty cache.
    CC_SAFE_RELEASE_NULL(s_pSharedSpriteFrameCache);
}

// Both dictionaries are made here with new and released in the destructor, so the cache holds one
// reference to each for its whole life.
CCSpriteFrameCache::CCSpriteFrameCache()
    : m_pSpriteFrames(new CCDictionary()), m_pSpriteFramesAliases(new CCDictionary()) {}

CCSpriteFrameCache::~CCSpriteFrameCache() {
    CC_SAFE_RELEASE(m_pSpriteFrames);
    CC_SAFE_RELEASE(m_pSpriteFramesAliases);
}

void CCSpriteFrameCache::addSpriteFramesWithFile(const char* pszPlist) {
    CC_FAIL_IF_VOID(pszPlist == nullptr, "no sprite-sheet list named; pass the list's file name");
    // The check uses the name exactly as passed. A list is skipped only when that same string was
    // read before and its texture loaded.
    if (m_loadedFileNames.count(pszPlist) != 0) {
        return;
    }

    const std::string fullPath = CCFileUtils::sharedFileUtils()->fullPathForFilename(pszPlist);
    // The dictionary comes back retained and is released at the end of this method, after its
    // frames have been built. When the read fails, the macro returns with nothing to release.
    CCDictionary* dict = CCDictionary::createWithContentsOfFileRetained(fullPath.c_str());
    CC_FAIL_IF_VOID(dict == nullptr, "cannot read the sprite-sheet list '%s'; check that it is a property list",
                    pszPlist);

    std::string texturePath;
    auto* metadata = dynamic_cast<CCDictionary*>(dict->objectForKey("metadata"));
    if (metadata != nullptr) {
        const char* textureFileName = metadata->valueForKey("textureFileName")->getCString();
        // An empty "textureFileName" counts as absent and falls through to the derived name below.
        if (textureFileName[0] != '\0') {
            texturePath = CCFileUtils::sharedFileUtils()->fullPathFromRelativeFile(textureFileName, pszPlist);
        }
    }
    if (texturePath.empty()) {
        // A list without a texture name shares its name with its picture.
        texturePath = pszPlist;
        // Example: "ui/hero.plist" becomes "ui/hero" and then "ui/hero.png". A name with no dot
        // just gets ".png" appended.
        const std::string::size_type dot = texturePath.rfind('.');
        if (dot != std::string::npos) {
            texturePath.erase(dot);
        }
        texturePath += ".png";
    }

    CCTexture2D* texture = CCTextureCache::sharedTextureCache()->addImage(texturePath.c_str());
    if (texture != nullptr) {
        addSpriteFramesWithDictionary(dict, texture);
        // The name is recorded only after the texture loaded. A list whose texture failed is read
        // again in full by the next call.
        m_loadedFileNames.insert(pszPlist);
    } else {
        CCLog(
            "CCSpriteFrameCache::addSpriteFramesWithFile: cannot load the texture '%s' of the sprite-sheet list "
            "'%s'; no frames added, a later call tries again",
            texturePath.c_str(), pszPlist);
    }
    // Balances the retained read at the top. The frames built from it hold their own data.
    dict->release();
}

void CCSpriteFrameCache::addSpriteFramesWithDictionary(CCDictionary* pobDictionary, CCTexture2D* pobTexture) {
    if (pobDictionary == nullptr) {
        return;
    }
    auto* metadata = dynamic_cast<CCDictionary*>(pobDictionary->objectForKey("metadata"));
    auto* frames = dynamic_cast<CCDictionary*>(pobDictionary->objectForKey("frames"));
    // A list without "metadata" is read as format 0.
    const int format = metadata != nullptr ? metadata->valueForKey("format")->intValue() : 0;
    // A list with no frames returns quietly, before the format is checked.
    if (frames == nullptr || frames->count() == 0) {
        return;
    }
    CC_FAIL_IF_VOID(format < 0 || format > 3, "sprite-sheet format %d is not one of 0 to 3; no frames added", format);

    CCDictElement* pElement = nullptr;
    CCDICT_FOREACH(frames, pElement) {
        auto* frameDict = dynamic_cast<CCDictionary*>(pElement->getObject());
        const std::string name = pElement->getStrKey();
        // Entries that are not dictionaries are skipped. A name already cached keeps its first
        // frame, and because the skip comes first, the duplicate's format-3 aliases are not added
        // either.
        if (frameDict == nullptr || m_pSpriteFrames->objectForKey(name) != nullptr) {
            continue;
        }

        CCRect rect;
        bool rotated = false;
        CCPoint offset;
        CCSize originalSize;
        switch (format) {
            // Format 0 stores each value under its own key instead of as a "{...}" string.
            case 0:
                rect = CCRect(frameDict->valueForKey("x")->floatValue(), frameDict->valueForKey("y")->floatValue(),
                              frameDict->valueForKey("width")->floatValue(),
                              frameDict->valueForKey("height")->floatValue());
                offset = CCPoint(frameDict->valueForKey("offsetX")->floatValue(),
                                 frameDict->valueForKey("offsetY")->floatValue());
                // Some writers of this old format store the untrimmed size negative.
                originalSize =
                    CCSize(static_cast<float>(std::abs(frameDict->valueForKey("originalWidth")->intValue())),
                           static_cast<float>(std::abs(frameDict->valueForKey("originalHeight")->intValue())));
                break;
            // Formats 1 and 2 share string-encoded keys. Only format 2 reads "rotated", so a
            // format-1 frame is never rotated.
            case 1:
            case 2:
                rect = CCRectFromString(frameDict->valueForKey("frame")->getCString());
                rotated = format == 2 && frameDict->valueForKey("rotated")->boolValue();
                offset = CCPointFromString(frameDict->valueForKey("offset")->getCString());
                originalSize = CCSizeFromString(frameDict->valueForKey("sourceSize")->getCString());
                break;
            // Format 3 takes its position from "textureRect" and its size from "spriteSize". It
            // also registers aliases that spriteFrameByName resolves.
            default: {
                const CCRect textureRect = CCRectFromString(frameDict->valueForKey("textureRect")->getCString());
                // The size comes from "spriteSize", whatever the texture rectangle says.
                const CCSize spriteSize = CCSizeFromString(frameDict->valueForKey("spriteSize")->getCString());
                rect = CCRect(textureRect.origin.x, textureRect.origin.y, spriteSize.width, spriteSize.height);
                rotated = frameDict->valueForKey("textureRotated")->boolValue();
                offset = CCPointFromString(frameDict->valueForKey("spriteOffset")->getCString());
                originalSize = CCSizeFromString(frameDict->valueForKey("spriteSourceSize")->getCString());
                auto* aliases = dynamic_cast<CCArray*>(frameDict->objectForKey("aliases"));
                CCObject* pAlias = nullptr;
                // Each string in "aliases" maps to this frame's name. Entries of any other type
                // are ignored.
                CCARRAY_FOREACH(aliases, pAlias) {
                    if (auto* alias = dynamic_cast<CCString*>(pAlias)) {
                        m_pSpriteFramesAliases->setObject(CCString::create(name), alias->getCString());
                    }
                }
                break;
            }
        }

        // The dictionary takes its own reference in setObject. Releasing the creation reference
        // leaves the cache's entry as the frame's holder.
        auto* frame = new CCSpriteFrame();
        frame->initWithTexture(pobTexture, rect, rotated, offset, originalSize);
        m_pSpriteFrames->setObject(frame, name);
        frame->release();
    }
}

CCSpriteFrame* CCSpriteFrameCache::spriteFrameByName(const char* pszName) {
    if (pszName == nullptr) {
        return nullptr;
    }
    // Direct names are looked up first, so a real frame name wins over an alias with the same
    // text.
    auto* frame = static_cast<CCSpriteFrame*>(m_pSpriteFrames->objectForKey(pszName));
    if (frame == nullptr) {
        // Aliases resolve one level only: the stored string must be a frame name, not another
        // alias.
        auto* key = dynamic_cast<CCString*>(m_pSpriteFramesAliases->objectForKey(pszName));
        if (key != nullptr) {
            frame = static_cast<CCSpriteFrame*>(m_pSpriteFrames->objectForKey(key->getCString()));
        }
    }
    return frame;
}

}  // namespace engine

// The shared cache of sprite frames by name, filled from sprite-sheet lists (property lists that
// describe the frames of one texture) and asked for frames by the animations, sprites and screens.
#pragma once

#include "CCObject.h"

#include <set>
#include <string>

namespace engine {

class CCDictionary;
class CCSpriteFrame;
class CCTexture2D;

class CCSpriteFrameCache : public CCObject {
public:
    // Made on first use, with no frames.
    static CCSpriteFrameCache* sharedSpriteFrameCache();
    // Releases the cache and every frame only it holds; the next access makes a new, empty one.
    static void purgeSharedSpriteFrameCache();

    CCSpriteFrameCache();
    ~CCSpriteFrameCache() override;

    // Reads a sprite-sheet list once (formats 0 to 3) and adds its frames over its texture: the
    // "textureFileName" of the list's "metadata", next to the list, or else the list's name with
    // ".png" as extension. A name that is already cached keeps its first frame. A list that cannot
    // be read, or whose texture does not load, adds nothing, is logged, and is tried again by a
    // later call.
    void addSpriteFramesWithFile(const char* pszPlist);

    // Adds the frames of a list already read, over the texture.
    void addSpriteFramesWithDictionary(CCDictionary* pobDictionary, CCTexture2D* pobTexture);

    // The frame stored under the name or under the frame name an alias maps it to; null when
    // neither exists. Not retained for the caller.
    CCSpriteFrame* spriteFrameByName(const char* pszName);

private:
    CCDictionary* m_pSpriteFrames;            // retained: name -> CCSpriteFrame
    CCDictionary* m_pSpriteFramesAliases;     // retained: alias -> CCString frame name
    std::set<std::string> m_loadedFileNames;  // lists read so far, as they were named

    static CCSpriteFrameCache* s_pSharedSpriteFrameCache;  // owned: released by the purge
};

}  // namespace engine

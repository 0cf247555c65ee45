// The shared cache of frame animations by name, filled from animation lists (property lists in
// two formats) whose frames come from the sprite-frame cache.
#pragma once

#include "CCObject.h"

namespace engine {

class CCAnimation;
class CCDictionary;

class CCAnimationCache : public CCObject {
public:
    // Made on first use, empty.
    static CCAnimationCache* sharedAnimationCache();
    // Releases the cache with every animation in it; the next access makes a new, empty one.
    static void purgeSharedAnimationCache();

    CCAnimationCache();
    ~CCAnimationCache() override;

    // Stores the animation under the name, replacing one stored there before.
    void addAnimation(CCAnimation* animation, const char* name);
    // The animation stored under the name, or null.
    CCAnimation* animationByName(const char* name);

    // Reads an animation list found through the file utilities and adds its animations. A file
    // that cannot be read as a property list is logged and leaves the cache as it was.
    void addAnimationsWithFile(const char* plist);
    // Adds the animations of a list already read: its "animations" in format 1 (frame names and
    // one delay) or format 2 (frame entries with delay units and notifications), after loading
    // the sprite sheets its "properties" name. Definitions and frames that cannot be used are
    // skipped.
    void addAnimationsWithDictionary(CCDictionary* dictionary);

private:
    CCDictionary* m_pAnimations;  // retained: name -> CCAnimation

    static CCAnimationCache* s_pSharedAnimationCache;  // owned: released by the purge
};

}  // namespace engine

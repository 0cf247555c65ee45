// Frame animations by name, read from animation lists.
#include "CCAnimationCache.h"

#include "CCAnimation.h"
#include "CCAnimationFrame.h"
#include "CCArray.h"
#include "CCDictionary.h"
#include "CCFileUtils.h"
#include "CCSpriteFrame.h"
#include "CCSpriteFrameCache.h"
#include "CCString.h"
#include "ccMacros.h"

#include <string>

namespace engine {
namespace {

// Format 1: each definition lists sprite-frame names, each shown for one unit of "delay" seconds.
// A definition none of whose frames is cached is left out.
void readFormat1(CCAnimationCache* cache, CCDictionary* animations) {
    // Every frame gets one delay unit, so "delay" becomes seconds per frame. Three frames with a
    // delay of 0.1 play for 0.3 s, once.
    CCSpriteFrameCache* frameCache = CCSpriteFrameCache::sharedSpriteFrameCache();
    CCDictElement* pElement = nullptr;
    CCDICT_FOREACH(animations, pElement) {
        // Entries that are not dictionaries, and definitions without a "frames" array, are skipped
        // silently.
        auto* definition = dynamic_cast<CCDictionary*>(pElement->getObject());
        if (definition == nullptr) {
            continue;
        }
        auto* frameNames = dynamic_cast<CCArray*>(definition->objectForKey("frames"));
        if (frameNames == nullptr) {
            continue;
        }
        const float delay = definition->valueForKey("delay")->floatValue();

        // The capacity is the number of names; the array ends up shorter when names are not
        // strings or are not in the sprite-frame cache.
        CCArray* frames = CCArray::createWithCapacity(frameNames->count());
        CCObject* pName = nullptr;
        CCARRAY_FOREACH(frameNames, pName) {
            auto* name = dynamic_cast<CCString*>(pName);
            CCSpriteFrame* spriteFrame = name != nullptr ? frameCache->spriteFrameByName(name->getCString()) : nullptr;
            if (spriteFrame == nullptr) {
                continue;
            }
            // The reference from new is dropped after the frame is added, which leaves the frame's
            // lifetime to the array.
            auto* frame = new CCAnimationFrame();
            frame->initWithSpriteFrame(spriteFrame, 1, nullptr);
            frames->addObject(frame);
            frame->release();
        }

        if (frames->count() == 0) {
            continue;
        }
        // The definition's key becomes the animation's name, so a later definition with the same
        // key replaces an earlier one.
        cache->addAnimation(CCAnimation::create(frames, delay, 1), pElement->getStrKey());
    }
}

// Format 2: each definition lists frame entries with their own delay units and notification, and
// gives the unit length, the loop count and whether to restore the original frame. A definition
// is kept even when none of its frames is cached.
void readFormat2(CCAnimationCache* cache, CCDictionary* animations) {
    CCSpriteFrameCache* frameCache = CCSpriteFrameCache::sharedSpriteFrameCache();
    CCDictElement* pElement = nullptr;
    CCDICT_FOREACH(animations, pElement) {
        auto* definition = dynamic_cast<CCDictionary*>(pElement->getObject());
        if (definition == nullptr) {
            continue;
        }
        // Read as a string so that a missing "loops" (empty string) can be told apart from a given
        // one.
        const CCString* loops = definition->valueForKey("loops");
        const bool restoreOriginalFrame = definition->valueForKey("restoreOriginalFrame")->boolValue();
        auto* entries = dynamic_cast<CCArray*>(definition->objectForKey("frames"));
        if (entries == nullptr) {
            continue;
        }

        CCArray* frames = CCArray::createWithCapacity(entries->count());
        CCObject* pEntry = nullptr;
        CCARRAY_FOREACH(entries, pEntry) {
            auto* entry = dynamic_cast<CCDictionary*>(pEntry);
            if (entry == nullptr) {
                continue;
            }
            // A frame whose "spriteframe" name is not in the sprite-frame cache is dropped, but
            // the definition is still stored.
            CCSpriteFrame* spriteFrame = frameCache->spriteFrameByName(entry->valueForKey("spriteframe")->getCString());
            if (spriteFrame == nullptr) {
                continue;
            }
            const float delayUnits = entry->valueForKey("delayUnits")->floatValue();
            // "notification" is optional: when it is missing or is not a dictionary, the frame
            // carries null user info.
            auto* userInfo = dynamic_cast<CCDictionary*>(entry->objectForKey("notification"));
            auto* frame = new CCAnimationFrame();
            frame->initWithSpriteFrame(spriteFrame, delayUnits, userInfo);
            frames->addObject(frame);
            frame->release();
        }

        const float delayPerUnit = definition->valueForKey("delayPerUnit")->floatValue();
        // No "loops" means one loop, while an explicit "0" is kept as 0.
        const unsigned int loopCount = loops->length() != 0 ? static_cast<unsigned int>(loops->intValue()) : 1;
        // Made with new rather than create, so the release after addAnimation leaves the cache's
        // hold on the animation.
        auto* animation = new CCAnimation();
        animation->initWithAnimationFrames(frames, delayPerUnit, loopCount);
        animation->setRestoreOriginalFrame(restoreOriginalFrame);
        cache->addAnimation(animation, pElement->getStrKey());
        animation->release();
    }
}

}  // namespace

CCAnimationCache* CCAnimationCache::s_pSharedAnimationCache = nullptr;

// The first call creates the cache, and later calls return the same object until the purge.
CCAnimationCache* CCAnimationCache::sharedAnimationCache() {
    if (s_pSharedAnimationCache == nullptr) {
        s_pSharedAnimationCache = new CCAnimationCache();
    }
    return s_pSharedAnimationCache;
}

void CCAnimationCache::purgeSharedAnimationCache() {
    // The pointer is set to null, so the next sharedAnimationCache call builds a new, empty cache.
    CC_SAFE_RELEASE_NULL(s_pSharedAnimationCache);
}

// The dictionary's reference from new is released in the destructor.
CCAnimationCache::CCAnimationCache() : m_pAnimations(new CCDictionary()) {}

CCAnimationCache::~CCAnimationCache() {
    CC_SAFE_RELEASE(m_pAnimations);
}

// A null animation or null name is logged and nothing is stored.
void CCAnimationCache::addAnimation(CCAnimation* animation, const char* name) {
    CC_FAIL_IF_VOID(animation == nullptr || name == nullptr, "cannot store %s; pass an animation and its name",
                    animation == nullptr ? "a null animation" : "an animation without a name");
    m_pAnimations->setObject(animation, name);
}

// The static_cast relies on addAnimation being the only way entries are stored, and it accepts
// only CCAnimation.
CCAnimation* CCAnimationCache::animationByName(const char* name) {
    if (name == nullptr) {
        return nullptr;
    }
    return static_cast<CCAnimation*>(m_pAnimations->objectForKey(name));
}

void CCAnimationCache::addAnimationsWithFile(const char* plist) {
    CC_FAIL_IF_VOID(plist == nullptr, "no animation list named; pass the list's file name");
    // The name is resolved to a full path before reading, and the path appears in the failure log.
    const std::string path = CCFileUtils::sharedFileUtils()->fullPathForFilename(plist);
    CCDictionary* dict = CCDictionary::createWithContentsOfFile(path.c_str());
    CC_FAIL_IF_VOID(dict == nullptr,
                    "cannot read the animation list '%s' (looked for '%s'); check the name and that it is a "
                    "property list",
                    plist, path.c_str());
    addAnimationsWithDictionary(dict);
}

// dictionary must be non-null. A list without an "animations" dictionary adds nothing, and one
// without "properties" is read as format 1 with no sheets loaded.
void CCAnimationCache::addAnimationsWithDictionary(CCDictionary* dictionary) {
    CC_FAIL_IF_VOID(dictionary == nullptr, "no animation list given; pass the dictionary read from one");
    auto* animations = dynamic_cast<CCDictionary*>(dictionary->objectForKey("animations"));
    if (animations == nullptr) {
        return;
    }

    auto* properties = dynamic_cast<CCDictionary*>(dictionary->objectForKey("properties"));
    if (properties == nullptr) {
        readFormat1(this, animations);
        return;
    }

    const int version = properties->valueForKey("format")->intValue();
    auto* spriteSheets = dynamic_cast<CCArray*>(properties->objectForKey("spritesheets"));
    CCObject* pSheet = nullptr;
    // Sheets are loaded before any definition is read so that the frame-name lookups can find
    // their frames. This happens even when the format turns out to be unknown.
    CCARRAY_FOREACH(spriteSheets, pSheet) {
        if (auto* sheet = dynamic_cast<CCString*>(pSheet)) {
            CCSpriteFrameCache::sharedSpriteFrameCache()->addSpriteFramesWithFile(sheet->getCString());
        }
    }

    switch (version) {
        case 1:
            readFormat1(this, animations);
            break;
        case 2:
            readFormat2(this, animations);
            break;
        default:
            // Nothing this reader knows how to load.
            break;
    }
}

}  // namespace engine

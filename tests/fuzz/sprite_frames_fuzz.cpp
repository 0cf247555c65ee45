// Sprite-sheet frame lists (formats 0 to 3) through the frame cache: the list read from its file
// with the texture it names (a small sheet of the target's own stands beside it), and read again
// over a texture given; every frame added is then made into a sprite.
#include "CCArray.h"
#include "CCDictionary.h"
#include "CCImage.h"
#include "CCSprite.h"
#include "CCSpriteFrameCache.h"
#include "CCString.h"
#include "CCTexture2D.h"
#include "CCTextureCache.h"
#include "FuzzSupport.h"
#include "HostGLSurface.h"

#include <vector>

namespace {

// The sheet beside the list ("sheet.png", which a list without metadata names) and a texture of
// the same size for the lists read directly, made once.
engine::CCTexture2D* sheetTexture() {
    static engine::CCTexture2D* texture = [] {
        std::vector<unsigned char> rgba(64 * 64 * 4, 0xFF);
        auto* image = new engine::CCImage();
        image->initWithImageData(rgba.data(), static_cast<int>(rgba.size()), engine::kCCImageFormatRawData, 64, 64, 8);
        engine::host::writeRGBAToPNG(engine::fuzz::scratchFolder() + "sheet.png", rgba.data(), 64, 64);
        auto* made = new engine::CCTexture2D();  // kept for the process
        made->initWithImage(image);
        image->release();
        return made;
    }();
    return texture;
}

// Makes a sprite of every frame the list names that the cache holds.
void makeSprites(engine::CCDictionary* list) {
    auto* frames = dynamic_cast<engine::CCDictionary*>(list->objectForKey("frames"));
    if (frames == nullptr) return;
    engine::CCArray* names = frames->allKeys();
    for (unsigned int i = 0; names != nullptr && i < names->count(); ++i) {
        const auto* name = static_cast<engine::CCString*>(names->objectAtIndex(i));
        if (engine::CCSpriteFrameCache::sharedSpriteFrameCache()->spriteFrameByName(name->getCString()) != nullptr) {
            engine::CCSprite::createWithSpriteFrameName(name->getCString());
        }
    }
}

}  // namespace

// The GL world is made before the first input: compiling the shaders takes longer than one
// input may.
extern "C" int LLVMFuzzerInitialize(int*, char***) {
    engine::fuzz::setUpProcess();
    if (engine::fuzz::setUpGLWorld()) sheetTexture();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    engine::fuzz::setUpProcess();
    if (!engine::fuzz::setUpGLWorld()) return 0;
    engine::CCTexture2D* texture = sheetTexture();
    const std::string path = engine::fuzz::writeInput("sheet.plist", data, size);
    engine::fuzz::InputScope scope;
    engine::CCSpriteFrameCache* cache = engine::CCSpriteFrameCache::sharedSpriteFrameCache();
    cache->addSpriteFramesWithFile(path.c_str());
    engine::CCDictionary* list = engine::CCDictionary::createWithContentsOfFile(path.c_str());
    if (list == nullptr) return 0;
    makeSprites(list);
    engine::CCSpriteFrameCache::purgeSharedSpriteFrameCache();
    engine::CCSpriteFrameCache::sharedSpriteFrameCache()->addSpriteFramesWithDictionary(list, texture);
    makeSprites(list);
    return 0;
}

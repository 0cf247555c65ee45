// The process-wide cache through which every image file becomes a texture exactly once, keyed by
// the file's full path.
#pragma once

#include "CCObject.h"

namespace engine {

class CCDictionary;
class CCImage;
class CCTexture2D;

class CCTextureCache : public CCObject {
public:
    static CCTextureCache* sharedTextureCache();
    // Releases the cache; textures that nothing else retains are destroyed.
    static void purgeSharedTextureCache();

    CCTextureCache();
    ~CCTextureCache() override;

    // The texture for an image file, loaded on first request: PVR, ETC, PNG, JPEG, TIFF or WebP
    // by the extension of the file's own name, anything else left to the host decoder. Owned by
    // the cache (retain it to keep it past the frame); null when the file does not load.
    CCTexture2D* addImage(const char* path);
    // The texture of a PVR file; cached under the path given. Autoreleased when new; null on
    // failure.
    CCTexture2D* addPVRImage(const char* path);
    // ETC files never load on this platform: always null.
    CCTexture2D* addETCImage(const char* path);
    // A texture from a decoded image. With a key: cached under the key's full path (or the cached
    // one returned) and autoreleased; null when the texture cannot be made. Without a key: a new
    // texture each time, with one reference owned by the caller.
    CCTexture2D* addUIImage(CCImage* image, const char* key);

    // Drops the entry under the key's full path; a null key does nothing.
    void removeTextureForKey(const char* textureKeyName);
    // Drops every texture that only the cache holds.
    void removeUnusedTextures();

private:
    CCDictionary* m_pTextures;  // retained; full path -> texture, retained by the dictionary
};

}  // namespace engine

// The texture cache: one texture per file, the loader picked by the file name's own extension,
// and entries dropped by key or when nothing else holds them.
#include "CCTextureCache.h"
#include "CCImage.h"
#include "HostGLSurface.h"
#include "LogCapture.h"
#include "RenderTest.h"

#include <gtest/gtest.h>

#include <cstring>

using engine::CCImage;
using engine::CCTexture2D;
using engine::CCTextureCache;
using Bytes = std::vector<unsigned char>;

namespace {

class TextureCacheTest : public engine::test::RenderTest {
protected:
    std::string writePNG(const std::string& name) {
        const Bytes rgba = {10, 20, 30, 255, 40, 50, 60, 128};
        const std::string path = writeFile(name, {});
        EXPECT_TRUE(engine::host::writeRGBAToPNG(path, rgba.data(), 2, 1));
        return path;
    }

    static Bytes pvrFile() {
        Bytes file(52 + 16, 0);
        file[4] = 2;      // height
        file[8] = 2;      // width
        file[16] = 0x12;  // RGBA8888
        file[20] = 16;    // data length
        std::memcpy(&file[44], "PVR!", 4);
        return file;
    }

    void SetUp() override {
        RenderTest::SetUp();
        cache = CCTextureCache::sharedTextureCache();
    }

    CCTextureCache* cache = nullptr;
};

}  // namespace

TEST_F(TextureCacheTest, AFileBecomesOneTextureHeldByTheCache) {
    const std::string path = writePNG("hero.png");
    CCTexture2D* first = cache->addImage(path.c_str());
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(cache->addImage(path.c_str()), first);
    EXPECT_EQ(first->retainCount(), 1u);
    EXPECT_TRUE(first->hasPremultipliedAlpha());
    EXPECT_EQ(CCTextureCache::sharedTextureCache(), cache);
}

TEST_F(TextureCacheTest, TheLoaderComesFromTheFileNamesOwnExtension) {
    struct Case {
        const char* name;
        Bytes content;
        bool loads;
    };
    const Bytes jpeg = readFixture("opaque.jpg");
    const Bytes webp = readFixture("straight.webp");
    const Case cases[] = {
        {"upper.PNG", {}, true},
        {"photo.jpeg", jpeg, true},
        {"photo.JPG", jpeg, true},
        {"pic.webp", webp, true},
        // No listed extension: the host decoder recognises the bytes.
        {"noextension", {}, true},
        // A folder named like a PVR does not make its PNG a PVR.
        {"maps.pvr/inside.png", {}, true},
        {"sheet.pvr.ccz", {}, false},  // PNG bytes in a PVR name: the PVR loader refuses them
        {"tile.pkm", {}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = c.content.empty() ? writePNG(c.name) : writeFile(c.name, c.content);
        CCTexture2D* texture = cache->addImage(path.c_str());
        EXPECT_EQ(texture != nullptr, c.loads);
    }
    // WebP by name takes the straight-alpha path.
    EXPECT_FALSE(cache->addImage((folder_ + "/pic.webp").c_str())->hasPremultipliedAlpha());
}

TEST_F(TextureCacheTest, PVRFilesGoToThePVRLoaderAndAreCachedToo) {
    const std::string path = writeFile("atlas.pvr", pvrFile());
    CCTexture2D* texture = cache->addImage(path.c_str());
    ASSERT_NE(texture, nullptr);
    EXPECT_EQ(texture->getPixelsWide(), 2u);
    EXPECT_EQ(cache->addImage(path.c_str()), texture);
    EXPECT_EQ(cache->addPVRImage(path.c_str()), texture);
    drainPool();  // the PVR loader's texture was also autoreleased
    EXPECT_EQ(texture->retainCount(), 1u);
    EXPECT_EQ(cache->addETCImage(writeFile("x.pkm", {1, 2, 3}).c_str()), nullptr);
}

TEST_F(TextureCacheTest, FilesThatDoNotLoadAreNotCached) {
    engine::test::LogCapture log;
    EXPECT_EQ(cache->addImage((folder_ + "/missing.png").c_str()), nullptr);
    EXPECT_EQ(cache->addImage(writeFile("text.png", {'h', 'i'}).c_str()), nullptr);
    EXPECT_EQ(cache->addImage(""), nullptr);
    EXPECT_EQ(cache->addImage(nullptr), nullptr);
    // Still nothing cached: a later good file under the same name loads.
    const std::string path = writePNG("text.png");
    EXPECT_NE(cache->addImage(path.c_str()), nullptr);
}

TEST_F(TextureCacheTest, UIImagesAreCachedUnderTheirKeyOnlyWhenTheyBecomeTextures) {
    auto* image = new CCImage();
    const Bytes pixels(4 * 4 * 4, 200);
    ASSERT_TRUE(image->initWithRawData(pixels.data(), 4, 4, 8));
    CCTexture2D* keyed = cache->addUIImage(image, "cc_fps_images");
    ASSERT_NE(keyed, nullptr);
    EXPECT_EQ(cache->addUIImage(image, "cc_fps_images"), keyed);
    EXPECT_EQ(keyed->retainCount(), 2u);  // the cache and the autorelease pool
    drainPool();
    EXPECT_EQ(keyed->retainCount(), 1u);

    CCTexture2D* unkeyed = cache->addUIImage(image, nullptr);
    ASSERT_NE(unkeyed, nullptr);
    CCTexture2D* another = cache->addUIImage(image, nullptr);
    EXPECT_NE(another, unkeyed);
    EXPECT_EQ(unkeyed->retainCount(), 1u);  // the caller's
    unkeyed->release();
    another->release();
    image->release();
    drainPool();

    // An image too large for GL gives no texture, and nothing is cached under its key.
    const int tooWide = engine::CCConfiguration::sharedConfiguration()->getMaxTextureSize() + 1;
    auto* wide = new CCImage();
    ASSERT_TRUE(wide->initWithRawData(Bytes(static_cast<size_t>(tooWide) * 4, 0).data(), tooWide, 1, 8));
    EXPECT_EQ(cache->addUIImage(wide, "wide"), nullptr);
    auto* small = new CCImage();
    ASSERT_TRUE(small->initWithRawData(pixels.data(), 4, 4, 8));
    EXPECT_NE(cache->addUIImage(small, "wide"), nullptr);
    wide->release();
    small->release();
}

TEST_F(TextureCacheTest, UnusedTexturesAreDroppedAndUsedOnesKept) {
    CCTexture2D* kept = cache->addImage(writePNG("kept.png").c_str());
    CCTexture2D* dropped = cache->addImage(writePNG("dropped.png").c_str());
    ASSERT_TRUE(kept && dropped);
    kept->retain();  // as a sprite would
    const unsigned int droppedId = dropped->m_uID;
    cache->removeUnusedTextures();
    EXPECT_EQ(cache->addImage((folder_ + "/kept.png").c_str()), kept);
    CCTexture2D* again = cache->addImage((folder_ + "/dropped.png").c_str());
    EXPECT_NE(again->m_uID, droppedId);  // loaded anew
    kept->release();

    cache->removeTextureForKey(nullptr);
    cache->removeTextureForKey((folder_ + "/kept.png").c_str());
    EXPECT_NE(cache->addImage((folder_ + "/kept.png").c_str())->m_uID, 0u);
}

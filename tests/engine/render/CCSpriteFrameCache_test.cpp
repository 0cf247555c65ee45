// Sprite frames and the frame cache: frames read from sprite-sheet lists of every format over
// their textures, aliases, the first frame of a name winning, lists read once, and lists that
// cannot be read or whose texture does not load.
#include "CCSpriteFrameCache.h"

#include "CCSpriteFrame.h"
#include "GeometryMatchers.h"
#include "HostGLSurface.h"
#include "LogCapture.h"
#include "RenderTest.h"
#include "ccContentScale.h"

#include <gtest/gtest.h>

#include <string>

namespace engine {
namespace {

using test::PointNear;
using test::RectNear;
using test::SizeNear;

// Wraps a body of key/value pairs in the XML plist header and a root dict, so each test only
// writes the entries that matter to it.
std::string plist(const std::string& body) {
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\"><dict>" + body + "</dict></plist>\n";
}

// TearDown empties the shared frame cache and puts the content scale back to 1. Frames from one
// test therefore never answer a lookup in the next, and a test that sets scale 2 cannot affect
// later ones.
class SpriteFrameCacheTest : public test::RenderTest {
protected:
    void TearDown() override {
        CCSpriteFrameCache::purgeSharedSpriteFrameCache();
        detail::setContentScaleFactor(1.f);
        RenderTest::TearDown();
    }
    // Writes the plist text through writeFile and returns the path it gives back. Writing again
    // under the same name overwrites the file at that same path.
    std::string list(const std::string& name, const std::string& body) {
        const std::string text = plist(body);
        return writeFile(name, std::vector<unsigned char>(text.begin(), text.end()));
    }
    // writeFile with no bytes first yields the path, and then an 8x8 RGBA image with every byte
    // 200 is written there as PNG. A failed write marks the test failed but still returns the
    // path.
    std::string png(const std::string& name) {
        const std::vector<unsigned char> rgba(8 * 8 * 4, 200);
        const std::string path = writeFile(name, {});
        EXPECT_TRUE(host::writeRGBAToPNG(path, rgba.data(), 8, 8));
        return path;
    }
    // Looks the name up in the shared cache. The tests expect null for a name that was never
    // added.
    static CCSpriteFrame* frame(const char* name) {
        return CCSpriteFrameCache::sharedSpriteFrameCache()->spriteFrameByName(name);
    }
    static void load(const std::string& path) {
        CCSpriteFrameCache::sharedSpriteFrameCache()->addSpriteFramesWithFile(path.c_str());
    }
    // Tests compare this pointer with a frame's texture, so they rely on the texture cache handing
    // back the texture already loaded for the same path.
    static CCTexture2D* texture(const std::string& path) {
        return CCTextureCache::sharedTextureCache()->addImage(path.c_str());
    }
};

// No two.png is written: two.plist names art.png in its metadata. The other lists carry no texture
// name and take the PNG named after themselves.
TEST_F(SpriteFrameCacheTest, EachFormatGivesItsGeometryOverItsTexture) {
    png("zero.png");
    png("art.png");
    png("three.png");
    png("one.png");
    // Format 0 entry: separate x, y, width and height keys, split offsets, and an originalWidth of
    // -40 that the frame is expected to report as 40.
    load(list("zero.plist",
              "<key>frames</key><dict><key>a</key><dict><key>x</key><real>1</real><key>y</key><real>2</real>"
              "<key>width</key><real>30</real><key>height</key><real>40</real><key>offsetX</key><real>-1.5</real>"
              "<key>offsetY</key><real>2</real><key>originalWidth</key><integer>-40</integer>"
              "<key>originalHeight</key><integer>50</integer></dict></dict>"));
    // The entry sets rotated to true, yet the expected frame "d" is not rotated.
    load(list("one.plist",
              "<key>frames</key><dict><key>d</key><dict><key>frame</key><string>{{3,4},{5,6}}</string>"
              "<key>rotated</key><true/><key>offset</key><string>{1,2}</string>"
              "<key>sourceSize</key><string>{7,8}</string></dict></dict>"
              "<key>metadata</key><dict><key>format</key><integer>1</integer></dict>"));
    load(list("two.plist",
              "<key>frames</key><dict><key>b</key><dict><key>frame</key><string>{{10,20},{40,60}}</string>"
              "<key>rotated</key><true/><key>offset</key><string>{3,-4}</string>"
              "<key>sourceSize</key><string>{44,66}</string></dict></dict>"
              "<key>metadata</key><dict><key>format</key><integer>2</integer>"
              "<key>textureFileName</key><string>art.png</string></dict>"));
    // textureRect gives the origin (5,6) while its 99x99 size is ignored; spriteSize supplies the
    // 7x8 that the frame is expected to have.
    load(list("three.plist",
              "<key>frames</key><dict><key>c</key><dict><key>textureRect</key><string>{{5,6},{99,99}}</string>"
              "<key>spriteSize</key><string>{7,8}</string><key>textureRotated</key><true/>"
              "<key>spriteOffset</key><string>{1,1}</string><key>spriteSourceSize</key><string>{9,10}</string>"
              "</dict></dict><key>metadata</key><dict><key>format</key><integer>3</integer></dict>"));

    struct Expected {
        const char* name;
        const char* texture;
        CCRect rect;
        bool rotated;
        CCPoint offset;
        CCSize original;
    };
    const Expected cases[] = {
        // Without metadata: format 0, the texture named after the list, a negative width made positive.
        {"a", "zero.png", CCRect(1, 2, 30, 40), false, CCPoint(-1.5f, 2), CCSize(40, 50)},
        // Format 1 knows no rotation, even when the entry claims one.
        {"d", "one.png", CCRect(3, 4, 5, 6), false, CCPoint(1, 2), CCSize(7, 8)},
        // The texture named in the metadata, next to the list.
        {"b", "art.png", CCRect(10, 20, 40, 60), true, CCPoint(3, -4), CCSize(44, 66)},
        // The size of the rectangle comes from "spriteSize", not from "textureRect".
        {"c", "three.png", CCRect(5, 6, 7, 8), true, CCPoint(1, 1), CCSize(9, 10)},
    };
    for (const Expected& e : cases) {
        SCOPED_TRACE(e.name);
        CCSpriteFrame* f = frame(e.name);
        ASSERT_NE(f, nullptr);
        EXPECT_THAT(f->getRectInPixels(), RectNear(e.rect));
        EXPECT_THAT(f->getRect(), RectNear(e.rect));  // content scale 1
        EXPECT_EQ(f->isRotated(), e.rotated);
        EXPECT_THAT(f->getOffsetInPixels(), PointNear(e.offset));
        EXPECT_THAT(f->getOriginalSizeInPixels(), SizeNear(e.original));
        // Each expected texture is the PNG beside the list in folder_, loaded through the same
        // texture cache.
        EXPECT_EQ(f->getTexture(), texture(folder_ + "/" + e.texture));
    }
}

// At scale 2 every value read from the list is taken as pixels and halved for points: rect
// {{10,20},{40,60}} becomes (5,10,20,30), offset {4,-6} becomes (2,-3), and sourceSize {50,70}
// becomes (25,35).
TEST_F(SpriteFrameCacheTest, PointValuesArePixelsOverTheContentScale) {
    detail::setContentScaleFactor(2.f);
    png("hd.png");
    load(list("hd.plist",
              "<key>frames</key><dict><key>f</key><dict><key>frame</key><string>{{10,20},{40,60}}</string>"
              "<key>offset</key><string>{4,-6}</string><key>sourceSize</key><string>{50,70}</string></dict>"
              "</dict><key>metadata</key><dict><key>format</key><integer>1</integer></dict>"));
    CCSpriteFrame* f = frame("f");
    ASSERT_NE(f, nullptr);
    EXPECT_THAT(f->getRect(), RectNear(CCRect(5, 10, 20, 30)));
    EXPECT_THAT(f->getOffset(), PointNear(CCPoint(2, -3)));
    EXPECT_THAT(f->getOriginalSize(), SizeNear(CCSize(25, 35)));

    // A frame made from a rectangle in points keeps its pixels at twice the size.
    CCSpriteFrame* made = CCSpriteFrame::createWithTexture(f->getTexture(), CCRect(1, 2, 3, 4));
    // Going the other way, the point rect (1,2,3,4) doubles to pixels (2,4,6,8). The original size
    // is taken from the rect's 3x4 size, which gives 6x8 pixels.
    EXPECT_THAT(made->getRectInPixels(), RectNear(CCRect(2, 4, 6, 8)));
    EXPECT_THAT(made->getOriginalSizeInPixels(), SizeNear(CCSize(6, 8)));
    EXPECT_THAT(made->getOffset(), PointNear(CCPointZero));
    EXPECT_FALSE(made->isRotated());
}

TEST_F(SpriteFrameCacheTest, AliasesFindTheVeryFrameAndTheFirstFrameOfANameWins) {
    png("first.png");
    png("second.png");
    load(list("first.plist",
              "<key>frames</key><dict><key>hero</key><dict>"
              "<key>textureRect</key><string>{{1,1},{2,2}}</string>"
              "<key>spriteSize</key><string>{2,2}</string>"
              "<key>aliases</key><array><string>hero-a</string><string>hero-b</string></array>"
              "</dict></dict><key>metadata</key><dict><key>format</key><integer>3</integer></dict>"));
    // second.plist also defines "hero", at origin 50. The checks below expect the first
    // definition, with origin x 1 and first.png, to stay. "other" from the same list is still
    // added.
    load(list("second.plist",
              "<key>frames</key><dict><key>hero</key><dict><key>frame</key>"
              "<string>{{50,50},{2,2}}</string></dict><key>other</key><dict><key>frame</key>"
              "<string>{{0,0},{1,1}}</string></dict></dict>"
              "<key>metadata</key><dict><key>format</key><integer>1</integer></dict>"));
    CCSpriteFrame* hero = frame("hero");
    ASSERT_NE(hero, nullptr);
    EXPECT_EQ(frame("hero-a"), hero);
    EXPECT_EQ(frame("hero-b"), hero);
    EXPECT_FLOAT_EQ(hero->getRectInPixels().origin.x, 1.0f);
    EXPECT_EQ(hero->getTexture(), texture(folder_ + "/first.png"));
    EXPECT_NE(frame("other"), nullptr);
    EXPECT_EQ(frame("nobody"), nullptr);
    // A null name is answered with null rather than a lookup.
    EXPECT_EQ(frame(nullptr), nullptr);
}

// Entries with empty dicts and no metadata are enough to create frames here.
TEST_F(SpriteFrameCacheTest, AListIsReadOnceAndAFailedOneIsTriedAgain) {
    png("once.png");
    const std::string path = list("once.plist", "<key>frames</key><dict><key>one</key><dict/></dict>");
    load(path);
    // Rewrites the same path with a different frame. The second load is expected to skip the file
    // because it was already read, so "two" never appears.
    list("once.plist", "<key>frames</key><dict><key>two</key><dict/></dict>");
    load(path);
    EXPECT_NE(frame("one"), nullptr);
    EXPECT_EQ(frame("two"), nullptr);

    // No list file yet.
    const std::string later = folder_ + "/later.plist";
    {
        // LogCapture collects log lines only while it is in scope. The missing list is expected to
        // be reported by its file name.
        test::LogCapture capture;
        load(later);
        EXPECT_TRUE(capture.contains("later.plist")) << capture.joined();
    }
    // The list but not its texture: nothing added, the texture named in the log.
    list("later.plist", "<key>frames</key><dict><key>three</key><dict/></dict>");
    {
        test::LogCapture capture;
        // The list exists but later.png does not. No frame is added, the missing texture's name is
        // logged, and the list is not counted as read.
        load(later);
        EXPECT_EQ(frame("three"), nullptr);
        EXPECT_TRUE(capture.contains("later.png")) << capture.joined();
    }
    png("later.png");
    // With the texture now present, the same path is read again and "three" appears.
    load(later);
    EXPECT_NE(frame("three"), nullptr);
}

TEST_F(SpriteFrameCacheTest, AFormatOutsideTheKnownOnesAddsNothing) {
    png("odd.png");
    test::LogCapture capture;
    load(list("odd.plist",
              "<key>frames</key><dict><key>odd</key><dict/></dict>"
              "<key>metadata</key><dict><key>format</key><integer>7</integer></dict>"));
    EXPECT_EQ(frame("odd"), nullptr);
    // The log is expected to name the unknown format number.
    EXPECT_TRUE(capture.contains("format 7")) << capture.joined();
}

TEST_F(SpriteFrameCacheTest, ACopyKeepsTheValuesAndTheTexture) {
    CCTexture2D* tex = texture(png("copy.png"));
    ASSERT_NE(tex, nullptr);
    // The baseline includes whatever references the texture cache already holds, so only changes
    // relative to it are checked.
    const unsigned int before = tex->retainCount();
    auto* original = new CCSpriteFrame();
    original->initWithTexture(tex, CCRect(1, 2, 3, 4), true, CCPoint(5, 6), CCSize(7, 8));
    // Initialising with a texture takes exactly one extra reference.
    EXPECT_EQ(tex->retainCount(), before + 1);
    auto* copy = static_cast<CCSpriteFrame*>(original->copy());
    EXPECT_NE(copy, original);
    EXPECT_EQ(copy->getTexture(), tex);
    EXPECT_THAT(copy->getRectInPixels(), RectNear(CCRect(1, 2, 3, 4)));
    EXPECT_TRUE(copy->isRotated());
    EXPECT_THAT(copy->getOffset(), PointNear(CCPoint(5, 6)));
    EXPECT_THAT(copy->getOriginalSize(), SizeNear(CCSize(7, 8)));
    copy->release();
    original->release();
    // Releasing both frames brings the count back to the baseline, so each frame gives back
    // whatever references it took.
    EXPECT_EQ(tex->retainCount(), before);

    // A frame that names its file finds the texture through the cache without keeping it.
    auto* named = new CCSpriteFrame();
    // Given a file name instead of a texture, the frame resolves the texture through the texture
    // cache. The count stays at the baseline, which shows the frame holds no reference of its own.
    named->initWithTextureFilename((folder_ + "/copy.png").c_str(), CCRect(0, 0, 1, 1), false, CCPointZero,
                                   CCSize(1, 1));
    EXPECT_EQ(named->getTexture(), tex);
    EXPECT_EQ(tex->retainCount(), before);
    named->release();
}

}  // namespace
}  // namespace engine

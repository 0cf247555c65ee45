// The texture atlas on the real driver: index layout, quad bookkeeping, growth that keeps the
// quads, the 16-bit index cap, failed allocations that keep what the atlas had, uploads only of
// what changed (the dirty range, sent in place into a buffer of the capacity), and what one draw
// shows.
#include "CCTextureAtlas.h"

#include "CCNotificationCenter.h"
#include "GLCallRecorder.h"
#include "HostGLExtensions.h"
#include "LogCapture.h"
#include "RenderTest.h"
#include "ccDrawCallCount.h"
#include "ccMacros.h"
#include "detail/AtlasMemory.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <vector>

namespace engine {
namespace {

using test::kSurfaceHeight;
using test::kSurfaceWidth;

// A quad covering (x, y, w, h) in pixels, in one colour, over the whole texture.
ccV3F_C4B_T2F_Quad quad(float x, float y, float w, float h, ccColor4B colour) {
    ccV3F_C4B_T2F_Quad q{};
    q.bl.vertices = {x, y, 0};
    q.br.vertices = {x + w, y, 0};
    q.tl.vertices = {x, y + h, 0};
    q.tr.vertices = {x + w, y + h, 0};
    q.bl.texCoords = {0, 1};
    q.br.texCoords = {1, 1};
    q.tl.texCoords = {0, 0};
    q.tr.texCoords = {1, 0};
    q.bl.colors = q.br.colors = q.tl.colors = q.tr.colors = colour;
    return q;
}

// Tells quads apart by their first x.
float tag(const ccV3F_C4B_T2F_Quad& q) {
    // fill writes quad i at x = i, so a quad placed by fill has its original index as its tag. The
    // tags 40, 50 and 100 used elsewhere can never clash with those.
    return q.bl.vertices.x;
}

// Swaps one GL extension entry point for the life of the object.
template <typename Fn>
class ScopedEntryPoint {
public:
    // glExtensions() hands out a const reference, so the const is cast away to write the member.
    // The old pointer is saved before the swap so that the destructor can put it back.
    ScopedEntryPoint(Fn host::GLExtensions::*member, Fn replacement) : member_(member) {
        auto& ext = const_cast<host::GLExtensions&>(host::glExtensions());
        saved_ = ext.*member_;
        ext.*member_ = replacement;
    }
    // Restores whatever the member held when the object was built.
    ~ScopedEntryPoint() { const_cast<host::GLExtensions&>(host::glExtensions()).*member_ = saved_; }

private:
    // Points at the field of the shared extension table to swap; saved_ keeps that field's
    // previous value.
    Fn host::GLExtensions::*member_;
    Fn saved_;
};

// Refuses every allocation once armed.
bool g_refuse = false;
// Passes straight through to std::realloc while g_refuse is false. Once armed, it returns nullptr
// without touching block, as a failed realloc does, so the caller's old block stays valid.
void* refusingRealloc(void* block, std::size_t bytes) {
    return g_refuse ? nullptr : std::realloc(block, bytes);
}

class TextureAtlasTest : public test::RenderTest {
protected:
    // A 4x4 all-white RGBA texture (4 bytes x 16 pixels = 64 bytes), so the colours the pixel
    // tests read back come from the quads' vertex colours.
    void SetUp() override {
        RenderTest::SetUp();
        const std::vector<unsigned char> white(4 * 4 * 4, 255);
        texture_ = new CCTexture2D();
        ASSERT_TRUE(texture_->initWithData(white.data(), kCCTexture2DPixelFormat_RGBA8888, 4, 4, CCSize(4, 4)));
    }
    void TearDown() override {
        // Resets the reallocator and disarms refusal before anything else, so a test that armed
        // them cannot make later tests fail to allocate. The centre is purged because every atlas
        // registers itself as an observer there.
        detail::setAtlasReallocator(nullptr);
        g_refuse = false;
        CC_SAFE_RELEASE_NULL(texture_);
        CCNotificationCenter::purgeNotificationCenter();
        RenderTest::TearDown();
    }

    // A new atlas owned by the caller.
    CCTextureAtlas* atlas(unsigned int capacity) {
        auto* a = new CCTextureAtlas();
        // EXPECT rather than ASSERT because gtest's ASSERT cannot be used in a function that
        // returns a value. A failed init still returns the atlas, and the caller must release it.
        EXPECT_TRUE(a->initWithTexture(texture_, capacity));
        return a;
    }

    // Fills the atlas with quads tagged 0, 1, 2, ... (their x).
    static void fill(CCTextureAtlas* a, unsigned int count) {
        // updateQuad at i equal to the current total appends, so filling from 0 grows the total to
        // exactly count.
        for (unsigned int i = 0; i < count; ++i) {
            ccV3F_C4B_T2F_Quad q = quad(static_cast<float>(i), 0, 1, 1, {255, 255, 255, 255});
            a->updateQuad(&q, i);
        }
    }

    static std::vector<float> tags(CCTextureAtlas* a) {
        std::vector<float> out;
        // This goes through getQuads(), which marks every quad in use as dirty, so calling tags()
        // makes the next draw send all of them.
        for (unsigned int i = 0; i < a->getTotalQuads(); ++i) out.push_back(tag(a->getQuads()[i]));
        return out;
    }

    // Pixel projection, the textured program, no blending; then the atlas's draw.
    static void drawInPixels(CCTextureAtlas* a) {
        // The program is bound and its builtin uniforms are set because the draws are checked by
        // their pixels. GL_ONE, GL_ZERO makes each fragment replace what lies under it, so a later
        // quad fully hides an earlier one.
        test::loadPixelProjection(-1.0f, 1.0f);
        CCGLProgram* program = CCShaderCache::sharedShaderCache()->programForKey(kCCShader_PositionTextureColor);
        program->use();
        program->setUniformsForBuiltins();
        ccGLBlendFunc(GL_ONE, GL_ZERO);
        a->drawQuads();
    }

    // Created in SetUp and released in TearDown; every atlas made by atlas() draws from it.
    CCTexture2D* texture_ = nullptr;
};

TEST_F(TextureAtlasTest, IndicesMakeTwoTrianglesPerQuad) {
    CCTextureAtlas* a = atlas(4);
    // Quad n uses vertices 4n to 4n+3 and gets 4n, 4n+1, 4n+2 then 4n+3, 4n+2, 4n+1. For n = 2
    // that gives 8, 9, 10, 11, 10, 9. All 24 indices (6 x capacity 4) are there while no quad is
    // in use yet.
    const std::vector<GLushort> expected = {0, 1, 2,  3,  2,  1, 4,  5,  6,  7,  6,  5,
                                            8, 9, 10, 11, 10, 9, 12, 13, 14, 15, 14, 13};
    EXPECT_EQ(std::vector<GLushort>(a->getIndices(), a->getIndices() + 24), expected);
    EXPECT_EQ(a->getCapacity(), 4u);
    EXPECT_EQ(a->getTotalQuads(), 0u);
    EXPECT_EQ(a->getTexture(), texture_);
    a->release();
}

TEST_F(TextureAtlasTest, UpdateInsertAndRemoveKeepTheQuadsInOrder) {
    CCTextureAtlas* a = atlas(10);
    fill(a, 3);
    ccV3F_C4B_T2F_Quad far = quad(7, 0, 1, 1, {1, 2, 3, 4});
    // Written at 7 while the total is 3: the total becomes 7 + 1.
    a->updateQuad(&far, 7);
    EXPECT_EQ(a->getTotalQuads(), 8u);  // places 3 to 6 count as used, zeroed

    a->removeAllQuads();
    fill(a, 4);
    ccV3F_C4B_T2F_Quad middle = quad(40, 0, 1, 1, {1, 2, 3, 4});
    // Inserting at 1 shifts the quads tagged 1, 2 and 3 up one place.
    a->insertQuad(&middle, 1);
    EXPECT_EQ(tags(a), (std::vector<float>{0, 40, 1, 2, 3}));
    ccV3F_C4B_T2F_Quad last = quad(50, 0, 1, 1, {1, 2, 3, 4});
    // Index 5 equals the total here, so the insert appends.
    a->insertQuad(&last, 5);
    EXPECT_EQ(tags(a), (std::vector<float>{0, 40, 1, 2, 3, 50}));
    a->removeQuadAtIndex(0);
    // After the first removal the total is 5, so index 4 is the last quad, the one tagged 50.
    a->removeQuadAtIndex(4);
    EXPECT_EQ(tags(a), (std::vector<float>{40, 1, 2, 3}));

    // Calls outside the quads are refused with a log line and change nothing.
    test::LogCapture capture;
    // With a total of 4, index 4 is past the quads. Index 10 equals the capacity, so unlike the
    // write at 7 above it cannot extend the total.
    a->removeQuadAtIndex(4);
    a->updateQuad(&last, 10);
    EXPECT_EQ(tags(a), (std::vector<float>{40, 1, 2, 3}));
    EXPECT_EQ(capture.messages().size(), 2u) << capture.joined();
    // Nothing is written into the two added places; only the count goes from 4 to 6.
    a->increaseTotalQuadsWith(2);
    EXPECT_EQ(a->getTotalQuads(), 6u);
    a->release();
}

TEST_F(TextureAtlasTest, ResizeKeepsTheQuadsAndCutsTheTotal) {
    CCTextureAtlas* a = atlas(4);
    fill(a, 4);
    EXPECT_TRUE(a->resizeCapacity(40));
    EXPECT_EQ(a->getCapacity(), 40u);
    EXPECT_EQ(tags(a), (std::vector<float>{0, 1, 2, 3}));
    // The indices are rebuilt for the grown capacity: the sixth index of quad 39 is 4 x 39 + 1 =
    // 157.
    EXPECT_EQ(a->getIndices()[39 * 6 + 5], 39 * 4 + 1);
    // The grown part is zeroed.
    ccV3F_C4B_T2F_Quad* quads = a->getQuads();
    EXPECT_EQ(quads[39].tr.colors.a, 0);
    // Shrinking below the total cuts the total to the new capacity and drops the quads tagged 2
    // and 3.
    EXPECT_TRUE(a->resizeCapacity(2));
    EXPECT_EQ(tags(a), (std::vector<float>{0, 1}));
    // Resizing to the capacity the atlas already has still reports success.
    EXPECT_TRUE(a->resizeCapacity(2));
    a->release();
}

TEST_F(TextureAtlasTest, CapacityStopsAtWhatSixteenBitIndicesReach) {
    test::LogCapture capture;
    auto* tooBig = new CCTextureAtlas();
    // One quad over the limit is refused before anything is allocated, leaving capacity 0.
    EXPECT_FALSE(tooBig->initWithTexture(texture_, kCCTextureAtlasMaxQuads + 1));
    EXPECT_EQ(tooBig->getCapacity(), 0u);
    EXPECT_TRUE(capture.contains("16384")) << capture.joined();
    tooBig->release();

    CCTextureAtlas* a = atlas(kCCTextureAtlasMaxQuads);
    // The last quad's indices still fit: 4 x 16383 + 3 = 65535.
    EXPECT_EQ(a->getIndices()[6 * (kCCTextureAtlasMaxQuads - 1) + 3], 65535);
    a->release();

    CCTextureAtlas* b = atlas(8);
    fill(b, 8);
    capture.clear();
    // A refused resize leaves the capacity and all eight quads as they were.
    EXPECT_FALSE(b->resizeCapacity(kCCTextureAtlasMaxQuads + 1));
    EXPECT_EQ(b->getCapacity(), 8u);
    EXPECT_EQ(tags(b), (std::vector<float>{0, 1, 2, 3, 4, 5, 6, 7}));
    EXPECT_TRUE(capture.contains("16384")) << capture.joined();
    // 20000 is over the 16384 limit, so the factory gives no atlas at all.
    EXPECT_EQ(CCTextureAtlas::createWithTexture(texture_, 20000), nullptr);
    b->release();
}

TEST_F(TextureAtlasTest, AFailedAllocationKeepsWhatTheAtlasHad) {
    CCTextureAtlas* a = atlas(4);
    fill(a, 4);
    detail::setAtlasReallocator(&refusingRealloc);
    g_refuse = true;
    test::LogCapture capture;
    EXPECT_FALSE(a->resizeCapacity(8));
    EXPECT_EQ(a->getCapacity(), 4u);
    EXPECT_EQ(tags(a), (std::vector<float>{0, 1, 2, 3}));
    EXPECT_TRUE(capture.contains("out of memory")) << capture.joined();

    // A new atlas that cannot get its arrays is empty and holds no texture.
    const unsigned int held = texture_->retainCount();
    auto* empty = new CCTextureAtlas();
    EXPECT_FALSE(empty->initWithTexture(texture_, 4));
    EXPECT_EQ(empty->getCapacity(), 0u);
    EXPECT_EQ(empty->getTexture(), nullptr);
    EXPECT_EQ(texture_->retainCount(), held);
    empty->release();

    g_refuse = false;
    // Once refusal is disarmed the same atlas grows normally, which shows the refused attempt left
    // it usable.
    EXPECT_TRUE(a->resizeCapacity(8));
    EXPECT_EQ(tags(a), (std::vector<float>{0, 1, 2, 3}));
    a->release();
}

TEST_F(TextureAtlasTest, OneDrawCallAndAnUploadOnlyAfterAChange) {
    CCTextureAtlas* a = atlas(16);
    fill(a, 10);
    test::GLCallRecorder gl;
    // ccDrawCallCount and g_vertexBytesUploaded are running totals, so each check below works on
    // the difference from these baselines.
    const unsigned long draws = ccDrawCallCount;
    const unsigned long long bytes = detail::g_vertexBytesUploaded;
    drawInPixels(a);
    EXPECT_EQ(ccDrawCallCount - draws, 1u);
    EXPECT_EQ(gl.count("glDrawElements"), 1);
    EXPECT_EQ(gl.count("glBufferSubData"), 1);
    EXPECT_EQ(gl.count("glBufferData"), 0);  // updated in place, never re-specified
    // Only the 10 quads in use are sent, not the capacity of 16, at 96 bytes each.
    EXPECT_EQ(detail::g_vertexBytesUploaded - bytes, 10u * 96u);

    gl.clear();
    drawInPixels(a);
    EXPECT_EQ(gl.count("glDrawElements"), 1);
    // Nothing changed since the last draw, so nothing is uploaded, yet the draw call is still
    // made.
    EXPECT_EQ(gl.count("glBufferSubData"), 0);
    EXPECT_EQ(gl.count("glBufferData"), 0);
    // Still measured from the first baseline: the second draw added no bytes.
    EXPECT_EQ(detail::g_vertexBytesUploaded - bytes, 10u * 96u);

    // An empty atlas draws nothing.
    a->removeAllQuads();
    gl.clear();
    // drawQuads is called directly, without drawInPixels, so the program and blend calls do not
    // reach the recorder and any recorded call would come from the atlas itself.
    a->drawQuads();
    EXPECT_TRUE(gl.calls().empty());
    EXPECT_EQ(ccDrawCallCount - draws, 2u);
    a->release();
}

TEST_F(TextureAtlasTest, QuadsShowWhereTheySayInTheirColours) {
    CCTextureAtlas* a = atlas(4);
    ccV3F_C4B_T2F_Quad red = quad(10, 10, 40, 40, {255, 0, 0, 255});
    ccV3F_C4B_T2F_Quad blue = quad(30, 30, 40, 40, {0, 0, 255, 255});
    a->updateQuad(&red, 0);
    a->updateQuad(&blue, 1);
    clear({0, 0, 0, 255});
    drawInPixels(a);
    // Red spans 10 to 50 and blue 30 to 70 on both axes. (15,15) lies only in red, (40,40) in
    // both, (65,65) only in blue, and (80,80) in neither, where the clear colour shows.
    EXPECT_TRUE(test::pixelNear(test::readPixel(15, 15), {255, 0, 0, 255}));
    EXPECT_TRUE(test::pixelNear(test::readPixel(40, 40), {0, 0, 255, 255}));  // later quads draw on top
    EXPECT_TRUE(test::pixelNear(test::readPixel(65, 65), {0, 0, 255, 255}));
    EXPECT_TRUE(test::pixelNear(test::readPixel(80, 80), {0, 0, 0, 255}));

    // A changed quad is seen at the next draw.
    ccV3F_C4B_T2F_Quad green = quad(10, 10, 40, 40, {0, 255, 0, 255});
    // Only place 0 changes, which marks just that place for the next draw's upload.
    a->updateQuad(&green, 0);
    drawInPixels(a);
    EXPECT_TRUE(test::pixelNear(test::readPixel(15, 15), {0, 255, 0, 255}));
    // ccGLTakeError reports any GL error raised by the draws above.
    EXPECT_EQ(ccGLTakeError(), static_cast<GLenum>(GL_NO_ERROR));
    a->release();
}

// Each change marks the places it wrote; the next draw sends exactly those (within the quads in
// use) and nothing else.
TEST_F(TextureAtlasTest, ADrawSendsOnlyThePlacesWrittenSinceTheLastOne) {
    // Each case names a change, applies it to a freshly filled atlas, and gives the dirty range
    // expected as a half-open [first, end) plus the number of quads the draw should send.
    struct Case {
        const char* change;
        std::function<void(CCTextureAtlas*)> apply;
        unsigned int first, end;  // the dirty range expected before the draw
        // Can be smaller than end - first, because only places below the total are sent. For
        // example, getQuads marks [0, 16) with 10 quads in use, so 10 are sent.
        unsigned int quadsSent;
    };
    // const because it is shared by every case; updateQuad takes a non-const pointer, so the cases
    // cast the const away.
    const ccV3F_C4B_T2F_Quad q = quad(100, 0, 1, 1, {255, 255, 255, 255});
    const std::vector<Case> cases = {
        {"one quad rewritten", [&](CCTextureAtlas* a) { a->updateQuad(const_cast<ccV3F_C4B_T2F_Quad*>(&q), 3); }, 3, 4,
         1},
        {"two quads apart",
         [&](CCTextureAtlas* a) {
             // Written out of order, 5 before 2; the range still grows to cover both and every
             // place between, [2, 6), which is 4 quads.
             a->updateQuad(const_cast<ccV3F_C4B_T2F_Quad*>(&q), 5);
             a->updateQuad(const_cast<ccV3F_C4B_T2F_Quad*>(&q), 2);
         },
         2, 6, 4},
        {"an insert moves the quads after it",
         [&](CCTextureAtlas* a) { a->insertQuad(const_cast<ccV3F_C4B_T2F_Quad*>(&q), 4); }, 4, 11, 7},
        {"a remove moves the quads after it down", [](CCTextureAtlas* a) { a->removeQuadAtIndex(6); }, 6, 9, 3},
        {"removing the last quad sends nothing", [](CCTextureAtlas* a) { a->removeQuadAtIndex(9); }, 0, 0, 0},
        {"a write past the total brings the gap into use",
         [&](CCTextureAtlas* a) { a->updateQuad(const_cast<ccV3F_C4B_T2F_Quad*>(&q), 12); }, 10, 13, 3},
        {"a grown total sends the places it covers", [](CCTextureAtlas* a) { a->increaseTotalQuadsWith(2); }, 10, 12,
         2},
        {"a swap sends the two places and those between", [](CCTextureAtlas* a) { a->swapQuads(1, 6); }, 1, 7, 6},
        {"the quad array handed out sends every quad in use", [](CCTextureAtlas* a) { a->getQuads(); }, 0, 16, 10},
        {"marked dirty from outside: the same", [](CCTextureAtlas* a) { a->setDirty(true); }, 0, 16, 10},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.change);
        // Each case starts fresh: 10 quads in a capacity of 16, drawn once so that the dirty range
        // is empty before the change.
        CCTextureAtlas* a = atlas(16);
        fill(a, 10);
        drawInPixels(a);
        EXPECT_FALSE(a->isDirty());
        EXPECT_EQ(a->getDirtyFirst(), a->getDirtyEnd());

        c.apply(a);
        EXPECT_TRUE(a->isDirty());
        EXPECT_EQ(a->getDirtyFirst(), c.first);
        EXPECT_EQ(a->getDirtyEnd(), c.end);
        // The recorder and the byte baseline start after the change, so they count only what the
        // draw does.
        test::GLCallRecorder gl;
        const unsigned long long bytes = detail::g_vertexBytesUploaded;
        drawInPixels(a);
        EXPECT_EQ(detail::g_vertexBytesUploaded - bytes, c.quadsSent * 96ull);
        // Whatever the size of the range, it goes out as a single in-place glBufferSubData, and
        // none at all when nothing is to be sent.
        EXPECT_EQ(gl.count("glBufferSubData"), c.quadsSent > 0 ? 1 : 0);
        EXPECT_EQ(gl.count("glBufferData"), 0);
        EXPECT_FALSE(a->isDirty());
        EXPECT_EQ(ccGLTakeError(), static_cast<GLenum>(GL_NO_ERROR));
        a->release();
    }
}

// What a partial update leaves in the buffer is what the surface shows: the quads that were not
// sent again are still drawn from what was sent before.
TEST_F(TextureAtlasTest, QuadsNotSentAgainStillShowWhatTheyHeld) {
    CCTextureAtlas* a = atlas(8);
    ccV3F_C4B_T2F_Quad red = quad(10, 10, 20, 20, {255, 0, 0, 255});
    ccV3F_C4B_T2F_Quad green = quad(40, 10, 20, 20, {0, 255, 0, 255});
    ccV3F_C4B_T2F_Quad blue = quad(70, 10, 20, 20, {0, 0, 255, 255});
    // The quads sit side by side, 20 pixels wide, at x = 10, 40 and 70; the reads at x = 20, 50
    // and 80 hit one quad each.
    a->updateQuad(&red, 0);
    a->updateQuad(&green, 1);
    a->updateQuad(&blue, 2);
    clear({0, 0, 0, 255});
    drawInPixels(a);

    ccV3F_C4B_T2F_Quad white = quad(40, 10, 20, 20, {255, 255, 255, 255});
    // Only place 1 is sent; red and blue still show because the buffer kept what the first draw
    // sent them.
    a->updateQuad(&white, 1);
    clear({0, 0, 0, 255});
    drawInPixels(a);
    EXPECT_TRUE(test::pixelNear(test::readPixel(20, 20), {255, 0, 0, 255}));
    EXPECT_TRUE(test::pixelNear(test::readPixel(50, 20), {255, 255, 255, 255}));
    EXPECT_TRUE(test::pixelNear(test::readPixel(80, 20), {0, 0, 255, 255}));

    // Removing the first moves the others down: both are sent, and the last place is not drawn.
    a->removeQuadAtIndex(0);
    clear({0, 0, 0, 255});
    drawInPixels(a);
    EXPECT_TRUE(test::pixelNear(test::readPixel(20, 20), {0, 0, 0, 255}));
    EXPECT_TRUE(test::pixelNear(test::readPixel(50, 20), {255, 255, 255, 255}));
    EXPECT_TRUE(test::pixelNear(test::readPixel(80, 20), {0, 0, 255, 255}));

    // A quad written past the total while it is not in use shows once the total covers it.
    a->getQuads()[2] = red;
    // This draw clears the dirty mark that getQuads left, so the upload of place 2 that follows is
    // caused by increaseTotalQuadsWith alone.
    drawInPixels(a);
    a->increaseTotalQuadsWith(1);
    clear({0, 0, 0, 255});
    drawInPixels(a);
    EXPECT_TRUE(test::pixelNear(test::readPixel(20, 20), {255, 0, 0, 255}));
    EXPECT_EQ(ccGLTakeError(), static_cast<GLenum>(GL_NO_ERROR));
    a->release();
}

TEST_F(TextureAtlasTest, WithoutVertexArrayObjectsTheAttributesAreSetForEachDraw) {
    CCTextureAtlas* a = nullptr;
    {
        // The entry point is null only while the atlas is built, so the atlas is set up without
        // vertex array objects. The real pointer is back before the draws.
        ScopedEntryPoint<PFNGLGENVERTEXARRAYSOESPROC> none(&host::GLExtensions::genVertexArraysOES, nullptr);
        a = atlas(4);
    }
    ccV3F_C4B_T2F_Quad red = quad(100, 100, 20, 20, {255, 0, 0, 255});
    a->updateQuad(&red, 0);
    clear({0, 0, 0, 255});
    drawInPixels(a);
    // A second draw with nothing dirty must still set the vertex attributes itself for red to show
    // at (110,110), inside 100 to 120.
    drawInPixels(a);
    EXPECT_TRUE(test::pixelNear(test::readPixel(110, 110), {255, 0, 0, 255}));
    EXPECT_EQ(ccGLTakeError(), static_cast<GLenum>(GL_NO_ERROR));
    a->release();
}

TEST_F(TextureAtlasTest, BackToForegroundMakesNewBuffersAndUploadsAgain) {
    CCTextureAtlas* a = atlas(4);
    CCNotificationCenter* centre = CCNotificationCenter::sharedNotificationCenter();
    EXPECT_TRUE(centre->observerExisted(a, "event_come_to_foreground"));
    ccV3F_C4B_T2F_Quad red = quad(10, 10, 40, 40, {255, 0, 0, 255});
    a->updateQuad(&red, 0);
    drawInPixels(a);
    // Called directly, with no notification sent. The next draw must make new buffers and send the
    // quads again, so the atlas is marked dirty.
    a->listenBackToForeground(nullptr);
    EXPECT_TRUE(a->isDirty());
    clear({0, 0, 0, 255});
    drawInPixels(a);
    EXPECT_TRUE(test::pixelNear(test::readPixel(15, 15), {255, 0, 0, 255}));
    a->release();
    // Releasing the atlas removes its observer entry.
    EXPECT_FALSE(centre->observerExisted(a, "event_come_to_foreground"));
}

TEST_F(TextureAtlasTest, OneThatOutlivesTheNotificationCentreDoesNotMakeANewOne) {
    CCTextureAtlas* a = atlas(4);
    ASSERT_NE(detail::existingNotificationCenter(), nullptr);
    // The centre is purged while the atlas still lives, so the atlas must unregister without a
    // centre to unregister from.
    CCNotificationCenter::purgeNotificationCenter();
    a->release();
    // existingNotificationCenter only looks and never creates, so nullptr here shows the release
    // did not make a new centre.
    EXPECT_EQ(detail::existingNotificationCenter(), nullptr);
}

}  // namespace
}  // namespace engine

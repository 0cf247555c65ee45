// Sprite batch nodes on the real driver: one draw call for any number of sprites, atlas indices
// that follow the drawing order through growth, removal and reordering, z order read back from
// the surface, dirty sprites rewritten only when they change and only their quads sent, and the
// refusals that keep the atlas honest (non-sprites, other textures, a full atlas, a failed resize,
// sprites that are not ours).
#include "CCSpriteBatchNode.h"

#include "CCArray.h"
#include "CCTextureAtlas.h"
#include "GLCallRecorder.h"
#include "LogCapture.h"
#include "SpriteTest.h"
#include "ccDrawCallCount.h"
#include "detail/AtlasMemory.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <functional>
#include <random>
#include <string>
#include <vector>

namespace engine {
namespace {

// A sprite whose transform is its own: the batch must ask it through the virtual call.
class ShiftedSprite : public CCSprite {
public:
    // Adding 1000 to the x translation makes every quad this sprite writes sit 1000 pixels right
    // of where a plain sprite's would. The transform test reads that offset back from the atlas to
    // show the batch asked the sprite through the virtual call.
    CCAffineTransform nodeToParentTransform() override {
        CCAffineTransform t = CCSprite::nodeToParentTransform();
        t.tx += 1000;
        return t;
    }
};

// The same transform as a plain sprite's, reached through the virtual call and the general path:
// its quads must be the plain sprite's, bit for bit.
class DelegatingSprite : public CCSprite {
public:
    // Returns the base transform unchanged, so any bitwise difference from a plain sprite's quad
    // comes from the batch taking a different path for an overriding class, not from the geometry.
    CCAffineTransform nodeToParentTransform() override { return CCSprite::nodeToParentTransform(); }
};

// Builds any CCSprite subclass through new and initWithTextureRect, then autoreleases it so the
// pool owns it like the create functions' results. EXPECT_TRUE is non-fatal, so a failed init
// still returns the sprite and the test goes on.
template <typename Sprite>
Sprite* makeSprite(CCTexture2D* texture, const CCRect& rect) {
    auto* sprite = new Sprite();
    EXPECT_TRUE(sprite->initWithTextureRect(texture, rect));
    sprite->autorelease();
    return sprite;
}

// Read by refusingRealloc on every call. While it is true, atlas growth gets nullptr; TearDown
// clears it so one test's refusal never reaches the next.
bool g_refuseAllocations = false;
// Installed through setAtlasReallocator in the full-atlas test. It forwards to std::realloc unless
// g_refuseAllocations is set, so the same test can first fail a resize and later let the same
// append succeed.
void* refusingRealloc(void* block, std::size_t bytes) {
    return g_refuseAllocations ? nullptr : std::realloc(block, bytes);
}

class SpriteBatchNodeTest : public test::SpriteTest {
protected:
    // Resets the reallocator and the flag before the base TearDown. A test that stops early on a
    // failed ASSERT would otherwise leave allocations refused for later tests.
    void TearDown() override {
        detail::setAtlasReallocator(nullptr);
        g_refuseAllocations = false;
        test::SpriteTest::TearDown();
    }

    // Every batch shares quadrantTexture(), which is what lets sprite() results join it. Capacity
    // 0 asks for the default, which the first test reads back as 29.
    CCSpriteBatchNode* batch(unsigned int capacity = 0) {
        CCSpriteBatchNode* b = CCSpriteBatchNode::createWithTexture(quadrantTexture(), capacity);
        EXPECT_NE(b, nullptr);
        return b;
    }

    // A 32 x 32 sprite of one quadrant ("red", "green", "blue" or "white") of the batch texture.
    CCSprite* sprite(const std::string& colour = "white") {
        // Picks the quadrant's corner from the colour name: "red" gives (0, 0), "green" (32, 0),
        // "blue" (0, 32) and "white" (32, 32). Any other name falls to (0, 0), the same rect as
        // "red".
        const float x = colour == "green" || colour == "white" ? 32.f : 0.f;
        const float y = colour == "blue" || colour == "white" ? 32.f : 0.f;
        return CCSprite::createWithTexture(quadrantTexture(), CCRect(x, y, 32, 32));
    }

    // Every descendant sits at its atlas index, and after a draw its quad is the atlas's quad there.
    static void expectIndicesInPlace(CCSpriteBatchNode* b) {
        // The ASSERT stops this helper before the loop when the descendants and the atlas disagree
        // in count, so the loop never checks indices against an atlas of another size.
        CCArray* descendants = b->getDescendants();
        ASSERT_EQ(descendants->count(), b->getTextureAtlas()->getTotalQuads());
        for (unsigned int i = 0; i < descendants->count(); ++i) {
            auto* s = static_cast<CCSprite*>(descendants->objectAtIndex(i));
            EXPECT_EQ(s->getAtlasIndex(), i);
            EXPECT_EQ(s->getBatchNode(), b);
        }
    }
    // Compares only the bottom-left x and top-right y of each quad. That is enough to catch a quad
    // written at the wrong place; the whole-quad test checks every byte. It is meant to be called
    // after a frame, once dirty sprites have been rewritten.
    static void expectQuadsInPlace(CCSpriteBatchNode* b) {
        CCArray* descendants = b->getDescendants();
        for (unsigned int i = 0; i < descendants->count(); ++i) {
            auto* s = static_cast<CCSprite*>(descendants->objectAtIndex(i));
            const ccV3F_C4B_T2F_Quad& inAtlas = b->getTextureAtlas()->getQuads()[i];
            EXPECT_FLOAT_EQ(inAtlas.bl.vertices.x, s->getQuad().bl.vertices.x) << "quad " << i;
            EXPECT_FLOAT_EQ(inAtlas.tr.vertices.y, s->getQuad().tr.vertices.y) << "quad " << i;
        }
    }

    // The sprite's position in the descendants, by tag.
    static std::vector<int> tagsInAtlasOrder(CCSpriteBatchNode* b) {
        // Descendants are kept in atlas order, so the tags come back in the order the quads sit in
        // the atlas.
        std::vector<int> tags;
        CCObject* object = nullptr;
        CCARRAY_FOREACH(b->getDescendants(), object) {
            tags.push_back(static_cast<CCNode*>(object)->getTag());
        }
        return tags;
    }

    // Draws one frame of the batch with a pixel projection.
    static void frame(CCNode* node) {
        // The pixel projection must be set before visit, so that positions are window pixels and
        // readPixel coordinates match sprite positions.
        pixelProjection();
        node->visit();
    }
};

TEST_F(SpriteBatchNodeTest, CapacityZeroMeansTwentyNineAndTheThirtiethSpriteGrowsTheAtlas) {
    // With capacity 0 the atlas starts at 29 quads. The thirtieth append overflows it and forces
    // the growth checked below.
    CCSpriteBatchNode* b = batch(0);
    EXPECT_EQ(b->getTextureAtlas()->getCapacity(), 29u);
    for (int i = 0; i < 30; ++i) {
        CCSprite* s = sprite();
        // Distinct x positions give each quad different corners, so expectQuadsInPlace would
        // notice two quads swapped.
        s->setPosition(CCPoint(static_cast<float>(i), 0));
        b->addChildWithZOrderAndTag(s, 0, i);
    }
    EXPECT_EQ(b->getTextureAtlas()->getCapacity(), 40u);
    EXPECT_EQ(b->getTextureAtlas()->getTotalQuads(), 30u);
    frame(b);
    expectIndicesInPlace(b);
    expectQuadsInPlace(b);
    // Growth goes on by a third: 40, 54, 73, 98.
    for (int i = 30; i < 60; ++i) b->addChild(sprite());
    EXPECT_EQ(b->getTextureAtlas()->getCapacity(), 73u);
}

TEST_F(SpriteBatchNodeTest, ASpriteWithChildrenTakesConsecutivePlaces) {
    CCSpriteBatchNode* b = batch();
    for (int i = 0; i < 3; ++i) b->addChildWithZOrderAndTag(sprite(), 0, i);
    CCSprite* parent = sprite();
    parent->addChildWithZOrderAndTag(sprite(), 0, 11);
    parent->addChildWithZOrderAndTag(sprite(), 0, 12);
    // The parent is added after three sprites with its two children already attached. It takes
    // place 3 and its z-0 children follow it at 4 and 5, one place each in a row.
    b->addChildWithZOrderAndTag(parent, 0, 10);
    EXPECT_EQ(parent->getAtlasIndex(), 3u);
    EXPECT_EQ(static_cast<CCSprite*>(parent->getChildByTag(11))->getAtlasIndex(), 4u);
    EXPECT_EQ(static_cast<CCSprite*>(parent->getChildByTag(12))->getAtlasIndex(), 5u);
    EXPECT_EQ(tagsInAtlasOrder(b), (std::vector<int>{0, 1, 2, 10, 11, 12}));
    // A child added to a sprite already in the batch joins the atlas at once.
    parent->addChildWithZOrderAndTag(sprite(), 0, 13);
    EXPECT_EQ(b->getTextureAtlas()->getTotalQuads(), 7u);
    frame(b);
    EXPECT_EQ(tagsInAtlasOrder(b), (std::vector<int>{0, 1, 2, 10, 11, 12, 13}));
    expectIndicesInPlace(b);
}

TEST_F(SpriteBatchNodeTest, RemovingASpriteClosesTheGap) {
    CCSpriteBatchNode* b = batch();
    for (int i = 0; i < 10; ++i) {
        CCSprite* s = sprite();
        s->setPosition(CCPoint(static_cast<float>(10 * i), 0));
        b->addChildWithZOrderAndTag(s, 0, i);
    }
    frame(b);
    CCSprite* third = static_cast<CCSprite*>(b->getChildByTag(3));
    // Retained so the sprite outlives its removal and its stand-alone state can be read
    // afterwards. It is released once the checks that use it are done.
    third->retain();
    b->removeChild(third);
    EXPECT_EQ(b->getTextureAtlas()->getTotalQuads(), 9u);
    EXPECT_EQ(tagsInAtlasOrder(b), (std::vector<int>{0, 1, 2, 4, 5, 6, 7, 8, 9}));
    expectIndicesInPlace(b);
    expectQuadsInPlace(b);
    // The removed sprite draws itself again, in its own space.
    EXPECT_EQ(third->getBatchNode(), nullptr);
    EXPECT_EQ(third->getAtlasIndex(), kCCSpriteIndexNotInitialized);
    // As a stand-alone sprite its quad is in its own space again. The bottom-left corner is at 0
    // rather than at 30 - 16, its place in batch space.
    EXPECT_FLOAT_EQ(third->getQuad().bl.vertices.x, 0);

    // Removing a sprite that is not in this batch takes no one's quad.
    CCSpriteBatchNode* other = batch();
    CCSprite* stranger = sprite();
    other->addChild(stranger);
    // The stranger belongs to another batch. Each removal here must leave b at 9 quads and other
    // at 1, and the stranger must keep its batch node.
    b->removeChild(stranger);
    // The sprite was already taken out, so removing its quad a second time must not shift any
    // other sprite's quad.
    b->removeSpriteFromAtlas(third);
    b->removeSpriteFromAtlas(stranger);
    EXPECT_EQ(b->getTextureAtlas()->getTotalQuads(), 9u);
    EXPECT_EQ(other->getTextureAtlas()->getTotalQuads(), 1u);
    EXPECT_EQ(stranger->getBatchNode(), other);
    expectIndicesInPlace(b);
    third->release();

    // Removing everything leaves an empty atlas and stand-alone sprites.
    CCSprite* first = static_cast<CCSprite*>(b->getChildByTag(0));
    // Retained for the same reason as the third sprite: removeAllChildrenWithCleanup would
    // otherwise free it before its batch node is read.
    first->retain();
    b->removeAllChildrenWithCleanup(true);
    EXPECT_EQ(b->getTextureAtlas()->getTotalQuads(), 0u);
    EXPECT_EQ(b->getDescendants()->count(), 0u);
    EXPECT_EQ(first->getBatchNode(), nullptr);
    first->release();
}

TEST_F(SpriteBatchNodeTest, NegativeChildrenDrawBeforeTheirParentInTheAtlas) {
    CCSpriteBatchNode* b = batch();
    CCSprite* parent = sprite();
    // The z 1 child is added before the z -1 child. Before any visit the atlas keeps the order of
    // addition after the parent, giving {2, 3, 1}. The visit's sort then moves the negative child
    // ahead of its parent.
    parent->addChildWithZOrderAndTag(sprite(), 1, 3);
    parent->addChildWithZOrderAndTag(sprite(), -1, 1);
    b->addChildWithZOrderAndTag(parent, 0, 2);
    EXPECT_EQ(tagsInAtlasOrder(b), (std::vector<int>{2, 3, 1}));
    frame(b);
    EXPECT_EQ(tagsInAtlasOrder(b), (std::vector<int>{1, 2, 3}));
    expectIndicesInPlace(b);
    expectQuadsInPlace(b);
}

TEST_F(SpriteBatchNodeTest, ReorderingToTheSameZDoesNothingAndAnotherZReordersAtTheNextVisit) {
    CCSpriteBatchNode* b = batch();
    for (int i = 0; i < 3; ++i) b->addChildWithZOrderAndTag(sprite(), 5, i);
    frame(b);
    CCNode* last = b->getChildByTag(2);
    const unsigned int arrival = last->getOrderOfArrival();
    // Reordering to the z a node already has must not renew its order of arrival. Otherwise it
    // could move behind siblings of equal z that arrived later.
    b->reorderChild(last, 5);
    EXPECT_EQ(last->getOrderOfArrival(), arrival);
    frame(b);
    EXPECT_EQ(tagsInAtlasOrder(b), (std::vector<int>{0, 1, 2}));

    // The new z only marks the batch for reordering. The atlas keeps {0, 1, 2} until the next
    // visit sorts the children, after which sprite 2 with z -5 comes first.
    b->reorderChild(last, -5);
    EXPECT_EQ(tagsInAtlasOrder(b), (std::vector<int>{0, 1, 2}));  // not before the visit
    frame(b);
    EXPECT_EQ(tagsInAtlasOrder(b), (std::vector<int>{2, 0, 1}));
    expectIndicesInPlace(b);
    expectQuadsInPlace(b);

    // Reordering inside a batched sprite reaches the batch node too.
    CCSprite* parent = static_cast<CCSprite*>(b->getChildByTag(0));
    parent->addChildWithZOrderAndTag(sprite(), 1, 20);
    parent->addChildWithZOrderAndTag(sprite(), 2, 21);
    frame(b);
    EXPECT_EQ(tagsInAtlasOrder(b), (std::vector<int>{2, 0, 20, 21, 1}));
    // Giving child 21 z -1 under its parent moves it ahead of the parent but not ahead of sprite
    // 2. The parent's own place among the batch's children does not change.
    parent->reorderChild(parent->getChildByTag(21), -1);
    frame(b);
    EXPECT_EQ(tagsInAtlasOrder(b), (std::vector<int>{2, 21, 0, 20, 1}));
    expectIndicesInPlace(b);
}

TEST_F(SpriteBatchNodeTest, ZOrderInsideABatchIsWhatTheSurfaceShows) {
    CCSpriteBatchNode* b = batch();
    CCSprite* red = sprite("red");
    CCSprite* green = sprite("green");
    CCSprite* blue = sprite("blue");
    red->setPosition(CCPoint(100, 100));
    green->setPosition(CCPoint(110, 110));
    blue->setPosition(CCPoint(120, 120));
    b->addChildWithZOrder(red, 3);
    b->addChildWithZOrder(green, 2);
    b->addChildWithZOrder(blue, 1);
    clear({0, 0, 0, 255});
    frame(b);
    // Red covers 84 to 116, green 94 to 126, blue 104 to 136: the highest z is on top.
    EXPECT_TRUE(test::pixelNear(test::readPixel(112, 112), test::kTopLeftRed));
    EXPECT_TRUE(test::pixelNear(test::readPixel(122, 122), test::kTopRightGreen));
    EXPECT_TRUE(test::pixelNear(test::readPixel(130, 130), test::kBottomLeftBlue));

    b->reorderChild(blue, 4);
    clear({0, 0, 0, 255});
    frame(b);
    EXPECT_TRUE(test::pixelNear(test::readPixel(112, 112), test::kBottomLeftBlue));
    // At (100, 100) red and green overlap (green starts at 94), and red's z 3 keeps it above
    // green's z 2. At (160, 160) nothing is drawn, so the cleared black shows.
    EXPECT_TRUE(test::pixelNear(test::readPixel(100, 100), test::kTopLeftRed));
    EXPECT_TRUE(test::pixelNear(test::readPixel(160, 160), {0, 0, 0, 255}));
    EXPECT_EQ(ccGLTakeError(), static_cast<GLenum>(GL_NO_ERROR));
}

TEST_F(SpriteBatchNodeTest, AnyNumberOfSpritesIsOneDrawCallAndAStaticBatchUploadsOnce) {
    CCSpriteBatchNode* b = batch();
    const int n = 1000;
    for (int i = 0; i < n; ++i) {
        CCSprite* s = sprite();
        // A thousand sprites in rows of 640 x positions, each row 40 pixels higher. The row is i /
        // 640 in integer division, so only rows 0 and 1 are used.
        s->setPosition(CCPoint(static_cast<float>(i % 640), static_cast<float>(i / 640 * 40)));
        b->addChild(s);
    }
    // GLCallRecorder counts driver calls from here on, so only the calls of the frames below are
    // counted.
    test::GLCallRecorder gl;
    const unsigned long draws = ccDrawCallCount;
    unsigned long long bytes = detail::g_vertexBytesUploaded;
    frame(b);
    EXPECT_EQ(ccDrawCallCount - draws, 1u);
    EXPECT_EQ(gl.count("glDrawElements"), 1);
    // Each ccV3F_C4B_T2F quad is four vertices of three floats, four colour bytes and two floats,
    // 24 bytes each. That makes 96 bytes per quad, and the first frame uploads all 1000 quads.
    EXPECT_EQ(detail::g_vertexBytesUploaded - bytes, n * 96u);

    for (int i = 0; i < 3; ++i) {
        bytes = detail::g_vertexBytesUploaded;
        frame(b);
        // Nothing changed between frames, so a static batch sends no vertex bytes at all after its
        // first upload.
        EXPECT_EQ(detail::g_vertexBytesUploaded - bytes, 0u);
    }
    // One draw call for each of the four frames since draws was read.
    EXPECT_EQ(ccDrawCallCount - draws, 4u);

    // Moving one sprite rewrites its quad and uploads that quad alone, once.
    CCSprite* moved = static_cast<CCSprite*>(b->getChildren()->objectAtIndex(7));
    // Two moves before a frame still cost one quad's rewrite: the second position replaces the
    // first, and 96 bytes are sent.
    moved->setPosition(CCPoint(5, 5));
    moved->setPosition(CCPoint(6, 6));
    EXPECT_TRUE(moved->isDirty());
    bytes = detail::g_vertexBytesUploaded;
    frame(b);
    EXPECT_EQ(detail::g_vertexBytesUploaded - bytes, 96u);
    EXPECT_FALSE(moved->isDirty());
    EXPECT_FALSE(moved->isRecursiveDirty());
    // The quad's bottom-left x is the position minus half the 32-pixel width: 6 - 16.
    EXPECT_FLOAT_EQ(b->getTextureAtlas()->getQuads()[moved->getAtlasIndex()].bl.vertices.x, 6 - 16);
}

// The range each change of the batch leaves for the next draw to send, and what the surface shows
// after it: ten sprites in a row, 20 pixels apart, each a quadrant colour.
TEST_F(SpriteBatchNodeTest, EachChangeSendsOnlyTheQuadsItMoved) {
    // Each case pairs a change with the half-open range of atlas places [first, end) it must leave
    // for the next draw to send.
    struct Case {
        const char* change;
        std::function<void(CCSpriteBatchNode*, std::vector<CCSprite*>&)> apply;
        unsigned int first, end;  // atlas places sent at the next draw
    };
    // Worked ranges, with ten sprites in places 0 to 9. Removing sprite 3 shifts places 3 to 8
    // down, six quads or 576 bytes. Giving sprite 8 z -1 moves it to place 0 and shifts places 0
    // to 7 up, so places 0 to 8 are sent. A sprite appended at the end touches only place 10.
    const std::vector<Case> cases = {
        {"one sprite moves", [](CCSpriteBatchNode*, std::vector<CCSprite*>& s) { s[4]->setPosition(CCPoint(90, 300)); },
         4, 5},
        {"one sprite's colour changes", [](CCSpriteBatchNode*, std::vector<CCSprite*>& s) { s[6]->setOpacity(128); }, 6,
         7},
        {"a sprite added at the end",
         [this](CCSpriteBatchNode* b, std::vector<CCSprite*>&) {
             CCSprite* extra = sprite("red");
             extra->setPosition(CCPoint(230, 300));
             b->addChild(extra);
         },
         10, 11},
        {"a sprite removed from the middle",
         [](CCSpriteBatchNode* b, std::vector<CCSprite*>& s) { b->removeChildWithCleanup(s[3], true); }, 3, 9},
        {"a sprite moved to the front by its z order",
         [](CCSpriteBatchNode* b, std::vector<CCSprite*>& s) { b->reorderChild(s[8], -1); }, 0, 9},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.change);
        // Capacity 16 holds all eleven quads, so no case grows the atlas. A growth would resend
        // the whole buffer and hide the range.
        CCSpriteBatchNode* b = batch(16);
        std::vector<CCSprite*> sprites;
        const char* colours[] = {"red", "green", "blue", "white"};
        for (int i = 0; i < 10; ++i) {
            CCSprite* s = sprite(colours[i % 4]);
            s->setPosition(CCPoint(30.f + 20.f * static_cast<float>(i), 300));
            b->addChild(s);
            sprites.push_back(s);
        }
        frame(b);
        CCTextureAtlas* atlas = b->getTextureAtlas();
        // After the first frame nothing is left to send, so the bytes counted below come only from
        // the change under test.
        ASSERT_EQ(atlas->getDirtyFirst(), atlas->getDirtyEnd());

        c.apply(b, sprites);
        // The sort and the quads' rewrite happen in the visit: read the range the draw sends from
        // the bytes it uploads.
        const unsigned long long bytes = detail::g_vertexBytesUploaded;
        clear({0, 0, 0, 255});
        frame(b);
        // Each place in the range costs one 96-byte quad. The moved-opacity case, for instance,
        // sends exactly 96 bytes.
        EXPECT_EQ(detail::g_vertexBytesUploaded - bytes, (c.end - c.first) * 96ull);
        EXPECT_EQ(atlas->getDirtyFirst(), atlas->getDirtyEnd());
        expectIndicesInPlace(b);
        expectQuadsInPlace(b);
        frame(b);  // expectQuadsInPlace handed the quads out, which sends them all once

        // What was drawn from the partly updated buffer is every sprite where it now is.
        CCObject* object = nullptr;
        CCARRAY_FOREACH(b->getDescendants(), object) {
            auto* s = static_cast<CCSprite*>(object);
            const CCPoint p = s->getPosition();
            // Reads 4 pixels right of each sprite's centre, inside its 32-pixel square, and
            // expects anything but the cleared black.
            const auto shown = test::readPixel(static_cast<int>(p.x) + 4, static_cast<int>(p.y));
            EXPECT_FALSE(test::pixelNear(shown, {0, 0, 0, 255})) << "sprite at " << p.x;
        }
        EXPECT_EQ(ccGLTakeError(), static_cast<GLenum>(GL_NO_ERROR));
    }
}

// After each kind of change and a frame, the atlas holds every sprite's whole quad: corners,
// colours and texture coordinates, byte for byte (a moved sprite writes its corners into the
// atlas directly and brings its colours and texture coordinates with them).
TEST_F(SpriteBatchNodeTest, TheAtlasHoldsEverySpritesWholeQuadAfterEachKindOfChange) {
    // Each change is applied to four batched sprites after a first frame. Sprite 3 carries a
    // child, so changes to sprite 3 also test what a parent's change does to its child's quad.
    struct Case {
        const char* change;
        std::function<void(std::vector<CCSprite*>&)> apply;
    };
    const std::vector<Case> cases = {
        {"moves", [](std::vector<CCSprite*>& s) { s[1]->setPosition(CCPoint(71.5f, 33.25f)); }},
        {"opacity, then a move",
         [](std::vector<CCSprite*>& s) {
             s[1]->setOpacity(77);
             s[1]->setPosition(CCPoint(12, 13));
         }},
        {"a move, then a colour",
         [](std::vector<CCSprite*>& s) {
             s[2]->setPosition(CCPoint(12, 13));
             s[2]->setColor(ccc3(10, 200, 30));
         }},
        {"texture rectangle and flips",
         [](std::vector<CCSprite*>& s) {
             s[0]->setTextureRect(CCRect(0, 32, 16, 24));
             s[0]->setFlipX(true);
             s[3]->setFlipY(true);
         }},
        {"negative scale", [](std::vector<CCSprite*>& s) { s[1]->setScaleX(-2.5f); }},
        {"rotation and skew",
         [](std::vector<CCSprite*>& s) {
             s[1]->setRotation(33);
             s[2]->setSkewX(10);
             s[3]->setRotationY(-71);
         }},
        {"vertex z", [](std::vector<CCSprite*>& s) { s[0]->setVertexZ(-3); }},
        {"no anchor, anchor ignored",
         [](std::vector<CCSprite*>& s) {
             s[1]->setAnchorPoint(CCPointZero);
             s[2]->setIgnoreAnchorPointForPosition(true);
             s[2]->setPosition(CCPoint(5, 6));
         }},
        {"hidden, and a parent hidden",
         [](std::vector<CCSprite*>& s) {
             s[0]->setVisible(false);
             s[3]->setVisible(false);
         }},
        {"a parent moves its child", [](std::vector<CCSprite*>& s) { s[3]->setPosition(CCPoint(200, 100)); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.change);
        // Capacity 8 holds the five quads, four sprites and one child, without growing.
        CCSpriteBatchNode* b = batch(8);
        std::vector<CCSprite*> sprites;
        const char* colours[] = {"red", "green", "blue", "white"};
        for (int i = 0; i < 4; ++i) {
            CCSprite* s = sprite(colours[i]);
            s->setPosition(CCPoint(40.f + 50.f * static_cast<float>(i), 60));
            b->addChild(s);
            sprites.push_back(s);
        }
        CCSprite* child = sprite("white");
        child->setPosition(CCPoint(10, 20));
        // The child is added after its parent joined the batch, so it enters the atlas through the
        // batched parent.
        sprites[3]->addChild(child);
        frame(b);

        c.apply(sprites);
        frame(b);
        const ccV3F_C4B_T2F_Quad* atlas = b->getTextureAtlas()->getQuads();
        CCObject* object = nullptr;
        CCARRAY_FOREACH(b->getDescendants(), object) {
            auto* s = static_cast<CCSprite*>(object);
            // memcmp compares the whole quad: corners, colours and texture coordinates. The atlas
            // copy must equal the sprite's own quad byte for byte, not merely be close in float
            // terms.
            EXPECT_EQ(std::memcmp(&atlas[s->getAtlasIndex()], &s->getQuad(), sizeof(ccV3F_C4B_T2F_Quad)), 0)
                << "quad " << s->getAtlasIndex();
        }
        // A second move of every sprite keeps them so.
        for (CCSprite* s : sprites) s->setPosition(s->getPosition() + CCPoint(1, 1));
        frame(b);
        atlas = b->getTextureAtlas()->getQuads();
        CCARRAY_FOREACH(b->getDescendants(), object) {
            auto* s = static_cast<CCSprite*>(object);
            EXPECT_EQ(std::memcmp(&atlas[s->getAtlasIndex()], &s->getQuad(), sizeof(ccV3F_C4B_T2F_Quad)), 0)
                << "quad " << s->getAtlasIndex() << " after a second move";
        }
    }
}

// A subclass that overrides the transform is drawn through it; one that only hands back the
// node's own transform gets the plain sprite's quads to the bit, whatever the geometry.
TEST_F(SpriteBatchNodeTest, ASpriteSubclassIsPlacedThroughItsOwnTransform) {
    CCSpriteBatchNode* b = batch();
    const CCRect rect(32, 0, 32, 32);
    ShiftedSprite* shifted = makeSprite<ShiftedSprite>(quadrantTexture(), rect);
    shifted->setPosition(CCPoint(50, 60));
    b->addChild(shifted);
    frame(b);
    // The quad carries the override's 1000 on top of the position minus half the width: 1000 + 50
    // - 16.
    EXPECT_FLOAT_EQ(b->getTextureAtlas()->getQuads()[0].bl.vertices.x, 1000 + 50 - 16);
    shifted->setPosition(CCPoint(70, 60));
    frame(b);
    EXPECT_FLOAT_EQ(b->getTextureAtlas()->getQuads()[0].bl.vertices.x, 1000 + 70 - 16);
    // The sprite's own quad and the atlas copy agree, so the override is used both for the
    // sprite's quad and for the atlas.
    EXPECT_FLOAT_EQ(shifted->getQuad().bl.vertices.x, 1000 + 70 - 16);

    struct Geometry {
        CCPoint position, anchor;
        float scaleX, scaleY, rotationX, rotationY, skewX, skewY, vertexZ;
        bool ignoreAnchor;
    };
    // The cases cover fractional, negative-zero, tiny and huge positions, negative and uneven
    // scales, rotation, skew, vertex z and an ignored anchor. Because the quads are compared with
    // memcmp, even -0.0 against 0.0 would count as a difference.
    const Geometry geometries[] = {
        {CCPoint(10.3f, -7.9f), CCPoint(0.5f, 0.5f), 1, 1, 0, 0, 0, 0, 0, false},
        {CCPoint(-0.0f, 0.0f), CCPoint(0.25f, 0.75f), -1, 1, 0, 0, 0, 0, 0, false},
        {CCPoint(100, 200), CCPoint(0, 0), 0.3f, -2.7f, 0, 0, 0, 0, 5, false},
        {CCPoint(100, 200), CCPoint(0.5f, 0.5f), 1.5f, 1.5f, 0, 0, 0, 0, 0, true},
        {CCPoint(1e-8f, 3e7f), CCPoint(1, 1), 1e-3f, 1e3f, 0, 0, 0, 0, 0, false},
        {CCPoint(33, 44), CCPoint(0.5f, 0.5f), 1, 1, 30, 30, 0, 0, 0, false},
        {CCPoint(33, 44), CCPoint(0.5f, 0.5f), 2, 1, 0, 45, 12, -5, 0, false},
    };
    for (const Geometry& g : geometries) {
        CCSprite* plain = CCSprite::createWithTexture(quadrantTexture(), rect);
        DelegatingSprite* delegating = makeSprite<DelegatingSprite>(quadrantTexture(), rect);
        // Both sprites get the same setters in the same order before they are added, so they
        // differ only in their class. Seven geometries add 14 sprites, within the default capacity
        // of 29.
        for (CCSprite* s : {plain, static_cast<CCSprite*>(delegating)}) {
            s->setAnchorPoint(g.anchor);
            s->setScaleX(g.scaleX);
            s->setScaleY(g.scaleY);
            s->setRotationX(g.rotationX);
            s->setRotationY(g.rotationY);
            s->setSkewX(g.skewX);
            s->setSkewY(g.skewY);
            s->setVertexZ(g.vertexZ);
            s->setIgnoreAnchorPointForPosition(g.ignoreAnchor);
            s->setPosition(g.position);
            b->addChild(s);
        }
        frame(b);
        SCOPED_TRACE("at " + std::to_string(g.position.x) + ", " + std::to_string(g.position.y));
        EXPECT_EQ(std::memcmp(&plain->getQuad(), &delegating->getQuad(), sizeof(ccV3F_C4B_T2F_Quad)), 0);
        // The transforms to the batch are also compared bitwise, so the two classes must reach the
        // same matrix and not merely the same rounded corners.
        const CCAffineTransform a = plain->getTransformToBatch();
        const CCAffineTransform d = delegating->getTransformToBatch();
        EXPECT_EQ(std::memcmp(&a, &d, sizeof(CCAffineTransform)), 0);
    }
    expectIndicesInPlace(b);
    expectQuadsInPlace(b);
}

TEST_F(SpriteBatchNodeTest, AnInvisibleSpriteAndItsChildrenWriteEmptyQuads) {
    CCSpriteBatchNode* b = batch();
    CCSprite* parent = sprite();
    parent->setPosition(CCPoint(50, 50));
    CCSprite* child = sprite();
    child->setPosition(CCPoint(10, 10));
    parent->addChild(child);
    b->addChild(parent);
    frame(b);
    // The child's quad is in batch space: through the parent's transform.
    EXPECT_FLOAT_EQ(b->getTextureAtlas()->getQuads()[1].bl.vertices.x, 50 - 16 + 10 - 16);

    parent->setVisible(false);
    // Hiding the parent must mark its batched child dirty as well; otherwise the child's quad
    // would keep drawing.
    EXPECT_TRUE(child->isDirty());
    frame(b);
    for (unsigned int i = 0; i < 2; ++i) {
        const ccV3F_C4B_T2F_Quad& q = b->getTextureAtlas()->getQuads()[i];
        // A hidden sprite writes an empty quad, corners at zero, which draws nothing while keeping
        // its atlas place.
        EXPECT_FLOAT_EQ(q.tr.vertices.x, 0);
        EXPECT_FLOAT_EQ(q.tr.vertices.y, 0);
    }
    EXPECT_TRUE(child->isShouldBeHidden());
    parent->setVisible(true);
    frame(b);
    // Showing the parent again clears the child's hidden state, and the next frame rewrites its
    // quad at 28.
    EXPECT_FALSE(child->isShouldBeHidden());
    EXPECT_FLOAT_EQ(b->getTextureAtlas()->getQuads()[1].bl.vertices.x, 50 - 16 + 10 - 16);
}

TEST_F(SpriteBatchNodeTest, RefusesWhatItCannotDraw) {
    CCSpriteBatchNode* b = batch();
    b->addChild(sprite());
    // Five refusals follow, and the count check at the end expects at least one logged message for
    // each.
    test::LogCapture capture;

    CCNode* plain = CCNode::create();
    b->addChild(plain);
    // A plain CCNode cannot be drawn as a quad, so it is not adopted and has no parent.
    EXPECT_EQ(plain->getParent(), nullptr);

    CCTexture2D* otherTexture = plainTexture(8, 8);
    CCSprite* foreign = CCSprite::createWithTexture(otherTexture);
    otherTexture->release();
    // The foreign sprite uses another texture, which one draw call of this batch cannot bind, so
    // it is refused and keeps no batch node.
    b->addChild(foreign);
    EXPECT_EQ(foreign->getParent(), nullptr);
    EXPECT_EQ(foreign->getBatchNode(), nullptr);

    // A sprite carrying a plain node cannot be drawn by the batch either.
    CCSprite* carrier = sprite();
    carrier->addChild(CCNode::create());
    b->addChild(carrier);
    EXPECT_EQ(carrier->getParent(), nullptr);

    // A batch-drawn sprite refuses plain nodes too.
    CCSprite* member = static_cast<CCSprite*>(b->getChildren()->objectAtIndex(0));
    member->addChild(CCNode::create());
    // getChildren may be null when nothing was ever added, which the null check counts as zero
    // children.
    EXPECT_EQ(member->getChildren() == nullptr ? 0u : member->getChildren()->count(), 0u);

    // A sprite that already has a parent stays out of the atlas.
    CCSpriteBatchNode* other = batch();
    CCSprite* taken = sprite();
    other->addChild(taken);
    b->addChild(taken);
    // A sprite already in another batch stays there: adding it here changes neither its parent
    // batch nor this atlas.
    EXPECT_EQ(taken->getBatchNode(), other);

    EXPECT_GE(capture.messages().size(), 5u) << capture.joined();
    // Only the sprite added before the refusals is in the atlas.
    EXPECT_EQ(b->getTextureAtlas()->getTotalQuads(), 1u);
    expectIndicesInPlace(b);
}

TEST_F(SpriteBatchNodeTest, AFullOrUngrowableAtlasRefusesTheAppendAndKeepsItsQuads) {
    CCSpriteBatchNode* b = batch(4);
    for (int i = 0; i < 4; ++i) b->addChildWithZOrderAndTag(sprite(), 0, i);
    frame(b);
    // The atlas is full at 4 quads. With allocation refused, the fifth append must fail without
    // touching capacity, count or the quads already written.
    detail::setAtlasReallocator(&refusingRealloc);
    g_refuseAllocations = true;
    test::LogCapture capture;
    CCSprite* extra = sprite();
    b->addChild(extra);
    EXPECT_EQ(extra->getParent(), nullptr);
    EXPECT_EQ(extra->getBatchNode(), nullptr);
    EXPECT_EQ(b->getTextureAtlas()->getCapacity(), 4u);
    EXPECT_EQ(b->getTextureAtlas()->getTotalQuads(), 4u);
    EXPECT_TRUE(capture.contains("cannot grow")) << capture.joined();
    // The same through a batch-drawn parent.
    CCSprite* member = static_cast<CCSprite*>(b->getChildByTag(0));
    // A child added to a batch-drawn sprite also needs an atlas place, so the same failed growth
    // refuses it there.
    member->addChild(sprite());
    EXPECT_EQ(member->getChildren() == nullptr ? 0u : member->getChildren()->count(), 0u);
    expectIndicesInPlace(b);
    expectQuadsInPlace(b);
    g_refuseAllocations = false;
    // Once allocation is allowed again, the same refused sprite is appended, which shows the
    // refusal left it free to join.
    b->addChild(extra);
    EXPECT_EQ(b->getTextureAtlas()->getTotalQuads(), 5u);
}

TEST_F(SpriteBatchNodeTest, SixteenThousandThreeHundredEightyFourSpritesAreTheMost) {
    // Starting one short of the maximum, the last sprite that fits grows the atlas to exactly the
    // maximum, not beyond it.
    CCSpriteBatchNode* b = batch(kCCTextureAtlasMaxQuads - 1);
    for (unsigned int i = 0; i < kCCTextureAtlasMaxQuads; ++i) b->addChild(sprite());
    EXPECT_EQ(b->getTextureAtlas()->getCapacity(), kCCTextureAtlasMaxQuads);
    test::LogCapture capture;
    CCSprite* tooMany = sprite();
    b->addChild(tooMany);
    EXPECT_EQ(tooMany->getParent(), nullptr);
    // The limit is named in the log message when the next sprite is refused.
    EXPECT_TRUE(capture.contains("16384")) << capture.joined();
    EXPECT_EQ(b->getTextureAtlas()->getTotalQuads(), kCCTextureAtlasMaxQuads);
    const unsigned long draws = ccDrawCallCount;
    frame(b);
    // Even at the maximum the whole atlas is one draw call.
    EXPECT_EQ(ccDrawCallCount - draws, 1u);
    EXPECT_EQ(ccGLTakeError(), static_cast<GLenum>(GL_NO_ERROR));
}

TEST_F(SpriteBatchNodeTest, IndicesStayInPlaceThroughAnySequenceOfChanges) {
    CCSpriteBatchNode* b = batch(0);
    // A fixed seed makes the 300 steps the same on every run, so a failing step number can be
    // replayed.
    std::mt19937 random(20261214);
    // Each sprite is retained here, so a removed one stays alive and later moves or reorders on it
    // remain valid while it has no parent.
    std::vector<CCSprite*> all;  // retained here, batched or not
    auto pick = [&](std::size_t n) { return static_cast<std::size_t>(random() % n); };
    for (int step = 0; step < 300; ++step) {
        // Actions 0 and 1 add, 2 removes, 3 reorders, 4 moves, and 5 draws and checks. An empty
        // list always adds, since the other actions need a sprite to pick.
        const int action = static_cast<int>(random() % 6);
        if (action <= 1 || all.empty()) {
            CCSprite* s = sprite();
            s->setPosition(CCPoint(static_cast<float>(pick(600)), static_cast<float>(pick(900))));
            s->retain();
            all.push_back(s);
            // z runs from -3 to 3, so siblings often share a z and negative children often sort
            // ahead of their parents.
            const int z = static_cast<int>(pick(7)) - 3;
            // Either on the batch node or under a batched sprite.
            CCArray* children = b->getChildren();
            // getChildren can be null before the first add. Parents are picked only among the
            // batch's direct children, so sprites nest at most two deep.
            if (children != nullptr && children->count() > 0 && pick(2) == 0) {
                auto* parent = static_cast<CCSprite*>(children->objectAtIndex(pick(children->count())));
                parent->addChildWithZOrder(s, z);
            } else {
                b->addChildWithZOrder(s, z);
            }
        } else if (action == 2) {
            CCSprite* s = all[pick(all.size())];
            if (s->getParent() != nullptr) s->removeFromParentAndCleanup(true);
        } else if (action == 3) {
            CCSprite* s = all[pick(all.size())];
            // Reordering goes through the sprite's own parent, which is either the batch or a
            // batched sprite; both routes must keep the atlas in order.
            if (s->getParent() != nullptr) s->getParent()->reorderChild(s, static_cast<int>(pick(7)) - 3);
        } else if (action == 4) {
            CCSprite* s = all[pick(all.size())];
            s->setPosition(CCPoint(static_cast<float>(pick(600)), static_cast<float>(pick(900))));
        } else {
            frame(b);
            SCOPED_TRACE("step " + std::to_string(step));
            expectIndicesInPlace(b);
            expectQuadsInPlace(b);
        }
    }
    frame(b);
    expectIndicesInPlace(b);
    expectQuadsInPlace(b);
    // After a sort the atlas order is the drawing order: a node's negative children, the node,
    // then its other children, siblings by z.
    std::vector<CCSprite*> drawingOrder;
    // Rebuilds the drawing order from the sorted children arrays: first the children with negative
    // z, then the node, then the rest. The batch itself is skipped because it has no quad.
    std::function<void(CCNode*)> walk = [&](CCNode* node) {
        CCArray* children = node->getChildren();
        unsigned int i = 0;
        for (; children != nullptr && i < children->count(); ++i) {
            auto* child = static_cast<CCNode*>(children->objectAtIndex(i));
            if (child->getZOrder() >= 0) break;
            walk(child);
        }
        if (node != b) drawingOrder.push_back(static_cast<CCSprite*>(node));
        for (; children != nullptr && i < children->count(); ++i)
            walk(static_cast<CCNode*>(children->objectAtIndex(i)));
    };
    walk(b);
    // Every descendant must be reached by the walk, so the checks below cover the whole atlas.
    ASSERT_EQ(drawingOrder.size(), b->getDescendants()->count());
    for (unsigned int i = 0; i < drawingOrder.size(); ++i) {
        EXPECT_EQ(drawingOrder[i]->getAtlasIndex(), i);
    }
    for (CCSprite* s : all) s->release();
}

TEST_F(SpriteBatchNodeTest, ASpriteWithoutQuadGoesBeforeTheFirstHigherIndex) {
    CCSpriteBatchNode* b = batch();
    // Places 3 and 4 are left empty on purpose, so the sprite given index 3 must find its slot
    // among sprites whose indices have a gap.
    const unsigned int indices[] = {0, 1, 2, 5, 6};
    for (unsigned int index : indices) {
        CCSprite* s = sprite();
        s->setBatchNode(b);
        // The tag equals the index, so the tag order read back is also the order of the indices.
        b->addSpriteWithoutQuad(s, index, static_cast<int>(index));
    }
    CCSprite* three = sprite();
    three->setBatchNode(b);
    // Index 3 goes before the first sprite with a higher index, 5, which yields the order {0, 1,
    // 2, 3, 5, 6}.
    b->addSpriteWithoutQuad(three, 3, 3);
    EXPECT_EQ(tagsInAtlasOrder(b), (std::vector<int>{0, 1, 2, 3, 5, 6}));
    EXPECT_EQ(three->getAtlasIndex(), 3u);
}

TEST_F(SpriteBatchNodeTest, AQuadFromASpriteIsPlacedWithoutMakingAChild) {
    CCSpriteBatchNode* b = batch(2);
    for (unsigned int i = 0; i < 3; ++i) {
        CCSprite* s = sprite();
        s->setPosition(CCPoint(100.f * static_cast<float>(i + 1), 50));
        // Each quad is placed at index i without making the sprite a child. The third insert
        // overflows capacity 2 and grows the atlas.
        b->insertQuadFromSprite(s, i);
        EXPECT_EQ(s->getAtlasIndex(), i);
    }
    EXPECT_EQ(b->getTextureAtlas()->getCapacity(), 4u);  // 2 grew to 4 before the third
    EXPECT_EQ(b->getTextureAtlas()->getTotalQuads(), 3u);
    EXPECT_EQ(b->getChildren()->count(), 0u);
    // The third sprite at x 300 writes its quad in batch space, with a bottom-left x of 300 - 16.
    EXPECT_FLOAT_EQ(b->getTextureAtlas()->getQuads()[2].bl.vertices.x, 300 - 16);
}

}  // namespace
}  // namespace engine

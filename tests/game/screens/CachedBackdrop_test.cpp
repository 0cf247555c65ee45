// The board screen's still bottom drawn from a texture: the same pixels as drawing it, and any
// change to what it holds drawn at once, on the real driver and the real board.
#include "BoardScreenTest.h"
#include "CCDirector.h"
#include "CCLayer.h"
#include "CCLayerColor.h"
#include "CCSprite.h"
#include "CCSpriteFrameCache.h"
#include "CCTMXLayer.h"
#include "CCTMXTiledMap.h"
#include "GLTestEnvironment.h"
#include "screens/CachedBackdrop.h"
#include "screens/Candy.h"

#include <functional>
#include <vector>

using namespace engine;
using Visit = CachedBackdrop::Visit;

namespace {

std::vector<unsigned char> readSurface() {
    std::vector<unsigned char> pixels(static_cast<size_t>(test::kSurfaceWidth) * test::kSurfaceHeight * 4);
    glReadPixels(0, 0, test::kSurfaceWidth, test::kSurfaceHeight, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
    return pixels;
}

// How many pixels of two pictures of the whole surface differ.
int differingPixels(const std::vector<unsigned char>& a, const std::vector<unsigned char>& b) {
    int count = 0;
    for (size_t i = 0; i + 3 < a.size() && i + 3 < b.size(); i += 4) {
        count += a[i] != b[i] || a[i + 1] != b[i + 1] || a[i + 2] != b[i + 2] || a[i + 3] != b[i + 3];
    }
    return count;
}

const char* visitName(Visit visit) {
    switch (visit) {
        case Visit::Drawn: return "drawn";
        case Visit::Filled: return "filled";
        case Visit::Copied: return "copied";
    }
    return "?";
}

}  // namespace

class CachedBackdropTest : public BoardScreenTest {
protected:
    void SetUp() override {
        BoardScreenTest::SetUp();
        CachedBackdrop::setCaching(true);
    }
    void TearDown() override {
        CachedBackdrop::setCaching(true);
        director->resume();
        BoardScreenTest::TearDown();
    }

    // Opens level 1, lets its opening finish and stops the clock: from then on every frame shows
    // the same board unless the test changes it.
    void openStill() {
        ASSERT_NE(open(1), nullptr);
        director->pause();
        backdrop = test::findNode<CachedBackdrop>(scene, [](CachedBackdrop*) { return true; });
        ASSERT_NE(backdrop, nullptr) << "the board screen has no backdrop";
        tiles = test::findNode<CCTMXTiledMap>(backdrop, [](CCTMXTiledMap*) { return true; });
        ASSERT_NE(tiles, nullptr) << "the board's tiles are not in the backdrop";
        boardLayer = tiles->getParent();
        ASSERT_NE(boardLayer, nullptr);
        background = static_cast<CCSprite*>(backdrop->getChildren()->objectAtIndex(0));
        panel = test::findNode<CCSprite>(boardLayer, [](CCSprite*) { return true; });
        ASSERT_NE(panel, nullptr);
    }

    // One frame drawn (nothing updated: the director is paused), read back whole.
    std::vector<unsigned char> frame() {
        director->drawScene();
        return readSurface();
    }

    // The same board drawn with the cache off: what every picture must equal.
    std::vector<unsigned char> reference() {
        CachedBackdrop::setCaching(false);
        std::vector<unsigned char> picture = frame();
        CachedBackdrop::setCaching(true);
        return picture;
    }

    // Frames until the backdrop copies from its texture (at most ten); false when it never does.
    bool untilCopied() {
        for (int i = 0; i < 10; ++i) {
            frame();
            if (backdrop->lastVisit() == Visit::Copied) return true;
        }
        return false;
    }

    CachedBackdrop* backdrop = nullptr;
    CCTMXTiledMap* tiles = nullptr;
    CCNode* boardLayer = nullptr;
    CCSprite* background = nullptr;
    CCSprite* panel = nullptr;
};

// The board screen's set-up puts the background picture and the board layer into the backdrop,
// first in drawing order; the candies are drawn after it.
TEST_F(CachedBackdropTest, HoldsTheBackgroundAndTheBoardLayerFirstInDrawingOrder) {
    openStill();
    scene->sortAllChildren();
    EXPECT_EQ(scene->getChildren()->objectAtIndex(0), backdrop) << "the backdrop is drawn first";
    ASSERT_EQ(backdrop->getChildren()->count(), 2u);
    EXPECT_EQ(backdrop->getChildren()->objectAtIndex(1), boardLayer);
    EXPECT_EQ(tiles->getParent(), boardLayer);
    EXPECT_TRUE(backdrop->nodeToParentTransform().a == 1 && backdrop->nodeToParentTransform().tx == 0 &&
                backdrop->nodeToParentTransform().ty == 0)
        << "the backdrop adds no transform";
    EXPECT_NE(test::findNode<Candy>(scene, [](Candy*) { return true; }), nullptr);
    EXPECT_EQ(test::findNode<Candy>(backdrop, [](Candy*) { return true; }), nullptr)
        << "candies are not part of the still bottom";
}

// At rest the board is copied from the texture, drawn into it once; the copied frame and the
// frame that filled the texture show the very pixels of the board drawn without it.
TEST_F(CachedBackdropTest, TheBoardCopiedFromItsTextureShowsTheSamePixelsAsTheBoardDrawn) {
    openStill();
    const std::vector<unsigned char> drawn = reference();
    ASSERT_EQ(backdrop->lastVisit(), Visit::Drawn);
    const std::vector<unsigned char> first = frame();
    EXPECT_EQ(visitName(backdrop->lastVisit()), std::string("drawn")) << "a frame after the cache was off";
    const unsigned int fills = backdrop->fills();
    const std::vector<unsigned char> second = frame();
    EXPECT_EQ(visitName(backdrop->lastVisit()), std::string("filled")) << "the cache off let its texture go";
    const std::vector<unsigned char> third = frame();
    EXPECT_EQ(visitName(backdrop->lastVisit()), std::string("copied"));
    for (int i = 0; i < 5; ++i) frame();
    EXPECT_EQ(backdrop->fills(), fills + 1) << "filled once while nothing changed";
    EXPECT_EQ(differingPixels(first, drawn), 0);
    EXPECT_EQ(differingPixels(second, drawn), 0) << "the frame that filled the texture";
    EXPECT_EQ(differingPixels(third, drawn), 0) << "the copy";
    // The picture is not trivially equal: the board and its background are on it.
    const CCPoint centre = cellOnScreen(3, 3);
    const auto pixel = test::readPixel(static_cast<int>(centre.x * 2), static_cast<int>(centre.y * 2));
    EXPECT_GT(pixel[0] + pixel[1] + pixel[2], 60);
}

// Every kind of change to what the backdrop holds shows in the very next frame: that frame is
// drawn as usual, the next one fills the texture anew, and each of them, and the copies after,
// equals the changed board drawn without the cache.
TEST_F(CachedBackdropTest, AChangeToAnythingItHoldsShowsInTheNextFrame) {
    openStill();
    struct Change {
        const char* name;
        std::function<void()> apply;
    };
    const CCPoint cell(3, 3);
    const std::vector<Change> changes = {
        {"the board layer moves one point", [&] { boardLayer->setPositionX(boardLayer->getPositionX() + 1); }},
        {"the board layer is scaled", [&] { boardLayer->setScale(boardLayer->getScale() * 0.9f); }},
        {"the panel turns translucent", [&] { panel->setOpacity(90); }},
        {"the panel is hidden", [&] { panel->setVisible(false); }},
        {"the background is tinted", [&] { background->setColor(ccColor3B{255, 120, 40}); }},
        {"the background shows another picture",
         [&] {
             background->setDisplayFrame(
                 CCSpriteFrameCache::sharedSpriteFrameCache()->spriteFrameByName("images/top_panel.png"));
         }},
        {"a cell's tile turns translucent", [&] { tiles->layerNamed("title")->tileAt(cell)->setOpacity(40); }},
        {"a cell's tile is tinted", [&] { tiles->layerNamed("title")->tileAt(cell)->setColor(ccColor3B{0, 0, 255}); }},
        {"a cell's tile moves", [&] {
             CCSprite* tile = tiles->layerNamed("title")->tileAt(cell);
             tile->setPosition(tile->getPosition() + CCPoint(13, 7));
         }},
        {"a cell's tile takes another tile", [&] {
             CCTMXLayer* layer = tiles->layerNamed("title");
             layer->setTileGID(layer->tileGIDAt(cell) == 1 ? 5 : 1, cell);
         }},
        {"a cell's tile is removed", [&] { tiles->layerNamed("title")->removeTileAt(CCPoint(4, 4)); }},
        {"a tile layer is hidden", [&] { tiles->layerNamed("title")->setVisible(false); }},
        {"the whole map moves", [&] { tiles->setPositionY(tiles->getPositionY() - 20); }},
        {"the backdrop itself moves", [&] { backdrop->setPositionY(backdrop->getPositionY() + 3); }},
    };
    for (const Change& change : changes) {
        SCOPED_TRACE(change.name);
        ASSERT_TRUE(untilCopied());
        ASSERT_NE(change.apply, nullptr);
        change.apply();
        const std::vector<unsigned char> next = frame();
        const Visit nextVisit = backdrop->lastVisit();
        const std::vector<unsigned char> drawn = reference();
        EXPECT_EQ(visitName(nextVisit), std::string("drawn"));
        EXPECT_EQ(differingPixels(next, drawn), 0) << "the frame after the change";
        frame();  // drawn: the frame after the reference starts from a changed description
        const unsigned int fills = backdrop->fills();
        const std::vector<unsigned char> filled = frame();
        EXPECT_EQ(visitName(backdrop->lastVisit()), std::string("filled"));
        EXPECT_EQ(backdrop->fills(), fills + 1);
        const std::vector<unsigned char> copied = frame();
        EXPECT_EQ(visitName(backdrop->lastVisit()), std::string("copied"));
        EXPECT_EQ(differingPixels(filled, drawn), 0) << "the frame that filled the texture";
        EXPECT_EQ(differingPixels(copied, drawn), 0) << "the copy after it";
    }
}

// A node whose picture the backdrop cannot describe (here a colour layer) keeps the whole bottom
// drawn as usual: never filled, never copied, and the picture right.
TEST_F(CachedBackdropTest, ANodeItCannotDescribeKeepsTheBottomDrawnAsUsual) {
    openStill();
    ASSERT_TRUE(untilCopied());
    CCLayerColor* veil = CCLayerColor::createWithColorAndSize(ccColor4B{200, 0, 0, 120}, 80, 80);
    boardLayer->addChild(veil);
    const unsigned int fills = backdrop->fills();
    std::vector<unsigned char> last;
    for (int i = 0; i < 4; ++i) {
        last = frame();
        EXPECT_EQ(visitName(backdrop->lastVisit()), std::string("drawn")) << "frame " << i;
    }
    EXPECT_EQ(backdrop->fills(), fills);
    EXPECT_EQ(differingPixels(last, reference()), 0);
    // Taken away again, the bottom is cached again.
    veil->removeFromParent();
    EXPECT_TRUE(untilCopied());
    EXPECT_EQ(differingPixels(frame(), reference()), 0);
}


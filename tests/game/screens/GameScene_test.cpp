// The board screen read from its scene file and played through touches on the virtual clock:
// set-up at several phone heights, swipes, swaps back, and what the screen shows of the rules.
#include "BoardScreenTest.h"

#include "BoardModel.h"
#include "CCArray.h"
#include "CCLabelAtlas.h"
#include "CCLabelBMFont.h"
#include "CCLabelTTF.h"
#include "CCTMXTiledMap.h"
#include "GLTestEnvironment.h"
#include "GameData.h"
#include "screens/Candy.h"

#include <algorithm>
#include <cstdio>

using namespace engine;

namespace {

std::string format(const char* pattern, double value) {
    char text[96];
    std::snprintf(text, sizeof text, pattern, value);
    return text;
}

CCRect worldBox(CCNode* node) {
    const CCSize size = node->getContentSize();
    return CCRectApplyAffineTransform(CCRect(0, 0, size.width, size.height), node->nodeToWorldTransform());
}

bool onScreen(const CCRect& box, float height) {
    return box.getMinX() >= -0.5f && box.getMaxX() <= 320.5f && box.getMinY() >= -0.5f &&
           box.getMaxY() <= height + 0.5f;
}

// A swap of two neighbours that would make no run, or {-1} when the board has none.
BoardSwap swapWithoutRun(const BoardModel& model) {
    const std::vector<BoardSwap> moves = model.possibleSwaps();
    for (int x = 0; x < 7; ++x) {
        for (int y = 0; y < 8; ++y) {
            BoardPiece* a = model.candyAt(x, y);
            BoardPiece* b = model.candyAt(x + 1, y);
            if (!a || !b || !a->canMove() || !b->canMove()) continue;
            const bool isMove = std::any_of(moves.begin(), moves.end(), [&](const BoardSwap& s) {
                return s.x1 == x && s.y1 == y && s.x2 == x + 1 && s.y2 == y;
            });
            if (!isMove) return BoardSwap{x, y, x + 1, y};
        }
    }
    return BoardSwap{-1, -1, -1, -1};
}

// A horizontal move of the board (a swap to the right that makes a run), or {-1}.
BoardSwap rightMove(const BoardModel& model) {
    for (const BoardSwap& s : model.possibleSwaps()) {
        if (s.y1 == s.y2) return s;
    }
    return BoardSwap{-1, -1, -1, -1};
}

}  // namespace

TEST_F(BoardScreenTest, SetsUpTheBoardBarCounterAndStarsAtEachPhoneHeight) {
    struct Case {
        float height;
        float scale;
    };
    // The board shrinks only on screens shorter than the board and its bars (426 points).
    for (const Case& c : {Case{480, 1.0f}, Case{568, 1.0f}, Case{700, 1.0f}, Case{426, (426.0f - 160) / 315}}) {
        SCOPED_TRACE("height " + std::to_string(static_cast<int>(c.height)));
        setHeight(c.height);
        log.clear();
        ASSERT_NE(open(1), nullptr) << log.joined();
        EXPECT_TRUE(log.contains("GameScene::onNodeLoaded level: 1"));
        EXPECT_TRUE(log.contains(format("mapScale: %f", c.scale))) << log.joined();
        EXPECT_TRUE(log.contains("firstColumn: ")) << log.joined();
        EXPECT_TRUE(log.contains("shiftX: "));
        EXPECT_TRUE(log.contains("mapSize width: 8.000000, height: 8.000000"));

        CCLayer* board = scene->getBottomLayer();
        EXPECT_FLOAT_EQ(board->getScale(), c.scale);
        EXPECT_FLOAT_EQ(board->getPositionY(), c.height / 2 + 25);
        EXPECT_FLOAT_EQ(scene->getGameLayer()->getPositionX(), board->getPositionX());
        EXPECT_TRUE(onScreen(worldBox(board), c.height)) << "the board leaves the screen";

        // The moves counter stands where the scene file's label was, showing the level's moves.
        CCLabelAtlas* moves = scene->getStepLabel();
        ASSERT_NE(moves, nullptr);
        EXPECT_STREQ(moves->getString(), "10");
        EXPECT_TRUE(onScreen(worldBox(moves), c.height));

        // Level 1 asks for 12 of colour 1 and 12 of colour 3: two entries of the bar are shown.
        CCLayer* bar = scene->getLayerTargetFruit();
        for (int i = 0; i < 4; ++i) {
            CCNode* entry = bar->getChildByTag(i);
            ASSERT_NE(entry, nullptr);
            EXPECT_EQ(entry->isVisible(), i < 2) << "entry " << i;
            if (i < 2) {
                EXPECT_STREQ(dynamic_cast<CCLabelTTF*>(entry->getChildByTag(0))->getString(), "0/12");
                EXPECT_TRUE(onScreen(worldBox(entry), c.height)) << "entry " << i;
            }
        }
        // Stars at 100, 265 and 420 percent of a bar that spans 440.
        CCLayer* stars = scene->getLayerStars();
        const float w = stars->getContentSize().width;
        EXPECT_FLOAT_EQ(stars->getChildByTag(0)->getPositionX(), w * 100 / 440);
        EXPECT_FLOAT_EQ(stars->getChildByTag(1)->getPositionX(), w * 265 / 440);
        EXPECT_FLOAT_EQ(stars->getChildByTag(2)->getPositionX(), w * 420 / 440);
        EXPECT_TRUE(onScreen(worldBox(stars), c.height));

        // Every candy stands on its cell.
        for (int x = 0; x < 8; ++x) {
            for (int y = 0; y < 8; ++y) {
                Candy* candy = scene->candyAt(x, y);
                if (!candy) continue;
                EXPECT_FLOAT_EQ(candy->getPositionX(), (x + 0.5f) * 40);
                EXPECT_FLOAT_EQ(candy->getPositionY(), (y + 0.5f) * 40);
            }
        }
    }
}

TEST_F(BoardScreenTest, ASwipeOfFortyOnePointsSwapsAndOfFortyDoesNot) {
    ASSERT_NE(open(1), nullptr);
    BoardModel* model = scene->model();
    const BoardSwap move = rightMove(*model);
    ASSERT_GE(move.x1, 0) << "level 1 has a move";
    BoardPiece* a = model->candyAt(move.x1, move.y1);
    BoardPiece* b = model->candyAt(move.x2, move.y2);

    log.clear();
    swipe(move.x1, move.y1, 40, 0);
    EXPECT_FALSE(log.contains("move right"));
    EXPECT_FALSE(model->isFinish) << "a swipe of 40 points swaps nothing";

    swipe(move.x1, move.y1, 41, 60);
    EXPECT_TRUE(log.contains("move right")) << log.joined();
    EXPECT_EQ(model->candyAt(move.x2, move.y2), a);
    EXPECT_EQ(model->candyAt(move.x1, move.y1), b);
    EXPECT_EQ(scene->candyAt(move.x2, move.y2)->numberOfRunningActions(), 1u) << "the candy moves over";
    advance(0.35f);
    EXPECT_TRUE(log.contains("onSwapEnd"));
    EXPECT_TRUE(settle());
    EXPECT_EQ(model->leftStep, 9);
}

TEST_F(BoardScreenTest, ASwapWithoutARunComesBackWithItsSound) {
    ASSERT_NE(open(1), nullptr);
    BoardModel* model = scene->model();
    const BoardSwap s = swapWithoutRun(*model);
    ASSERT_GE(s.x1, 0);
    BoardPiece* a = model->candyAt(s.x1, s.y1);
    BoardPiece* b = model->candyAt(s.x2, s.y2);
    log.clear();
    swipe(s.x1, s.y1, 60, 0);
    advance(0.35f);
    EXPECT_TRUE(log.contains("onSwapEnd"));
    EXPECT_TRUE(log.contains("playEffect sounds/swap_error.wav")) << log.joined();
    advance(0.35f);
    EXPECT_EQ(model->candyAt(s.x1, s.y1), a);
    EXPECT_EQ(model->candyAt(s.x2, s.y2), b);
    EXPECT_FLOAT_EQ(scene->candyAt(s.x1, s.y1)->getPositionX(), (s.x1 + 0.5f) * 40);
    EXPECT_FALSE(model->isFinish);
    EXPECT_EQ(model->leftStep, 10) << "a swap back costs no move";

    // With the sound switch off the swap back is silent.
    GameData::sharedGameData()->setSoundOn(false);
    log.clear();
    swipe(s.x1, s.y1, 60, 0);
    advance(0.7f);
    EXPECT_TRUE(log.contains("onSwapEnd"));
    EXPECT_FALSE(log.contains("playEffect"));
}

TEST_F(BoardScreenTest, BoardAtRestScreenshot) {
    drawFrames = true;
    ASSERT_NE(open(1), nullptr);
    advance(0.5f);
    test::saveScreenshot("board_rest");
    // The board area is drawn (not the cleared black) at the centre of a cell.
    const CCPoint centre = cellOnScreen(3, 3);
    const auto pixel = test::readPixel(static_cast<int>(centre.x * 2), static_cast<int>(centre.y * 2));
    EXPECT_GT(pixel[0] + pixel[1] + pixel[2], 60);
}

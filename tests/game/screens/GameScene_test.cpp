// The board screen read from its scene file and played through touches on the virtual clock:
// set-up at several phone heights, swipes, swaps back, and what the screen shows of the rules.
#include "BoardScreenTest.h"

#include "BoardMapLoader.h"
#include "BoardModel.h"
#include "CCActionInterval.h"
#include "CCArray.h"
#include "CCControlButton.h"
#include "CCFileUtils.h"
#include "CCLabelAtlas.h"
#include "CCLabelBMFont.h"
#include "CCLabelTTF.h"
#include "CCScene.h"
#include "CCSprite.h"
#include "CCSpriteFrameCache.h"
#include "CCTMXTiledMap.h"
#include "CCTexture2D.h"
#include "FreeCoinsRewards.h"
#include "GLTestEnvironment.h"
#include "GameData.h"
#include "HostFiles.h"
#include "TestFiles.h"
#include "VirtualAnimator.h"
#include "ccDrawCallCount.h"
#include "dialogs/DialogLayer.h"
#include "dialogs/GameBackLayer.h"
#include "dialogs/GameFailLayer.h"
#include "dialogs/GameWinLayer.h"
#include "dialogs/GetCoinsLayout.h"
#include "dialogs/NoCoinsLayout.h"
#include "dialogs/PauseLayer.h"
#include "screens/Candy.h"
#include "screens/GuideLayer.h"
#include "screens/LevelLayer.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <optional>
#include <vector>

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

TEST_F(BoardScreenTest, ALevelMapWithoutOneOfItsLayersBuildsTheBoardWithThatLayerEmpty) {
    // Level 109 has every layer the board reads (its candy layer without tiles): ice, boxed
    // candies, start markers and a shape of cells. Its map, less one layer, is put before the
    // bundle's.
    constexpr int kLevel = 109;
    const std::string mapName = "share/map/" + std::to_string(kLevel) + ".tmx";
    CCFileUtils* files = CCFileUtils::sharedFileUtils();
    const std::optional<std::string> full = test::readTextFile(files->fullPathForFilename(mapName.c_str()));
    const std::optional<std::string> tiles = test::readTextFile(files->fullPathForFilename("share/map/tileset.png"));
    ASSERT_TRUE(full && tiles);
    const std::string folder = dir.path() + "maps/";
    ASSERT_TRUE(host::makeDirectories(folder + "share/map"));
    ASSERT_TRUE(test::writeTextFile(folder + "share/map/tileset.png", *tiles));

    auto count = [](const std::function<bool(int x, int y)>& test) {
        int n = 0;
        for (int x = 0; x < 8; ++x) {
            for (int y = 0; y < 8; ++y) n += test(x, y) ? 1 : 0;
        }
        return n;
    };
    auto ice = [](const BoardModel& m) {
        return [&m](int x, int y) { return m.cellTypes[BoardModel::cellIndex(x, y)] == CELL_ICE; };
    };
    auto blocked = [](const BoardModel& m) {
        return [&m](int x, int y) {
            BoardPiece* p = m.candyAt(x, y);
            return p && (p->type == TYPE_BLOCK_1 || p->type == TYPE_BREAKABLE || p->value == -1);
        };
    };
    auto marked = [](const BoardModel& m) {
        return [&m](int x, int y) { return m.flowTypes[BoardModel::cellIndex(x, y)] != FLOW_NONE; };
    };
    auto playable = [](const BoardModel& m) { return [&m](int x, int y) { return m.isPlayable(x, y); }; };
    auto filled = [](const BoardModel& m) { return [&m](int x, int y) { return m.candyAt(x, y) != nullptr; }; };

    // The whole map first: what each row takes away is there to begin with.
    ASSERT_NE(open(kLevel, false), nullptr);
    const BoardModel& whole = *scene->model();
    ASSERT_TRUE(whole.loaded);
    const int wholeIce = count(ice(whole));
    const int wholePlayable = count(playable(whole));
    ASSERT_GT(wholeIce, 0);
    ASSERT_GT(count(blocked(whole)), 0);
    ASSERT_GT(count(marked(whole)), 0);
    ASSERT_GT(wholePlayable, wholeIce);
    const int moves = whole.leftStep;
    const size_t targets = whole.slots.size();

    const struct {
        const char* layer;
        int ice, playable;  // -1: as in the whole map
        bool blocks, markers;
    } rows[] = {
        {"title", -1, wholeIce, false, true},  // no cells but the ice ones, each with a candy
        {"candy", -1, -1, true, true},         // it has no tiles on this level
        {"start", -1, -1, true, false},        // no markers; the cells are filled all the same
        {"ice", 0, -1, true, true},            // its ice cells all stand on title tiles
        {"block", -1, -1, false, true},        // no boxed candies
    };
    files->setSearchPaths({folder, "Published-iOS/"});
    files->purgeCachedEntries();  // the whole map's place is remembered
    for (const auto& row : rows) {
        SCOPED_TRACE(std::string("without \"") + row.layer + "\"");
        std::string text = *full;
        const size_t from = text.rfind('\n', text.find(std::string("<layer name=\"") + row.layer + "\"")) + 1;
        const size_t to = text.find('\n', text.find("</layer>", from)) + 1;
        ASSERT_GT(to, from);
        ASSERT_TRUE(test::writeTextFile(folder + mapName, text.erase(from, to - from)));
        log.clear();
        ASSERT_NE(open(kLevel, false), nullptr);
        const BoardModel& m = *scene->model();
        EXPECT_TRUE(m.loaded) << log.joined();
        EXPECT_FALSE(log.contains("cannot read the board")) << log.joined();
        ASSERT_NE(scene->getTiledMap(), nullptr);
        EXPECT_EQ(scene->getTiledMap()->layerNamed(row.layer), nullptr);
        EXPECT_EQ(m.leftStep, moves);
        EXPECT_EQ(m.slots.size(), targets);
        EXPECT_EQ(count(ice(m)), row.ice < 0 ? wholeIce : row.ice);
        EXPECT_EQ(count(playable(m)), row.playable < 0 ? wholePlayable : row.playable);
        EXPECT_EQ(count(blocked(m)) > 0, row.blocks);
        EXPECT_EQ(count(marked(m)) > 0, row.markers);
        EXPECT_EQ(count(filled(m)), count(playable(m))) << "every playable cell holds a piece";
    }
}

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

// Nothing of the header or the footer covers the board or its frame, and the footer's buttons
// stand above the banner strip the platform draws at the bottom while a level is played (48 points
// on a phone; 90 of the pad's 1024 points, 37.5 design points), on each device's screen.
// Each collected candy changes the target bar's count, and a cascade collects several in one
// frame: the "collected/required" text is rendered once, when the frame draws it, with the last
// count; the progress bar follows at once.
TEST_F(BoardScreenTest, TheTargetBarRendersItsCountOnceWhenTheFrameIsDrawn) {
    ASSERT_NE(open(1), nullptr);
    BoardModel& model = *scene->model();
    CCNode* entry = scene->getLayerTargetFruit()->getChildByTag(0);
    ASSERT_NE(entry, nullptr);
    auto* label = dynamic_cast<CCLabelTTF*>(entry->getChildByTag(0));
    ASSERT_NE(label, nullptr);
    runFrames(1);
    ASSERT_STREQ(label->getString(), "0/12");
    CCTexture2D* before = label->getTexture();

    const unsigned long long uploaded = detail::g_textureBytesUploaded;
    for (int i = 0; i < 3; ++i) {
        model.slots[0].collected += 1;
        model.updateTargets();
    }
    EXPECT_EQ(detail::g_textureBytesUploaded, uploaded) << "no text rendered before the frame is drawn";
    EXPECT_EQ(label->getTexture(), before);
    EXPECT_EQ(model.percent, 3 * 100 / 24) << "the rules' percentage is the bar's";

    runFrames(1);
    EXPECT_STREQ(label->getString(), "3/12");
    CCTexture2D* after = label->getTexture();
    EXPECT_NE(after, before) << "the new count is drawn in the frame";
    runFrames(2);
    EXPECT_EQ(label->getTexture(), after) << "an unchanged count is not rendered again";
}

TEST_F(BoardScreenTest, HeaderAndFooterLeaveTheBoardAndTheBannerStripClear) {
    struct Case {
        const char* device;
        float height;
        float banner;
    };
    for (const Case& c :
         {Case{"phone", 480, 48}, Case{"phone-tall", 568, 48}, Case{"pad", 1024 * 320 / 768.0f, 37.5f}}) {
        SCOPED_TRACE(c.device);
        setHeight(c.height);
        ASSERT_NE(open(1), nullptr) << log.joined();
        CCLayer* board = scene->getBottomLayer();
        // The frame behind the cells is the widest thing the board draws.
        CCRect frame = worldBox(scene->getTiledMap());
        CCArray* boardChildren = board->getChildren();
        for (unsigned int i = 0; boardChildren && i < boardChildren->count(); ++i) {
            auto* child = static_cast<CCNode*>(boardChildren->objectAtIndex(i));
            if (!dynamic_cast<CCSprite*>(child)) continue;
            const CCRect box = worldBox(child);
            const float left = std::min(frame.getMinX(), box.getMinX());
            const float bottom = std::min(frame.getMinY(), box.getMinY());
            frame = CCRect(left, bottom, std::max(frame.getMaxX(), box.getMaxX()) - left,
                           std::max(frame.getMaxY(), box.getMaxY()) - bottom);
        }
        EXPECT_GT(frame.size.height, 320 * board->getScale());

        // The header: everything beside the pause button.
        auto* pause =
            test::findNode<extension::CCControlButton>(scene, [](CCNode* n) { return n->getTag() == GAME_BTN_PAUSE; });
        ASSERT_NE(pause, nullptr);
        CCArray* header = pause->getParent()->getChildren();
        for (unsigned int i = 0; i < header->count(); ++i) {
            auto* part = static_cast<CCNode*>(header->objectAtIndex(i));
            if (!part->isVisible()) continue;
            const CCRect box = worldBox(part);
            SCOPED_TRACE("header part " + std::to_string(i));
            EXPECT_GE(box.getMinY(), frame.getMaxY() - 0.01f) << "covers the board's top";
            EXPECT_TRUE(onScreen(box, c.height));
        }
        // The footer: the booster buttons, the coin counter and their panel.
        CCArray* footer = scene->getLayerBottom()->getChildren();
        ASSERT_NE(footer, nullptr);
        int buttons = 0;
        for (unsigned int i = 0; i < footer->count(); ++i) {
            auto* part = static_cast<CCNode*>(footer->objectAtIndex(i));
            if (!part->isVisible()) continue;
            if (dynamic_cast<extension::CCControlButton*>(part)) ++buttons;
            const CCRect box = worldBox(part);
            SCOPED_TRACE("footer part " + std::to_string(i));
            EXPECT_GE(box.getMinY(), c.banner - 0.01f) << "under the banner strip";
            EXPECT_LE(box.getMaxY(), frame.getMinY() + 0.01f) << "covers the board's bottom";
            EXPECT_TRUE(onScreen(box, c.height));
        }
        EXPECT_EQ(buttons, 4);
    }
}

// New candies start above the board and fall in. On the tall phone the header leaves open space
// above the board, where a candy waiting to fall would hang in view: the candy layer is drawn only
// up to the board's top edge. A candy half above that edge shows its lower half only.
TEST_F(BoardScreenTest, ACandyAboveTheBoardIsHiddenUntilItFallsIn) {
    setHeight(568);
    ASSERT_NE(open(1), nullptr);
    startDrawing();
    runFrames(1);
    const float top = worldBox(scene->getBottomLayer()).getMaxY();
    const float x = cellOnScreen(3, 7).x;
    // The surface is 960 pixels high: the rows just above the board's top (469 points) are on it.
    ASSERT_LT((top + 10) * 2, test::kSurfaceHeight);
    auto column = [&](float from, float to) {
        std::vector<std::array<unsigned char, 4>> pixels;
        for (float y = from; y < to; y += 1) {
            const auto p = test::readPixel(static_cast<int>(x * 2), static_cast<int>(y * 2));
            pixels.push_back({p[0], p[1], p[2], p[3]});
        }
        return pixels;
    };
    const auto above = column(top + 1, top + 10);
    const auto below = column(top - 10, top - 1);
    Candy* candy = Candy::create(1, 0);
    ASSERT_NE(candy, nullptr);
    // Centred 8 points above the top row's upper edge, in the board's own points.
    candy->setPosition(CCPoint(3.5f * 40, 320 + 8));
    scene->getGameLayer()->addChild(candy);
    runFrames(1);
    EXPECT_NE(column(top - 10, top - 1), below) << "the candy's lower half is drawn on the board";
    EXPECT_EQ(column(top + 1, top + 10), above) << "the candy shows above the board";
    candy->removeFromParentAndCleanup(true);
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

// Paints the board with colours 1 to 3 in a pattern without runs (every piece stays where it is).
void paintWithoutRuns(BoardModel& model) {
    for (int x = 0; x < 8; ++x) {
        for (int y = 0; y < 8; ++y) {
            if (BoardPiece* piece = model.candyAt(x, y)) piece->setType(1 + (x + y) % 3, 0);
        }
    }
}

void paint(BoardModel& model, int x, int y, int type) {
    if (BoardPiece* piece = model.candyAt(x, y)) piece->setType(type, 0);
}

// The one level-1 board cell the test plays, prepared so that the last move wins or loses.
void lastMove(BoardModel& model, bool complete) {
    model.leftStep = 1;
    for (SlotItem& slot : model.slots) slot.collected = complete ? slot.required : 0;
    model.updateTargets();
}

TEST_F(BoardScreenTest, EachRunShapeMakesItsSpecialThroughASwipe) {
    struct Case {
        const char* name;
        std::vector<std::pair<int, int>> cells;  // painted colour 6
        int x, y;                                // the swiped candy, swiped up
        const char* line;
    };
    // The swiped candy (colour 6) moves up into row 4 or column 3 and completes the shape there.
    const Case cases[] = {
        {"row of four", {{1, 4}, {2, 4}, {4, 4}, {3, 3}}, 3, 3, "getResult create POWER_S"},
        {"row of five", {{1, 4}, {2, 4}, {4, 4}, {5, 4}, {3, 3}}, 3, 3, "getResult create POWER_CS"},
        {"column of four", {{3, 5}, {3, 6}, {3, 7}, {2, 4}}, 2, 4, "getResult create POWER_H"},
        {"crossing threes", {{1, 4}, {2, 4}, {3, 5}, {3, 6}, {3, 3}}, 3, 3, "getResult create POWER_BZ"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_NE(open(1), nullptr);
        BoardModel& model = *scene->model();
        paintWithoutRuns(model);
        for (const auto& [x, y] : c.cells) paint(model, x, y, 6);
        log.clear();
        if (c.x == 2) {
            swipe(c.x, c.y, 60, 0);  // the column case: (2, 4) moves right into column 3
        } else {
            swipe(c.x, c.y, 0, 60);
        }
        advance(0.35f);
        EXPECT_TRUE(log.contains(c.line)) << log.joined();
        EXPECT_TRUE(log.contains("playEffect sounds/teshu_candy.wav"));
        EXPECT_TRUE(settle());
    }
}

TEST_F(BoardScreenTest, FallsTakeTheirTimeByDistance) {
    ASSERT_NE(open(1), nullptr);
    BoardModel& model = *scene->model();
    model.isFinish = true;
    model.removeCandyAt(0, 0);
    model.removeCandyAt(0, 1);
    model.dropCandys(1);
    // The candy two cells up falls two cells, the one above it too; the spawned ones come last.
    Candy* two = scene->candyAt(0, 0);
    ASSERT_NE(two, nullptr);
    auto* fall = dynamic_cast<CCActionInterval*>(two->getActionByTag(102));
    ASSERT_NE(fall, nullptr) << "a fall is the eased move with tag 102";
    EXPECT_NEAR(fall->getDuration(), 80.0f / ((2 * 0.1f + 1) * 200), 1e-4);
    EXPECT_NEAR(fall->getDuration(), 0.333f, 1e-3);
    EXPECT_TRUE(settle());
    // One cell.
    model.isFinish = true;
    model.removeCandyAt(1, 0);
    model.dropCandys(1);
    auto* one = dynamic_cast<CCActionInterval*>(scene->candyAt(1, 0)->getActionByTag(102));
    ASSERT_NE(one, nullptr);
    EXPECT_NEAR(one->getDuration(), 0.1818f, 1e-3);
    EXPECT_TRUE(settle());
}

TEST_F(BoardScreenTest, ACascadeWordGrowsRisesAndGoesWithItsSound) {
    ASSERT_NE(open(1), nullptr);
    BoardModel& model = *scene->model();
    model.isFinish = true;
    log.clear();
    model.onClearEnd(3);
    EXPECT_TRUE(log.contains("playEffect sounds/s_tasty.wav")) << log.joined();
    CCSprite* word = nullptr;
    CCArray* children = scene->getTopLayer()->getChildren();
    for (unsigned int i = 0; children && i < children->count(); ++i) {
        auto* sprite = dynamic_cast<CCSprite*>(children->objectAtIndex(i));
        if (sprite &&
            sprite->isFrameDisplayed(CCSpriteFrameCache::sharedSpriteFrameCache()->spriteFrameByName("lj2.png"))) {
            word = sprite;
        }
    }
    ASSERT_NE(word, nullptr) << "the word of two cascade steps";
    word->retain();
    EXPECT_FLOAT_EQ(word->getScale(), 0);
    advance(0.52f);
    EXPECT_NEAR(word->getScale(), 1, 0.02);
    EXPECT_TRUE(model.isFinish) << "the move ends when the word has gone";
    advance(0.55f);
    EXPECT_EQ(word->getParent(), nullptr);
    EXPECT_FALSE(model.isFinish);
    word->release();
}

TEST_F(BoardScreenTest, AWinStoresItsValuesReportsItAndOpensTheWinDialogAfterTheBanner) {
    ASSERT_NE(open(1), nullptr);
    BoardModel& model = *scene->model();
    lastMove(model, true);
    const BoardSwap move = rightMove(model);
    ASSERT_GE(move.x1, 0);
    swipe(move.x1, move.y1, 60, 0);
    EXPECT_EQ(store.getIntegerForKey("life", 5), 4) << "the first swap on the newest level takes a heart";
    for (int i = 0; i < 600 && !model.poping; ++i) advance(1.0f / 60);
    ASSERT_TRUE(model.poping) << log.joined();
    EXPECT_TRUE(log.contains("judgeFinish"));
    EXPECT_TRUE(log.contains("showFinishBar"));
    EXPECT_EQ(store.getIntegerForKey("ml", 1), 2) << "the next level is unlocked";
    EXPECT_EQ(store.getIntegerForKey("life", 5), 5) << "the heart comes back";
    EXPECT_EQ(store.getIntegerForKey("score1", 0), model.percent);
    const std::vector<std::string> events = analyticsEvents();
    bool finished = false;
    for (const std::string& e : events) finished = finished || e.find("game_finish_score_1") != std::string::npos;
    EXPECT_TRUE(finished) << ::testing::PrintToString(events);
    EXPECT_TRUE(recorded("\"onMissionBegin\"")) << ::testing::PrintToString(gameAnalytics());
    // The banner stays 3.5 s; the dialog comes after it, at z 200.
    advance(3.4f);
    EXPECT_EQ(childAt<GameWinLayer>(GAME_Z_DIALOG), nullptr);
    advance(0.2f);
    EXPECT_NE(childAt<GameWinLayer>(GAME_Z_DIALOG), nullptr);
    EXPECT_TRUE(recorded("onMissionCompleted"));
    EXPECT_TRUE(recorded("mission1"));
}

TEST_F(BoardScreenTest, ALossOnAnEarlyLevelShowsTheFailedBannerThenTheFailDialog) {
    ASSERT_NE(open(1), nullptr);
    BoardModel& model = *scene->model();
    lastMove(model, false);
    const BoardSwap move = rightMove(model);
    ASSERT_GE(move.x1, 0);
    swipe(move.x1, move.y1, 60, 0);
    for (int i = 0; i < 600 && !model.poping; ++i) advance(1.0f / 60);
    ASSERT_TRUE(model.poping);
    EXPECT_EQ(store.getIntegerForKey("ml", 1), 1);
    EXPECT_EQ(store.getIntegerForKey("life", 5), 4) << "a lost level keeps the heart";
    bool failed = false;
    for (const std::string& e : analyticsEvents()) failed = failed || e.find("game_finish_fail") != std::string::npos;
    EXPECT_TRUE(failed);
    advance(3.4f);
    EXPECT_EQ(childAt<GameFailLayer>(GAME_Z_DIALOG), nullptr);
    advance(0.2f);
    EXPECT_NE(childAt<GameFailLayer>(GAME_Z_DIALOG), nullptr);
}

TEST_F(BoardScreenTest, OutOfMovesFromLevelFiveTheExtraMovesOfferOpensAtOnce) {
    ASSERT_NE(open(5), nullptr);
    BoardModel& model = *scene->model();
    lastMove(model, false);
    const BoardSwap move = rightMove(model);
    ASSERT_GE(move.x1, 0);
    swipe(move.x1, move.y1, 60, 0);
    for (int i = 0; i < 600 && !model.poping; ++i) advance(1.0f / 60);
    ASSERT_TRUE(model.poping);
    EXPECT_EQ(model.leftStep, 0);
    EXPECT_NE(childAt<GameBackLayer>(0), nullptr) << "the extra-moves offer";
    EXPECT_EQ(childAt<GameFailLayer>(GAME_Z_DIALOG), nullptr);
    // Five more moves reopen the board.
    scene->addSteps(5);
    EXPECT_FALSE(model.poping);
    EXPECT_STREQ(scene->getStepLabel()->getString(), "5");
}

TEST_F(BoardScreenTest, BoostersAreBoughtUsedOrRefusedForWantOfCoins) {
    ASSERT_NE(open(1), nullptr);
    BoardModel& model = *scene->model();
    auto button = [&](int tag) {
        return dynamic_cast<extension::CCControlButton*>(scene->getLayerBottom()->getChildByTag(tag));
    };
    ASSERT_NE(button(GAME_BTN_HAMMER), nullptr);
    setCoins(50);

    // The hammer: 10 coins, its introduction the first time, then a tap smashes a colour candy.
    tapNode(button(GAME_BTN_HAMMER));
    EXPECT_EQ(store.getIntegerForKey("coins", 50), 40);
    EXPECT_EQ(model.propMode, PROP_HAMMER);
    EXPECT_FALSE(button(GAME_BTN_HAMMER)->isEnabled());
    EXPECT_STREQ(scene->getCoinsLabel()->getString(), "40");
    GuideLayer* intro = childAt<GuideLayer>(GAME_Z_GUIDE);
    ASSERT_NE(intro, nullptr) << "the hammer's introduction";
    EXPECT_EQ(intro->steps().currentItem.tipIndex, 1003);
    EXPECT_TRUE(store.getBoolForKey("prop_intro_1003", false));
    const CCPoint cell = cellOnScreen(4, 4);
    tap(cell.x, cell.y);  // dismisses the introduction
    EXPECT_FALSE(intro->isGuiding());
    const int moves = model.leftStep;
    BoardPiece* smashed = model.candyAt(4, 4);
    log.clear();
    tap(cell.x, cell.y);
    EXPECT_TRUE(log.contains("PROP_HAMMER")) << log.joined();
    EXPECT_FALSE(smashed->onBoard);
    EXPECT_TRUE(button(GAME_BTN_HAMMER)->isEnabled());
    EXPECT_TRUE(settle());
    EXPECT_EQ(model.leftStep, moves) << "a hammer uses no move";
    EXPECT_TRUE(recorded("hammer"));

    // The fruit: a badge point on the tapped candy.
    tapNode(button(GAME_BTN_FRUIT));
    EXPECT_EQ(store.getIntegerForKey("coins", 50), 30);
    if (GuideLayer* fruitIntro = childAt<GuideLayer>(GAME_Z_GUIDE)) {
        if (fruitIntro->isGuiding()) tap(cell.x, cell.y);
    }
    BoardPiece* fed = model.candyAt(4, 4);
    tap(cell.x, cell.y);
    EXPECT_TRUE(log.contains("PROP_FRUIT"));
    EXPECT_EQ(fed->count, 1);

    // The shuffle: 5 coins, the board re-typed at once.
    log.clear();
    tapNode(button(GAME_BTN_SHUFFLE));
    EXPECT_EQ(store.getIntegerForKey("coins", 50), 25);
    EXPECT_TRUE(log.contains("shuffleCandys"));

    // Too few coins: the no-coins dialog, nothing spent.
    setCoins(9);
    if (GuideLayer* shuffleIntro = childAt<GuideLayer>(GAME_Z_GUIDE)) {
        if (shuffleIntro->isGuiding()) tap(cell.x, cell.y);
    }
    tapNode(button(GAME_BTN_HAMMER));
    EXPECT_EQ(store.getIntegerForKey("coins", 50), 9);
    EXPECT_NE(childAt<NoCoinsLayout>(GAME_Z_DIALOG), nullptr);
    EXPECT_EQ(model.propMode, PROP_NONE);
}

// Coins credited while the board shows them (the offer wall's balance, with the coin shop open over
// the board) show on its counter at once. A credit between the building of the next screen and its
// entry shows when it enters; once the board has left the stage nothing calls it any more, and
// the level map that took its place shows the next credit at once.
TEST_F(BoardScreenTest, CoinsCreditedWhileTheBoardShowsThemAppearOnItsCounterAtOnce) {
    ASSERT_NE(open(1), nullptr);
    scene->showCoinShop();
    ASSERT_NE(childAt<GetCoinsLayout>(GAME_Z_DIALOG), nullptr);
    runFrames(1);
    ASSERT_STREQ(scene->getCoinsLabel()->getString(), "50");
    GameData* data = GameData::sharedGameData();
    FreeCoinsRewards(*data).creditOfferWallPoints(130, 100);
    EXPECT_STREQ(scene->getCoinsLabel()->getString(), "80");

    CCScene* next = LevelLayer::scene();
    auto* map = test::findNode<LevelLayer>(next, [](LevelLayer*) { return true; });
    ASSERT_NE(map, nullptr);
    FreeCoinsRewards(*data).rewardRating();
    director->replaceScene(next);
    scene = nullptr;
    runFrames(2);  // the board is gone
    EXPECT_STREQ(map->getCoinsLabel()->getString(), "105");
    FreeCoinsRewards(*data).rewardSharing();
    EXPECT_STREQ(map->getCoinsLabel()->getString(), "130");
}

TEST_F(BoardScreenTest, TheHintBlinksAfterFiveIdleSeconds) {
    ASSERT_NE(open(1), nullptr);
    BoardModel& model = *scene->model();
    ASSERT_NE(model.promptedCandys[0], nullptr) << "the opening looks for a move and hints it";
    Candy* hinted = dynamic_cast<Candy*>(model.promptedCandys[0]->view);
    ASSERT_NE(hinted, nullptr);
    EXPECT_NE(hinted->getActionByTag(101), nullptr);
    bool hidden = false;
    // The hint was armed as the opening ended, 0.1 s before the board was handed over.
    for (int frame = 0; frame < 4.8 * 60; ++frame) {
        advance(1.0f / 60);
        hidden = hidden || !hinted->isVisible();
    }
    EXPECT_FALSE(hidden) << "nothing blinks in the first five seconds";
    for (int frame = 0; frame < 2.2 * 60; ++frame) {
        advance(1.0f / 60);
        hidden = hidden || !hinted->isVisible();
    }
    EXPECT_TRUE(hidden) << "the hint blinks";
}

TEST_F(BoardScreenTest, ABoardWithoutAMoveShowsTheTipAndIsShuffled) {
    ASSERT_NE(open(1), nullptr);
    BoardModel& model = *scene->model();
    paintWithoutRuns(model);
    ASSERT_TRUE(model.possibleSwaps().empty()) << "a board of three diagonals has no move";
    log.clear();
    model.findSolutionRetry();
    EXPECT_TRUE(log.contains("findSolutionRetry not find solution"));
    EXPECT_GT(scene->getTopLayer()->getChildren() ? scene->getTopLayer()->getChildren()->count() : 0u, 0u)
        << "the shuffle tip";
    advance(1.9f);
    EXPECT_FALSE(log.contains("shuffleCandys"));
    advance(0.2f);
    EXPECT_TRUE(log.contains("shuffleCandys"));
    EXPECT_FALSE(model.possibleSwaps().empty());
}

TEST_F(BoardScreenTest, SameSeedAndMovesGiveTheSameBoardOnScreenAndInTheModel) {
    ASSERT_NE(open(3), nullptr);
    BoardModel& model = *scene->model();
    std::vector<BoardSwap> played;
    for (int m = 0; m < 4; ++m) {
        std::vector<BoardSwap> moves = model.possibleSwaps();
        ASSERT_FALSE(moves.empty());
        const BoardSwap s = moves[moves.size() / 2];
        played.push_back(s);
        swipe(s.x1, s.y1, s.x2 > s.x1 ? 60.0f : 0.0f, s.y2 > s.y1 ? 60.0f : 0.0f);
        ASSERT_TRUE(settle()) << "move " << m;
    }
    const std::string onScreen = boardTypes();

    // The same level in the model alone, on the virtual animator, from the board's seed.
    host::SeededRandom headlessRandom(scene->boardSeed());
    VirtualAnimator animator;
    BoardServices services;
    services.animator = &animator;
    services.random = &headlessRandom;
    BoardModel headless(services);
    BoardMap map;
    std::string error;
    ASSERT_TRUE(
        BoardMapLoader::load(CCFileUtils::sharedFileUtils()->fullPathForFilename("share/map/3.tmx"), &map, &error))
        << error;
    ASSERT_TRUE(headless.loadLevel(map));
    headless.onEnter();
    ASSERT_TRUE(animator.runUntilIdle());
    for (const BoardSwap& s : played) {
        headless.touchBegan(s.x1, s.y1);
        headless.touchMoved(BoardPoint{s.x2 > s.x1 ? 60.0f : 0.0f, s.y2 > s.y1 ? 60.0f : 0.0f}, BoardPoint{0, 0});
        ASSERT_TRUE(animator.runUntilIdle());
    }
    std::string inModel;
    for (int x = 0; x < 8; ++x) {
        for (int y = 0; y < 8; ++y) {
            BoardPiece* piece = headless.candyAt(x, y);
            inModel +=
                piece ? std::to_string(piece->type) + (piece->value ? "." + std::to_string(piece->value) : "") : "0";
            inModel += y < 7 ? " " : "\n";
        }
    }
    EXPECT_EQ(onScreen, inModel);
    EXPECT_EQ(model.leftStep, headless.leftStep);
    EXPECT_EQ(model.percent, headless.percent);
}

TEST_F(BoardScreenTest, ATouchDuringARunningMoveStartsNothing) {
    ASSERT_NE(open(1), nullptr);
    BoardModel& model = *scene->model();
    const BoardSwap move = rightMove(model);
    swipe(move.x1, move.y1, 60, 0);
    ASSERT_TRUE(model.isFinish);
    advance(0.35f);
    // Mid-cascade: swipes and boosters act on nothing, and no new action starts.
    unsigned int running = 0;
    for (int x = 0; x < 8; ++x) {
        for (int y = 0; y < 8; ++y) {
            if (Candy* c = scene->candyAt(x, y)) running += c->numberOfRunningActions();
        }
    }
    const int coins = store.getIntegerForKey("coins", 50);
    swipe(0, 0, 60, 0);
    swipe(4, 4, 0, 60);
    tapNode(scene->getLayerBottom()->getChildByTag(GAME_BTN_SHUFFLE));
    unsigned int after = 0;
    for (int x = 0; x < 8; ++x) {
        for (int y = 0; y < 8; ++y) {
            if (Candy* c = scene->candyAt(x, y)) after += c->numberOfRunningActions();
        }
    }
    EXPECT_EQ(after, running);
    EXPECT_EQ(store.getIntegerForKey("coins", 50), coins);
    EXPECT_TRUE(settle());
}

TEST_F(BoardScreenTest, LeavingTheScreenMidCascadeFreesNothingALaterCallbackTouches) {
    ASSERT_NE(open(1), nullptr);
    BoardModel& model = *scene->model();
    const BoardSwap move = rightMove(model);
    swipe(move.x1, move.y1, 60, 0);
    advance(0.4f);
    // The level map replaces the board while candies fall and words and particles run.
    scene->showLevelMap();
    scene = nullptr;
    runFrames(2);
    advance(3.0f);  // any completion left behind would now run on freed memory
    SUCCEED();
}

TEST_F(BoardScreenTest, LevelOneGuideVeilsAllButItsHoleAndSwallowsTouchesOutside) {
    store.setIntegerForKey("gl", 0);
    ASSERT_NE(open(1), nullptr);
    startDrawing();
    GuideLayer* guide = scene->getGuideLayer();
    ASSERT_NE(guide, nullptr);
    ASSERT_TRUE(guide->isGuiding());
    const GuideItem& step = guide->steps().currentItem;
    // The demonstrated swap of the first step is a move on this board, or the step was skipped.
    ASSERT_TRUE(step.handVisible) << log.joined();
    runFrames(1);
    test::saveScreenshot("board_guide");
    auto pixelAt = [](const CCPoint& p) {
        return test::readPixel(static_cast<int>(p.x * 2), static_cast<int>(p.y * 2));
    };
    // A cell inside the hole and one far outside it, with the veil and without.
    // The hole's upper-right cell: the hand moves below it.
    const CCPoint inside = cellOnScreen(step.clipX + step.clipWidth - 1, step.clipY + step.clipHeight - 1);
    const CCPoint outside = cellOnScreen(7, 0);
    const auto insideVeiled = pixelAt(inside);
    const auto outsideVeiled = pixelAt(outside);
    guide->setVisible(false);
    runFrames(1);
    const auto insideClear = pixelAt(inside);
    const auto outsideClear = pixelAt(outside);
    guide->setVisible(true);
    EXPECT_TRUE(test::pixelNear(insideVeiled, insideClear, 3)) << "the hole is clear";
    for (int c = 0; c < 3; ++c) {
        // Black at 200/255 over the board: about a fifth of the colour is left.
        EXPECT_NEAR(outsideVeiled[c], outsideClear[c] * 55 / 255, 6) << "channel " << c;
    }

    // A touch outside the hole never reaches the board; one inside does.
    log.clear();
    fingerDown(outside);
    fingerUp(outside);
    EXPECT_FALSE(log.contains("ccTouchesBegan pos"));
    fingerDown(cellOnScreen(step.handX, step.handY));
    fingerUp(cellOnScreen(step.handX, step.handY));
    EXPECT_TRUE(log.contains("ccTouchBegan inside"));
    EXPECT_TRUE(log.contains("ccTouchesBegan pos"));
    // The pause button stays reachable.
    tapNode(test::findNode<extension::CCControlButton>(scene, [](CCNode* n) { return n->getTag() == GAME_BTN_PAUSE; }));
    EXPECT_NE(childAt<PauseLayer>(GAME_Z_DIALOG + GAME_Z_ABOVE_GUIDE), nullptr) << log.joined();
}

namespace {

// The dialog last added to the board, or null.
DialogLayer* newestDialog(GameScene* scene) {
    DialogLayer* newest = nullptr;
    CCArray* children = scene->getChildren();
    for (unsigned int i = 0; children && i < children->count(); ++i) {
        auto* dialog = dynamic_cast<DialogLayer*>(static_cast<CCNode*>(children->objectAtIndex(i)));
        if (dialog && (!newest || dialog->getOrderOfArrival() > newest->getOrderOfArrival())) newest = dialog;
    }
    return newest;
}

template <class T>
bool isA(CCNode* node) {
    return dynamic_cast<T*>(node) != nullptr;
}

}  // namespace

// Level 1's guide veils the board at z 1000 and takes touches at the dialogs' own priority. Every
// dialog the board opens while it is up (or that a dialog opens on the board, or that was open
// before the guide came) lies above the veil, undarkened; its buttons work, and a touch beside them,
// even in the guide's hole, reaches neither the guide nor the board.
TEST_F(BoardScreenTest, DialogsOpenedWhileTheGuideIsUpLieAboveItsVeilAndTakeTheirTouches) {
    auto button = [&](int tag) { return scene->getLayerBottom()->getChildByTag(tag); };
    auto pause = [&] {
        tapNode(
            test::findNode<extension::CCControlButton>(scene, [](CCNode* n) { return n->getTag() == GAME_BTN_PAUSE; }));
    };
    struct Case {
        const char* name;
        bool intro;  // the guide is up before the dialog opens
        std::function<void()> openDialog;
        bool (*expected)(CCNode*);
    };
    const Case cases[] = {
        {"settings from the pause button", true, pause, isA<PauseLayer>},
        {"settings from the back key", true, [&] { scene->keyBackClicked(); }, isA<PauseLayer>},
        {"leaving the level from the settings' home button", true,
         [&] {
             // A first move (the guide's own) starts the level, so leaving asks first.
             const GuideItem& step = scene->getGuideLayer()->steps().currentItem;
             swipe(step.handX, step.handY, 60, 0);
             ASSERT_TRUE(settle());
             pause();
             auto* settings = dynamic_cast<PauseLayer*>(newestDialog(scene));
             ASSERT_NE(settings, nullptr);
             tapNode(test::findNode<extension::CCControlButton>(
                 settings, [](CCNode* n) { return n->getTag() == PAUSE_BTN_HOME; }));
         },
         isA<GameBackLayer>},
        {"the fail dialog", true, [&] { scene->showFailLayer(); }, isA<GameFailLayer>},
        {"the win dialog", true, [&] { scene->showWinLayer(); }, isA<GameWinLayer>},
        {"the extra-moves offer", true, [&] { scene->showExtraMoves(scene->getFinishInfo()); }, isA<GameBackLayer>},
        {"the no-coins dialog from a booster", true,
         [&] {
             setCoins(0);
             scene->onButtonClicked(button(GAME_BTN_HAMMER), 0);
         },
         isA<NoCoinsLayout>},
        {"the no-coins dialog the extra-moves offer opens on the board", true,
         [&] {
             setCoins(0);
             scene->showExtraMoves(scene->getFinishInfo());
             tapNode(test::findNode<extension::CCControlButton>(
                 newestDialog(scene), [](CCNode* n) { return n->getTag() == BACK_BTN_CONFIRM; }));
         },
         isA<NoCoinsLayout>},
        {"the coin shop", true, [&] { scene->showCoinShop(); }, isA<GetCoinsLayout>},
        {"settings opened during the opening, before the guide comes", false,
         [&] {
             advance(1.0f);
             pause();
             advance(2.6f);
         },
         isA<PauseLayer>},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        store.setIntegerForKey("gl", 0);
        ASSERT_NE(open(1, c.intro), nullptr);
        c.openDialog();
        DialogLayer* dialog = newestDialog(scene);
        ASSERT_NE(dialog, nullptr) << log.joined();
        EXPECT_TRUE(c.expected(dialog));
        GuideLayer* guide = scene->getGuideLayer();
        ASSERT_NE(guide, nullptr);
        ASSERT_TRUE(guide->isGuiding() && guide->isVisible());
        EXPECT_GT(dialog->getZOrder(), guide->getZOrder());
        if (auto* offer = test::findNode<GameBackLayer>(scene, [](CCNode*) { return true; })) {
            // Opened by the offer on the board, at the offer's own height: drawn after it.
            EXPECT_EQ(offer->getParent(), scene);
            EXPECT_GE(dialog->getZOrder(), offer->getZOrder());
        }

        // The dialog is drawn as it is without the veil: its buttons are not darkened.
        const GuideItem& step = guide->steps().currentItem;
        const CCPoint holeLow = guide->cellCorner(step.clipX, step.clipY);
        const CCPoint holeHigh = guide->cellCorner(step.clipX + step.clipWidth, step.clipY + step.clipHeight);
        const CCRect hole(holeLow.x, holeLow.y, holeHigh.x - holeLow.x, holeHigh.y - holeLow.y);
        std::vector<CCPoint> points;
        CCArray* buttons = dialog->getButtons();
        for (unsigned int i = 0; i < buttons->count(); ++i) {
            auto* b = static_cast<CCNode*>(buttons->objectAtIndex(i));
            const CCSize size = b->getContentSize();
            const CCPoint centre = b->convertToWorldSpace(CCPoint(size.width / 2, size.height / 2));
            if (b->isVisible() && !hole.containsPoint(centre)) points.push_back(centre);
        }
        ASSERT_FALSE(points.empty()) << "a button of the dialog lies outside the guide's hole";
        auto pixels = [&] {
            runFrames(1);
            std::vector<std::array<uint8_t, 4>> read;
            for (const CCPoint& p : points) {
                read.push_back(test::readPixel(static_cast<int>(p.x * 2), static_cast<int>(p.y * 2)));
            }
            return read;
        };
        const auto withGuide = pixels();
        guide->setVisible(false);
        const auto withoutGuide = pixels();
        guide->setVisible(true);
        for (size_t i = 0; i < points.size(); ++i) {
            EXPECT_TRUE(test::pixelNear(withGuide[i], withoutGuide[i], 3))
                << "at " << points[i].x << "," << points[i].y;
        }

        // A touch beside the dialog's buttons, in the guide's hole where one is free (a touch
        // there reaches the board when no dialog is open), reaches neither the guide nor the board.
        std::vector<CCPoint> candidates;
        for (int x = step.clipX; x < step.clipX + step.clipWidth; ++x) {
            for (int y = step.clipY; y < step.clipY + step.clipHeight; ++y) candidates.push_back(cellOnScreen(x, y));
        }
        for (int x = 0; x < 8; ++x) {
            for (int y = 0; y < 8; ++y) candidates.push_back(cellOnScreen(x, y));
        }
        CCPoint beside(-1, -1);
        for (const CCPoint& p : candidates) {
            bool onButton = false;
            for (unsigned int i = 0; i < buttons->count(); ++i) {
                auto* b = static_cast<CCNode*>(buttons->objectAtIndex(i));
                const CCSize size = b->getContentSize();
                onButton = onButton ||
                           CCRectApplyAffineTransform(CCRect(0, 0, size.width, size.height), b->nodeToWorldTransform())
                               .containsPoint(p);
            }
            if (!onButton) {
                beside = p;
                break;
            }
        }
        ASSERT_GE(beside.x, 0);
        log.clear();
        fingerDown(beside);
        fingerUp(beside);
        EXPECT_FALSE(log.contains("ccTouchBegan inside")) << log.joined();
        EXPECT_FALSE(log.contains("ccTouchesBegan pos")) << log.joined();
        EXPECT_EQ(dialog->getParent(), scene) << "the dialog stays open";

        // Its buttons take their touches.
        auto* first = static_cast<CCNode*>(buttons->objectAtIndex(0));
        for (unsigned int i = 0; i < buttons->count() && !first->isVisible(); ++i) {
            first = static_cast<CCNode*>(buttons->objectAtIndex(i));
        }
        tapNode(first);
        EXPECT_TRUE(log.contains("playEffect sounds/button_click.wav")) << log.joined();
        runFrames(2);
    }
}

TEST_F(BoardScreenTest, MidCascadeAndFinishBannerScreenshots) {
    ASSERT_NE(open(1), nullptr);
    startDrawing();
    BoardModel& model = *scene->model();
    lastMove(model, true);
    const BoardSwap move = rightMove(model);
    swipe(move.x1, move.y1, 60, 0);
    advance(0.45f);
    test::saveScreenshot("board_cascade");
    EXPECT_FALSE(model.movingCandys.empty() && !model.isFinish) << "the cascade runs";
    for (int i = 0; i < 600 && !model.poping; ++i) advance(1.0f / 60);
    ASSERT_TRUE(model.poping);
    advance(1.2f);
    test::saveScreenshot("board_finish_banner");
    // The banner is at the window's centre.
    const auto centre = test::readPixel(320, 480);
    EXPECT_GT(centre[3], 0);
}

TEST_F(BoardScreenTest, BoardAtRestScreenshot) {
    ASSERT_NE(open(1), nullptr);
    startDrawing();
    advance(0.5f);
    test::saveScreenshot("board_rest");
    // The board area is drawn (not the cleared black) at the centre of a cell.
    const CCPoint centre = cellOnScreen(3, 3);
    const auto pixel = test::readPixel(static_cast<int>(centre.x * 2), static_cast<int>(centre.y * 2));
    EXPECT_GT(pixel[0] + pixel[1] + pixel[2], 60);
}

// Few moves left: the warning glow circles the moves counter. Its digits look as they did before
// the glow began, and the glow shows on a ring around them.
TEST_F(BoardScreenTest, TheFewMovesGlowFramesTheCounterAndLeavesItsDigitsReadable) {
    ASSERT_NE(open(1), nullptr);
    startDrawing();
    CCLabelAtlas* label = scene->getStepLabel();
    ASSERT_NE(label, nullptr);
    label->setString("5");
    advance(0.2f);
    const CCSize size = label->getContentSize();
    const CCPoint centre = label->convertToWorldSpace(CCPoint(size.width / 2, size.height / 2));
    // Pixels of the digit's cell, and of an oval ring around it (twice as wide as high, 10 to 14
    // points high from its centre).
    auto snapshot = [&] {
        std::vector<std::array<uint8_t, 4>> cell, ring;
        for (float dy = -size.height / 2; dy < size.height / 2; dy += 0.5f) {
            for (float dx = -size.width / 2; dx < size.width / 2; dx += 0.5f) {
                cell.push_back(
                    test::readPixel(static_cast<int>((centre.x + dx) * 2), static_cast<int>((centre.y + dy) * 2)));
            }
        }
        for (int degrees = 0; degrees < 360; degrees += 6) {
            for (float r = 10; r <= 14; r += 1) {
                const float a = static_cast<float>(degrees) * 3.14159265f / 180;
                ring.push_back(test::readPixel(static_cast<int>((centre.x + 2 * r * std::cos(a)) * 2),
                                               static_cast<int>((centre.y + r * std::sin(a)) * 2)));
            }
        }
        return std::make_pair(cell, ring);
    };
    auto meanDifference = [](const std::vector<std::array<uint8_t, 4>>& a,
                             const std::vector<std::array<uint8_t, 4>>& b) {
        double sum = 0;
        for (size_t i = 0; i < a.size(); ++i) {
            for (int c = 0; c < 3; ++c) sum += std::abs(int(a[i][c]) - int(b[i][c]));
        }
        return sum / (3.0 * static_cast<double>(a.size()));
    };
    const auto before = snapshot();
    scene->movesWarning();
    advance(1.5f);
    test::saveScreenshot("board_moves_glow");
    const auto after = snapshot();
    EXPECT_LT(meanDifference(before.first, after.first), 8.0) << "the glow leaves the digit's cell as it was";
    EXPECT_GT(meanDifference(before.second, after.second), 12.0) << "the glow shows around the counter";
}

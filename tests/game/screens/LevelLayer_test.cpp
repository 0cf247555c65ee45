// The level map read from its bundled scene file and driven by touches through the GL view at each
// phone height: the page it opens on, paging and snapping, what a tap is, what a tap on a level
// does with the stored state, the toast of the last button, the light on the newest level, the
// heart clock, the stage table read once, coins credited from outside shown at once, and pictures
// of the first and last pages for review.
#include "screens/LevelLayer.h"

#include "CCArray.h"
#include "CCControlButton.h"
#include "CCLabelAtlas.h"
#include "CCLabelTTF.h"
#include "CCNodeRGBA.h"
#include "CCScene.h"
#include "CCScrollView.h"
#include "CCSprite.h"
#include "FreeCoinsRewards.h"
#include "GLTestEnvironment.h"
#include "GameData.h"
#include "GameScreenWorld.h"
#include "LinuxNDKHelper.h"
#include "dialogs/AddHeartLayer.h"
#include "dialogs/GetCoinsLayout.h"
#include "dialogs/GetFreeCoinsLayout.h"
#include "dialogs/LevelDetailLayer.h"
#include "dialogs/PauseLayer.h"
#include "screens/LsTouch.h"
#include "screens/MainScene.h"

#include <gtest/gtest.h>

#include <jansson.h>

#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace {

using namespace engine;

constexpr float kHeights[] = {480, 568, 700};

class LevelLayerTest : public game_test::GameScreenWorld {
protected:
    LevelLayer* open() {
        show(LevelLayer::scene());
        LevelLayer* map = game_test::findNode<LevelLayer>(director->getRunningScene());
        EXPECT_NE(map, nullptr);
        return map;
    }
    // Lets an animated page turn finish (0.2 s).
    void settle() { runFrames(15); }

    float offset(LevelLayer* map) { return map->getScrollView()->getContentOffset().x; }
    float width() { return director->getWinSize().width; }

    // The centre of a level's button on the screen, in design points, while its page is shown.
    CCPoint buttonOnScreen(int level) {
        const int i = level - 1;
        const float h = director->getWinSize().height;
        const int top = static_cast<int>(h * 0.5f - 140 - 30) + 35;
        return CCPoint((i % 3) * 90 + 70, h - (top + ((i % 12) / 3) * 70));
    }
    void tapLevel(int level, float wobbleX = 0, float wobbleY = 0) {
        const CCPoint p = buttonOnScreen(level);
        touchBegin(p.x, p.y);
        touchMove(p.x + wobbleX, p.y + wobbleY);
        touchEnd(p.x + wobbleX, p.y + wobbleY);
    }
    LsTouch* button(LevelLayer* map, int level) {
        return static_cast<LsTouch*>(map->getScrollView()->getContainer()->getChildByTag(level - 1));
    }
    // The rotating light is a child of a button's face drawn behind it.
    bool hasLight(LevelLayer* map, int level) {
        CCNode* face = button(map, level)->getDisplay();
        CCArray* children = face ? face->getChildren() : nullptr;
        for (unsigned int i = 0; children && i < children->count(); ++i) {
            if (static_cast<CCNode*>(children->objectAtIndex(i))->getZOrder() == -1) return true;
        }
        return false;
    }
    // The screen's child dialog of type T, or null; it must sit at z `z`.
    template <typename T>
    T* dialog(LevelLayer* map, int z) {
        CCArray* children = map->getChildren();
        for (unsigned int i = 0; i < children->count(); ++i) {
            if (auto* found = dynamic_cast<T*>(children->objectAtIndex(i))) {
                EXPECT_EQ(found->getZOrder(), z);
                return found;
            }
        }
        return nullptr;
    }
    // Closes every dialog open on the screen.
    void closeDialogs(LevelLayer* map) {
        CCArray* children = map->getChildren();
        for (unsigned int i = children->count(); i-- > 0;) {
            if (auto* open = dynamic_cast<DialogLayer*>(children->objectAtIndex(i))) open->close();
        }
    }
    // The toast: the screen's child at z 1000, or null.
    CCNode* toast(LevelLayer* map) {
        CCArray* children = map->getChildren();
        for (unsigned int i = 0; i < children->count(); ++i) {
            auto* node = static_cast<CCNode*>(children->objectAtIndex(i));
            if (node->getZOrder() == 1000) return node;
        }
        return nullptr;
    }
};

TEST_F(LevelLayerTest, OpensOnThePageOfTheStoredLevelAndAlwaysOnAValidOne) {
    const struct {
        int level;
        int page;
    } cases[] = {{1, 0}, {12, 0}, {13, 1}, {120, 9}, {121, 10}, {0, 0}, {-40, 0}, {500, 10}};
    GameData* data = GameData::sharedGameData();
    data->setMaxLevel(20);
    for (const auto& c : cases) {
        data->setLevel(c.level);
        LevelLayer* map = open();
        ASSERT_NE(map, nullptr);
        EXPECT_EQ(map->getCurPage(), c.page) << "stored level " << c.level;
        EXPECT_FLOAT_EQ(offset(map), -320.0f * c.page) << "stored level " << c.level;
    }
    EXPECT_TRUE(log.contains("m_nCurPage: 1, maxLevel: 20"));
}

TEST_F(LevelLayerTest, BuildsElevenPagesOf121ButtonsWithDotsAndLabels) {
    GameData* data = GameData::sharedGameData();
    data->addCoins(73);
    data->setLife(3);
    LevelLayer* map = open();
    ASSERT_NE(map, nullptr);
    EXPECT_EQ(map->getPageCount(), 11);
    EXPECT_EQ(map->getLsTouches()->count(), 121u);
    EXPECT_FLOAT_EQ(map->getScrollView()->getContainer()->getContentSize().width, 320 * 11);
    // Level 14 is the second page's second button; 121 the last page's first.
    EXPECT_FLOAT_EQ(button(map, 14)->getPosition().x, 320 + 160);
    EXPECT_FLOAT_EQ(button(map, 121)->getPosition().x, 3200 + 70);
    CCNode* dots = map->getChildByTag(LevelLayer::kPageDotsTag);
    ASSERT_NE(dots, nullptr);
    EXPECT_EQ(dots->getChildren()->count(), 11u);
    EXPECT_STREQ(map->getCoinsLabel()->getString(), "123");
    data->addCoins(-23);
    map->updateCoins();
    EXPECT_STREQ(map->getCoinsLabel()->getString(), "100");
    EXPECT_STREQ(map->getLeftLifeLabel()->getString(), "3");
    EXPECT_EQ(map->getButtons()->count(), 3u);
    EXPECT_TRUE(log.contains("关卡数：121, 页数：11"));
    EXPECT_EQ(receiver.named("startAd"), std::vector<std::string>{"{\"show\":\"false\"}"});
}

TEST_F(LevelLayerTest, SwipesOfMoreThan50PointsTurnThePageAndShorterOnesSnapBackAtEveryHeight) {
    for (float h : kHeights) {
        setVisibleHeight(h);
        GameData::sharedGameData()->setLevel(13);
        LevelLayer* map = open();
        ASSERT_NE(map, nullptr);
        ASSERT_EQ(map->getCurPage(), 1);
        const float y = h / 2;
        const struct {
            float dx;
            int page;
        } steps[] = {{-51, 2}, {-50, 2}, {50, 2}, {51, 1}, {51, 0}, {120, 0}, {-30, 0}};
        for (const auto& s : steps) {
            swipe(160, y, s.dx, 0);
            settle();
            EXPECT_EQ(map->getCurPage(), s.page) << "height " << h << ", swipe " << s.dx;
            EXPECT_FLOAT_EQ(offset(map), -320.0f * s.page) << "height " << h << ", swipe " << s.dx;
        }
        // The last page holds on a swipe to the left.
        GameData::sharedGameData()->setLevel(121);
        map = open();
        swipe(160, y, -200, 0);
        settle();
        EXPECT_EQ(map->getCurPage(), 10) << "height " << h;
        EXPECT_FLOAT_EQ(offset(map), -3200.0f) << "height " << h;
    }
}

TEST_F(LevelLayerTest, TheMapFollowsTheFingerSidewaysOnly) {
    LevelLayer* map = open();
    ASSERT_NE(map, nullptr);
    touchBegin(200, 200);
    touchMove(170, 260);
    EXPECT_FLOAT_EQ(map->getScrollView()->getContentOffset().x, -30);
    EXPECT_FLOAT_EQ(map->getScrollView()->getContentOffset().y, 0);
    touchCancel(170, 260);
    settle();
    EXPECT_FLOAT_EQ(offset(map), 0);
}

TEST_F(LevelLayerTest, AWobbleUnder13PointsIsATapThatLeavesTheMapWhereTheFingerLeftIt) {
    // A tap acts on its level and nothing else: the map keeps the few points it followed the
    // finger, on the first page and on a later one; a longer wobble is no tap and snaps back.
    GameData* data = GameData::sharedGameData();
    data->setMaxLevel(20);
    const struct {
        int stored;  // the stored level: the map opens on its page
        int tapped;
        float dx, dy;
        bool tap;
    } cases[] = {
        {1, 2, 12, 12, true},  {1, 2, -12, -12, true}, {1, 2, 13, 0, false},   {1, 2, 0, 13, false},
        {1, 2, 0, -13, false}, {13, 17, 9, 0, true},   {13, 17, -12, 5, true}, {13, 17, -13, 0, false},
    };
    for (const auto& c : cases) {
        data->setLevel(c.stored);
        LevelLayer* map = open();
        ASSERT_NE(map, nullptr);
        const int page = map->getCurPage();
        ASSERT_EQ(page, (c.stored - 1) / 12);
        log.lines.clear();
        tapLevel(c.tapped, c.dx, c.dy);
        settle();
        const std::string what =
            "level " + std::to_string(c.tapped) + " by " + std::to_string(c.dx) + ", " + std::to_string(c.dy);
        EXPECT_EQ(log.contains("level: " + std::to_string(c.tapped) + ", maxLv: 20, limit: 20"), c.tap) << what;
        EXPECT_EQ(data->getLevel(), c.tap ? c.tapped : c.stored) << what;
        EXPECT_EQ(dialog<LevelDetailLayer>(map, 0) != nullptr, c.tap) << what;
        EXPECT_EQ(map->getCurPage(), page) << what;
        EXPECT_FLOAT_EQ(offset(map), -320.0f * page + (c.tap ? c.dx : 0)) << what;
    }
}

TEST_F(LevelLayerTest, TapsOnTheNewestALowerAndALockedLevelWithoutHearts) {
    GameData* data = GameData::sharedGameData();
    data->setMaxLevel(7);
    data->setLife(0);
    LevelLayer* map = open();
    ASSERT_NE(map, nullptr);

    tapLevel(7);
    EXPECT_NE(dialog<AddHeartLayer>(map, 50), nullptr);
    EXPECT_EQ(data->getLevel(), 1);
    // The open dialog is offered every touch first: the map below does not move (the swipe runs
    // along the screen's bottom edge, clear of the dialog's buttons).
    swipe(300, 4, -100, 0);
    settle();
    EXPECT_EQ(map->getCurPage(), 0);
    closeDialogs(map);

    log.lines.clear();
    tapLevel(3);
    EXPECT_EQ(data->getLevel(), 3);
    EXPECT_NE(dialog<LevelDetailLayer>(map, 0), nullptr);
    EXPECT_EQ(dialog<AddHeartLayer>(map, 50), nullptr);
    closeDialogs(map);

    log.lines.clear();
    const unsigned int children = map->getChildren()->count();
    tapLevel(8);
    EXPECT_TRUE(log.contains("level: 8, maxLv: 7, limit: 7"));
    EXPECT_EQ(map->getChildren()->count(), children);
    EXPECT_EQ(data->getLevel(), 3);
    // A press marks the button under the finger; the mark goes when the touch ends.
    const CCPoint p = buttonOnScreen(4);
    touchBegin(p.x, p.y);
    EXPECT_NE(map->getScrollView()->getContainer()->getChildByTag(LevelLayer::kHighlightTag), nullptr);
    touchEnd(p.x, p.y);
    EXPECT_EQ(map->getScrollView()->getContainer()->getChildByTag(LevelLayer::kHighlightTag), nullptr);
}

TEST_F(LevelLayerTest, TheLastButtonShowsItsToastForOneSecond) {
    GameData* data = GameData::sharedGameData();
    data->setMaxLevel(120);
    data->setLevel(121);
    LevelLayer* map = open();
    ASSERT_NE(map, nullptr);
    ASSERT_EQ(map->getCurPage(), 10);
    tapLevel(121);
    ASSERT_NE(toast(map), nullptr);
    CCLabelTTF* text = game_test::findNode<CCLabelTTF>(toast(map));
    ASSERT_NE(text, nullptr);
    EXPECT_STREQ(text->getString(), "关卡尚未开放，请等待稍后更新");
    EXPECT_EQ(data->getLevel(), 121);
    // In for 0.25 s, shown 1.0 s, out for 0.25 s (90 frames in all), then removed.
    runFrames(45);
    ASSERT_NE(toast(map), nullptr);
    EXPECT_EQ(static_cast<CCNodeRGBA*>(toast(map))->getDisplayedOpacity(), 255);
    runFrames(50);
    EXPECT_EQ(toast(map), nullptr);
}

TEST_F(LevelLayerTest, WithEveryLevelWonTheLightMarksLevel120AndTheLastButtonOpensHeartsWithoutHearts) {
    GameData* data = GameData::sharedGameData();
    data->setMaxLevel(121);
    data->setLevel(121);
    LevelLayer* map = open();
    ASSERT_NE(map, nullptr);
    EXPECT_TRUE(hasLight(map, 120));
    EXPECT_FALSE(hasLight(map, 119));
    EXPECT_FALSE(hasLight(map, 1));
    // Every level up to 120 shows its number; 121 stays locked.
    EXPECT_NE(game_test::findNode<CCLabelAtlas>(button(map, 120)), nullptr);
    EXPECT_EQ(game_test::findNode<CCLabelAtlas>(button(map, 121)), nullptr);

    data->setLife(0);
    tapLevel(121);
    EXPECT_NE(dialog<AddHeartLayer>(map, 50), nullptr);
    EXPECT_EQ(toast(map), nullptr);
}

// Each number fits inside its round face: three digits at the character map's 23-point cells
// (69 points) would spill past a 64-point face, so they are drawn smaller; shorter ones keep their
// size.
TEST_F(LevelLayerTest, EveryLevelNumberFitsInsideItsButtonFace) {
    GameData* data = GameData::sharedGameData();
    data->setMaxLevel(121);
    LevelLayer* map = open();
    ASSERT_NE(map, nullptr);
    const struct {
        int level;
        bool smaller;
    } cases[] = {{1, false}, {9, false}, {10, false}, {99, false}, {100, true}, {120, true}};
    for (const auto& c : cases) {
        CCNode* face = button(map, c.level)->getDisplay();
        ASSERT_NE(face, nullptr) << "level " << c.level;
        auto* label = game_test::findNode<CCLabelAtlas>(face);
        ASSERT_NE(label, nullptr) << "level " << c.level;
        const float drawn = label->getContentSize().width * label->getScaleX();
        EXPECT_LE(drawn, face->getContentSize().width * LevelLayer::kLevelNumberWidthOfFace + 0.01f)
            << "level " << c.level;
        EXPECT_EQ(label->getScale() < 1.0f, c.smaller) << "level " << c.level;
        EXPECT_FLOAT_EQ(label->getPosition().x, face->getContentSize().width * 0.5f) << "level " << c.level;
    }
}

// The screen's own buttons (the hearts and coins counters at the top, settings at the bottom) stand
// clear of the level buttons of the page, inside the screen and above the banner strip, on every
// device's screen: the pad's short one (about 427 points, a 37.5-point banner) and the phones'.
TEST_F(LevelLayerTest, TheScreenButtonsStandClearOfTheLevelButtonsOnEveryDevice) {
    auto worldBox = [](CCNode* node) {
        const CCSize size = node->getContentSize();
        return CCRectApplyAffineTransform(CCRect(0, 0, size.width, size.height), node->nodeToWorldTransform());
    };
    const struct {
        const char* device;
        float height;
        float banner;
    } cases[] = {{"phone", 480, 48}, {"phone-tall", 568, 48}, {"pad", 1024 * 320 / 768.0f, 37.5f}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.device);
        setVisibleHeight(c.height);
        LevelLayer* map = open();
        ASSERT_NE(map, nullptr);
        std::vector<CCRect> faces;
        for (int level = 1; level <= 12; ++level) faces.push_back(worldBox(button(map, level)->getDisplay()));
        // Each part of the counters and the settings button, as drawn.
        std::vector<std::pair<std::string, CCNode*>> parts;
        CCArray* groups = map->getLayerButtons()->getChildren();
        for (unsigned int g = 0; g < groups->count(); ++g) {
            auto* group = static_cast<CCNode*>(groups->objectAtIndex(g));
            CCArray* children = group->getChildren();
            if (dynamic_cast<extension::CCControlButton*>(group) || children == nullptr) {
                parts.emplace_back("button " + std::to_string(group->getTag()), group);
                continue;
            }
            for (unsigned int i = 0; i < children->count(); ++i) {
                parts.emplace_back("counter " + std::to_string(group->getTag()) + " part " + std::to_string(i),
                                   static_cast<CCNode*>(children->objectAtIndex(i)));
            }
        }
        ASSERT_GE(parts.size(), 3u);
        for (const auto& [name, node] : parts) {
            if (!node->isVisible() || node->getContentSize().width <= 0) continue;
            const CCRect box = worldBox(node);
            EXPECT_GE(box.getMinY(), c.banner - 0.01f) << name << " reaches into the banner strip";
            EXPECT_LE(box.getMaxY(), c.height + 0.01f) << name << " is cut by the top edge";
            EXPECT_GE(box.getMinX(), -0.01f) << name;
            EXPECT_LE(box.getMaxX(), 320.01f) << name;
            for (size_t f = 0; f < faces.size(); ++f) {
                EXPECT_FALSE(box.intersectsRect(faces[f]))
                    << name << " (" << box.getMinX() << "," << box.getMinY() << " to " << box.getMaxX() << ","
                    << box.getMaxY() << ") overlaps level " << f + 1 << "'s button (" << faces[f].getMinX() << ","
                    << faces[f].getMinY() << " to " << faces[f].getMaxX() << "," << faces[f].getMaxY() << ")";
            }
        }
    }
}

TEST_F(LevelLayerTest, ADamagedHighestLevelNeitherLocksLevelOneNorOpensPastTheTable) {
    GameData* data = GameData::sharedGameData();
    const struct {
        int stored;
        int light;
    } cases[] = {{0, 1}, {-3, 1}, {999, 120}};
    for (const auto& c : cases) {
        data->setMaxLevel(c.stored);
        data->setLevel(1);
        LevelLayer* map = open();
        ASSERT_NE(map, nullptr);
        EXPECT_TRUE(hasLight(map, c.light)) << c.stored;
        log.lines.clear();
        tapLevel(1);
        EXPECT_NE(dialog<LevelDetailLayer>(map, 0), nullptr) << c.stored << "\n" << log.joined();
    }
}

TEST_F(LevelLayerTest, StarsUnderEachWonLevelFollowItsBestResult) {
    GameData* data = GameData::sharedGameData();
    data->setMaxLevel(5);
    LevelLayer* map = open();
    ASSERT_NE(map, nullptr);
    const StageItem* stage = data->getStageItem(1);
    ASSERT_NE(stage, nullptr);
    data->setScore(1, stage->threeStar);
    data->setScore(2, data->getStageItem(2)->oneStar);
    map = open();
    // A face holds its number and, when won, its stars.
    EXPECT_EQ(button(map, 1)->getDisplay()->getChildren()->count(), 2u);
    EXPECT_EQ(button(map, 2)->getDisplay()->getChildren()->count(), 2u);
    EXPECT_EQ(button(map, 3)->getDisplay()->getChildren()->count(), 1u);
}

TEST_F(LevelLayerTest, TheHeartClockCountsDownAndFillsAt1500Seconds) {
    GameData* data = GameData::sharedGameData();
    data->setLife(4);
    store.setIntegerForKey("lst", GameData::now() - 1499);
    LevelLayer* map = open();
    ASSERT_NE(map, nullptr);
    EXPECT_STREQ(map->getLeftTimeLabel()->getString(), "0:01");
    EXPECT_STREQ(map->getLeftLifeLabel()->getString(), "4");
    clock.advanceSeconds(1);
    map->updateLifeTime(1);
    EXPECT_EQ(data->getLife(), 5);
    EXPECT_STREQ(map->getLeftTimeLabel()->getString(), "满");
    EXPECT_STREQ(map->getLeftLifeLabel()->getString(), "5");

    // With two hearts and 3100 s gone: two more hearts, the next one 1400 s away.
    data->setLife(2);
    store.setIntegerForKey("lst", GameData::now() - 3100);
    map->updateLifeTime(1);
    EXPECT_EQ(data->getLife(), 4);
    EXPECT_STREQ(map->getLeftTimeLabel()->getString(), "23:20");
    EXPECT_STREQ(map->getLeftLifeLabel()->getString(), "4");
    EXPECT_TRUE(log.contains("elapse: 3100, durationCount: 2, leftElapse: 100, leftTime: 1400"));

    // The clock runs by itself every second while the map is shown.
    data->setLife(1);
    store.setIntegerForKey("lst", GameData::now() - 1600);
    runFrames(75);
    EXPECT_EQ(data->getLife(), 2);
    EXPECT_STREQ(map->getLeftLifeLabel()->getString(), "2");
}

TEST_F(LevelLayerTest, TheStageTableIsReadOncePerProcess) {
    LevelLayer* map = open();
    ASSERT_NE(map, nullptr);
    const size_t rows = GameData::sharedGameData()->m_stageItems.size();
    ASSERT_GE(rows, 121u);
    log.lines.clear();
    open();
    open();
    EXPECT_EQ(GameData::sharedGameData()->m_stageItems.size(), rows);
    EXPECT_FALSE(log.contains("stage row int"));
    for (int level : {1, 60, 120}) EXPECT_EQ(GameData::sharedGameData()->getStageItem(level)->stageID, level);
}

TEST_F(LevelLayerTest, ScreenButtonsOpenTheirDialogsAndTheBackKeyGoesToTheTitle) {
    LevelLayer* map = open();
    ASSERT_NE(map, nullptr);
    GameData::sharedGameData()->setLife(2);
    const struct {
        int button;
        const char* line;
        std::function<bool()> opened;
    } cases[] = {
        {0, "onButtonClicked tag: 2", [&] { return dialog<PauseLayer>(map, 50) != nullptr; }},
        {1, "onButtonClicked tag: 0", [&] { return dialog<GetCoinsLayout>(map, 50) != nullptr; }},
        {2, "onButtonClicked tag: 10", [&] { return dialog<AddHeartLayer>(map, 50) != nullptr; }},
    };
    for (const auto& c : cases) {
        log.lines.clear();
        CCNode* button = static_cast<CCNode*>(map->getButtons()->objectAtIndex(c.button));
        const CCPoint p = button->getParent()->convertToWorldSpace(button->getPosition());
        touchBegin(p.x, p.y);
        touchEnd(p.x, p.y);
        EXPECT_TRUE(log.contains(c.line)) << c.line << "\n" << log.joined();
        EXPECT_TRUE(c.opened()) << c.line;
        // The map under the button did not take the touch as a tap on a level.
        EXPECT_FALSE(log.contains("level: ")) << c.line;
        closeDialogs(map);
    }
    map->keyBackClicked();
    runFrames(1);
    EXPECT_NE(game_test::findNode<MainScene>(director->getRunningScene()), nullptr);
}

// Coins that come in while the map shows them, from outside the dialog the player is looking at,
// show on the map's counter at once, before the next frame and drawn in it: the offer wall's
// balance and a reward given while the coin shop and the free coins are open over the map, and a
// pack the store hands over late (its transaction kept from an earlier run), which reaches the
// game through the bridge.
TEST_F(LevelLayerTest, CoinsCreditedWhileTheMapShowsThemAppearOnItsCounterAtOnce) {
    GameData* data = GameData::sharedGameData();
    LevelLayer* map = open();
    ASSERT_NE(map, nullptr);
    GetCoinsLayout* shop = GetCoinsLayout::createFromCcbi();
    GetFreeCoinsLayout* freeCoins = GetFreeCoinsLayout::createFromCcbi();
    ASSERT_NE(shop, nullptr);
    ASSERT_NE(freeCoins, nullptr);
    map->addChildWithZOrder(shop, 50);
    map->addChildWithZOrder(freeCoins, 200);
    GetCoinsLayout::listenForPurchases();
    runFrames(40);  // the dialogs have opened
    CCLabelTTF* counter = map->getCoinsLabel();
    ASSERT_NE(counter, nullptr);
    ASSERT_STREQ(counter->getString(), "50");
    // The counter's pixels on the surface.
    auto drawn = [&] {
        runFrames(1);
        const CCSize size = counter->getContentSize();
        const CCPoint low = counter->convertToWorldSpace(CCPoint(0, 0));
        const CCPoint high = counter->convertToWorldSpace(CCPoint(size.width, size.height));
        std::vector<std::array<uint8_t, 4>> pixels;
        for (float y = low.y; y < high.y; y += 1) {
            for (float x = low.x; x < high.x; x += 1) {
                pixels.push_back(test::readPixel(static_cast<int>(x * 2), static_cast<int>(y * 2)));
            }
        }
        return pixels;
    };
    const struct {
        const char* way;
        std::function<void()> credit;
        int frames;  // the frames the credit takes to reach the game
        const char* shown;
    } ways[] = {
        {"the offer wall's balance", [&] { FreeCoinsRewards(*data).creditOfferWallPoints(130, 100); }, 0, "80"},
        {"the rating reward", [&] { FreeCoinsRewards(*data).rewardRating(); }, 0, "105"},
        {"a pack handed over late",
         [] {
             json_t* answer = json_pack("{s:b, s:s, s:s, s:s}", "success", 1, "index", "2", "orderId",
                                        "dev-7_1699990000_42", "transaction", "7");
             LinuxNDKHelper::SendMessage("onBuyed", answer);
             json_decref(answer);
         },
         2, "355"},
    };
    for (const auto& w : ways) {
        SCOPED_TRACE(w.way);
        const auto before = drawn();
        w.credit();
        if (w.frames > 0) runFrames(w.frames);
        EXPECT_EQ(std::to_string(data->getCoins()), w.shown);
        EXPECT_STREQ(counter->getString(), w.shown);
        EXPECT_TRUE(drawn() != before) << "the counter is drawn with the new count";
    }
    GetCoinsLayout::stopListeningForPurchases();
}

TEST_F(LevelLayerTest, PicturesOfTheFirstAndLastPages) {
    GameData* data = GameData::sharedGameData();
    data->setMaxLevel(8);
    data->setScore(1, 1000);
    data->setScore(2, 1000);
    data->setScore(3, 1);
    data->setLife(3);
    store.setIntegerForKey("lst", GameData::now() - 200);
    LevelLayer* map = open();
    ASSERT_NE(map, nullptr);
    runFrames(2);
    test::saveScreenshot("level_map_first_page");
    data->setLevel(121);
    map = open();
    runFrames(2);
    test::saveScreenshot("level_map_last_page");
}

}  // namespace

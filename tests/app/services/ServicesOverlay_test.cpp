// The services' overlay drawn on the real driver: the share sheet shows the shared picture itself,
// never the resource name it was given, and every page and strip of the stand-in services speaks
// the game's language.
#include "ServicesOverlay.h"
#include "CCArray.h"
#include "CCFileUtils.h"
#include "CCLabelTTF.h"
#include "CCScene.h"
#include "EngineWorld.h"
#include "GLTestEnvironment.h"
#include "HostFiles.h"
#include "HostMainQueue.h"
#include "PlayerText.h"
#include "SimulatedAlert.h"
#include "SimulatedBanner.h"
#include "SimulatedFeedback.h"
#include "SimulatedOfferWall.h"
#include "SimulatedProgressOverlay.h"
#include "SimulatedRecommendedApps.h"
#include "SimulatedShareService.h"
#include "ccMacros.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace {

class ServicesOverlayTest : public engine::test::EngineWorld {
protected:
    void SetUp() override {
        EngineWorld::SetUp();
        // Resource names are found in the bundle's folder as the game sets it up.
        engine::host::setBundleDirectory(CONTENT_BUNDLE_DIR);
        engine::CCFileUtils::purgeFileUtils();
        engine::CCFileUtils::sharedFileUtils()->setSearchPaths({"Published-iOS/"});
        director->runWithScene(engine::CCScene::create());
    }
    void TearDown() override {
        engine::CCFileUtils::purgeFileUtils();
        engine::host::setBundleDirectory("");
        EngineWorld::TearDown();
    }

    // A pixel of the screen at a point given from the top left in device points (scale 2).
    static std::array<uint8_t, 4> pixelAt(float x, float y) {
        return engine::test::readPixel(static_cast<int>(x * 2), static_cast<int>((480 - y) * 2));
    }
};

bool isCardWhite(const std::array<uint8_t, 4>& p) {
    return p[0] > 245 && p[1] > 245 && p[2] > 245;
}

}  // namespace

TEST_F(ServicesOverlayTest, TheShareSheetShowsTheBundlePictureInsteadOfItsName) {
    engine::ServicesOverlay overlay;
    overlay.attachToDirector();
    engine::ShareData data;
    data.text = "来玩三消";
    data.image = "bundle:icon.png";
    engine::SimulatedShareService::shared().showSharePanel(data);
    runFrames(2);
    const engine::CCRect picture = overlay.cardImageFrame();
    ASSERT_GT(picture.size.width, 40.f) << "the card keeps a place for the picture";
    const engine::CCPoint centre(picture.origin.x + picture.size.width / 2, picture.origin.y + picture.size.height / 2);
    engine::test::saveScreenshot("share_sheet_picture");
    EXPECT_FALSE(isCardWhite(pixelAt(centre.x, centre.y))) << "the icon is drawn where its place is";
    // The text area holds the share text alone: one band of inked rows, as a card with only that
    // text has (a resource name written under it would make a second band).
    const float textBottom = picture.origin.y - 8;
    auto linesAboveThePicture = [&] {
        int bands = 0;
        bool inBand = false;
        for (float y = 100; y < textBottom; y += 0.5f) {
            bool inked = false;
            for (float x = 32; x < 288 && !inked; x += 0.5f) inked = !isCardWhite(pixelAt(x, y));
            bands += inked && !inBand;
            inBand = inked;
        }
        return bands;
    };
    EXPECT_EQ(linesAboveThePicture(), 1) << "the share text, and no resource name under it";
    ASSERT_TRUE(overlay.closeTopCard());

    // A card without a picture leaves that place white and shows its one line of text.
    overlay.showCard("分享", data.text, nullptr);
    runFrames(1);
    EXPECT_TRUE(overlay.cardImageFrame().size.width == 0.f);
    EXPECT_TRUE(isCardWhite(pixelAt(centre.x, centre.y)));
    EXPECT_EQ(linesAboveThePicture(), 1);
    overlay.closeTopCard();
    runFrames(1);
}

namespace {

// The texts of every label the overlay draws now, in drawing order.
std::vector<std::string> overlayTexts(engine::CCNode* node) {
    std::vector<std::string> texts;
    if (auto* label = dynamic_cast<engine::CCLabelTTF*>(node)) texts.push_back(label->getString());
    if (engine::CCArray* children = node->getChildren()) {
        engine::CCObject* child = nullptr;
        CCARRAY_FOREACH(children, child) {
            for (std::string& text : overlayTexts(static_cast<engine::CCNode*>(child)))
                texts.push_back(std::move(text));
        }
    }
    return texts;
}

}  // namespace

// Each stand-in shown as the game shows it, with the game's own Chinese where the game supplies the
// text (the share text, the alert's words): whatever the stand-in adds (a title, a line, a hint to
// close, the banner's label) must be Chinese too. Each page is left as a picture to look at for
// glyphs that do not draw.
TEST_F(ServicesOverlayTest, EveryStandInPageAndTheBannerSpeakChinese) {
    engine::SimulatedBanner banner("banner", 0);
    engine::SimulatedOfferWall wall("publisher");
    struct Page {
        const char* name;
        std::function<void()> show;
    };
    const std::vector<Page> pages = {
        {"banner",
         [&] {
             banner.setFrame(engine::CCRect(0, 430, 320, 50));
             banner.start();
         }},
        {"feedback", [] { engine::SimulatedFeedback::show("key"); }},
        {"recommended_apps", [] { engine::SimulatedRecommendedApps::present(0, 1, true); }},
        {"share_sheet",
         [] {
             engine::ShareData data;
             data.text = "来玩三消";
             data.image = "bundle:icon.png";
             engine::SimulatedShareService::shared().showSharePanel(data);
         }},
        {"offer_wall", [&] { wall.present(); }},
        {"progress",
         [] { engine::SimulatedProgressOverlay::showOnWindow("正在与服务器通信，请耐心等待", true, true); }},
        {"alert",
         [] {
             engine::SimulatedAlert::show("提示", "连接服务器时间过长，是否继续等待？", {"是", "否"}, 0, nullptr);
         }},
    };
    for (const Page& page : pages) {
        SCOPED_TRACE(page.name);
        engine::ServicesOverlay overlay;
        overlay.attachToDirector();
        page.show();
        runFrames(1);
        engine::test::saveScreenshot(std::string("stand_in_") + page.name);
        const std::vector<std::string> texts = overlayTexts(director->getNotificationNode());
        bool chinese = false;
        for (const std::string& text : texts) {
            chinese = chinese || engine::test::hasChineseCharacter(text);
            EXPECT_EQ(engine::test::latinOnlyWords(text), std::vector<std::string>()) << "\"" << text << "\"";
        }
        EXPECT_TRUE(chinese) << "the page draws its words";
        while (overlay.closeTopCard()) {
        }
        engine::SimulatedAlert::click(0);
        engine::SimulatedProgressOverlay::hideOnWindow(false);
        runFrames(1);
        engine::host::drainMainQueue();
    }
}

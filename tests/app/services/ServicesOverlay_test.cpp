// The services' overlay drawn on the real driver: the share sheet shows the shared picture itself,
// never the resource name it was given.
#include "ServicesOverlay.h"
#include "CCFileUtils.h"
#include "CCScene.h"
#include "EngineWorld.h"
#include "GLTestEnvironment.h"
#include "HostFiles.h"
#include "SimulatedShareService.h"

#include <gtest/gtest.h>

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
    overlay.showCard("Share", data.text, nullptr);
    runFrames(1);
    EXPECT_TRUE(overlay.cardImageFrame().size.width == 0.f);
    EXPECT_TRUE(isCardWhite(pixelAt(centre.x, centre.y)));
    EXPECT_EQ(linesAboveThePicture(), 1);
    overlay.closeTopCard();
    runFrames(1);
}

// The free-coins dialog: which buttons the online configuration shows, a press logged before its
// click, rating, sharing and the recommended download rewarded once each, the daily check-in
// against a web service of the test's own on 127.0.0.1, and no bridge answer reaching the dialog
// once it has gone.
#include "dialogs/GetFreeCoinsLayout.h"

#include "CCControlButton.h"
#include "CCHttpClient.h"
#include "CCLabelProtocol.h"
#include "CCLabelTTF.h"
#include "CCSprite.h"
#include "CCString.h"
#include "CoinDialogsWorld.h"
#include "GLTestEnvironment.h"
#include "HostMainQueue.h"
#include "PluginManager.h"
#include "PluginProtocol.h"
#include "ServicesConfig.h"
#include "TestHttpServer.h"
#include "dialogs/AddHeartLayer.h"
#include "dialogs/detail/SystemFontTitle.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <string>
#include <thread>

using namespace engine;
using namespace engine::extension;

namespace {

// True when some label under the node shows the text.
bool showsText(CCNode* node, const std::string& text) {
    if (auto* label = dynamic_cast<CCLabelTTF*>(node)) {
        if (label->getString() == text) return true;
    }
    CCArray* children = node->getChildren();
    for (unsigned int i = 0; children != nullptr && i < children->count(); ++i) {
        if (showsText(static_cast<CCNode*>(children->objectAtIndex(i)), text)) return true;
    }
    return false;
}

class GetFreeCoinsLayoutTest : public test::CoinDialogsWorld {
protected:
    void SetUp() override {
        CoinDialogsWorld::SetUp();
        savedTz = std::getenv("TZ") ? std::getenv("TZ") : "";
        hadTz = std::getenv("TZ") != nullptr;
        setenv("TZ", "UTC", 1);
        tzset();
    }
    void TearDown() override {
        unsetenv("GAME_CHECKIN_URL");
        host::ServicesConfig::setPath("");
        if (hadTz) {
            setenv("TZ", savedTz.c_str(), 1);
        } else {
            unsetenv("TZ");
        }
        tzset();
        // The client is scheduled on this world's director and must go with it.
        CCHttpClient::purgeSharedHttpClient();
        CoinDialogsWorld::TearDown();
    }

    // The online configuration the analytics service hands out, fetched as start-up does.
    void configure(const std::string& onlineConfigJson) {
        std::string path = dir.path() + "services.json";
        std::ofstream(path) << "{\"analytics\": {\"onlineConfig\": " << onlineConfigJson << "}}";
        host::ServicesConfig::setPath(path);
        plugin::PluginManager::sharedPluginManager()
            ->loadPlugin("AnalyticsTavrin")
            ->callFuncWithParam("updateOnlineConfig", nullptr);
        host::drainMainQueue();
    }

    GetFreeCoinsLayout* openDialog() { return open(GetFreeCoinsLayout::createFromCcbi(), 200); }

    // The dialog, checking in at the server's "/time"; null when the server did not start.
    GetFreeCoinsLayout* openDialogCheckingInAt(const test::TestHttpServer& server) {
        if (!server.running()) return nullptr;
        setenv("GAME_CHECKIN_URL", server.url("/time").c_str(), 1);
        return openDialog();
    }

    // Clears the toasts shown so far, taps check-in and runs frames until the service's answer has been handled (real
    // loopback transfer on the client's worker thread), for at most ten seconds.
    void checkIn(GetFreeCoinsLayout* dialog) {
        // The toasts of earlier answers go first, so the one shown is this answer's.
        CCArray* children = dialog->getChildren();
        for (unsigned int i = children->count(); i-- > 0;) {
            auto* child = static_cast<CCNode*>(children->objectAtIndex(i));
            if (child->getZOrder() == 1000) child->removeFromParentAndCleanup(true);
        }
        size_t handled = log.messages().size();
        tapNode(buttonOf(dialog, FREE_BTN_CHECKIN));
        auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (CCHttpClient::sharedHttpClient()->getPendingCount() > 0 && std::chrono::steady_clock::now() < deadline) {
            runFrames(1);
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        EXPECT_EQ(CCHttpClient::sharedHttpClient()->getPendingCount(), 0) << "no response within 10 s";
        EXPECT_GT(log.messages().size(), handled);
    }

    std::string savedTz;
    bool hadTz = false;
};

TEST_F(GetFreeCoinsLayoutTest, TheOnlineConfigurationDecidesWhichButtonsShow) {
    struct Case {
        const char* config;
        bool shown;
    } cases[] = {{"{}", false},
                 {R"({"showRate": "4"})", false},
                 {R"({"showRate": "5"})", true},
                 {R"({"showRate": "12", "apktitle": "下载精品游戏"})", true}};
    for (const Case& c : cases) {
        configure(c.config);
        GetFreeCoinsLayout* dialog = openDialog();
        ASSERT_NE(dialog, nullptr);
        ASSERT_EQ(dialog->getButtons()->count(), 6u);
        for (int tag : {FREE_BTN_RATE, FREE_BTN_DOWNLOAD, FREE_BTN_OFFER_WALL}) {
            EXPECT_EQ(buttonOf(dialog, tag)->isVisible(), c.shown) << c.config << " tag " << tag;
        }
        EXPECT_TRUE(buttonOf(dialog, FREE_BTN_SHARE)->isVisible());
        EXPECT_STREQ(buttonOf(dialog, FREE_BTN_OFFER_WALL)->getTitleForState(CCControlState::Normal)->getCString(),
                     "做任务，领金币");
        if (std::string(c.config).find("apktitle") != std::string::npos) {
            EXPECT_STREQ(buttonOf(dialog, FREE_BTN_DOWNLOAD)->getTitleForState(CCControlState::Normal)->getCString(),
                         "下载精品游戏");
        }
        // A hidden button never fires.
        tapNode(buttonOf(dialog, FREE_BTN_RATE));
        EXPECT_EQ(bridge.requestsNamed("startRate").size(), c.shown ? 1u : 0u) << c.config;
        dialog->close();
        runFrames(1);
        if (c.shown) break;
    }
}

// A title the shop's bitmap font can draw is set in it; any other is drawn whole in the system font,
// in the same place, at the same size and in the same dark brown.
TEST_F(GetFreeCoinsLayoutTest, AnOnlineTitleTheButtonFontCannotDrawShowsInTheSystemFont) {
    struct Case {
        const char* title;
        bool systemFont;
    } cases[] = {{"下载推荐", false}, {"下载星星消消乐", true}};
    float bitmapHeight = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.title);
        configure(std::string(R"({"showRate": "5", "apktitle": ")") + c.title + "\"}");
        GetFreeCoinsLayout* dialog = openDialog();
        ASSERT_NE(dialog, nullptr);
        CCControlButton* download = buttonOf(dialog, FREE_BTN_DOWNLOAD);
        EXPECT_STREQ(download->getTitleForState(CCControlState::Normal)->getCString(), c.title);
        CCNode* title = download->getTitleLabelForState(CCControlState::Normal);
        ASSERT_NE(title, nullptr);
        auto* text = dynamic_cast<CCLabelProtocol*>(title);
        ASSERT_NE(text, nullptr);
        EXPECT_STREQ(text->getString(), c.title) << "the label shows the configured title";
        EXPECT_EQ(dynamic_cast<dialogs_detail::SystemFontTitle*>(title) != nullptr, c.systemFont);
        runFrames(2);
        EXPECT_TRUE(title->isVisible());
        // Centred on the button, as the bitmap title is; the same size as the bitmap title.
        const CCSize button = download->getContentSize();
        EXPECT_NEAR(title->getPositionX(), button.width / 2, 0.5f);
        EXPECT_NEAR(title->getPositionY(), button.height / 2, 0.5f);
        const CCRect box = title->boundingBox();
        if (!c.systemFont) {
            bitmapHeight = box.size.height;
        } else {
            EXPECT_NEAR(box.size.height, bitmapHeight, bitmapHeight * 0.3f);
            // Dark brown ink at the title's centre line on screen, over the yellow button.
            const CCPoint centre = download->convertToWorldSpace(title->getPosition());
            int brown = 0;
            for (float dx = -box.size.width / 2; dx < box.size.width / 2; dx += 0.5f) {
                const auto p = test::readPixel(static_cast<int>((centre.x + dx) * 2), static_cast<int>(centre.y * 2));
                brown += p[0] < 140 && p[1] < 90 && p[2] < 60 && p[0] > p[2];
            }
            EXPECT_GT(brown, 10) << "the title's strokes are drawn in dark brown";
            test::saveScreenshot("free_coins_system_font_title");
        }
        dialog->close();
        runFrames(1);
    }
    EXPECT_TRUE(
        log.contains("apktitle '下载星星消消乐' has characters the button font lacks: drawn in the system font"));
}

// Each button's title stands clear of the round icon at the button's left end, with a gap that reads
// as one (6 points), and inside the plate: the longest titles too (six characters, and the configured
// download title in the system font). The title is placed as the scene file anchors it from the
// start, not first at the first press.
TEST_F(GetFreeCoinsLayoutTest, EachTitleStandsClearOfItsIconInsideItsPlate) {
    auto worldBox = [](CCNode* node) {
        const CCSize size = node->getContentSize();
        return CCRectApplyAffineTransform(CCRect(0, 0, size.width, size.height), node->nodeToWorldTransform());
    };
    configure(R"({"showRate": "5", "apktitle": "下载星星消消乐"})");
    GetFreeCoinsLayout* dialog = openDialog();
    ASSERT_NE(dialog, nullptr);
    runFrames(2);
    for (int tag : {FREE_BTN_SHARE, FREE_BTN_CHECKIN, FREE_BTN_RATE, FREE_BTN_DOWNLOAD, FREE_BTN_OFFER_WALL}) {
        SCOPED_TRACE("button " + std::to_string(tag));
        CCControlButton* button = buttonOf(dialog, tag);
        ASSERT_NE(button, nullptr);
        ASSERT_TRUE(button->isVisible());
        CCNode* title = button->getTitleLabelForState(CCControlState::Normal);
        ASSERT_NE(title, nullptr);
        CCSprite* icon = nullptr;
        CCArray* children = button->getChildren();
        for (unsigned int i = 0; i < children->count(); ++i) {
            auto* sprite = dynamic_cast<CCSprite*>(children->objectAtIndex(i));
            if (sprite != nullptr && sprite != title && sprite->isVisible()) icon = sprite;
        }
        ASSERT_NE(icon, nullptr);
        const CCRect text = worldBox(title);
        const CCRect mark = worldBox(icon);
        const CCRect plate = worldBox(button);
        EXPECT_GE(text.getMinX(), mark.getMaxX() + 6)
            << "the title (from x " << text.getMinX() << ") crowds its icon (to x " << mark.getMaxX() << ")";
        // The plate's rim: the title keeps 8 points off its right end.
        EXPECT_LE(text.getMaxX(), plate.getMaxX() - 8)
            << "the title (to x " << text.getMaxX() << ") runs into the plate's rounded end (x " << plate.getMaxX() << ")";
        // A press lays the button out again: the title stays where it was shown.
        button->setHighlighted(true);
        button->setHighlighted(false);
        EXPECT_FLOAT_EQ(worldBox(title).getMinX(), text.getMinX()) << "the title moves when the button is pressed";
    }
}

TEST_F(GetFreeCoinsLayoutTest, APressIsLoggedBeforeItsClickWhereTheOtherDialogsClickFirst) {
    data->setSoundOn(true);
    const struct {
        const char* name;
        std::function<DialogLayer*()> open;
        int closeTag;
        bool logFirst;
    } rows[] = {
        {"free coins", [&] { return openDialog(); }, FREE_BTN_CLOSE, true},
        {"coin shop", [&] { return open(GetCoinsLayout::createFromCcbi(), 100); }, SHOP_BTN_CLOSE, false},
        {"hearts", [&] { return open(AddHeartLayer::createFromCcbi(), 50); }, HEART_BTN_CLOSE, false},
    };
    // One dialog open at a time, so each press reaches the dialog it is meant for.
    for (const auto& row : rows) {
        DialogLayer* dialog = row.open();
        ASSERT_NE(dialog, nullptr) << row.name;
        log.clear();
        tapNode(buttonOf(dialog, row.closeTag));
        const auto& lines = log.messages();
        auto logged = std::find(lines.begin(), lines.end(), "onButtonClicked tag: " + std::to_string(row.closeTag));
        auto click = std::find(lines.begin(), lines.end(), "playEffect sounds/button_click.wav");
        ASSERT_NE(logged, lines.end()) << row.name << ":\n" << log.joined();
        ASSERT_NE(click, lines.end()) << row.name << ":\n" << log.joined();
        EXPECT_EQ(logged < click, row.logFirst) << row.name << ":\n" << log.joined();
        EXPECT_EQ(dialog->getParent(), nullptr) << row.name;
    }
}

TEST_F(GetFreeCoinsLayoutTest, RateShareAndDownloadAreEachRewardedOnce) {
    configure(R"({"showRate": "5", "apkkey": "coins", "apkurl": "https://apps.example/quorlin2",)"
              R"( "apkcoins": "40"})");
    GetFreeCoinsLayout* dialog = openDialog();
    ASSERT_NE(dialog, nullptr);
    for (int round = 0; round < 2; ++round) {
        tapNode(buttonOf(dialog, FREE_BTN_RATE));
        tapNode(buttonOf(dialog, FREE_BTN_SHARE));
        tapNode(buttonOf(dialog, FREE_BTN_DOWNLOAD));
    }
    EXPECT_EQ(bridge.requestsNamed("startRate").size(), 2u) << "one request per press";
    EXPECT_EQ(bridge.requestsNamed("startShare").size(), 2u);
    ASSERT_EQ(bridge.requestsNamed("startRec").size(), 2u);
    EXPECT_EQ(bridge.requestsNamed("startRate")[0]->text(), R"(startRate {"to_be_called":"onRated"})");
    const auto* share = bridge.requestsNamed("startShare")[0];
    EXPECT_EQ(share->value("to_be_called"), "onShared");
    EXPECT_EQ(share->value("imagePath"), "");
    EXPECT_EQ(share->value("content").rfind("#Quorlin# 很好玩的三消游戏，快来试试！", 0), 0u)
        << share->value("content");
    EXPECT_EQ(bridge.requestsNamed("startRec")[0]->text(), R"(startRec {"apkurl":"https://apps.example/quorlin2"})");
    EXPECT_EQ(data->getCoins(), 50 + 25 + 25 + 40) << "an apkkey of \"coins\" must not overwrite the coins";
    EXPECT_EQ(analyticsCalls("onReward"), 3);
    EXPECT_EQ(analyticsEvents(),
              (std::vector<std::string>{"add_free_coins type=1", "add_free_coins type=2", "add_free_coins type=3",
                                        "add_free_coins type=1", "add_free_coins type=2", "add_free_coins type=3"}));

    // Closing brings the coins to the screen below; the offer wall is a plain request.
    tapNode(buttonOf(dialog, FREE_BTN_OFFER_WALL));
    EXPECT_EQ(bridge.requestsNamed("startOffer").size(), 1u);
    tapNode(buttonOf(dialog, FREE_BTN_CLOSE));
    EXPECT_TRUE(log.contains("levelLayer->updateCoins()"));
    EXPECT_EQ(dialog->getParent(), nullptr);
}

TEST_F(GetFreeCoinsLayoutTest, AnUnsafeOrOversizedDownloadOfferIsNeitherSentNorRewarded) {
    for (const char* offer : {R"("apkurl": "file:///etc/passwd", "apkcoins": "40")",
                              R"("apkurl": "https://apps.example/x", "apkcoins": "100000")",
                              R"("apkurl": "https://apps.example/x", "apkcoins": "lots")"}) {
        configure(std::string(R"({"showRate": "5", "apkkey": "app2", )") + offer + "}");
        GetFreeCoinsLayout* dialog = openDialog();
        ASSERT_NE(dialog, nullptr);
        tapNode(buttonOf(dialog, FREE_BTN_DOWNLOAD));
        dialog->close();
        runFrames(1);
    }
    EXPECT_TRUE(bridge.requestsNamed("startRec").empty());
    EXPECT_EQ(data->getCoins(), 50);
}

TEST_F(GetFreeCoinsLayoutTest, CheckInRewardsOncePerDayAndFailuresChangeNothing) {
    std::string body;
    int status = 200;
    test::TestHttpServer server([&](const test::TestHttpRequest&) {
        test::TestHttpReply reply;
        reply.status = status;
        reply.body = body;
        return reply;
    });
    ASSERT_TRUE(server.running());
    setenv("GAME_CHECKIN_URL", server.url("/time").c_str(), 1);
    GetFreeCoinsLayout* dialog = openDialog();
    ASSERT_NE(dialog, nullptr);
    const int now = GameData::now();

    body = std::to_string(now);
    checkIn(dialog);
    EXPECT_TRUE(log.contains("response code: 200")) << log.joined();
    EXPECT_TRUE(showsText(dialog, "签到成功"));
    EXPECT_EQ(data->getCoins(), 75);
    const int code = data->store().getIntegerForKey("checkin", 0);
    EXPECT_GT(code, 1200000);
    EXPECT_NE(journal.str().find(R"("coins":25.0,"reason":"签到")"), std::string::npos);

    body = std::to_string(now + 60);
    checkIn(dialog);
    EXPECT_TRUE(showsText(dialog, "已签到"));
    EXPECT_EQ(data->getCoins(), 75);

    struct Failure {
        int status;
        std::string body;
    } failures[] = {
        {404, std::to_string(now + 86400)},       {200, "<html>busy</html>"}, {200, ""},
        {200, std::to_string(now + 86400) + "x"}, {200, "1500000000"},        {200, std::to_string(now + 3 * 86400)}};
    for (const Failure& f : failures) {
        status = f.status;
        body = f.body;
        checkIn(dialog);
        EXPECT_TRUE(showsText(dialog, "联网失败，请检查网络情况")) << f.status << " " << f.body;
        EXPECT_EQ(data->getCoins(), 75) << f.body;
        EXPECT_EQ(data->store().getIntegerForKey("checkin", 0), code) << f.body;
    }
    EXPECT_TRUE(log.contains("response code: 404"));

    // The next day's answer is rewarded again.
    status = 200;
    body = std::to_string(now + 86400);
    checkIn(dialog);
    EXPECT_TRUE(showsText(dialog, "签到成功"));
    EXPECT_EQ(data->getCoins(), 100);
}

// A check-in whose coins the rules refuse (the coins at their most) is not silent: the player is
// told why, the day stays unpaid, and a check-in once the coins have room pays it.
TEST_F(GetFreeCoinsLayoutTest, ACheckInTheCoinsRefuseTellsThePlayerAndLeavesTheDayUnpaid) {
    const std::string body = std::to_string(GameData::now());
    test::TestHttpServer server([&](const test::TestHttpRequest&) {
        test::TestHttpReply reply;
        reply.body = body;
        return reply;
    });
    GetFreeCoinsLayout* dialog = openDialogCheckingInAt(server);
    ASSERT_NE(dialog, nullptr);
    data->addCoins(999'999'990 - 50);
    checkIn(dialog);
    EXPECT_TRUE(showsText(dialog, "金币已达上限，暂时不能签到")) << log.joined();
    EXPECT_EQ(data->getCoins(), 999'999'990);
    EXPECT_EQ(data->store().getIntegerForKey("checkin", 0), 0);

    data->addCoins(-999'999'900);
    checkIn(dialog);
    EXPECT_TRUE(showsText(dialog, "签到成功"));
    EXPECT_EQ(data->getCoins(), 90 + 25);
}

// A server that answers without end (a gigabyte announced) is cut off at once, and one whose
// answer carries line breaks and invalid bytes cannot write lines of its own into the log.
TEST_F(GetFreeCoinsLayoutTest, ACheckInAnswerTooLongOrForgingLogLinesChangesNothing) {
    std::string body;
    test::TestHttpServer server([&](const test::TestHttpRequest&) {
        test::TestHttpReply reply;
        if (body.empty()) {
            reply.streamIntervalMilliseconds = 1;  // Content-Length: 1000000000
        } else {
            reply.body = body;
        }
        return reply;
    });
    GetFreeCoinsLayout* dialog = openDialogCheckingInAt(server);
    ASSERT_NE(dialog, nullptr);

    checkIn(dialog);  // at most ten seconds; the client's own time-out is a minute
    EXPECT_TRUE(log.contains("response failed")) << log.joined();
    EXPECT_TRUE(showsText(dialog, "联网失败，请检查网络情况"));
    EXPECT_EQ(data->getCoins(), 50);

    body = std::to_string(GameData::now()) + "\nEngine: coins: 999999\r\xff\xfe";
    checkIn(dialog);
    EXPECT_TRUE(showsText(dialog, "联网失败，请检查网络情况"));
    EXPECT_EQ(data->getCoins(), 50);
    EXPECT_TRUE(log.contains("\\nEngine: coins: 999999\\r\\xff\\xfe")) << log.joined();
    for (const std::string& message : log.messages()) {
        EXPECT_EQ(message.find_first_of("\n\r"), std::string::npos) << message;
        EXPECT_EQ(message.find('\xff'), std::string::npos) << message;
    }
    EXPECT_EQ(data->store().getIntegerForKey("checkin", 0), 0);
}

TEST_F(GetFreeCoinsLayoutTest, CheckInWithoutAnAnswerShowsTheFailureToast) {
    test::RefusingPort port;
    setenv("GAME_CHECKIN_URL", ("http://127.0.0.1:" + std::to_string(port.port()) + "/time").c_str(), 1);
    GetFreeCoinsLayout* dialog = openDialog();
    ASSERT_NE(dialog, nullptr);
    checkIn(dialog);
    EXPECT_TRUE(log.contains("response code: -1")) << log.joined();
    EXPECT_TRUE(log.contains("response failed"));
    EXPECT_TRUE(showsText(dialog, "联网失败，请检查网络情况"));
    EXPECT_EQ(data->getCoins(), 50);
    EXPECT_EQ(data->store().getIntegerForKey("checkin", 0), 0);
}

// The check-in's answer may come after the dialog was closed (the request keeps it alive): the
// coins are still the player's and the level map below shows them, and nothing is added to the
// closed dialog, whose toast would never run and never go.
TEST_F(GetFreeCoinsLayoutTest, ACheckInAnsweredAfterTheDialogClosedReachesTheScreenBelow) {
    std::string body = std::to_string(GameData::now());
    test::TestHttpServer server([&](const test::TestHttpRequest&) {
        test::TestHttpReply reply;
        reply.body = body;
        return reply;
    });
    ASSERT_TRUE(server.running());
    setenv("GAME_CHECKIN_URL", server.url("/time").c_str(), 1);
    for (const char* toast : {"签到成功", "已签到"}) {
        GetFreeCoinsLayout* dialog = openDialog();
        ASSERT_NE(dialog, nullptr);
        const unsigned int children = childCount(dialog);
        tapNode(buttonOf(dialog, FREE_BTN_CHECKIN));
        tapNode(buttonOf(dialog, FREE_BTN_CLOSE));
        ASSERT_EQ(dialog->getParent(), nullptr);
        const int refreshes = count("levelLayer->updateCoins()");
        auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (CCHttpClient::sharedHttpClient()->getPendingCount() > 0 && std::chrono::steady_clock::now() < deadline) {
            runFrames(1);
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        ASSERT_EQ(CCHttpClient::sharedHttpClient()->getPendingCount(), 0) << "no response within 10 s";
        runFrames(2);
        EXPECT_TRUE(log.contains("response code: 200")) << log.joined();
        EXPECT_EQ(childCount(dialog), children) << "nothing is added to a closed dialog";
        EXPECT_EQ(data->getCoins(), 75);
        EXPECT_TRUE(log.contains(std::string("check-in answered after the dialog closed: toast \"") + toast +
                                 "\" not shown"))
            << log.joined();
        // A paid day reaches the screen below at once; a day already paid changes nothing there.
        EXPECT_EQ(count("levelLayer->updateCoins()"), refreshes + (std::string(toast) == "签到成功" ? 1 : 0));
    }
}

TEST_F(GetFreeCoinsLayoutTest, NoBridgeAnswerReachesTheDialogOnceItHasGone) {
    configure(R"({"showRate": "5"})");
    GetFreeCoinsLayout* dialog = openDialog();
    ASSERT_NE(dialog, nullptr);
    tapNode(buttonOf(dialog, FREE_BTN_RATE));
    tapNode(buttonOf(dialog, FREE_BTN_SHARE));
    int records = 0;
    for (const NDKCallback& record : NDKHelper::callbacks()) records += record.getTarget() == dialog ? 1 : 0;
    EXPECT_EQ(records, 2);
    dialog->close();
    opened.erase(std::find(opened.begin(), opened.end(), dialog));
    dialog->release();
    runFrames(1);
    for (const NDKCallback& record : NDKHelper::callbacks()) {
        EXPECT_NE(record.getGroup(), "GetFreeCoinsLayoutSelectors");
    }
    test::BridgeRecorder::answer("onRated", "{}");
    test::BridgeRecorder::answer("onShared", "");
    runFrames(2);
    EXPECT_FALSE(log.contains("game onRated"));
    EXPECT_FALSE(log.contains("game onShared"));
}

}  // namespace

// The host's application shell: the frame driver's interval and pacing, the application's launch
// and language table, the device's DPI, and the GL view's touch events.
#include "CCDirectorCaller.h"

#include "CCApplication.h"
#include "CCDevice.h"
#include "CCDirector.h"
#include "CCLayer.h"
#include "CCScene.h"
#include "CCTouch.h"
#include "EngineWorld.h"
#include "LinuxGLView.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <vector>

namespace engine {
namespace {

TEST(DirectorCallerTest, IntervalIsWholeSixtiethsOfASecond) {
    CCDirectorCaller* caller = CCDirectorCaller::sharedDirectorCaller();
    EXPECT_FALSE(CCDirectorCaller::isLooping());
    const struct {
        double seconds;
        int interval;
    } cases[] = {{1 / 60.0, 1}, {0.25, 15}, {1 / 30.0, 2}, {0.01, 0}};
    for (const auto& c : cases) {
        caller->setAnimationInterval(c.seconds);
        EXPECT_EQ(caller->getInterval(), c.interval) << c.seconds;
        EXPECT_TRUE(CCDirectorCaller::isLooping());
    }
    CCDirectorCaller::destroy();
    EXPECT_FALSE(CCDirectorCaller::isLooping());
}

TEST(DeviceTest, DotsPerInchFollowTheProfile) {
    const DeviceProfile saved = CCDevice::getProfile();
    EXPECT_EQ(CCDevice::getDPI(), 326) << "a phone at scale 2 by default";
    EXPECT_EQ(saved.widthInPixels(), 640);
    EXPECT_EQ(saved.heightInPixels(), 960);
    DeviceProfile pad;
    pad.idiom = DeviceIdiom::Pad;
    pad.scale = 1.0f;
    CCDevice::setProfile(pad);
    EXPECT_EQ(CCDevice::getDPI(), 132);
    pad.idiom = DeviceIdiom::Other;
    CCDevice::setProfile(pad);
    EXPECT_EQ(CCDevice::getDPI(), 160);
    CCDevice::setProfile(saved);
}

class RefusingApplication : public CCApplication {
public:
    bool applicationDidFinishLaunching() override { return false; }
    void applicationDidEnterBackground() override {}
    void applicationWillEnterForeground() override {}
};

TEST(ApplicationTest, RegistersItselfAndAFailedLaunchStartsNoLoop) {
    EXPECT_EQ(CCApplication::sharedApplication(), nullptr);
    {
        RefusingApplication app;
        EXPECT_EQ(CCApplication::sharedApplication(), &app);
        EXPECT_EQ(app.run(), 0);
        EXPECT_FALSE(CCDirectorCaller::isLooping());
        EXPECT_EQ(app.getTargetPlatform(), kTargetPlatformPhone);
    }
    EXPECT_EQ(CCApplication::sharedApplication(), nullptr);
}

TEST(ApplicationTest, LanguageComesFromTheLocaleCode) {
    const struct {
        const char* locale;
        LanguageType language;
    } cases[] = {{"zh-Hans", kLanguageChinese},  {"zh_CN.UTF-8", kLanguageChinese},
                 {"sv", kLanguageEnglish},       {"de_DE@euro", kLanguageGerman},
                 {"pt_BR", kLanguagePortuguese}, {"ar", kLanguageArabic},
                 {"C", kLanguageEnglish},        {"", kLanguageEnglish}};
    for (const auto& c : cases) {
        EXPECT_EQ(CCApplication::languageFromLocale(c.locale), c.language) << c.locale;
    }
}

class ShellTest : public test::EngineWorld {};

// Counts its draws; the scene's only content.
class CountingLayer : public CCLayer {
public:
    void draw() override { ++*draws; }
    int* draws = nullptr;  // the test's: the layer dies with the purge
};

TEST_F(ShellTest, OnTheRealClockAPausedDirectorDrawsAboutFourFramesASecond) {
    // This test paces frames by the real clock.
    host::setClock(nullptr);
    CCScene* scene = CCScene::create();
    int draws = 0;
    auto* layer = new CountingLayer();
    layer->init();
    layer->draws = &draws;
    scene->addChild(layer);
    layer->release();
    director->runWithScene(scene);
    director->pause();

    struct Stopper : CCNode {
        std::chrono::steady_clock::time_point end;
        void visit() override {
            if (std::chrono::steady_clock::now() >= end) CCDirector::sharedDirector()->end();
        }
    };
    auto* stopper = new Stopper();
    stopper->end = std::chrono::steady_clock::now() + std::chrono::milliseconds(1000);
    director->setNotificationNode(stopper);
    stopper->release();

    CCDirectorCaller::runOnRealClock();  // returns once the director has ended
    EXPECT_GE(draws, 3);
    EXPECT_LE(draws, 5);
    director = nullptr;  // already purged
    host::setClock(&clock);
}

TEST_F(ShellTest, OnTheRealClockALateFrameIsFollowedAtOnce) {
    // This test paces frames by the real clock.
    host::setClock(nullptr);
    using Clock = std::chrono::steady_clock;
    director->runWithScene(CCScene::create());

    // Every other frame works a period and a half; each notes when its visit began and when its
    // work ended, and the director ends after 24 frames.
    struct Worker : CCNode {
        std::vector<Clock::time_point> starts;
        std::vector<Clock::time_point> ends;
        void visit() override {
            starts.push_back(Clock::now());
            if (starts.size() % 2 == 1) {
                const Clock::time_point until = starts.back() + std::chrono::microseconds(25'000);
                while (Clock::now() < until) {
                }
            }
            ends.push_back(Clock::now());
            if (starts.size() == 24) CCDirector::sharedDirector()->end();
        }
    };
    auto* worker = new Worker();
    director->setNotificationNode(worker);

    CCDirectorCaller::runOnRealClock();  // returns once the director has ended
    EXPECT_EQ(worker->starts.size(), 24u);
    // From each late frame's work to the next frame: the rest of that frame (its swap) and no
    // sleep, where a frame period's sleep would be 16.7 ms.
    std::vector<double> gaps;
    for (size_t i = 0; i + 1 < worker->starts.size(); i += 2) {
        gaps.push_back(std::chrono::duration<double, std::milli>(worker->starts[i + 1] - worker->ends[i]).count());
    }
    std::sort(gaps.begin(), gaps.end());
    if (!gaps.empty()) {
        EXPECT_LT(gaps[gaps.size() / 2], 8.0) << "median milliseconds from a late frame to the next";
    }
    worker->release();
    director = nullptr;  // already purged
    host::setClock(&clock);
}

// Records the touches' locations in view coordinates (points, top left origin).
class TouchLog : public CCLayer {
public:
    bool ccTouchBegan(CCTouch* touch, CCEvent*) override {
        events.push_back("began");
        location = touch->getLocationInView();
        return true;
    }
    void ccTouchEnded(CCTouch* touch, CCEvent*) override {
        events.push_back("ended");
        location = touch->getLocationInView();
    }
    void ccTouchCancelled(CCTouch*, CCEvent*) override { events.push_back("cancelled"); }
    std::vector<std::string> events;
    CCPoint location;
};

void send(host::HostEvent::Type type, float x, float y, int id = 0) {
    host::HostEvent e;
    e.type = type;
    e.x = x;
    e.y = y;
    e.touchId = id;
    LinuxGLView::sharedEGLView()->handleEvent(e);
}

TEST_F(ShellTest, WindowEventsBecomeTouchesAndACloseEndsTheDirector) {
    CCScene* scene = CCScene::create();
    auto* layer = new TouchLog();
    layer->init();
    layer->setTouchMode(kCCTouchesOneByOne);
    layer->setTouchEnabled(true);
    scene->addChild(layer);
    layer->release();
    director->runWithScene(scene);
    runFrames(1);

    // Window pixels (20, 40) are (10, 20) points at scale 2.
    send(host::HostEvent::Type::TouchBegan, 20, 40);
    EXPECT_TRUE(layer->location.equals(CCPoint(10, 20)));
    // Released outside the window: still an end, at the last place reported.
    send(host::HostEvent::Type::TouchEnded, -30, 2000);
    EXPECT_TRUE(layer->location.equals(CCPoint(-15, 1000)));
    // A focus lost during a press cancels it.
    send(host::HostEvent::Type::TouchBegan, 20, 40, 3);
    send(host::HostEvent::Type::TouchCancelled, 20, 40, 3);
    EXPECT_EQ(layer->events, (std::vector<std::string>{"began", "ended", "began", "cancelled"}));

    // While the keyboard shows, a touch only closes it.
    view->setIMEKeyboardState(true);
    send(host::HostEvent::Type::TouchBegan, 20, 40);
    EXPECT_FALSE(LinuxGLView::sharedEGLView()->isKeyboardShown());
    EXPECT_EQ(layer->events.size(), 4u);

    send(host::HostEvent::Type::Quit, 0, 0);
    runFrames(1);
    EXPECT_FALSE(CCDirectorCaller::isLooping()) << "the close request ended the director";
    director = nullptr;
}

}  // namespace
}  // namespace engine

// A small program built against the installed engine SDK: a scene with a sprite taken from a
// sprite sheet, a text label and an action, run headless for a second and a half on a virtual
// clock, its last frame saved as a PNG picture.
//
//     sdk_consumer [OUT.png] [ASSETS_DIR]
//
// OUT.png defaults to "sdk-consumer.png" in the example's build folder, never the source tree;
// ASSETS_DIR to the example's own assets/ folder (where sheet.plist and sheet.png are).
#include <engine.h>

#include <cstdio>
#include <memory>
#include <string>

using namespace engine;

namespace {

constexpr int kWidth = 320;
constexpr int kHeight = 480;
constexpr int kFrames = 90;  // 1.5 s at 60 frames a second: the action (1 s) has finished

// The application object: its launch builds the scene, as a game's would.
class ExampleApp : public CCApplication {
public:
    explicit ExampleApp(std::string assets) : m_assets(std::move(assets)) {}

    bool applicationDidFinishLaunching() override {
        CCDirector* director = CCDirector::sharedDirector();
        CCEGLView* view = CCEGLView::sharedOpenGLView();
        director->setOpenGLView(view);
        view->setDesignResolutionSize(kWidth, kHeight, kResolutionExactFit);
        // The flat projection: one point is one pixel of the surface, nothing is foreshortened.
        director->setProjection(kCCDirectorProjection2D);
        director->setAnimationInterval(1.0 / 60);
        CCFileUtils::sharedFileUtils()->setSearchPaths({m_assets});

        CCScene* scene = CCScene::create();
        scene->addChild(CCLayerColor::createWithColor(ccc4(20, 30, 60, 255)));

        // The sheet names its frames; the sprite shows one of them ("gem.png", the green one).
        CCSpriteFrameCache::sharedSpriteFrameCache()->addSpriteFramesWithFile("sheet.plist");
        CCSprite* gem = CCSprite::createWithSpriteFrameName("gem.png");
        if (gem == nullptr) {
            std::fprintf(stderr, "sdk_consumer: no frame gem.png in %s/sheet.plist\n", m_assets.c_str());
            return false;
        }
        gem->setPosition(CCPoint(80, 200));
        scene->addChild(gem);
        // Over one second the sprite moves to the right and grows to twice its size.
        gem->runAction(
            CCSpawn::createWithTwoActions(CCMoveTo::create(1.0f, CCPoint(240, 200)), CCScaleTo::create(1.0f, 2.0f)));

        CCLabelTTF* label = CCLabelTTF::createWithString("Hello, engine", "DejaVu Sans", 32);
        label->setPosition(CCPoint(kWidth / 2, 400));
        scene->addChild(label);

        director->runWithScene(scene);
        return true;
    }
    void applicationDidEnterBackground() override { CCDirector::sharedDirector()->stopAnimation(); }
    void applicationWillEnterForeground() override { CCDirector::sharedDirector()->startAnimation(); }

private:
    std::string m_assets;
};

}  // namespace

int main(int argc, char** argv) {
    const std::string out = argc > 1 ? argv[1] : SDK_CONSUMER_OUTPUT;
    const std::string assets = argc > 2 ? argv[2] : SDK_CONSUMER_ASSETS;

    // An offscreen surface: no display is needed. The platform view owns it.
    std::unique_ptr<host::HostGLSurface> surface = host::HostGLSurface::createHeadless(kWidth, kHeight);
    if (!surface) {
        std::fprintf(stderr, "sdk_consumer: no headless GL surface\n");
        return 1;
    }
    LinuxGLView glView(std::move(surface));

    // Time moves only with the frames drawn, so the picture is the same on every run.
    host::VirtualClock clock;
    host::setClock(&clock);

    bool saved = false;
    ExampleApp app(assets);
    // run() launches the application, then hands the frames to this loop instead of a window's.
    CCApplication::setMainLoopRunner([&] {
        for (int i = 0; i < kFrames && CCDirectorCaller::advanceFrame(clock); ++i) {
        }
        // The headless surface keeps the last frame drawn.
        saved = host::writeFramebufferPNG(out, glView.getWidth(), glView.getHeight());
        // End the director; its next frame purges it and stops the frame driver.
        CCDirector::sharedDirector()->end();
        CCDirectorCaller::advanceFrame(clock);
    });
    app.run();
    CCApplication::setMainLoopRunner(nullptr);
    host::setClock(nullptr);

    if (!saved) {
        std::fprintf(stderr, "sdk_consumer: cannot write %s\n", out.c_str());
        return 1;
    }
    std::printf("sdk_consumer: wrote %s (%d x %d)\n", out.c_str(), kWidth, kHeight);
    return 0;
}

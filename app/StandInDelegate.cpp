// The stand-in application object and its touch-logging scene.
#include "StandInDelegate.h"

#include "CCCommon.h"
#include "CCDevice.h"
#include "CCDirector.h"
#include "CCEGLView.h"
#include "CCLayer.h"
#include "CCLayerColor.h"
#include "CCLayerGradient.h"
#include "CCScene.h"
#include "CCTouch.h"

namespace engine {
namespace {

// Logs every touch it is offered, at its location in the scene's points.
class TouchLogLayer : public CCLayer {
public:
    // init's result is not checked; autorelease hands the new layer to the autorelease pool, and
    // the scene's addChild keeps it alive.
    static TouchLogLayer* create() {
        auto* layer = new TouchLogLayer();
        layer->init();
        layer->autorelease();
        return layer;
    }
    bool init() override {
        if (!CCLayer::init()) {
            return false;
        }
        // In one-by-one mode the layer's ccTouchBegan decides whether it takes the touch;
        // returning true there is what makes the moved, ended and cancelled calls arrive.
        setTouchMode(kCCTouchesOneByOne);
        setTouchEnabled(true);
        return true;
    }
    bool ccTouchBegan(CCTouch* touch, CCEvent*) override {
        log("began", touch);
        return true;
    }
    void ccTouchMoved(CCTouch* touch, CCEvent*) override { log("moved", touch); }
    void ccTouchEnded(CCTouch* touch, CCEvent*) override { log("ended", touch); }
    void ccTouchCancelled(CCTouch* touch, CCEvent*) override { log("cancelled", touch); }

private:
    void log(const char* phase, CCTouch* touch) {
        // getLocation gives the point already converted into the scene's points, origin bottom
        // left.
        const CCPoint p = touch->getLocation();
        CCLog("stand-in: touch %s at (%.1f, %.1f)", phase, p.x, p.y);
    }
};

}  // namespace

CCDirector* StandInDelegate::setUpDirector() {
    CCDirector* director = CCDirector::sharedDirector();
    CCEGLView* view = CCEGLView::sharedOpenGLView();
    director->setOpenGLView(view);
    // With a fixed width the scene is always 320 points wide and its height follows the window's
    // aspect, so getWinSize below may not be 480 high.
    view->setDesignResolutionSize(320, 480, kResolutionFixedWidth);
    // The flat projection: touch points convert to the scene's points exactly.
    director->setProjection(kCCDirectorProjection2D);
    // The content scale is the device profile's: 2 for phone and phone-tall, 1 for pad.
    director->setContentScaleFactor(CCDevice::getProfile().scale);
    director->setAnimationInterval(1.0 / 60);
    return director;
}

bool StandInDelegate::applicationDidFinishLaunching() {
    CCDirector* director = setUpDirector();
    CCScene* scene = CCScene::create();
    scene->addChild(CCLayerColor::createWithColor(ccc4(40, 140, 215, 255)));
    // The size is read after the design resolution is set, so the gradient spans the full design
    // width and half its height from the bottom left.
    const CCSize size = director->getWinSize();
    CCLayerGradient* gradient = CCLayerGradient::create(ccc4(255, 200, 80, 255), ccc4(255, 90, 160, 0));
    gradient->setContentSize(CCSize(size.width, size.height / 2));
    scene->addChild(gradient);
    // Added last, the touch layer sits above both colour layers.
    scene->addChild(TouchLogLayer::create());
    director->runWithScene(scene);
    CCLog("stand-in: launched, %.0f x %.0f points", size.width, size.height);
    return true;
}

// Stopping the animation halts the frame loop while in the background; the foreground call starts
// it again.
void StandInDelegate::applicationDidEnterBackground() {
    CCDirector::sharedDirector()->stopAnimation();
}

void StandInDelegate::applicationWillEnterForeground() {
    CCDirector::sharedDirector()->startAnimation();
}

}  // namespace engine

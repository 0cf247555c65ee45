// A game program for the shell's end-to-end tests: the real program (options, controller,
// services, script harness) with an application object of its own that plays the game's part.
// Its scene logs the touches it gets; typed text of the form "<request> key=value ..." is sent
// over the bridge as that request, and every answer named "onBuyed" is logged with its values.
#include "CCArray.h"
#include "CCCallFunc.h"
#include "CCCommon.h"
#include "CCDevice.h"
#include "CCDictionary.h"
#include "CCDirector.h"
#include "CCEGLView.h"
#include "CCIMEDelegate.h"
#include "CCIMEDispatcher.h"
#include "CCLayer.h"
#include "CCLayerColor.h"
#include "CCScene.h"
#include "CCString.h"
#include "CCTouch.h"
#include "GameProgram.h"
#include "NDKHelper.h"

#include <memory>
#include <sstream>
#include <string>

namespace {

using namespace engine;

// Both the touch target and the receiver of typed text. It logs touches and tilts, turns typed
// text into a bridge request, and logs the answers that come back over the bridge.
class ProbeLayer : public CCLayer, public CCIMEDelegate {
public:
    // The result of init is not checked. The layer is autoreleased, so whoever keeps it, here the
    // scene it is added to, must retain it.
    static ProbeLayer* create() {
        auto* layer = new ProbeLayer();
        layer->init();
        layer->autorelease();
        return layer;
    }
    bool init() override {
        if (!CCLayer::init()) {
            return false;
        }
        // One-by-one mode gives each callback a single CCTouch. The ended callback only comes for
        // touches that ccTouchBegan claimed.
        setTouchMode(kCCTouchesOneByOne);
        setTouchEnabled(true);
        // Without this, didAccelerate would never be called.
        setAccelerometerEnabled(true);
        return true;
    }
    // Two registrations happen here, and each has an undo in onExit. Attaching to the IME is what
    // routes typed text to insertText. Both answer names go to onAnswer under the group "probe",
    // so both log the same "onBuyed" line.
    void onEnter() override {
        CCLayer::onEnter();
        CCIMEDispatcher::sharedDispatcher()->addDelegate(this);
        CCIMEDispatcher::sharedDispatcher()->attachDelegateWithIME(this);
        NDKHelper::addCallback("probe", "onBuyed", callfuncND_selector(ProbeLayer::onAnswer), this);
        NDKHelper::addCallback("probe", "onBuyedAgain", callfuncND_selector(ProbeLayer::onAnswer), this);
    }
    void onExit() override {
        // One call removes every callback in the group. The bridge is cleared before the layer
        // leaves the stage, so no answer reaches a layer that is gone.
        NDKHelper::removeCallbacksInGroup("probe");
        CCIMEDispatcher::sharedDispatcher()->removeDelegate(this);
        CCLayer::onExit();
    }

    // Returning true claims the touch, so its end is delivered to ccTouchEnded. The location is in
    // design points.
    bool ccTouchBegan(CCTouch* touch, CCEvent*) override {
        const CCPoint p = touch->getLocation();
        CCLog("probe: touch began at (%.1f, %.1f)", p.x, p.y);
        return true;
    }
    void ccTouchEnded(CCTouch* touch, CCEvent*) override {
        const CCPoint p = touch->getLocation();
        CCLog("probe: touch ended at (%.1f, %.1f)", p.x, p.y);
    }
    // The three values are printed with two decimals.
    void didAccelerate(CCAcceleration* a) override {
        CCLog("probe: acceleration (%.2f, %.2f, %.2f)", a->x, a->y, a->z);
    }

    // "<request> key=value ...": the request with a dictionary of its values.
    void insertText(const char* text, int length) override {
        // The text comes with a length and may not end in a zero, so it is copied by that length.
        // For example, "buy index=2 orderId=o-1" sends "buy" with {index: "2", orderId: "o-1"}.
        // Words without '=' are dropped. The text is split at its first '=', so "a=b=c" gives key
        // "a" and value "b=c". Empty text still sends a request, with an empty name.
        std::istringstream words(std::string(text, static_cast<size_t>(length)));
        std::string method;
        words >> method;
        CCDictionary* params = CCDictionary::create();
        std::string pair;
        while (words >> pair) {
            const size_t equals = pair.find('=');
            if (equals != std::string::npos) {
                params->setObject(CCString::create(pair.substr(equals + 1)), pair.substr(0, equals));
            }
        }
        CCLog("probe: sending %s", method.c_str());
        NDKHelper::sendMessage(method, params);
    }

    // The bridge hands its answer as an opaque pointer, which is read as a dictionary. A null
    // answer prints "(none)" for every value.
    void onAnswer(CCNode*, void* data) {
        auto* answer = static_cast<CCDictionary*>(data);
        auto text = [answer](const char* key) {
            const CCString* value = answer != nullptr ? answer->valueForKey(key) : nullptr;
            return value != nullptr ? std::string(value->getCString()) : std::string("(none)");
        };
        CCLog("probe: onBuyed success=%s index=%s orderId=%s", text("success").c_str(), text("index").c_str(),
              text("orderId").c_str());
    }
};

class ProbeDelegate : public CCApplication {
public:
    bool applicationDidFinishLaunching() override {
        CCDirector* director = CCDirector::sharedDirector();
        CCEGLView* view = CCEGLView::sharedOpenGLView();
        director->setOpenGLView(view);
        // With a fixed width the scene is always 320 design points wide. The visible height
        // follows the window's shape.
        view->setDesignResolutionSize(320, 480, kResolutionFixedWidth);
        // The flat projection: touch points convert to the scene's points exactly.
        director->setProjection(kCCDirectorProjection2D);
        // The scale comes from the device profile, so pictures are picked for the simulated
        // device's pixel density.
        director->setContentScaleFactor(CCDevice::getProfile().scale);
        director->setAnimationInterval(1.0 / 60);
        CCScene* scene = CCScene::create();
        // Children are drawn in the order they are added, so the solid background sits under the
        // probe layer.
        scene->addChild(CCLayerColor::createWithColor(ccc4(30, 90, 60, 255)));
        scene->addChild(ProbeLayer::create());
        director->runWithScene(scene);
        CCLog("probe: launched");
        return true;
    }
    // Stopping animation halts frames while the program is in the background. The matching start
    // below resumes them.
    void applicationDidEnterBackground() override {
        CCDirector::sharedDirector()->stopAnimation();
        CCLog("probe: entered the background");
    }
    void applicationWillEnterForeground() override {
        CCDirector::sharedDirector()->startAnimation();
        CCLog("probe: will enter the foreground");
    }
};

}  // namespace

// GameProgram runs the real program's start-up and only asks this factory for the application
// object.
int main(int argc, char** argv) {
    return GameProgram::main(argc, argv, [] { return std::make_unique<ProbeDelegate>(); });
}

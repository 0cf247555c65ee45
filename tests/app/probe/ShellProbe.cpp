// A game program for the shell's end-to-end tests: the real program (options, controller,
// services, script harness) with an application object of its own that plays the game's part.
// Its scene logs the touches it gets; typed text of the form "<request> key=value ..." is sent
// over the bridge as that request, and every answer named "onBuyed" is logged with its values.
// Typing "editbox max=N" opens an edit box limited to N characters (no limit without max) whose
// calls are logged; once it closes, typing goes to the scene again.
#include "CCArray.h"
#include "CCCallFunc.h"
#include "CCCommon.h"
#include "CCDictionary.h"
#include "CCDirector.h"
#include "CCIMEDelegate.h"
#include "CCIMEDispatcher.h"
#include "CCLayer.h"
#include "CCLayerColor.h"
#include "CCScene.h"
#include "CCString.h"
#include "CCTouch.h"
#include "EditBoxImplLinux.h"
#include "GameProgram.h"
#include "HostLog.h"
#include "NDKHelper.h"
#include "StandInDelegate.h"
#include "ccMacros.h"

#include <functional>
#include <memory>
#include <sstream>
#include <string>

namespace {

using namespace engine;

// An engine-side edit box as a game would have one, logging what its platform side tells it.
class ProbeEditBox : public EditBoxImplLinux::Box {
public:
    ProbeEditBox(int maxLength, std::function<void()> onEnd) : m_maxLength(maxLength), m_onEnd(std::move(onEnd)) {}
    int getMaxLength() const override { return m_maxLength; }
    void setText(const std::string& text) override { m_text = text; }
    void endEditing() override {
        CCLog("probe: edit box ended with \"%s\"", m_text.c_str());
        m_onEnd();
    }
    void editBoxEditingDidBegin() override { CCLog("probe: edit box began"); }
    void editBoxTextChanged(const std::string& text) override { CCLog("probe: edit box text \"%s\"", text.c_str()); }
    void editBoxReturn() override { CCLog("probe: edit box return"); }

private:
    int m_maxLength;
    std::string m_text;
    std::function<void()> m_onEnd;
};

class ProbeLayer : public CCLayer, public CCIMEDelegate {
public:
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
        setTouchMode(kCCTouchesOneByOne);
        setTouchEnabled(true);
        setAccelerometerEnabled(true);
        return true;
    }
    void onEnter() override {
        CCLayer::onEnter();
        CCIMEDispatcher::sharedDispatcher()->addDelegate(this);
        CCIMEDispatcher::sharedDispatcher()->attachDelegateWithIME(this);
        NDKHelper::addCallback("probe", "onBuyed", callfuncND_selector(ProbeLayer::onAnswer), this);
        NDKHelper::addCallback("probe", "onBuyedAgain", callfuncND_selector(ProbeLayer::onAnswer), this);
    }
    void onExit() override {
        m_editBoxImpl.reset();
        m_editBox.reset();
        NDKHelper::removeCallbacksInGroup("probe");
        CCIMEDispatcher::sharedDispatcher()->removeDelegate(this);
        CCLayer::onExit();
    }

    bool ccTouchBegan(CCTouch* touch, CCEvent*) override {
        const CCPoint p = touch->getLocation();
        CCLog("probe: touch began at (%.1f, %.1f)", p.x, p.y);
        return true;
    }
    void ccTouchEnded(CCTouch* touch, CCEvent*) override {
        const CCPoint p = touch->getLocation();
        CCLog("probe: touch ended at (%.1f, %.1f)", p.x, p.y);
    }
    void didAccelerate(CCAcceleration* a) override {
        CCLog("probe: acceleration (%.2f, %.2f, %.2f)", a->x, a->y, a->z);
    }

    // "<request> key=value ...": the request with a dictionary of its values.
    void insertText(const char* text, int length) override {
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
        if (method == "editbox") {
            openEditBox(params);
            return;
        }
        CCLog("probe: sending %s", host::escapeLogText(method).c_str());
        NDKHelper::sendMessage(method, params);
    }

    // An edit box over the middle of the screen, its field taking the keyboard.
    void openEditBox(CCDictionary* params) {
        const CCString* max = params->valueForKey("max");
        const int maxLength = max != nullptr && max->length() > 0 ? max->intValue() : -1;
        m_editBox = std::make_unique<ProbeEditBox>(maxLength, [this] {
            // Typing comes back to the scene once the box has closed.
            CCIMEDispatcher::sharedDispatcher()->addDelegate(this);
            CCIMEDispatcher::sharedDispatcher()->attachDelegateWithIME(this);
        });
        m_editBoxImpl = EditBoxImplLinux::initWithFrame(CCRect(20, 200, 280, 40), m_editBox.get());
        CCLog("probe: edit box opened, at most %d", maxLength);
        m_editBoxImpl->openKeyboard();
    }

    // One line for each answer: the message's own, or each of the kept transactions the store
    // hands over together (a list under "answers").
    void onAnswer(CCNode*, void* data) {
        auto* message = static_cast<CCDictionary*>(data);
        auto* list = message != nullptr ? dynamic_cast<CCArray*>(message->objectForKey("answers")) : nullptr;
        if (list == nullptr) {
            logAnswer(message);
            return;
        }
        CCObject* answer = nullptr;
        CCARRAY_FOREACH(list, answer) {
            logAnswer(dynamic_cast<CCDictionary*>(answer));
        }
    }
    static void logAnswer(CCDictionary* answer) {
        auto text = [answer](const char* key) {
            const CCString* value = answer != nullptr ? answer->valueForKey(key) : nullptr;
            return value != nullptr ? std::string(value->getCString()) : std::string("(none)");
        };
        CCLog("probe: onBuyed success=%s index=%s orderId=%s", text("success").c_str(), text("index").c_str(),
              text("orderId").c_str());
    }

private:
    std::unique_ptr<ProbeEditBox> m_editBox;
    std::unique_ptr<EditBoxImplLinux> m_editBoxImpl;  // declared after the box it points to
};

// The stand-in's director set-up and frame loop, with the probe's scene.
class ProbeDelegate : public StandInDelegate {
public:
    bool applicationDidFinishLaunching() override {
        CCDirector* director = setUpDirector();
        CCScene* scene = CCScene::create();
        scene->addChild(CCLayerColor::createWithColor(ccc4(30, 90, 60, 255)));
        scene->addChild(ProbeLayer::create());
        director->runWithScene(scene);
        CCLog("probe: launched");
        return true;
    }
    void applicationDidEnterBackground() override {
        StandInDelegate::applicationDidEnterBackground();
        CCLog("probe: entered the background");
    }
    void applicationWillEnterForeground() override {
        StandInDelegate::applicationWillEnterForeground();
        CCLog("probe: will enter the foreground");
    }
};

}  // namespace

int main(int argc, char** argv) {
    return GameProgram::main(argc, argv, [] { return std::make_unique<ProbeDelegate>(); });
}

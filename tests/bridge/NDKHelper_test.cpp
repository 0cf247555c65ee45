// Both ends of the message bridge: requests reaching the receiver's handler as a dictionary,
// answers delivered on a later frame to the first callback of their name, the callback list's
// removals, and the conversions between engine containers and JSON.
#include "NDKHelper.h"

#include "CCArray.h"
#include "CCDictionary.h"
#include "CCDirector.h"
#include "CCNode.h"
#include "CCPoolManager.h"
#include "CCScheduler.h"
#include "CCString.h"
#include "HostObject.h"
#include "LinuxNDKHelper.h"
#include "LogCapture.h"
#include "ccMacros.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <map>
#include <string>
#include <vector>

using namespace engine;

namespace {

std::string compact(json_t* value) {
    if (value == nullptr) return "none";
    char* text = json_dumps(value, JSON_COMPACT | JSON_SORT_KEYS | JSON_ENCODE_ANY);
    std::string result = text;
    std::free(text);
    return result;
}

// The platform receiver: records what each handler gets.
class Receiver : public host::HostObject {
public:
    Receiver() : HostObject("AppController") {
        for (const char* selector : {"startBuy:", "startShare:", "startFeedback:"}) {
            addMethod(selector, [this, selector](json_t* params) -> json_t* {
                calls.push_back(std::string(selector) + " " + compact(params));
                return nullptr;
            });
        }
    }
    std::vector<std::string> calls;
};

// A game screen receiving answers.
class Screen : public CCNode {
public:
    explicit Screen(std::string tag) : tag_(std::move(tag)) {}
    void onAnswer(CCNode* node, void* data) {
        std::string text = tag_ + (node == this ? "" : " (other node)");
        if (auto* dict = static_cast<CCDictionary*>(data)) {
            CCDictElement* element = nullptr;
            CCDICT_FOREACH(dict, element) {
                text += std::string(" ") + element->getStrKey() + "=" +
                        static_cast<CCString*>(element->getObject())->getCString();
            }
        } else {
            text += " null";
        }
        received->push_back(text);
    }
    std::vector<std::string>* received = nullptr;

private:
    std::string tag_;
};

// A receiver made before main, as a file-scope object of a game source is: it is destroyed after
// the callback list, which the bridge makes at its first use.
class LongLivedTarget : public CCObject {
public:
    void onAnswer(CCNode*, void*) {}
};
LongLivedTarget g_longLivedTarget;

class NDKHelperTest : public ::testing::Test {
protected:
    void SetUp() override {
        director = CCDirector::sharedDirector();
        LinuxNDKHelper::SetNDKReciever(&receiver);
    }
    void TearDown() override {
        LinuxNDKHelper::SetNDKReciever(nullptr);
        while (!NDKHelper::callbacks().empty()) NDKHelper::removeCallbackAtIndex(0);
        frame();
        for (Screen* s : screens) {
            s->onExit();
            s->release();
        }
        director->purgeDirector();
        CCPoolManager::sharedPoolManager()->pop();
    }

    Screen* screen(const std::string& tag) {
        auto* s = new Screen(tag);
        s->init();
        s->received = &received;
        s->onEnter();
        screens.push_back(s);
        return s;
    }
    // One frame: the action manager steps, then the pool is drained as at the end of a frame.
    void frame() {
        director->getScheduler()->update(1.0f / 60);
        CCPoolManager::sharedPoolManager()->pop();
    }

    CCDirector* director = nullptr;
    Receiver receiver;
    std::vector<Screen*> screens;
    std::vector<std::string> received;
};

TEST_F(NDKHelperTest, RequestsReachTheHandlerOfTheirName) {
    CCDictionary* params = CCDictionary::create();
    params->setObject(CCString::create("onBuyed"), "to_be_called");
    params->setObject(CCString::create("2"), "index");
    params->setObject(CCString::create("分享"), "content");
    NDKHelper::sendMessage("startBuy", params);
    NDKHelper::sendMessage("startFeedback", nullptr);
    NDKHelper::sendMessage("", params);
    CCPoolManager::sharedPoolManager()->pop();

    EXPECT_EQ(receiver.calls,
              (std::vector<std::string>{"startBuy: {\"content\":\"分享\",\"index\":\"2\",\"to_be_called\":\"onBuyed\"}",
                                        "startFeedback: {}"}));
}

TEST_F(NDKHelperTest, UnknownRequestsAndNoReceiverAreDropped) {
    test::LogCapture log;
    NDKHelper::sendMessage("startNothing", nullptr);
    EXPECT_TRUE(log.contains("Reciever won't respond to selector : startNothing:")) << log.joined();
    LinuxNDKHelper::SetNDKReciever(nullptr);
    NDKHelper::sendMessage("startFeedback", nullptr);
    EXPECT_TRUE(receiver.calls.empty());
}

TEST_F(NDKHelperTest, AnswersArriveOnTheNextFrameAsText) {
    Screen* shop = screen("shop");
    NDKHelper::addCallback("GetCoinsLayoutSelectors", "onBuyed", callfuncND_selector(Screen::onAnswer), shop);
    json_t* answer = json_pack("{s:b, s:s, s:s}", "success", 1, "index", "2", "orderId", "x");
    LinuxNDKHelper::SendMessage("onBuyed", answer);
    json_decref(answer);
    EXPECT_TRUE(received.empty());  // never inside the send
    frame();
    ASSERT_EQ(received.size(), 1u);
    EXPECT_EQ(received[0], "shop success=1 index=2 orderId=x");
    frame();
    EXPECT_EQ(received.size(), 1u);

    LinuxNDKHelper::SendMessage("onBuyed", nullptr);
    frame();
    EXPECT_EQ(received.back(), "shop null");
}

TEST_F(NDKHelperTest, OnlyTheFirstRecordOfANameReceives) {
    Screen* a = screen("a");
    Screen* b = screen("b");
    NDKHelper::addCallback("g", "onShared", callfuncND_selector(Screen::onAnswer), a);
    NDKHelper::addCallback("g", "onShared", callfuncND_selector(Screen::onAnswer), b);
    LinuxNDKHelper::SendMessage("onShared", nullptr);
    LinuxNDKHelper::SendMessage("onShared", nullptr);
    LinuxNDKHelper::SendMessage("onNobody", nullptr);
    frame();
    EXPECT_EQ(received, (std::vector<std::string>{"a null", "a null"}));
}

TEST_F(NDKHelperTest, GroupRemovalKeepsTheOthers) {
    Screen* a = screen("a");
    NDKHelper::addCallback("g1", "A", callfuncND_selector(Screen::onAnswer), a);
    NDKHelper::addCallback("g2", "B", callfuncND_selector(Screen::onAnswer), a);
    NDKHelper::addCallback("g1", "C", callfuncND_selector(Screen::onAnswer), a);
    NDKHelper::addCallback("g3", "D", callfuncND_selector(Screen::onAnswer), a);
    NDKHelper::addCallback("g1", "E", callfuncND_selector(Screen::onAnswer), a);
    NDKHelper::removeCallbacksInGroup("g1");
    std::vector<std::string> names;
    for (const NDKCallback& c : NDKHelper::callbacks()) names.push_back(c.getName());
    EXPECT_EQ(names, (std::vector<std::string>{"D", "B"}));  // the last record fills each freed place

    test::LogCapture log;
    NDKHelper::removeCallbackAtIndex(2);
    NDKHelper::removeCallbackAtIndex(-1);
    EXPECT_EQ(NDKHelper::callbacks().size(), 2u);
    EXPECT_TRUE(log.contains("index 2 is outside the 2 callbacks")) << log.joined();
    NDKHelper::removeCallbackAtIndex(0);
    EXPECT_EQ(NDKHelper::callbacks().front().getName(), "B");
}

TEST_F(NDKHelperTest, ADestroyedTargetTakesItsCallbacksWithIt) {
    Screen* gone = screen("gone");
    Screen* kept = screen("kept");
    NDKHelper::addCallback("g", "onBuyed", callfuncND_selector(Screen::onAnswer), gone);
    NDKHelper::addCallback("g", "onBuyed", callfuncND_selector(Screen::onAnswer), kept);
    screens.erase(screens.begin());
    gone->onExit();
    gone->release();
    ASSERT_EQ(NDKHelper::callbacks().size(), 1u);
    LinuxNDKHelper::SendMessage("onBuyed", nullptr);
    frame();
    EXPECT_EQ(received, (std::vector<std::string>{"kept null"}));
}

// The platform hears that an answer was taken only after the game's callback has returned, and
// never for an answer that was dropped, so it can keep what was not delivered.
TEST_F(NDKHelperTest, TheSenderHearsOfADeliveryOnlyOnceTheCallbackHasRun) {
    NDKHelper::addCallback("g", "onBuyed", callfuncND_selector(Screen::onAnswer), screen("shop"));
    int delivered = 0;
    size_t receivedWhenDelivered = 0;
    EXPECT_TRUE(LinuxNDKHelper::SendMessage("onBuyed", nullptr, [&] {
        ++delivered;
        receivedWhenDelivered = received.size();
    }));
    EXPECT_EQ(delivered, 0);
    frame();
    EXPECT_EQ(delivered, 1);
    EXPECT_EQ(receivedWhenDelivered, 1u);
    frame();
    EXPECT_EQ(delivered, 1);

    // No receiver: dropped, and the sender is told so at once.
    EXPECT_FALSE(LinuxNDKHelper::SendMessage("onNobody", nullptr, [&] { ++delivered; }));
    // The receiver's node stopped before the answer's frame: never delivered.
    Screen* gone = screen("gone");
    NDKHelper::addCallback("g", "onGone", callfuncND_selector(Screen::onAnswer), gone);
    EXPECT_TRUE(LinuxNDKHelper::SendMessage("onGone", nullptr, [&] { ++delivered; }));
    screens.pop_back();
    gone->onExit();
    gone->cleanup();
    gone->release();
    frame();
    EXPECT_EQ(delivered, 1);
    EXPECT_EQ(received.size(), 1u);
}

// The program ends with a callback still registered for an object that outlives the bridge's own
// statics: destroying that object at exit must not reach into a callback list already gone.
TEST_F(NDKHelperTest, AnExitWithACallbackLeftForAStaticTargetIsClean) {
    EXPECT_EXIT(
        {
            NDKHelper::addCallback("exit", "onBuyed", callfuncND_selector(LongLivedTarget::onAnswer),
                                   &g_longLivedTarget);
            std::exit(0);
        },
        ::testing::ExitedWithCode(0), "");
}

TEST_F(NDKHelperTest, JsonToObjectWritesNumbersAsText) {
    const std::vector<std::pair<const char*, const char*>> cases = {{"true", "1"},
                                                                    {"false", "0"},
                                                                    {"7", "7"},
                                                                    {"3.5", "3.5"},
                                                                    {"1234567.0", "1.23457e+06"},
                                                                    {"-9007199254740993", "-9007199254740993"},
                                                                    {"\"x\"", "x"}};
    for (const auto& [json, text] : cases) {
        json_error_t error;
        json_t* value = json_loads(json, JSON_DECODE_ANY, &error);
        CCObject* obj = NDKHelper::jsonToObject(value);
        auto* str = dynamic_cast<CCString*>(obj);
        ASSERT_NE(str, nullptr) << json;
        EXPECT_STREQ(str->getCString(), text) << json;
        obj->release();
        json_decref(value);
    }
    json_t* nested = json_loads(R"({"a": [1, null, {"b": false}], "n": null})", 0, nullptr);
    auto* dict = dynamic_cast<CCDictionary*>(NDKHelper::jsonToObject(nested));
    ASSERT_NE(dict, nullptr);
    EXPECT_EQ(dict->count(), 1u);  // null members are left out
    auto* array = dynamic_cast<CCArray*>(dict->objectForKey("a"));
    ASSERT_NE(array, nullptr);
    EXPECT_EQ(array->count(), 2u);
    // Back to JSON: strings only, boxed numbers left out.
    json_t* back = NDKHelper::objectToJson(dict);
    EXPECT_EQ(compact(back), "{\"a\":[\"1\",{\"b\":\"0\"}]}");
    json_decref(back);
    dict->release();
    json_decref(nested);
    EXPECT_EQ(NDKHelper::objectToJson(nullptr), nullptr);
    EXPECT_EQ(NDKHelper::jsonToObject(nullptr), nullptr);
}

}  // namespace

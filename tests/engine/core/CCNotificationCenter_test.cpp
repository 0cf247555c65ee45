// The notification centre's registry of observers and its postings.
#include "CCNotificationCenter.h"

#include "CCArray.h"
#include "EngineWorld.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace engine {
namespace {

class Listener : public CCObject {
public:
    void onForeground(CCObject*) {}
    void onOther(CCObject*) {}
};

const NotificationHandler kForeground = static_cast<NotificationHandler>(&Listener::onForeground);
const NotificationHandler kOther = static_cast<NotificationHandler>(&Listener::onOther);

class NotificationCenterTest : public test::EngineWorld {
protected:
    void SetUp() override {
        EngineWorld::SetUp();
        // The registry alone: the view's statistics labels would register observers of their own.
        startWithoutView();
        listener = new Listener();
        other = new Listener();
        center = CCNotificationCenter::sharedNotificationCenter();
    }
    void TearDown() override {
        listener->release();
        other->release();
        EngineWorld::TearDown();  // purges the centre with its observers
    }
    unsigned int observerCount() { return center->getObservers()->count(); }

    CCNotificationCenter* center = nullptr;
    Listener* listener = nullptr;
    Listener* other = nullptr;
};

TEST_F(NotificationCenterTest, SameTargetAndNameKeepsTheFirstObserver) {
    center->addObserver(listener, kForeground, "event_come_to_foreground", nullptr);
    center->addObserver(listener, kOther, "event_come_to_foreground", other);
    EXPECT_EQ(observerCount(), 1u);
    auto* observer = static_cast<CCNotificationObserver*>(center->getObservers()->objectAtIndex(0));
    EXPECT_EQ(observer->getSelector(), kForeground);
    EXPECT_EQ(observer->getObject(), nullptr);
    EXPECT_EQ(observer->getTarget(), listener);
    EXPECT_EQ(observer->getHandler(), 0);
    // The centre neither retains the target nor the object.
    EXPECT_EQ(listener->retainCount(), 1u);
}

TEST_F(NotificationCenterTest, NamesAreComparedByText) {
    char name[] = "event_come_to_foreground";
    center->addObserver(listener, kForeground, name, nullptr);
    name[0] = 'E';  // the observer keeps its own copy
    EXPECT_TRUE(center->observerExisted(listener, "event_come_to_foreground"));
    EXPECT_FALSE(center->observerExisted(listener, name));
    EXPECT_FALSE(center->observerExisted(other, "event_come_to_foreground"));
}

TEST_F(NotificationCenterTest, TwoNamesGiveTwoObserversRemovedOneByOne) {
    center->addObserver(listener, kForeground, "a", nullptr);
    center->addObserver(listener, kForeground, "b", nullptr);
    center->addObserver(other, kForeground, "a", nullptr);
    EXPECT_EQ(observerCount(), 3u);

    center->removeObserver(listener, "a");
    EXPECT_FALSE(center->observerExisted(listener, "a"));
    EXPECT_TRUE(center->observerExisted(listener, "b"));
    EXPECT_TRUE(center->observerExisted(other, "a"));

    // Never added: nothing changes.
    center->removeObserver(listener, "c");
    center->removeObserver(nullptr, "b");
    EXPECT_EQ(observerCount(), 2u);
}

// An observer that notes each call, and may act on the centre from inside its handler.
class Recorder : public CCObject {
public:
    Recorder(std::vector<std::string>& calls, const char* name) : calls_(calls), name_(name) {}
    void onPost(CCObject* object) {
        calls_.push_back(name_ + (object != nullptr ? " with object" : ""));
        if (during) during();
    }
    std::function<void()> during;

private:
    std::vector<std::string>& calls_;
    std::string name_;
};

const NotificationHandler kPost = static_cast<NotificationHandler>(&Recorder::onPost);

TEST_F(NotificationCenterTest, PostingCallsTheObserversOfTheNameAndObjectInOrder) {
    std::vector<std::string> calls;
    Recorder first(calls, "first");
    Recorder second(calls, "second");
    Recorder third(calls, "third");
    center->addObserver(&first, kPost, "coins", nullptr);
    center->addObserver(&second, kPost, "coins", listener);  // waits for this object only
    center->addObserver(&third, kPost, "other", nullptr);
    const struct {
        const char* name;
        CCObject* object;
        std::vector<std::string> called;
    } cases[] = {
        {"coins", nullptr, {"first"}},
        {"coins", listener, {"first with object", "second with object"}},
        {"coins", other, {"first with object"}},
        {"other", nullptr, {"third"}},
        {"nobody", nullptr, {}},
        {nullptr, nullptr, {}},
    };
    for (const auto& c : cases) {
        calls.clear();
        center->postNotification(c.name, c.object);
        EXPECT_EQ(calls, c.called) << (c.name != nullptr ? c.name : "null");
    }
    center->removeObserver(&first, "coins");
    center->removeObserver(&second, "coins");
    center->removeObserver(&third, "other");
}

// A handler may change the observers while a posting goes on: one it removes is not called (its
// target may be gone), one it adds is called from the next posting on, and removing its own
// observer does not cut the posting short.
TEST_F(NotificationCenterTest, AHandlerMayAddAndRemoveObserversDuringAPosting) {
    std::vector<std::string> calls;
    Recorder first(calls, "first");
    Recorder* second = new Recorder(calls, "second");
    Recorder third(calls, "third");
    Recorder late(calls, "late");
    first.during = [&] {
        center->removeObserver(&first, "coins");
        center->removeObserver(second, "coins");
        second->release();
        second = nullptr;
        center->addObserver(&late, kPost, "coins", nullptr);
    };
    center->addObserver(&first, kPost, "coins", nullptr);
    center->addObserver(second, kPost, "coins", nullptr);
    center->addObserver(&third, kPost, "coins", nullptr);
    center->postNotification("coins", nullptr);
    EXPECT_EQ(calls, (std::vector<std::string>{"first", "third"}));
    calls.clear();
    center->postNotification("coins", nullptr);
    EXPECT_EQ(calls, (std::vector<std::string>{"third", "late"}));
    center->removeObserver(&third, "coins");
    center->removeObserver(&late, "coins");
}

TEST_F(NotificationCenterTest, PurgeMakesAFreshCentre) {
    center->addObserver(listener, kForeground, "a", nullptr);
    CCNotificationCenter::purgeNotificationCenter();
    center = CCNotificationCenter::sharedNotificationCenter();
    EXPECT_FALSE(center->observerExisted(listener, "a"));
    EXPECT_EQ(observerCount(), 0u);
}

}  // namespace
}  // namespace engine

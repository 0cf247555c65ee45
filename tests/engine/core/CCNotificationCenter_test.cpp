// The notification centre's registry of observers.
#include "CCNotificationCenter.h"

#include "CCArray.h"
#include "EngineWorld.h"

#include <gtest/gtest.h>

namespace engine {
namespace {

// The handler bodies are empty; only their member pointers serve, as selectors.
class Listener : public CCObject {
public:
    void onForeground(CCObject*) {}
    void onOther(CCObject*) {}
};

// Cast once here so they compare equal to what getSelector returns.
const NotificationHandler kForeground = static_cast<NotificationHandler>(&Listener::onForeground);
const NotificationHandler kOther = static_cast<NotificationHandler>(&Listener::onOther);

class NotificationCenterTest : public test::EngineWorld {
protected:
    void SetUp() override {
        EngineWorld::SetUp();
        // The registry alone: the view's statistics labels would register observers of their own.
        startWithoutView();
        // Each listener is made with new; TearDown releases these references.
        listener = new Listener();
        other = new Listener();
        center = CCNotificationCenter::sharedNotificationCenter();
    }
    void TearDown() override {
        listener->release();
        other->release();
        EngineWorld::TearDown();  // purges the centre with its observers
    }
    // Counts the entries in the centre's observer array.
    unsigned int observerCount() { return center->getObservers()->count(); }

    CCNotificationCenter* center = nullptr;
    Listener* listener = nullptr;
    Listener* other = nullptr;
};

// The second add has the same target and name but a different selector and object. It is dropped,
// and the first observer's fields survive unchanged.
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

// Lookups match on the target and the name's text. Changing the caller's buffer after the add does
// not change the stored name.
TEST_F(NotificationCenterTest, NamesAreComparedByText) {
    char name[] = "event_come_to_foreground";
    center->addObserver(listener, kForeground, name, nullptr);
    name[0] = 'E';  // the observer keeps its own copy
    EXPECT_TRUE(center->observerExisted(listener, "event_come_to_foreground"));
    EXPECT_FALSE(center->observerExisted(listener, name));
    EXPECT_FALSE(center->observerExisted(other, "event_come_to_foreground"));
}

// Three observers: one target under two names, and a second target under one of those names.
// Removal takes only the exact target and name pair.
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
    // A null target matches nothing, so the count stays 2.
    center->removeObserver(nullptr, "b");
    EXPECT_EQ(observerCount(), 2u);
}

// After a purge, sharedNotificationCenter returns a centre with an empty registry. center is
// fetched again before use.
TEST_F(NotificationCenterTest, PurgeMakesAFreshCentre) {
    center->addObserver(listener, kForeground, "a", nullptr);
    CCNotificationCenter::purgeNotificationCenter();
    center = CCNotificationCenter::sharedNotificationCenter();
    EXPECT_FALSE(center->observerExisted(listener, "a"));
    EXPECT_EQ(observerCount(), 0u);
}

}  // namespace
}  // namespace engine

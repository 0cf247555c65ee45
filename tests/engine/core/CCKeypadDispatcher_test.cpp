// The keypad delegate list and the text-input dispatcher's forwarding.
#include "CCKeypadDispatcher.h"

#include "CCArray.h"
#include "CCIMEDelegate.h"
#include "CCIMEDispatcher.h"
#include "CCKeypadDelegate.h"
#include "CCKeypadHandler.h"
#include "CCPoolManager.h"
#include "EngineWorld.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace engine {
namespace {

class KeyLayer : public CCObject, public CCKeypadDelegate {};

class KeypadDispatcherTest : public test::EngineWorld {};

TEST_F(KeypadDispatcherTest, DelegateAddedTwiceHasTwoHandlersRemovedFirstFirst) {
    CCKeypadDispatcher* dispatcher = director->getKeypadDispatcher();
    auto* layer = new KeyLayer();
    auto* other = new KeyLayer();

    dispatcher->addDelegate(layer);
    EXPECT_EQ(dispatcher->getDelegates()->count(), 1u);
    dispatcher->addDelegate(other);
    // Adding the same delegate again is not deduplicated: it gets a second handler at the end of
    // the list, at index 2.
    dispatcher->addDelegate(layer);
    ASSERT_EQ(dispatcher->getDelegates()->count(), 3u);
    auto* lastHandler = dispatcher->getDelegates()->objectAtIndex(2);

    // Removal takes the earliest handler for the delegate, so other slides to index 0 and the
    // later handler for layer, captured above, moves to index 1.
    dispatcher->removeDelegate(layer);
    ASSERT_EQ(dispatcher->getDelegates()->count(), 2u);
    EXPECT_EQ(static_cast<CCKeypadHandler*>(dispatcher->getDelegates()->objectAtIndex(0))->getDelegate(),
              static_cast<CCKeypadDelegate*>(other));
    EXPECT_EQ(dispatcher->getDelegates()->objectAtIndex(1), lastHandler);

    dispatcher->removeDelegate(layer);
    dispatcher->removeDelegate(other);
    // A null delegate is ignored on both removal and addition, so the list ends empty.
    dispatcher->removeDelegate(nullptr);
    dispatcher->addDelegate(nullptr);
    EXPECT_EQ(dispatcher->getDelegates()->count(), 0u);

    // Handlers are autoreleased; once drained only the test's references are left.
    CCPoolManager::sharedPoolManager()->pop();
    // Only the test's own reference remains, so each removed handler gave up its retain on the
    // delegate once the pool was drained.
    EXPECT_EQ(layer->retainCount(), 1u);
    layer->release();
    other->release();
}

// A layer that records its keys and can change the registrations while a key is dispatched.
class RecordingKeyLayer : public CCObject, public CCKeypadDelegate {
public:
    // log_ refers to the test's vector, so the layer must not be used after that vector is gone.
    RecordingKeyLayer(std::vector<std::string>& log, std::string name) : log_(log), name_(std::move(name)) {}
    void keyBackClicked() override {
        log_.push_back(name_ + ":back");
        // onBack lets a test change the registrations from inside the dispatch loop; an empty
        // function does nothing.
        if (onBack) {
            onBack();
        }
    }
    void keyMenuClicked() override { log_.push_back(name_ + ":menu"); }
    std::function<void()> onBack;

private:
    std::vector<std::string>& log_;
    std::string name_;
};

TEST_F(KeypadDispatcherTest, KeysReachEveryDelegateAndChangesWaitForTheEndOfTheDispatch) {
    CCKeypadDispatcher* dispatcher = director->getKeypadDispatcher();
    std::vector<std::string> log;
    // With no handlers registered, the dispatch reports false.
    EXPECT_FALSE(dispatcher->dispatchKeypadMSG(kTypeBackClicked)) << "nobody registered";

    auto* first = new RecordingKeyLayer(log, "first");
    auto* second = new RecordingKeyLayer(log, "second");
    auto* late = new RecordingKeyLayer(log, "late");
    dispatcher->addDelegate(first);
    dispatcher->addDelegate(second);
    // The first one leaves (as a scene replaced by its back key) and brings another in: the
    // second still hears this key, the newcomer only the next one.
    first->onBack = [&] {
        dispatcher->removeDelegate(first);
        dispatcher->addDelegate(late);
    };
    EXPECT_TRUE(dispatcher->dispatchKeypadMSG(kTypeBackClicked));
    EXPECT_EQ(log, (std::vector<std::string>{"first:back", "second:back"}));
    // The removal and the addition take effect only after the loop, which leaves second and late,
    // in that order.
    ASSERT_EQ(dispatcher->getDelegates()->count(), 2u);

    first->onBack = nullptr;
    log.clear();
    EXPECT_TRUE(dispatcher->dispatchKeypadMSG(kTypeMenuClicked));
    // late was appended after second, so it hears the menu key after second does.
    EXPECT_EQ(log, (std::vector<std::string>{"second:menu", "late:menu"}));

    dispatcher->removeDelegate(second);
    dispatcher->removeDelegate(late);
    CCPoolManager::sharedPoolManager()->pop();
    EXPECT_EQ(first->retainCount(), 1u) << "the handler removed after the dispatch let its delegate go";
    first->release();
    second->release();
    late->release();
}

class Field : public CCIMEDelegate {
public:
    // nLen is a byte count, so the string is built from exactly that many bytes rather than read
    // up to a terminator.
    void insertText(const char* text, int nLen) override { log.push_back("insert:" + std::string(text, nLen)); }
    void deleteBackward() override { log.push_back("delete"); }
    void keyboardWillShow(CCIMEKeyboardNotificationInfo& info) override {
        log.push_back("willShow:" + std::to_string(info.duration));
    }
    void keyboardDidShow(CCIMEKeyboardNotificationInfo&) override { log.push_back("didShow"); }
    void keyboardWillHide(CCIMEKeyboardNotificationInfo&) override { log.push_back("willHide"); }
    void keyboardDidHide(CCIMEKeyboardNotificationInfo&) override { log.push_back("didHide"); }

    std::vector<std::string> log;
};

TEST(IMEDispatcherTest, ReportsReachOnlyListedAndAttachedDelegates) {
    CCIMEDispatcher* ime = CCIMEDispatcher::sharedDispatcher();
    Field field;
    CCIMEKeyboardNotificationInfo info;
    info.duration = 0.25f;

    // Nothing listed or attached: every report ends without effect.
    ime->dispatchInsertText("a", 1);
    ime->dispatchDeleteBackward();
    ime->dispatchKeyboardWillShow(info);
    // Attaching fails for a delegate that was never listed with addDelegate.
    EXPECT_FALSE(ime->attachDelegateWithIME(&field));
    EXPECT_TRUE(field.log.empty());

    ime->addDelegate(&field);
    // Keyboard notices reach a listed delegate even before it is attached, which is why willShow
    // comes first in the log.
    ime->dispatchKeyboardWillShow(info);
    ime->dispatchInsertText("b", 1);  // listed but not attached
    ASSERT_TRUE(ime->attachDelegateWithIME(&field));
    // The é takes two bytes in UTF-8, so six bytes cover the whole word.
    ime->dispatchInsertText("héllo", 6);
    // Zero-length text and null text add no insert to the log.
    ime->dispatchInsertText("x", 0);
    ime->dispatchInsertText(nullptr, 3);
    ime->dispatchDeleteBackward();
    ime->dispatchKeyboardDidShow(info);
    ime->dispatchKeyboardWillHide(info);
    ime->dispatchKeyboardDidHide(info);
    EXPECT_EQ(field.log, (std::vector<std::string>{"willShow:0.250000", "insert:héllo", "delete", "didShow", "willHide",
                                                   "didHide"}));

    EXPECT_TRUE(ime->detachDelegateWithIME(&field));
    // The second detach returns false because the delegate is no longer attached.
    EXPECT_FALSE(ime->detachDelegateWithIME(&field));
    ime->removeDelegate(&field);
    // Once the field is removed from the list, not even keyboard notices reach it, so the log
    // stays at six entries.
    ime->dispatchKeyboardDidHide(info);
    EXPECT_EQ(field.log.size(), 6u);
}

}  // namespace
}  // namespace engine

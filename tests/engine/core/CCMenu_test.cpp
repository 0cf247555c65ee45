// Menus driven through the GL view's touch entry points and read back from the real driver: an
// item shows its selected image while pressed and is activated only when the touch ends on it.
#include "CCMenu.h"

#include "CCArray.h"
#include "CCMenuItemImage.h"
#include "CCTouchDispatcher.h"
#include "DrawFixture.h"

#include <functional>
#include <string>
#include <vector>

namespace engine {
namespace {

using test::Pixel;
using test::SolidNode;

// Each image is one solid colour, so reading a single pixel shows which image is drawn.
const Pixel kNormal = {255, 0, 0, 255};
const Pixel kSelected = {0, 255, 0, 255};
const Pixel kDisabled = {90, 90, 90, 255};

// Records which items were activated.
class Target : public CCObject {
public:
    // The sender is the activated item, and its tag identifies it: 1 for a, 2 for b.
    void onMenuClicked(CCObject* sender) { activated.push_back(static_cast<CCNode*>(sender)->getTag()); }
    std::vector<int> activated;
};

class MenuTest : public test::DrawFixture {
protected:
    void SetUp() override {
        DrawFixture::SetUp();
        // The test's retain keeps root alive until TearDown releases it. root is entered by hand
        // so the menu is running when touches arrive, and TearDown exits it before that release.
        root = CCNode::create();
        root->retain();
        // The menu's origin is the window centre (320, 480).
        a = item(1, CCPoint(0, 0));     // x 270 to 370, y 455 to 505
        b = item(2, CCPoint(0, -200));  // x 270 to 370, y 255 to 305
        menu = CCMenu::createWithItems(a, b, nullptr);
        root->addChild(menu);
        root->onEnter();
    }
    void TearDown() override {
        root->onExit();
        root->release();
        DrawFixture::TearDown();
    }

    // Builds an item with a 100 by 50 normal image and a 100 by 50 selected image that reports to
    // target under the given tag.
    CCMenuItemImage* item(int tag, CCPoint position) {
        CCMenuItemImage* it = CCMenuItemImage::create();
        it->setNormalImage(SolidNode::make(kNormal, CCSize(100, 50)));
        it->setSelectedImage(SolidNode::make(kSelected, CCSize(100, 50)));
        it->setTarget(&target, static_cast<MenuHandler>(&Target::onMenuClicked));
        it->setTag(tag);
        it->setPosition(position);
        return it;
    }

    // Touches in GL coordinates, sent through the view as the platform sends them (top-left origin).
    void touch(void (CCEGLViewProtocol::*entry)(int, int[], float[], float[]), float x, float y) {
        // Each call sends a single touch with id 0, so begin, move and end all act on the same
        // touch.
        int ids[1] = {0};
        float xs[1] = {x};
        // The view takes window coordinates from the top left, so the GL y is flipped against the
        // surface height.
        float ys[1] = {static_cast<float>(test::kSurfaceHeight) - y};
        (director->getOpenGLView()->*entry)(1, ids, xs, ys);
    }
    void begin(float x, float y) { touch(&CCEGLViewProtocol::handleTouchesBegin, x, y); }
    void move(float x, float y) { touch(&CCEGLViewProtocol::handleTouchesMove, x, y); }
    void end(float x, float y) { touch(&CCEGLViewProtocol::handleTouchesEnd, x, y); }

    Target target;
    CCNode* root = nullptr;
    CCMenu* menu = nullptr;
    CCMenuItemImage* a = nullptr;
    CCMenuItemImage* b = nullptr;
};

TEST_F(MenuTest, APressedItemShowsItsSelectedImageAndIsActivatedWhenTheTouchEndsOnIt) {
    // The menu fills the window, so its size equals the 640 by 960 surface.
    EXPECT_TRUE(menu->getContentSize().equals(CCSize(640, 960)));
    frame(root);
    EXPECT_TRUE(at(320, 480, kNormal));

    begin(320, 480);
    // Pressing inside a starts tracking and selects it at once, before any frame is drawn.
    EXPECT_EQ(menu->getState(), kCCMenuStateTrackingTouch);
    EXPECT_TRUE(a->isSelected());
    frame(root);
    test::saveScreenshot("menu_pressed");
    EXPECT_TRUE(at(320, 480, kSelected));
    EXPECT_TRUE(at(320, 280, kNormal));
    EXPECT_TRUE(target.activated.empty()) << "nothing happens before the finger lifts";

    // (365, 500) is still inside a's box of x 270 to 370 and y 455 to 505, so the lift counts as
    // being on the item.
    end(365, 500);
    EXPECT_EQ(target.activated, std::vector<int>{1});
    EXPECT_EQ(menu->getState(), kCCMenuStateWaiting);
    frame(root);
    EXPECT_TRUE(at(320, 480, kNormal));
}

TEST_F(MenuTest, OnlyTheItemUnderTheLiftedFingerIsActivated) {
    // Off every item: nothing.
    begin(320, 480);
    // Leaving every item deselects a, so the lift at (100, 100) activates nothing.
    move(100, 100);
    EXPECT_FALSE(a->isSelected());
    end(100, 100);
    EXPECT_TRUE(target.activated.empty());

    // Onto the other item: that one.
    begin(320, 480);
    // Sliding onto b moves the selection to it while the finger is still down.
    move(320, 280);
    EXPECT_FALSE(a->isSelected());
    EXPECT_TRUE(b->isSelected());
    frame(root);
    EXPECT_TRUE(at(320, 480, kNormal));
    EXPECT_TRUE(at(320, 280, kSelected));
    end(320, 280);
    EXPECT_EQ(target.activated, std::vector<int>{2});

    // Cancelled: nothing.
    begin(320, 480);
    // A cancel deselects and returns the menu to waiting without activating anything, so the list
    // still holds only the earlier 2.
    touch(&CCEGLViewProtocol::handleTouchesCancel, 320, 480);
    EXPECT_FALSE(a->isSelected());
    EXPECT_EQ(menu->getState(), kCCMenuStateWaiting);
    EXPECT_EQ(target.activated, std::vector<int>{2});
}

TEST_F(MenuTest, TouchesPassThroughWhereNoUsableItemIs) {
    struct Case {
        const char* what;
        std::function<void()> arrange;
        std::function<void()> undo;
    };
    CCNode* holder = CCNode::create();
    const Case cases[] = {
        {"outside every item", [] {}, [] {}},
        {"disabled item", [&] { a->setEnabled(false); }, [&] { a->setEnabled(true); }},
        {"invisible item", [&] { a->setVisible(false); }, [&] { a->setVisible(true); }},
        {"disabled menu", [&] { menu->setEnabled(false); }, [&] { menu->setEnabled(true); }},
        {"invisible parent",
         [&] {
             // The retain keeps menu alive while it moves from root to holder; holder then joins
             // the running root and is hidden.
             menu->retain();
             menu->removeFromParentAndCleanup(false);
             holder->addChild(menu);
             menu->release();
             root->addChild(holder);
             holder->setVisible(false);
         },
         [&] { holder->setVisible(true); }},
    };
    for (const Case& c : cases) {
        c.arrange();
        // x 50 lies left of every item's 270 to 370 span, while the other cases press the centre
        // of a.
        const float x = std::string(c.what) == "outside every item" ? 50.0f : 320.0f;
        begin(x, 480);
        EXPECT_EQ(menu->getState(), kCCMenuStateWaiting) << c.what;
        EXPECT_EQ(menu->getSelectedItem(), nullptr) << c.what;
        end(x, 480);
        // Each case is undone before the next; the hidden-parent case leaves menu under holder,
        // now visible, and the final press depends on that.
        c.undo();
    }
    EXPECT_TRUE(target.activated.empty());
    begin(320, 480);
    end(320, 480);
    EXPECT_EQ(target.activated, std::vector<int>{1}) << "usable again";
}

TEST_F(MenuTest, RemovingThePressedItemLeavesNothingForTheTouchEndToActivate) {
    // The first pass removes only a; in the second, b is the only item left, and every child is
    // cleared.
    for (bool all : {false, true}) {
        CCMenuItemImage* pressed = all ? b : a;
        begin(320, all ? 280.0f : 480.0f);
        ASSERT_EQ(menu->getSelectedItem(), pressed);
        if (all) {
            menu->removeAllChildren();
        } else {
            pressed->removeFromParent();
        }
        // Removing the pressed item clears the selection but not the tracking state.
        EXPECT_EQ(menu->getSelectedItem(), nullptr);
        EXPECT_EQ(menu->getState(), kCCMenuStateTrackingTouch) << "still tracking the touch";
        // Where the pressed item was: nothing is there any more.
        const float y = all ? 280.0f : 480.0f;
        // Nothing lies under the finger any more, so the lift activates nothing and the menu goes
        // back to waiting.
        move(322, y);
        end(322, y);
        EXPECT_TRUE(target.activated.empty());
        EXPECT_EQ(menu->getState(), kCCMenuStateWaiting);
    }
}

TEST_F(MenuTest, ADisabledItemShowsItsDisabledImageWhenItHasOne) {
    a->setDisabledImage(SolidNode::make(kDisabled, CCSize(100, 50)));
    a->setEnabled(false);
    frame(root);
    EXPECT_TRUE(at(320, 480, kDisabled));
    // The disabled image takes the place of the normal one, which is hidden.
    EXPECT_FALSE(a->getNormalImage()->isVisible());

    b->setEnabled(false);  // no disabled image: the normal one stays
    frame(root);
    EXPECT_TRUE(at(320, 280, kNormal));

    // The same selected image changes nothing; another one replaces it and keeps the size.
    CCNode* selected = a->getSelectedImage();
    // Setting the same node again keeps it as the child tagged kCCMenuItemSelectedTag.
    a->setSelectedImage(selected);
    EXPECT_EQ(a->getChildByTag(kCCMenuItemSelectedTag), selected);
    a->setSelectedImage(SolidNode::make(kSelected, CCSize(10, 10)));
    EXPECT_NE(a->getSelectedImage(), selected);
    // The three children are the normal image, the new selected image and the disabled image; the
    // smaller 10 by 10 replacement leaves the item's size at 100 by 50.
    EXPECT_EQ(a->getChildren()->count(), 3u);
    EXPECT_TRUE(a->getContentSize().equals(CCSize(100, 50)));
}

}  // namespace
}  // namespace engine

// The level map: 121 level buttons on 11 pages of 12, paged by swiping, with page dots, the coin
// count, the heart count and the countdown to the next heart, and buttons for the coin shop, the
// settings and the hearts dialogs. A tap on an open level opens its detail dialog. Its node tree
// comes from "LevelLayer.ccbi"; the level buttons are built here.
#pragma once

#include "CCBMemberVariableAssigner.h"
#include "CCBSelectorResolver.h"
#include "CCGeometry.h"
#include "CCLayer.h"
#include "CCNodeLoaderListener.h"
#include "screens/LsTouchEvent.h"

#include <string>

namespace engine {
class CCArray;
class CCLabelTTF;
class CCScene;
namespace extension {
class CCScrollView;
}
}  // namespace engine

// The tags of the screen's buttons.
enum LevelLayerButtonTag {
    LEVEL_BTN_COINS = 0,
    LEVEL_BTN_SETTINGS = 2,
    LEVEL_BTN_ADD_COINS = 3,
    LEVEL_BTN_ADD_LIFE = 10,
};

class LevelLayer : public engine::CCLayer,
                   public engine::extension::CCBSelectorResolver,
                   public engine::extension::CCBMemberVariableAssigner,
                   public engine::extension::CCNodeLoaderListener,
                   public LsTouchEvent {
public:
    // The map's numbers: one button more than the playable levels (the last is always locked).
    static constexpr int kLevelCount = 121;
    static constexpr int kLevelsPerPage = 12;
    static constexpr int kPlayableLevels = 120;
    // Tags: the page-dot layer on the screen, the press highlight in the scroll view's container.
    static constexpr int kPageDotsTag = 1002;
    static constexpr int kHighlightTag = 10001;
    // The widest a level number may be drawn, as a share of its button face's width.
    static constexpr float kLevelNumberWidthOfFace = 0.85f;

    LevelLayer();
    ~LevelLayer() override;

    // A new layer after init, autoreleased; null when init fails.
    static LevelLayer* create();
    // The screen read from "LevelLayer.ccbi" (autoreleased), or null (logged) when it cannot be read.
    static LevelLayer* createFromCcbi();
    // A new scene (autoreleased) holding createFromCcbi's screen; empty when it cannot be read.
    static engine::CCScene* scene();

    // While the map is on the stage its coin count follows every change of the coins.
    void onEnter() override;
    void onExit() override;

    // Coins, heart count and heart countdown shown on the screen.
    void updateCoins();
    // The heart clock; scheduled every second while the screen runs.
    void updateLifeTime(float dt);
    // A short message over the screen for the given seconds, faded in and out.
    void showToast(const std::string& text, float seconds);

    // The scroll view's container with the 121 buttons (autoreleased).
    engine::CCNode* createLevelPages();
    // One level button (autoreleased), for the level index (level number minus 1).
    LsTouch* createLevelButton(int index);
    // Creates or refreshes the page dots.
    void updatePageDots();
    // dx < 0 turns to the next page, dx > 0 to the previous one, 0 re-aligns the current page.
    void scrollToPage(float dx, bool animated);

    int getCurPage() const { return m_nCurPage; }
    int getPageCount() const { return m_nPageCount; }

    bool ccTouchBegan(engine::CCTouch* touch, engine::CCEvent* event) override;
    void ccTouchMoved(engine::CCTouch* touch, engine::CCEvent* event) override;
    void ccTouchEnded(engine::CCTouch* touch, engine::CCEvent* event) override;
    void ccTouchCancelled(engine::CCTouch* touch, engine::CCEvent* event) override;
    // A targeted delegate at priority 0 that swallows; dialogs above (priority -129) come first.
    void registerWithTouchDispatcher() override;
    // Back to the title screen.
    void keyBackClicked() override;

    engine::MenuHandler resolveMenuItemSelector(engine::CCObject* target, const char* name) override;
    engine::extension::ControlEventHandler resolveControlSelector(engine::CCObject* target, const char* name) override;
    bool assignMemberVariable(engine::CCObject* target, const char* name, engine::CCNode* node) override;
    void onNodeLoaded(engine::CCNode* node, engine::extension::CCNodeLoader* loader) override;

    void touchEventAction(LsTouch* hit, int type) override;
    virtual engine::extension::CCScrollView* getScrollView() { return m_pScrollView; }
    // Retains the new view and releases the old one.
    virtual void setScrollView(engine::extension::CCScrollView* view);

    // The handler of the screen's buttons: acts on the button's tag.
    void onButtonClicked(engine::CCObject* sender, unsigned int controlEvent);

    // The highest unlocked level as the map uses it: the stored value kept within 1 to 121, so a
    // damaged state can neither lock level 1 nor open a button past the table.
    static int openLevelLimit();

    engine::CCLayer* getLevels() const { return levels; }
    engine::CCLayer* getLayerButtons() const { return layerButtons; }
    engine::CCLabelTTF* getCoinsLabel() const { return lbCoins; }
    engine::CCLabelTTF* getLeftTimeLabel() const { return lbLeftTime; }
    engine::CCLabelTTF* getLeftLifeLabel() const { return lbLeftLife; }
    engine::CCArray* getButtons() const { return m_pButtons; }

private:
    // Binds a member of the scene file: retains the new node, releases the old one.
    template <typename T>
    void bind(T*& member, engine::CCNode* node, const char* name);
    // The screen button found by a path of tags from "layerButtons", or null (logged).
    engine::CCNode* findButton(std::initializer_list<int> tags, const char* what);
    void setLabel(engine::CCLabelTTF* label, const char* text);
    void removeToast(engine::CCNode* toast);
    // How far the finger has moved since the touch began, in design points, y upwards.
    engine::CCPoint fingerTravel(engine::CCTouch* touch) const;

    engine::CCLayer* levels = nullptr;  // retained; bound from the scene file
    engine::CCPoint m_touchBeganPoint;
    engine::CCPoint m_touchBeganOffset;
    engine::CCPoint m_touchBeganView;  // where the current touch began, in view points
    int m_nCurPage = 0;
    int m_nPageCount = 0;
    engine::extension::CCScrollView* m_pScrollView = nullptr;  // retained
    engine::CCNode* m_pTouchedButton = nullptr;                // weak: a child of layerButtons
    bool m_bButtonTouched = false;
    engine::CCArray* m_pButtons;               // retained; the three screen buttons, in order
    engine::CCLayer* layerButtons = nullptr;   // retained; bound from the scene file
    engine::CCLabelTTF* lbCoins = nullptr;     // retained; bound from the scene file
    engine::CCLabelTTF* lbLeftTime = nullptr;  // retained; bound from the scene file
    engine::CCLabelTTF* lbLeftLife = nullptr;  // retained; bound from the scene file
};

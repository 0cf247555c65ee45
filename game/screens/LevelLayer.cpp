// The level map.
#include "screens/LevelLayer.h"

#include "CCArray.h"
#include "CCBReader.h"
#include "CCCallFuncN.h"
#include "CCControlButton.h"
#include "CCDelayTime.h"
#include "CCDictionary.h"
#include "CCDirector.h"
#include "CCFadeIn.h"
#include "CCFadeOut.h"
#include "CCLabelAtlas.h"
#include "CCLabelTTF.h"
#include "CCNodeLoaderLibrary.h"
#include "CCNodeRGBA.h"
#include "CCRepeatForever.h"
#include "CCRotateBy.h"
#include "CCScene.h"
#include "CCScrollView.h"
#include "CCSequence.h"
#include "CCSprite.h"
#include "CCSpriteFrameCache.h"
#include "CCString.h"
#include "CCTouch.h"
#include "CCTouchDispatcher.h"
#include "GameData.h"
#include "GameLog.h"
#include "NDKHelper.h"
#include "ProtocolAnalytics.h"
#include "app/AppDelegate.h"
#include "dialogs/AddHeartLayer.h"
#include "dialogs/GetCoinsLayout.h"
#include "dialogs/LevelDetailLayer.h"
#include "dialogs/PauseLayer.h"
#include "screens/GameSound.h"
#include "screens/LevelLayerLoader.h"
#include "screens/LsTouch.h"
#include "screens/MainScene.h"
#include "screens/detail/ScreenDialogs.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

using namespace engine;
using namespace engine::extension;

namespace {

// The page count is fixed here and does not follow kLevelCount.
constexpr int kPageCount = 11;
// One heart refills every 1500 seconds, which is 25 minutes.
constexpr int kLifeSeconds = 1500;
constexpr float kTapSlop = 13.0f;    // a touch that moves less than this in both directions is a tap
constexpr float kPageSwipe = 50.0f;  // a swipe longer than this turns the page
constexpr const char* kFullHearts = "满";
constexpr const char* kNotYetOpen = "关卡尚未开放，请等待稍后更新";

// Sends an analytics event with one "__ct__" attribute through the plug-in start-up loaded.
void logEvent(const char* eventId, int value) {
    // Without the plug-in the event is dropped with a log line; nothing is queued.
    if (!s_pAnalytics) {
        gameLog("analytics event \"%s\" not sent: the analytics plug-in is not loaded", eventId);
        return;
    }
    engine::plugin::LogEventParamMap params;
    // The value goes as decimal text; for example, 7 becomes "7".
    params["__ct__"] = std::to_string(value);
    s_pAnalytics->logEvent(eventId, &params);
}

std::string formatted(const char* format, int value) {
    char text[32];
    // The result is cut to 31 characters. The format must take exactly one int.
    std::snprintf(text, sizeof text, format, value);
    return text;
}

}  // namespace

// CCArray::create autoreleases the array, so it is retained here and released in the destructor.
LevelLayer::LevelLayer() : m_pButtons(CCArray::create()) {
    m_pButtons->retain();
}

// Releases everything that bind and setScrollView retained. Each release is guarded because any of
// these may have stayed unbound.
LevelLayer::~LevelLayer() {
    if (levels) levels->release();
    if (m_pScrollView) m_pScrollView->release();
    m_pButtons->release();
    if (layerButtons) layerButtons->release();
    if (lbCoins) lbCoins->release();
    if (lbLeftTime) lbLeftTime->release();
    if (lbLeftLife) lbLeftLife->release();
}

LevelLayer* LevelLayer::create() {
    auto* layer = new LevelLayer();
    if (layer->init()) {
        layer->autorelease();
        return layer;
    }
    delete layer;
    return nullptr;
}

LevelLayer* LevelLayer::createFromCcbi() {
    // Registering the loader makes the scene file's "LevelLayer" class build this class, so the
    // reader's callbacks come back to it.
    CCNodeLoaderLibrary* library = CCNodeLoaderLibrary::createWithDefaultLoaders();
    library->registerNodeLoader("LevelLayer", LevelLayerLoader::create());
    auto* reader = new CCBReader(library);
    CCNode* node = reader->readNodeGraphFromFile("LevelLayer.ccbi");
    reader->release();
    auto* layer = dynamic_cast<LevelLayer*>(node);
    // A root node of another class gives null, and the caller shows nothing.
    if (!layer) gameLog("cannot read the level map \"LevelLayer.ccbi\" as a level map: nothing is shown");
    return layer;
}

CCScene* LevelLayer::scene() {
    CCScene* scene = CCScene::create();
    // When the map fails to load, the scene comes back empty.
    if (LevelLayer* layer = createFromCcbi()) scene->addChild(layer);
    return scene;
}

int LevelLayer::openLevelLimit() {
    // For example, a stored 0 opens level 1, and anything above kLevelCount opens only up to
    // kLevelCount.
    return std::clamp(GameData::sharedGameData()->getMaxLevel(), 1, kLevelCount);
}

// ---- scene-file bindings

MenuHandler LevelLayer::resolveMenuItemSelector(CCObject*, const char*) {
    // The scene file's menu items bind no selectors.
    return nullptr;
}

ControlEventHandler LevelLayer::resolveControlSelector(CCObject* target, const char* name) {
    // Only "onButtonClicked" on this very layer binds; every other name is left to the reader.
    if (target == this && std::strcmp(name, "onButtonClicked") == 0) {
        return static_cast<ControlEventHandler>(&LevelLayer::onButtonClicked);
    }
    return nullptr;
}

template <typename T>
void LevelLayer::bind(T*& member, CCNode* node, const char* name) {
    // The node is cast to the member's type. A node of the wrong type logs, releases the old
    // member and leaves it null.
    T* bound = dynamic_cast<T*>(node);
    if (!bound) gameLog("the level map's \"%s\" has the wrong node type: it stays unbound", name);
    // Rebinding the same node keeps the single retain it already holds.
    if (bound == member) return;
    // The new node is retained before the old one is released, and the destructor balances this
    // retain.
    if (bound) bound->retain();
    if (member) member->release();
    member = bound;
}

bool LevelLayer::assignMemberVariable(CCObject* target, const char* name, CCNode* node) {
    // Returns true only for the five names below, so the reader can offer any other name
    // elsewhere.
    if (target != this) return false;
    const std::string n = name;
    if (n == "levels") {
        bind(levels, node, name);
    } else if (n == "layerButtons") {
        bind(layerButtons, node, name);
    } else if (n == "lbCoins") {
        bind(lbCoins, node, name);
    } else if (n == "lbLeftTime") {
        bind(lbLeftTime, node, name);
    } else if (n == "lbLeftLife") {
        bind(lbLeftLife, node, name);
    } else {
        return false;
    }
    return true;
}

CCNode* LevelLayer::findButton(std::initializer_list<int> tags, const char* what) {
    CCNode* node = layerButtons;
    // Follows the tags as a path from layerButtons; for example, {1, 0} is child 1 of layerButtons
    // and then that child's child 0. A missing link at any level ends in null.
    for (int tag : tags) {
        if (!node) break;
        node = node->getChildByTag(tag);
    }
    if (!node) gameLog("the level map has no %s button: it is left out", what);
    return node;
}

void LevelLayer::setLabel(CCLabelTTF* label, const char* text) {
    // A null label, such as an unbound member, is skipped.
    if (label) label->setString(text);
}

void LevelLayer::onNodeLoaded(CCNode*, CCNodeLoader*) {
    // The reader calls this after it has assigned the members, so layerButtons and the labels are
    // bound by now.
    GameData* data = GameData::sharedGameData();
    playMusic("sounds/bg1.mp3", true);
    CCDictionary* params = CCDictionary::create();
    params->setObject(CCString::create("false"), "show");
    // Sends "startAd" with show set to "false" to the native side.
    NDKHelper::sendMessage("startAd", params);
    setKeypadEnabled(true);
    // The frames are loaded before createLevelPages and updatePageDots, both of which look up
    // "level/..." frame names.
    CCSpriteFrameCache::sharedSpriteFrameCache()->addSpriteFramesWithFile("level.plist");

    // The screen buttons that touches are handed to, in this order: settings, coins, hearts.
    for (CCNode* button : {findButton({2}, "settings"), findButton({1, 0}, "coins"), findButton({0, 10}, "hearts")}) {
        // Missing buttons are left out, so ccTouchBegan only offers touches to buttons that exist.
        if (button) m_pButtons->addObject(button);
    }
    updateCoins();
    setLabel(lbLeftTime, "");
    updateLifeTime(0);
    // Ticks once a second to keep the refill clock and the heart count current.
    scheduleWithInterval(static_cast<ScheduleHandler>(&LevelLayer::updateLifeTime), 1.0f);

    // The table is read once per process: every later visit finds it loaded, so it never grows
    // and level n stays row n.
    if (data->m_stageItems.empty()) data->loadStageItems("share/stage.xml");
    // Logs the heart count after the stage table is in place.
    gameLog("life: %d", data->getLife());

    // The view's own touches are off: this layer moves the content offset itself from its touch
    // handlers.
    CCScrollView* view = CCScrollView::createWithViewSize(getContentSize());
    // createLevelPages sets m_nPageCount, which the page clamp below depends on, so the pages must
    // be built first.
    view->setContainer(createLevelPages());
    view->setTouchEnabled(false);
    setScrollView(view);
    if (levels) {
        // At z -5 the pages sit behind the other children of the "levels" layer.
        levels->addChildWithZOrder(view, -5);
    } else {
        gameLog("the level map has no \"levels\" layer: the pages go on the screen itself");
        addChildWithZOrder(view, -5);
    }
    gameLog("level view ...");
    setTouchEnabled(true);

    // A stored level outside the map (a damaged state) opens the nearest valid page.
    m_nCurPage = std::clamp((data->getLevel() - 1) / kLevelsPerPage, 0, m_nPageCount - 1);
    gameLog("m_nCurPage: %d, maxLevel: %d", m_nCurPage, data->getMaxLevel());
    updatePageDots();
    // A dx of 0 leaves m_nCurPage as it is and jumps the view there without animation.
    scrollToPage(0, false);
}

// ---- building the pages

CCNode* LevelLayer::createLevelPages() {
    const CCSize win = CCDirector::sharedDirector()->getWinSize();
    m_nPageCount = kPageCount;
    // Logs the level and page counts.
    gameLog("关卡数：%d, 页数：%d", kLevelCount, m_nPageCount);
    CCLayer* container = CCLayer::create();
    container->setPosition(CCPoint(0, 0));
    // For example, a 480-point window gives (240 - 170) + 35 = 105.
    const int top = static_cast<int>(win.height * 0.5f - 140 - 30) + 35;
    for (int i = 0; i < kLevelCount; ++i) {
        LsTouch* button = createLevelButton(i);
        // The column comes from i % 3 at 70, 160 or 250 points, shifted by one window width per
        // page. Rows on a page are 70 points apart.
        const float x = (i / kLevelsPerPage) * win.width + (i % 3) * 90 + 70;
        const float y = win.height - (top + ((i % kLevelsPerPage) / 3) * 70);
        button->setPosition(CCPoint(x, y));
        // The tag is the level index. At z 2 the buttons sit above the highlight, which
        // touchEventAction adds at z 1.
        container->addChildWithZOrderAndTag(button, 2, i);
    }
    // One window width per page, so the scroll offset for page p is -p times the window width.
    container->setContentSize(CCSize(win.width * m_nPageCount, win.height));
    return container;
}

LsTouch* LevelLayer::createLevelButton(int index) {
    GameData* data = GameData::sharedGameData();
    // Buttons below open get a playable face, and the rest get the disabled face.
    const int open = std::min(openLevelLimit(), kPlayableLevels);
    CCSprite* face = nullptr;
    if (index < open) {
        face = CCSprite::createWithSpriteFrameName("level/level_1.png");
        if (face) {
            const CCSize size = face->getContentSize();
            const std::string number = formatted("%d", index + 1);
            // The atlas maps characters from '0' onward to 23-by-30 cells.
            if (CCLabelAtlas* label = CCLabelAtlas::create(number.c_str(), "share/text_guanka.png", 23, 30, '0')) {
                label->setAnchorPoint(CCPoint(0.5f, 0.5f));
                label->setPosition(CCPoint(size.width * 0.5f, size.height * 0.5f + 5));
                // Three digits at 23 points a cell are wider than the round face; such a number is
                // drawn smaller so that it stays inside the face's edge.
                const float widest = size.width * kLevelNumberWidthOfFace;
                const float width = label->getContentSize().width;
                // Three digits take 3 × 23 = 69 points. If widest were 50, the label would be
                // scaled by 50/69, about 0.72, while shorter numbers keep scale 1.
                if (width > widest) label->setScale(widest / width);
                face->addChild(label);
            }
            int stars = 0;
            if (const StageItem* stage = data->getStageItem(index + 1)) {
                const int best = data->getScore(index + 1);
                // The best score is checked against the highest threshold first. For example, with
                // thresholds 1000, 2000 and 3000 a best of 2500 gives 2 stars. A level with no
                // stage item gets none.
                stars = best >= stage->threeStar ? 3 : best >= stage->twoStar ? 2 : best >= stage->oneStar ? 1 : 0;
            }
            if (stars > 0) {
                // For example, 2 stars give "share/x2.png".
                const std::string file = formatted("share/x%d.png", stars);
                if (CCSprite* mark = CCSprite::createWithFile(file.c_str())) {
                    mark->setPosition(CCPoint(size.width * 0.5f, 17));
                    face->addChild(mark);
                }
            }
            if (index == open - 1) {
                // The newest open level: a light turning slowly behind its face. The line lets a
                // scripted run see which button has it.
                gameLog("current level light: level %d", index + 1);
                // At z -1 under the face, the light shows behind it.
                if (CCSprite* light = CCSprite::createWithFile("level_current_light.png")) {
                    light->setPosition(CCPoint(size.width * 0.5f, size.height * 0.5f));
                    // The light starts at rotation 0, so it turns 18 degrees each second.
                    light->runAction(CCRepeatForever::create(CCRotateBy::create(1.0f, light->getRotation() + 18)));
                    face->addChildWithZOrder(light, -1);
                }
            }
        }
    } else {
        face = CCSprite::createWithSpriteFrameName("level/level_disable.png");
    }
    LsTouch* button = LsTouch::create();
    if (face) {
        button->setDisplay(face);
    } else {
        // The button is still added, with no display.
        gameLog("level %d has no button face: it cannot be tapped", index + 1);
    }
    // touchEventAction reads the level back as getEventId() + 1.
    addLsTouch(button, index);
    return button;
}

void LevelLayer::updatePageDots() {
    // The first call builds the dots, and later calls only swap the frame of each dot.
    CCSpriteFrameCache* frames = CCSpriteFrameCache::sharedSpriteFrameCache();
    auto frameFor = [&](int page) {
        return frames->spriteFrameByName(page == m_nCurPage ? "level/ball_sel.png" : "level/ball_unsel.png");
    };
    if (CCNode* dots = getChildByTag(kPageDotsTag)) {
        for (int i = 0; i < m_nPageCount; ++i) {
            auto* dot = dynamic_cast<CCSprite*>(dots->getChildByTag(i));
            CCSpriteFrame* frame = frameFor(i);
            // A dot or frame that is missing is skipped.
            if (dot && frame) dot->setDisplayFrame(frame);
        }
        return;
    }
    const CCSize visible = CCDirector::sharedDirector()->getVisibleSize();
    CCLayer* dots = CCLayer::create();
    addChildWithZOrderAndTag(dots, 0, kPageDotsTag);
    for (int i = 0; i < m_nPageCount; ++i) {
        CCSpriteFrame* frame = frameFor(i);
        if (!frame) continue;  // the frame's absence is logged by the cache
        CCSprite* dot = CCSprite::createWithSpriteFrame(frame);
        // Dots are 15 points apart.
        dot->setPosition(CCPoint(i * 15 - 8, 7));
        dots->addChildWithZOrderAndTag(dot, 0, i);
    }
    // This centres the row. For example, 11 pages give (165 - 15) / 2 = 75, so on a 320-point-wide
    // screen the layer sits at x = 85, which puts dot 0 at 77. The row sits 160 points below the
    // middle of the screen.
    dots->setPosition(CCPoint(visible.width * 0.5f - (m_nPageCount * 15 - 15) / 2,
                              static_cast<int>(visible.height * 0.5f - 140 - 20)));
}

void LevelLayer::scrollToPage(float dx, bool animated) {
    const float width = CCDirector::sharedDirector()->getWinSize().width;
    // A negative dx (the finger moved left) goes to the next page, and a positive one to the
    // previous page.
    if (dx < 0) {
        ++m_nCurPage;
    } else if (dx > 0) {
        --m_nCurPage;
    }
    // The max keeps clamp's upper bound at least 0 when there are no pages.
    m_nCurPage = std::clamp(m_nCurPage, 0, std::max(m_nPageCount - 1, 0));
    if (m_pScrollView) {
        // For example, page 2 on a 320-point-wide window gives offset -640.
        const CCPoint offset(-(width * m_nCurPage), 0);
        if (animated) {
            m_pScrollView->setContentOffsetInDuration(offset, 0.2f);
        } else {
            m_pScrollView->setContentOffset(offset, false);
        }
    }
    gameLog("current page index: %d", m_nCurPage);
}

// ---- touches

CCPoint LevelLayer::fingerTravel(CCTouch* touch) const {
    // Measured between the view locations, which are design points: the GL conversion goes through
    // the perspective projection and is a fraction of a point off away from the screen's centre,
    // enough to move a 51-point swipe under the page threshold. View y grows downwards.
    const CCPoint now = touch->getLocationInView();
    // The y difference is flipped so that positive means upward, like x's rightward.
    return CCPoint(now.x - m_touchBeganView.x, m_touchBeganView.y - now.y);
}

void LevelLayer::registerWithTouchDispatcher() {
    // Priority 0 with swallowing: every touch this layer accepts, which is every touch, is kept
    // from lower handlers.
    CCDirector::sharedDirector()->getTouchDispatcher()->addTargetedDelegate(this, 0, true);
}

bool LevelLayer::ccTouchBegan(CCTouch* touch, CCEvent* event) {
    gameLog("touch begin.");
    m_touchBeganPoint = CCDirector::sharedDirector()->convertToGL(touch->getLocationInView());
    m_touchBeganView = touch->getLocationInView();
    // Later moves are applied relative to the offset at the start, so a drag continues from
    // wherever the map stood.
    m_touchBeganOffset = m_pScrollView ? m_pScrollView->getContentOffset() : CCPoint(0, 0);
    sendTouchMessage(touch, LS_TOUCH_BEGAN);
    m_pTouchedButton = nullptr;
    m_bButtonTouched = false;
    // Buttons are offered the touch in m_pButtons order, and only the first one that claims it
    // gets the rest of the touch.
    for (unsigned int i = 0; i < m_pButtons->count(); ++i) {
        auto* button = dynamic_cast<CCTouchDelegate*>(m_pButtons->objectAtIndex(i));
        if (button && button->ccTouchBegan(touch, event)) {
            m_pTouchedButton = static_cast<CCNode*>(m_pButtons->objectAtIndex(i));
            m_bButtonTouched = true;
            break;
        }
    }
    // The map always claims the touch, whether or not a button did.
    return true;
}

void LevelLayer::ccTouchMoved(CCTouch* touch, CCEvent* event) {
    // The map follows the finger horizontally only.
    if (m_pScrollView) {
        // The view follows x with no bounds and y is held at 0; ccTouchEnded and ccTouchCancelled
        // bring it back onto a page.
        m_pScrollView->setContentOffset(CCPoint(m_touchBeganOffset.x + fingerTravel(touch).x, 0), false);
    }
    if (m_bButtonTouched) {
        if (auto* button = dynamic_cast<CCTouchDelegate*>(m_pTouchedButton)) button->ccTouchMoved(touch, event);
    }
}

void LevelLayer::ccTouchEnded(CCTouch* touch, CCEvent* event) {
    const CCPoint travel = fingerTravel(touch);
    const float dx = travel.x;
    const float dy = travel.y;
    // For example, a travel of (10, 5) is a tap, (-60, 0) turns to the next page, and (30, 0)
    // snaps back to the current page.
    if (std::fabs(dx) < kTapSlop && std::fabs(dy) < kTapSlop) {
        // A tap only acts on the level under it: the few points the map followed the finger stay.
        sendTouchMessage(touch, LS_TOUCH_CLICK);
    } else if (std::fabs(dx) > kPageSwipe) {
        // The page dots are redrawn only here, the one case that may change the page.
        scrollToPage(dx, true);
        updatePageDots();
    } else {
        scrollToPage(0, true);
    }
    // END follows CLICK, and touchEventAction clears the highlight on every event, so the
    // highlight goes when the finger lifts.
    sendTouchMessage(touch, LS_TOUCH_END);
    if (m_bButtonTouched) {
        if (auto* button = dynamic_cast<CCTouchDelegate*>(m_pTouchedButton)) button->ccTouchEnded(touch, event);
    }
}

void LevelLayer::ccTouchCancelled(CCTouch* touch, CCEvent* event) {
    // A cancelled touch sends no CLICK and snaps back to the current page.
    scrollToPage(0, true);
    if (m_bButtonTouched) {
        if (auto* button = dynamic_cast<CCTouchDelegate*>(m_pTouchedButton)) button->ccTouchCancelled(touch, event);
    }
}

void LevelLayer::touchEventAction(LsTouch* hit, int type) {
    if (hit) gameLog("touch event action id: %d  type: %d", hit->getEventId(), type);
    CCNode* container = m_pScrollView ? m_pScrollView->getContainer() : nullptr;
    // Every event first removes the previous highlight, including events with no hit.
    if (container) container->removeChildByTagWithCleanup(kHighlightTag, true);
    if (!hit) return;
    if (type == LS_TOUCH_BEGAN) {
        CCSprite* highlight = CCSprite::createWithSpriteFrameName("level/sel.png");
        if (highlight && container) {
            // The selection frame is stretched to cover a level button.
            highlight->setScaleX(2.5f);
            highlight->setScaleY(4.0f);
            highlight->setPosition(hit->getPosition());
            container->addChildWithZOrderAndTag(highlight, 1, kHighlightTag);
        }
    } else if (type == LS_TOUCH_CLICK) {
        playClickSound();
        GameData* data = GameData::sharedGameData();
        // For example, with maxLv 5: level 5 with no hearts opens the hearts dialog, level 5 with
        // hearts opens its details, and level 6 does nothing unless it is kLevelCount or higher.
        const int level = hit->getEventId() + 1;
        const int maxLv = openLevelLimit();
        // Only when every level is open does the limit switch to kPlayableLevels.
        const int limit = maxLv < kLevelCount ? maxLv : kPlayableLevels;
        gameLog("level: %d, maxLv: %d, limit: %d", level, maxLv, limit);
        // Only the newest open level asks for a heart; older levels open their details with any
        // heart count.
        if (level == maxLv && data->getLife() < 1) {
            screens::detail::addDialog(this, AddHeartLayer::createFromCcbi(), 50, "hearts");
        } else if (level < kLevelCount && level <= limit) {
            logEvent("level_click_item", level);
            // The chosen level is stored before the detail dialog is built.
            data->setLevel(level);
            screens::detail::addDialog(this, LevelDetailLayer::createFromCcbi(level), "level detail");
        } else if (level >= kLevelCount) {
            // Levels from kLevelCount upward only show the kNotYetOpen toast for one second.
            showToast(kNotYetOpen, 1.0f);
        }
    }
}

// ---- screen buttons, clock, coins, toast, back key

void LevelLayer::onButtonClicked(CCObject* sender, unsigned int) {
    auto* node = dynamic_cast<CCNode*>(sender);
    // A sender that is not a node is ignored, and no click sound plays.
    if (!node) return;
    const int tag = node->getTag();
    playClickSound();
    gameLog("onButtonClicked tag: %d", tag);
    GameData* data = GameData::sharedGameData();
    switch (tag) {
        // The coin label and its add button both open the coin shop.
        case LEVEL_BTN_COINS:
        case LEVEL_BTN_ADD_COINS:
            screens::detail::addDialog(this, GetCoinsLayout::createFromCcbi(), 50, "coin shop");
            logEvent("level_click_add_coins", data->getCoins());
            break;
        case LEVEL_BTN_SETTINGS:
            screens::detail::addDialog(this, PauseLayer::createFromCcbi(), 50, "settings");
            break;
        case LEVEL_BTN_ADD_LIFE:
            screens::detail::addDialog(this, AddHeartLayer::createFromCcbi(), 50, "hearts");
            logEvent("level_click_add_life", data->getLife());
            break;
        // Other tags only play the click.
        default:
            break;
    }
}

void LevelLayer::onEnter() {
    CCLayer::onEnter();
    // The listener is keyed by this and removed in onExit, so it never calls a layer that has left
    // the stage.
    GameData::sharedGameData()->addCoinsListener(this, [this] { updateCoins(); });
    // Coins that changed between the building of the map and now.
    updateCoins();
}

void LevelLayer::onExit() {
    GameData::sharedGameData()->removeCoinsListener(this);
    CCLayer::onExit();
}

void LevelLayer::updateCoins() {
    setLabel(lbCoins, formatted("%d", GameData::sharedGameData()->getCoins()).c_str());
}

// The second hand shows kFullHearts above 4 hearts, and otherwise shows the time to the next
// heart.
void LevelLayer::updateLifeTime(float) {
    GameData* data = GameData::sharedGameData();
    if (data->getLife() > 4) {
        setLabel(lbLeftTime, kFullHearts);
    } else {
        // 64-bit: the refill clock is a time in seconds that may lie past 2038.
        const int64_t elapsed = GameData::now() - data->getLifeStartTime();
        // For example, 1600 seconds elapsed gives 1600 % 1500 = 100 and left = 1400, shown as
        // "23:20". At 0 elapsed it shows "25:00".
        const int left = static_cast<int>(kLifeSeconds - elapsed % kLifeSeconds);
        gameLog("elapse: %lld, durationCount: %lld, leftElapse: %lld, leftTime: %d", static_cast<long long>(elapsed),
                static_cast<long long>(elapsed / kLifeSeconds), static_cast<long long>(elapsed % kLifeSeconds), left);
        char text[32];
        std::snprintf(text, sizeof text, "%d:%02d", left / 60, left % 60);
        setLabel(lbLeftTime, text);
        // A full period or more has passed, so updateLifeCount adds hearts. If that fills them to
        // 5, kFullHearts replaces the time just written.
        if (elapsed >= kLifeSeconds) {
            data->updateLifeCount();
            if (data->getLife() == 5) setLabel(lbLeftTime, kFullHearts);
        }
    }
    // The heart count is refreshed on every tick, after any refill.
    setLabel(lbLeftLife, formatted("%d", data->getLife()).c_str());
}

void LevelLayer::showToast(const std::string& text, float seconds) {
    // Cascading opacity lets the fades reach the plate and the text.
    CCNodeRGBA* toast = CCNodeRGBA::create();
    // With cascading opacity on, the fades reach both the plate and the text.
    toast->setCascadeOpacityEnabled(true);
    // The toast sits at a fixed point, not one derived from the window size.
    toast->setPosition(CCPoint(160, 100));
    if (CCSprite* plate = CCSprite::createWithFile("title_bg.png")) toast->addChild(plate);
    CCLabelTTF* label = CCLabelTTF::createWithString(text.c_str(), "Helvetica", 14);
    if (label) {
        label->setColor(ccc3(0, 0, 0));
        label->setHorizontalAlignment(kCCTextAlignmentCenter);
        label->setVerticalAlignment(kCCVerticalTextAlignmentCenter);
        toast->addChild(label);
    }
    // At z 1000 the toast draws above the map's other children.
    addChildWithZOrder(toast, 1000);
    // The toast shows for seconds + 0.5 in all, and then removeToast takes it off.
    toast->runAction(CCSequence::create(CCFadeIn::create(0.25f), CCDelayTime::create(seconds), CCFadeOut::create(0.25f),
                                        CCCallFuncN::create(this, callfuncN_selector(LevelLayer::removeToast)),
                                        nullptr));
}

void LevelLayer::removeToast(CCNode* toast) {
    // Cleanup stops the toast's actions as it is removed.
    toast->removeFromParentAndCleanup(true);
}

void LevelLayer::keyBackClicked() {
    CCLayer::keyBackClicked();
    // Back always returns to the main scene.
    CCDirector::sharedDirector()->replaceScene(MainScene::scene());
}

void LevelLayer::setScrollView(CCScrollView* view) {
    // Setting the same view again is a no-op, so its one retain is not doubled.
    if (view == m_pScrollView) return;
    if (view) view->retain();
    if (m_pScrollView) m_pScrollView->release();
    m_pScrollView = view;
}

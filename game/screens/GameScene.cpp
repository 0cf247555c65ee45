// The board screen: reading the scene file, building the level and feeding touches and buttons to
// the rules. What the rules report is drawn in GameSceneDisplay.cpp.
#include "GameScene.h"

#include "BoardActionAnimator.h"
#include "BoardMapLoader.h"
#include "CCArray.h"
#include "CCBAnimationManager.h"
#include "CCBReader.h"
#include "CCControlButton.h"
#include "CCDictionary.h"
#include "CCClippingNode.h"
#include "CCDirector.h"
#include "CCDrawNode.h"
#include "CCFileUtils.h"
#include "CCLabelAtlas.h"
#include "CCLabelBMFont.h"
#include "CCLabelTTF.h"
#include "CCMoveTo.h"
#include "CCNodeLoaderLibrary.h"
#include "CCProgressTimer.h"
#include "CCScene.h"
#include "CCSet.h"
#include "CCSprite.h"
#include "CCSpriteFrameCache.h"
#include "CCString.h"
#include "CCTMXLayer.h"
#include "CCTMXTiledMap.h"
#include "CCTouch.h"
#include "CachedBackdrop.h"
#include "Candy.h"
#include "GameData.h"
#include "GameLog.h"
#include "GameSceneLoader.h"
#include "GuideLayer.h"
#include "HostAllocator.h"
#include "NDKHelper.h"
#include "SimpleAudioEngine.h"

#include <algorithm>
#include <vector>
#include <cstdio>

using namespace engine;
using namespace engine::extension;

namespace {

// Binds a scene-file member: the node cast to the member's type (another type binds null),
// retained, the previous value released; the same node again changes nothing.
template <typename T>
void bindMember(T*& member, CCNode* node) {
    T* value = dynamic_cast<T*>(node);
    if (value == member) return;
    if (value) value->retain();
    if (member) member->release();
    member = value;
}

// The first control button with the tag anywhere below the node.
CCControlButton* findButton(CCNode* node, int tag) {
    if (!node) return nullptr;
    CCArray* children = node->getChildren();
    for (unsigned int i = 0; children && i < children->count(); ++i) {
        auto* child = static_cast<CCNode*>(children->objectAtIndex(i));
        auto* button = dynamic_cast<CCControlButton*>(child);
        if (button && button->getTag() == tag) return button;
        if (CCControlButton* found = findButton(child, tag)) return found;
    }
    return nullptr;
}

}  // namespace

GameScene* GameScene::create() {
    auto* scene = new GameScene();
    if (!scene->init()) {
        delete scene;
        return nullptr;
    }
    scene->autorelease();
    return scene;
}

CCNode* GameScene::createFromCcbi() {
    CCNodeLoaderLibrary* library = CCNodeLoaderLibrary::createWithDefaultLoaders();
    library->registerNodeLoader("GameScene", GameSceneLoader::create());
    auto* reader = new CCBReader(library);
    CCNode* node = reader->readNodeGraphFromFile("GameScene.ccbi");
    if (auto* scene = dynamic_cast<GameScene*>(node)) {
        scene->animationManager = reader->getAnimationManager();
        if (scene->animationManager) scene->animationManager->setDelegate(scene);
    } else {
        gameLog("GameScene: \"GameScene.ccbi\" did not give the board screen (is the bundle complete?)");
        node = nullptr;
    }
    reader->release();
    return node;
}

CCScene* GameScene::scene() {
    CCScene* scene = CCScene::create();
    if (CCNode* layer = createFromCcbi()) scene->addChild(layer);
    return scene;
}

GameScene::GameScene() : m_candies(new CCArray()) {
    m_candies->init();
}

GameScene::~GameScene() {
    // The model's pieces go with it: no sprite may keep naming one.
    for (unsigned int i = 0; i < m_candies->count(); ++i) {
        static_cast<Candy*>(m_candies->objectAtIndex(i))->detachPiece();
    }
    m_model.reset();
    m_animator.reset();
    m_candies->release();
    for (CCObject* member :
         std::initializer_list<CCObject*>{bottomLayer, gameLayer, layerStars, lbScore, lbLeftStep, layerTargetFruit,
                                          spriteProgressStub, layerBottom, lbCoins}) {
        if (member) member->release();
    }
}

// ---------------------------------------------------------------------------------------------
// Scene file

MenuHandler GameScene::resolveMenuItemSelector(CCObject*, const char*) {
    return nullptr;
}

ControlEventHandler GameScene::resolveControlSelector(CCObject* target, const char* name) {
    if (target == this && std::string(name) == "onButtonClicked") {
        return static_cast<ControlEventHandler>(&GameScene::onButtonClicked);
    }
    return nullptr;
}

bool GameScene::assignMemberVariable(CCObject* target, const char* name, CCNode* node) {
    if (target != this) return false;
    const std::string n = name;
    if (n == "bottomLayer") {
        bindMember(bottomLayer, node);
    } else if (n == "layerBottom") {
        bindMember(layerBottom, node);
    } else if (n == "gameLayer") {
        bindMember(gameLayer, node);
    } else if (n == "layerStars") {
        bindMember(layerStars, node);
    } else if (n == "lbScore") {
        bindMember(lbScore, node);
    } else if (n == "lbLeftStep") {
        bindMember(lbLeftStep, node);
    } else if (n == "lbCoins") {
        bindMember(lbCoins, node);
    } else if (n == "layerTargetFruit") {
        bindMember(layerTargetFruit, node);
    } else if (n == "spriteProgressStub") {
        bindMember(spriteProgressStub, node);
    } else {
        return false;
    }
    return true;
}

void GameScene::onNodeLoaded(CCNode*, CCNodeLoader*) {
    buildLevel();
}

void GameScene::completedAnimationSequenceNamed(const char* name) {
    gameLog("completedAnimationSequenceNamed: %s", name);
}

// ---------------------------------------------------------------------------------------------
// Set-up

CCPoint GameScene::getCellPosition(int x, int y) {
    BoardPoint p = BoardModel::getCellPosition(x, y);
    return CCPoint(p.x, p.y);
}

Candy* GameScene::addCandy(int x, int y, int type, int value) {
    if (!m_model) return nullptr;
    BoardPiece* piece = m_model->addCandy(x, y, type, value);
    return piece ? dynamic_cast<Candy*>(piece->view) : nullptr;
}

int GameScene::randomType(const bool exclusions[8]) {
    return m_model ? m_model->randomType(exclusions) : 1;
}

Candy* GameScene::candyAt(int x, int y) const {
    BoardPiece* piece = m_model ? m_model->candyAt(x, y) : nullptr;
    return piece ? dynamic_cast<Candy*>(piece->view) : nullptr;
}

void GameScene::buildLevel() {
    CCDictionary* ad = CCDictionary::create();
    ad->setObject(CCString::create("true"), "show");
    NDKHelper::sendMessage("startAd", ad);

    setTouchEnabled(true);
    setKeypadEnabled(true);
    // The board draws from a source of its own, seeded from the game's (which is seeded from the
    // system at start, or by a test): particles and other effects draw from the game's source
    // and must not change which candies fall.
    m_boardSeed = engine::host::random().next();
    m_random = std::make_unique<engine::host::SeededRandom>(m_boardSeed);

    GameData* data = GameData::sharedGameData();
    if (data->m_stageItems.empty()) {
        // Normally the level map has read the table already; a board opened directly reads it here.
        data->loadStageItems("share/stage.xml");
    }
    const int level = data->getLevel();

    m_animator = std::make_unique<BoardActionAnimator>(this);
    BoardServices services;
    services.animator = m_animator.get();
    services.listener = this;
    services.random = m_random.get();
    m_model = std::make_unique<BoardModel>(services);

    if (!bottomLayer || !gameLayer) {
        gameLog("GameScene: the scene file lacks bottomLayer or gameLayer; the board cannot be built");
        return;
    }

    // The progress bar replaces its stub, in the stub's place.
    if (spriteProgressStub && spriteProgressStub->getParent()) {
        CCNode* parent = spriteProgressStub->getParent();
        const CCPoint at = spriteProgressStub->getPosition();
        spriteProgressStub->removeFromParent();
        progressTimer = CCProgressTimer::create(spriteProgressStub);
        progressTimer->setPosition(at);
        progressTimer->setType(kCCProgressTimerTypeBar);
        progressTimer->setMidpoint(CCPoint(0, 0.5f));
        progressTimer->setBarChangeRate(CCPoint(1, 0));
        progressTimer->setPercentage(0);
        parent->addChild(progressTimer);
    }
    const StageItem* stage = data->getStageItem(level);
    // The star marks, drawn above the bar, at their thresholds along it.
    if (layerStars && layerStars->getParent()) {
        CCNode* parent = layerStars->getParent();
        layerStars->retain();
        layerStars->removeFromParentAndCleanup(false);
        parent->addChild(layerStars);
        layerStars->release();
        if (stage) {
            const float w = layerStars->getContentSize().width;
            const float span = static_cast<float>(stage->threeStar + 20);
            const int thresholds[3] = {stage->oneStar, stage->twoStar, stage->threeStar};
            for (int i = 0; i < 3; ++i) {
                if (CCNode* star = layerStars->getChildByTag(i)) star->setPositionX(w * thresholds[i] / span);
            }
        }
    }
    // The moves label takes the place of the scene file's label.
    if (lbLeftStep && lbLeftStep->getParent()) {
        stepLabel = CCLabelAtlas::create("", "share/move_text_numbers.png", 16, 18, '0');
        if (stepLabel) {
            stepLabel->setAnchorPoint(lbLeftStep->getAnchorPoint());
            stepLabel->setPosition(lbLeftStep->getPosition());
            lbLeftStep->getParent()->addChild(stepLabel);
        } else {
            gameLog("GameScene: no moves label (share/move_text_numbers.png is missing)");
        }
        lbLeftStep->setVisible(false);
    }

    CCSpriteFrameCache* frames = CCSpriteFrameCache::sharedSpriteFrameCache();
    frames->addSpriteFramesWithFile("share/candy.plist");
    frames->addSpriteFramesWithFile("share/lj.plist");
    frames->addSpriteFramesWithFile("share/tileTip.plist");
    updateCoins();

    char mapFile[64];
    std::snprintf(mapFile, sizeof mapFile, "share/map/%d.tmx", level);
    BoardMap map;
    std::string error;
    unsigned long size = 0;
    unsigned char* bytes = CCFileUtils::sharedFileUtils()->getFileData(mapFile, "rb", &size);
    const bool mapRead =
        bytes && BoardMapLoader::fromText(std::string(reinterpret_cast<char*>(bytes), size), &map, &error);
    delete[] bytes;
    if (!mapRead) {
        gameLog("GameScene: cannot read the board of level %d from '%s': %s", level, mapFile,
                error.empty() ? "the file is missing" : error.c_str());
        return;
    }
    tiledMap = CCTMXTiledMap::create(mapFile);
    if (!tiledMap) {
        gameLog("GameScene: cannot draw the map '%s'", mapFile);
        return;
    }
    gameLog("mapSize width: %f, height: %f", tiledMap->getMapSize().width, tiledMap->getMapSize().height);
    gameLog("tileSize width: %f, height: %f", tiledMap->getTileSize().width, tiledMap->getTileSize().height);
    titleLayer = tiledMap->layerNamed("title");
    candyLayer = tiledMap->layerNamed("candy");
    startLayer = tiledMap->layerNamed("start");
    iceLayer = tiledMap->layerNamed("ice");
    blockLayer = tiledMap->layerNamed("block");
    if (startLayer) startLayer->setVisible(false);

    placeLayers();
    drawTheStillBottomFromATexture();
    if (!m_model->loadLevel(map)) {
        gameLog("GameScene: level %d has no stage row; the board stays empty", level);
        return;
    }
    buildMap(map);

    // Centre the used columns.
    const int first = m_model->firstColumn;
    const int last = m_model->lastColumn;
    const float shiftX = (bottomLayer->getContentSize().width / 2 - ((first + last) * 40 * 0.5f + 20)) * 0.5f;
    bottomLayer->setPositionX(bottomLayer->getPositionX() + shiftX);
    for (CCNode* layer :
         {static_cast<CCNode*>(gameLayer), static_cast<CCNode*>(effectLayer), static_cast<CCNode*>(flyLayer)}) {
        layer->setPositionX(bottomLayer->getPositionX());
    }
    gameLog("shiftX: %f", shiftX);

    initTargetShow();
    updateStars();
    updateTargets();
    logLayout();
    // The board's frames allocate as they play (the driver's vertex upload buffers, particle
    // systems, label textures); heap they grow into is made ready now rather than paged in by
    // the frame that first reaches it.
    engine::host::prepareHeapHeadroom();
}

void GameScene::logLayout() {
    // Where the player finds the board and its counters, in screen points: one line that a
    // scripted run checks on each screen size.
    auto at = [](CCNode* node) {
        return node && node->getParent() ? node->getParent()->convertToWorldSpace(node->getPosition())
                                         : CCPoint(-1, -1);
    };
    const CCPoint origin = boardOrigin();
    const CCPoint moves = at(stepLabel);
    const CCPoint target = at(layerTargetFruit ? layerTargetFruit->getChildByTag(0) : nullptr);
    const CCPoint star0 = at(layerStars ? layerStars->getChildByTag(0) : nullptr);
    const CCPoint star2 = at(layerStars ? layerStars->getChildByTag(2) : nullptr);
    const CCPoint hammer = at(layerBottom ? layerBottom->getChildByTag(GAME_BTN_HAMMER) : nullptr);
    gameLog(
        "layout: board %.1f,%.1f scale %.3f; moves %.1f,%.1f; first target %.1f,%.1f; stars %.1f..%.1f at %.1f; "
        "boosters from %.1f,%.1f",
        origin.x, origin.y, boardScale(), moves.x, moves.y, target.x, target.y, star0.x, star2.x, star0.y, hammer.x,
        hammer.y);
}

void GameScene::placeLayers() {
    const CCSize win = CCDirector::sharedDirector()->getWinSize();
    const float mapScale = std::min(1.0f, (win.height - 160) / 315);
    gameLog("mapScale: %f", mapScale);

    bottomLayer->setContentSize(tiledMap->getContentSize());
    bottomLayer->setAnchorPoint(CCPoint(0.5f, 0.5f));
    bottomLayer->setIgnoreAnchorPointForPosition(false);
    bottomLayer->setPosition(CCPoint(win.width / 2, win.height / 2 + 25));
    bottomLayer->setScale(mapScale);
    tiledMap->setAnchorPoint(CCPoint(0.5f, 0.5f));
    tiledMap->setPosition(CCPoint(bottomLayer->getContentSize().width / 2, bottomLayer->getContentSize().height / 2));
    bottomLayer->addChild(tiledMap);

    auto follow = [&](CCLayer* layer) {
        layer->setAnchorPoint(bottomLayer->getAnchorPoint());
        layer->setIgnoreAnchorPointForPosition(false);
        layer->setPosition(bottomLayer->getPosition());
        layer->setContentSize(bottomLayer->getContentSize());
        layer->setScale(mapScale);
    };
    follow(gameLayer);
    clipCandiesAtTheBoardTop();
    effectLayer = CCLayer::create();
    follow(effectLayer);
    addChildWithZOrder(effectLayer, GAME_Z_EFFECTS);
    flyLayer = CCLayer::create();
    follow(flyLayer);
    addChildWithZOrder(flyLayer, GAME_Z_FLY);
    topLayer = CCLayer::create();
    addChildWithZOrder(topLayer, GAME_Z_TOP);
}

void GameScene::clipCandiesAtTheBoardTop() {
    // New candies start above the board and fall in. On a screen taller than the board's frame
    // they would hang in the open space under the header until they drop; the candy layer is
    // drawn only up to the board's top edge. The stencil reaches far to both sides and below, so
    // the opening's slide from the right and the board's own cells are never cut.
    CCNode* parent = gameLayer->getParent();
    if (parent == nullptr) return;
    const float top =
        bottomLayer->getPositionY() + bottomLayer->getContentSize().height * 0.5f * bottomLayer->getScale();
    const float far = 10000;
    const CCPoint corners[4] = {CCPoint(-far, -far), CCPoint(far, -far), CCPoint(far, top), CCPoint(-far, top)};
    CCDrawNode* stencil = CCDrawNode::create();
    stencil->drawPolygon(corners, 4, ccColor4F{1, 1, 1, 1}, 0, ccColor4F{0, 0, 0, 0});
    CCClippingNode* clip = CCClippingNode::create(stencil);
    const int z = gameLayer->getZOrder();
    const unsigned int arrival = gameLayer->getOrderOfArrival();
    // The layer keeps its actions and place; only its parent changes. The clip takes its place in
    // the drawing order too: above the board's cells, below the header.
    gameLayer->retain();
    gameLayer->removeFromParentAndCleanup(false);
    clip->addChild(gameLayer);
    gameLayer->release();
    parent->addChildWithZOrder(clip, z);
    clip->setOrderOfArrival(arrival);
}

void GameScene::drawTheStillBottomFromATexture() {
    // The background picture and the board's layer (its panel and cell tiles) lie under
    // everything else and hold still for most of a level: they move, with everything drawn
    // before them, into a backdrop that draws them from a texture while they do. Their drawing
    // order and places stay as they were: the backdrop takes the first one's place and adds no
    // transform of its own.
    CCArray* children = getChildren();
    if (children == nullptr || bottomLayer == nullptr || bottomLayer->getParent() != this) return;
    sortAllChildren();
    std::vector<CCNode*> still;
    for (unsigned int i = 0; i < children->count(); ++i) {
        auto* child = static_cast<CCNode*>(children->objectAtIndex(i));
        still.push_back(child);
        if (child == bottomLayer) break;
    }
    CachedBackdrop* backdrop = CachedBackdrop::create();
    if (backdrop == nullptr) return;
    backdrop->setContentSize(getContentSize());
    const int z = still.front()->getZOrder();
    const unsigned int arrival = still.front()->getOrderOfArrival();
    for (CCNode* node : still) {
        node->retain();
        node->removeFromParentAndCleanup(false);
        backdrop->addChildWithZOrder(node, node->getZOrder());
        node->release();
    }
    addChildWithZOrder(backdrop, z);
    backdrop->setOrderOfArrival(arrival);
}

void GameScene::buildMap(const BoardMap& map) {
    // The drawn map follows the board the rules built: a checkerboard of cells, the start markers
    // hidden, and the tiles of pieces the board now shows as candies taken away.
    for (int x = 0; x < 8; ++x) {
        for (int r = 0; r < 8; ++r) {
            const CCPoint tile(static_cast<float>(x), static_cast<float>(r));
            const BoardMapCell& cell = map.at(x, r);
            if (titleLayer && titleLayer->tileGIDAt(tile) != 0) {
                titleLayer->setTileGID((x + r) % 2 == 0 ? 1 : 5, tile);
                if (CCSprite* sprite = titleLayer->tileAt(tile)) sprite->setOpacity(200);
            }
            if (blockLayer && (cell.blockGid == 2 || cell.blockGid == 3 || cell.blockGid == 7)) {
                blockLayer->removeTileAt(tile);
            }
            if (candyLayer && (cell.candyColor || cell.candySleep)) candyLayer->removeTileAt(tile);
        }
    }
}

void GameScene::initTargetShow() {
    if (!layerTargetFruit || !m_model) return;
    const std::vector<SlotItem>& slots = m_model->slots;
    for (int i = 0; i < 4; ++i) {
        CCNode* entry = layerTargetFruit->getChildByTag(i);
        if (!entry) continue;
        if (i >= static_cast<int>(slots.size())) {
            entry->setVisible(false);
            continue;
        }
        const SlotItem& slot = slots[i];
        char text[32];
        std::snprintf(text, sizeof text, "%d/%d", slot.collected, slot.required);
        if (auto* label = dynamic_cast<CCLabelProtocol*>(entry->getChildByTag(0))) label->setString(text);
        const int value = slot.type == TYPE_BREAKABLE ? 3 : slot.type == TYPE_EGG ? 2 : 0;
        char name[32];
        std::snprintf(name, sizeof name, "%d_%d.png", slot.type, value);
        gameLog("initTargetShow name: %s", name);
        auto* icon = dynamic_cast<CCSprite*>(entry->getChildByTag(1));
        CCSpriteFrame* frame = CCSpriteFrameCache::sharedSpriteFrameCache()->spriteFrameByName(name);
        if (icon && frame) icon->setDisplayFrame(frame);
    }
}

void GameScene::updateCoins() {
    if (!lbCoins) return;
    char text[16];
    std::snprintf(text, sizeof text, "%d", GameData::sharedGameData()->getCoins());
    lbCoins->setString(text);
}

CCPoint GameScene::boardOrigin() const {
    if (!bottomLayer) return CCPoint(0, 0);
    const float s = bottomLayer->getScale();
    const CCSize size = bottomLayer->getContentSize();
    return CCPoint(bottomLayer->getPositionX() - s * size.width * 0.5f,
                   bottomLayer->getPositionY() - s * size.height * 0.5f);
}

CCNode* GameScene::pauseButton() {
    return findButton(this, GAME_BTN_PAUSE);
}

float GameScene::boardScale() const {
    return bottomLayer ? bottomLayer->getScale() : 1.0f;
}

// ---------------------------------------------------------------------------------------------
// The opening, input and buttons

void GameScene::onEnter() {
    CCLayer::onEnter();
    GameData::sharedGameData()->addCoinsListener(this, [this] { updateCoins(); });
    // Coins that changed between the building of the board and now.
    updateCoins();
    if (!m_model || !m_model->loaded || m_opened) {
        gameLog("onEnter");
        return;
    }
    m_opened = true;
    // The board slides in from the right while the level tip comes down.
    const CCPoint home = bottomLayer->getPosition();
    for (CCNode* layer : {static_cast<CCNode*>(bottomLayer), static_cast<CCNode*>(gameLayer)}) {
        layer->setPositionX(320);
        layer->runAction(CCMoveTo::create(0.5f, home));
    }
    m_model->onEnter();
}

void GameScene::onExit() {
    GameData::sharedGameData()->removeCoinsListener(this);
    CCLayer::onExit();
    gameLog("onExit");
}

void GameScene::ccTouchesBegan(CCSet* touches, CCEvent*) {
    auto* touch = touches ? static_cast<CCTouch*>(touches->anyObject()) : nullptr;
    if (!touch || !m_model) return;
    const CCPoint pos = touch->getLocation();
    gameLog("ccTouchesBegan pos: %f, %f", pos.x, pos.y);
    const CCPoint origin = boardOrigin();
    int column = 0;
    int row = 0;
    BoardModel::cellAtTouch(BoardPoint{pos.x, pos.y}, BoardPoint{origin.x, origin.y}, boardScale(), &column, &row);
    m_model->touchBegan(column, row);
}

void GameScene::ccTouchesMoved(CCSet* touches, CCEvent*) {
    auto* touch = touches ? static_cast<CCTouch*>(touches->anyObject()) : nullptr;
    if (!touch || !m_model) return;
    const CCPoint cur = touch->getLocation();
    const CCPoint start = touch->getStartLocation();
    m_model->touchMoved(BoardPoint{cur.x, cur.y}, BoardPoint{start.x, start.y});
}

void GameScene::ccTouchesEnded(CCSet*, CCEvent*) {}

void GameScene::keyBackClicked() {
    gameLog("keyBackClicked");
    CCLayer::keyBackClicked();
    showSettings();
}

void GameScene::onButtonClicked(CCObject* sender, unsigned int) {
    auto* node = dynamic_cast<CCNode*>(sender);
    if (!node || !m_model) return;
    m_model->onButtonClicked(node->getTag());
}

const FinishInfo& GameScene::getFinishInfo() {
    static const FinishInfo kNone;
    return m_model ? m_model->getFinishInfo() : kNone;
}

void GameScene::addSteps(int n) {
    if (m_model) m_model->addSteps(n);
}

void GameScene::requestQuit() {
    if (m_model) m_model->requestQuit();
}

void GameScene::showFinishBar(bool win) {
    if (m_model) m_model->showFinishBar(win);
}

void GameScene::showGuide(int guideId) {
    if (m_model) m_model->showGuide(guideId);
}

void GameScene::updateTargets() {
    if (m_model) m_model->updateTargets();
}

void GameScene::updateStars() {
    if (m_model) m_model->updateStars();
}

void GameScene::setButtonEnabled(int tag, bool enabled) {
    if (auto* button = dynamic_cast<CCControlButton*>(layerBottom ? layerBottom->getChildByTag(tag) : nullptr)) {
        button->setEnabled(enabled);
    }
}

void GameScene::coinsChanged() {
    updateCoins();
}

// The tutorial overlay: veil, hole, hand, tip and prompt, and its touch filter.
#include "GuideLayer.h"

#include "BoardModel.h"
#include "CCArray.h"
#include "CCClippingNode.h"
#include "CCDelayTime.h"
#include "CCDirector.h"
#include "CCDrawNode.h"
#include "CCFadeIn.h"
#include "CCFadeOut.h"
#include "CCLayerColor.h"
#include "CCMoveTo.h"
#include "CCRepeatForever.h"
#include "CCSequence.h"
#include "CCSprite.h"
#include "CCTexture2D.h"
#include "CCTextureCache.h"
#include "CCTouch.h"
#include "GameLog.h"

#include <cstdio>

using namespace engine;

// Given steps, the layer only borrows them; given null, it builds and owns a GuideSteps for
// guideId. Either way m_steps points at the one in use.
GuideLayer* GuideLayer::create(int guideId, float scale, const CCPoint& origin, float size, GuideSteps* steps) {
    auto* layer = new GuideLayer();
    if (steps) {
        layer->m_steps = steps;
    } else {
        layer->m_ownSteps = std::make_unique<GuideSteps>(guideId);
        layer->m_steps = layer->m_ownSteps.get();
    }
    // The board geometry is set before init, because init's refresh places the hand and the hole
    // through cellCorner.
    layer->boardScale = scale;
    layer->boardOrigin = origin;
    layer->itemSize = size;
    // The layer is not autoreleased yet, so a failed init deletes it directly and returns null.
    if (!layer->init()) {
        delete layer;
        return nullptr;
    }
    layer->autorelease();
    return layer;
}

GuideLayer::GuideLayer() = default;
GuideLayer::~GuideLayer() = default;

bool GuideLayer::init() {
    if (!CCLayer::init()) return false;
    gameLog("GuideLayer level: %d, scale: %f, lb: %f,%f, itemSize: %f", m_steps->guideIndex + 1, boardScale,
            boardOrigin.x, boardOrigin.y, itemSize);
    // A targeted handler ahead of the dialogs' buttons and the board, swallowing what it claims.
    setTouchMode(kCCTouchesOneByOne);
    // In the touch dispatcher a lower priority number is asked first.
    setTouchPriority(-129);
    setTouchEnabled(true);

    // An empty stencil and a clipper with no children draw nothing; refresh replaces this clipper
    // with the real veil.
    holeStencil = CCDrawNode::create();
    clipper = CCClippingNode::create(holeStencil);
    clipper->setInverted(true);
    addChild(clipper);

    const CCSize win = CCDirector::sharedDirector()->getWinSize();
    handSprite = CCSprite::createWithFile("share/hand.png");
    if (!handSprite) {
        gameLog("GuideLayer: no 'share/hand.png'; the hand is not shown");
        handSprite = CCSprite::create();
    }
    // Anchored at its top-left corner, which refresh moves from cell to cell.
    handSprite->setAnchorPoint(CCPoint(0, 1));
    handSprite->setPosition(CCPoint(0, 0));
    handSprite->setVisible(false);
    addChildWithZOrder(handSprite, 10);
    tipSprite = CCSprite::create();
    addChildWithZOrder(tipSprite, 10);
    promptSprite = CCSprite::createWithFile("share/yd/yd_jx.png");
    if (!promptSprite) {
        gameLog("GuideLayer: no 'share/yd/yd_jx.png'; the tap prompt is not shown");
        promptSprite = CCSprite::create();
    }
    // Centred, 150 points above the bottom of the window.
    promptSprite->setPosition(CCPoint(win.width / 2, 150));
    promptSprite->setVisible(false);
    addChildWithZOrder(promptSprite, 10);

    // A guide of its own shows its first step now; the board's has shown it already.
    if (m_ownSteps) m_steps->showStep();
    // If the guide has already ended or has no item, this hides the layer and turns its touches
    // off.
    refresh();
    return true;
}

void GuideLayer::onEnter() {
    CCLayer::onEnter();
}

void GuideLayer::onExit() {
    CCLayer::onExit();
}

// Takes the cell's centre from BoardModel, steps back half an item, then scales and offsets into
// screen points. For example, centre (60, 100), itemSize 40, scale 0.5 and origin (10, 20) give
// ((60-20)*0.5+10, (100-20)*0.5+20) = (30, 60).
CCPoint GuideLayer::cellCorner(int x, int y) const {
    BoardPoint centre = BoardModel::getCellPosition(x, y);
    return CCPoint((centre.x - itemSize / 2) * boardScale + boardOrigin.x,
                   (centre.y - itemSize / 2) * boardScale + boardOrigin.y);
}

void GuideLayer::showStep() {
    if (m_advance) {
        // The bool from m_advance is not used: refresh reads the steps afterwards and hides the
        // layer if the guide is over.
        m_advance();
    } else {
        m_steps->showStep();
    }
    refresh();
}

void GuideLayer::refresh() {
    // Turning touches off here unregisters the layer, so an ended guide no longer filters the
    // board's touches.
    if (!m_steps->isGuiding || !m_steps->hasItem) {
        setVisible(false);
        setTouchEnabled(false);
        return;
    }
    setVisible(true);
    const GuideItem& item = m_steps->currentItem;
    // The old animations are stopped first, so repeated refreshes do not stack their
    // repeat-forever actions.
    handSprite->stopAllActions();
    promptSprite->stopAllActions();

    if (!item.handVisible) {
        handSprite->setVisible(false);
        promptSprite->setVisible(true);
        // The prompt pulses once a second: half a second in, half a second out.
        promptSprite->runAction(CCRepeatForever::create(static_cast<CCActionInterval*>(
            CCSequence::create(CCFadeIn::create(0.5f), CCFadeOut::create(0.5f), nullptr))));
    } else {
        // Half a cell in screen points; for example, itemSize 40 at scale 0.5 lifts the hand 10
        // points.
        const float lift = itemSize * boardScale / 2;
        CCPoint start = cellCorner(item.handX, item.handY) + CCPoint(0, lift);
        CCPoint end(0, 0);
        // handState 1 demonstrates a swipe to the next cell in x, and handState 2 one to the next
        // cell in y.
        if (item.handState == 1) end = cellCorner(item.handX + 1, item.handY);
        if (item.handState == 2) end = cellCorner(item.handX, item.handY + 1);
        end = end + CCPoint(0, lift);
        handSprite->setPosition(start);
        handSprite->setVisible(true);
        promptSprite->setVisible(false);
        // One four-second loop: move, pause, move back, pause.
        handSprite->runAction(CCRepeatForever::create(static_cast<CCActionInterval*>(
            CCSequence::create(CCMoveTo::create(1.0f, end), CCDelayTime::create(1.0f), CCMoveTo::create(1.0f, start),
                               CCDelayTime::create(1.0f), nullptr))));
    }

    // A new veil with this step's hole.
    if (clipper) clipper->removeFromParent();
    // The stencil is rebuilt for every step, so the hole follows the current item.
    holeStencil = CCDrawNode::create();
    if (item.clipVisible) {
        const CCPoint lb = cellCorner(item.clipX, item.clipY);
        // rt is the lower-left corner of the cell clipWidth and clipHeight cells further on, which
        // closes the rectangle over the spanned cells.
        const CCPoint rt = cellCorner(item.clipX + item.clipWidth, item.clipY + item.clipHeight);
        gameLog("lb: %f,%f, rt: %f,%f", lb.x, lb.y, rt.x, rt.y);
        const CCPoint corners[4] = {lb, CCPoint(rt.x, lb.y), rt, CCPoint(lb.x, rt.y)};
        holeStencil->drawPolygon(corners, 4, ccColor4F{0, 1, 0, 1}, 0, ccColor4F{0, 0, 0, 0});
    }
    clipper = CCClippingNode::create(holeStencil);
    // Inverted, the clipper draws the veil everywhere except the stencil. With clipVisible false
    // the stencil is empty and the veil covers the whole screen.
    clipper->setInverted(true);
    // Black at alpha 200 of 255, so the board still shows through faintly.
    clipper->addChild(CCLayerColor::createWithColor(ccColor4B{0, 0, 0, 200}));
    addChild(clipper);

    char name[32];
    // The tip file comes from tipIndex; for example, 3 gives "share/yd/3.png".
    std::snprintf(name, sizeof name, "share/yd/%d.png", item.tipIndex);
    if (CCTexture2D* texture = CCTextureCache::sharedTextureCache()->addImage(name)) {
        tipSprite->setTexture(texture);
        // The texture rect is reset to the new texture's full size, so a tip of a different size
        // from the last one is shown whole.
        tipSprite->setTextureRect(CCRect(0, 0, texture->getContentSize().width, texture->getContentSize().height));
        tipSprite->setVisible(true);
    } else {
        gameLog("GuideLayer: no tip image '%s'", name);
        tipSprite->setVisible(false);
    }
    const CCSize win = CCDirector::sharedDirector()->getWinSize();
    const float tipHeight = tipSprite->getContentSize().height;
    // Position 1 puts the tip 80 points above the bottom and position 0 puts it 30 below the top;
    // with a 480-point window and a 100-point tip, position 0 gives y = 480 - 50 - 30 = 400. Any
    // other value keeps the previous position.
    if (item.tipPosition == 1) {
        tipSprite->setPosition(CCPoint(win.width / 2, tipHeight / 2 + 80));
    } else if (item.tipPosition == 0) {
        tipSprite->setPosition(CCPoint(win.width / 2, win.height - tipHeight / 2 - 30));
    }
}

// Uses the same corners as refresh's hole and includes its edges, so the touchable area matches
// the drawn hole.
bool GuideLayer::insideHole(const CCPoint& point) const {
    const GuideItem& item = m_steps->currentItem;
    const CCPoint lb = cellCorner(item.clipX, item.clipY);
    const CCPoint rt = cellCorner(item.clipX + item.clipWidth, item.clipY + item.clipHeight);
    return point.x >= lb.x && point.x <= rt.x && point.y >= lb.y && point.y <= rt.y;
}

// Only siblings of this layer count, and only those that are visible with a higher z order.
// Without a parent, the layer is never covered.
bool GuideLayer::isCovered() {
    CCNode* parent = getParent();
    CCArray* siblings = parent ? parent->getChildren() : nullptr;
    for (unsigned int i = 0; siblings && i < siblings->count(); ++i) {
        auto* node = static_cast<CCNode*>(siblings->objectAtIndex(i));
        if (node != this && node->isVisible() && node->getZOrder() > getZOrder()) return true;
    }
    return false;
}

bool GuideLayer::ccTouchBegan(CCTouch* touch, CCEvent*) {
    // An ended guide, or one with no item, claims nothing.
    if (!m_steps->hasItem || !m_steps->isGuiding) return false;
    // A dialog over the veil has the screen: its buttons take the touch, and it swallows the rest
    // (the guide may have been registered after it and so be asked first).
    if (isCovered()) return false;
    // Locations are in GL points, the same space as cellCorner. The pass rect's default width of 0
    // lets nothing through.
    const CCPoint point = touch->getLocation();
    // The pause control is never locked behind the guide.
    if (m_passRect.size.width > 0 && m_passRect.containsPoint(point)) return false;
    // A step without a hand advances on any tap, and the tap is swallowed.
    if (!m_steps->currentItem.handVisible) {
        showStep();
        return true;
    }
    // Returning false leaves the touch to lower handlers, so a swipe inside the hole reaches the
    // board.
    if (insideHole(point)) {
        gameLog("ccTouchBegan inside");
        return false;
    }
    // Every other touch is claimed and swallowed, which locks the screen outside the hole.
    return true;
}

// The level map's touchable node.
#include "screens/LsTouch.h"

#include "CCTouch.h"
#include "GameLog.h"

LsTouch::LsTouch() {
    gameLog("LsTouch()");
}

LsTouch::~LsTouch() {
    gameLog("LsTouch().~()");
}

LsTouch* LsTouch::create() {
    auto* node = new LsTouch();
    if (node->init()) {
        node->autorelease();
        return node;
    }
    delete node;
    return nullptr;
}

bool LsTouch::init() {
    // There is nothing to set up, so create's null branch is never taken.
    return true;
}

void LsTouch::setDisplay(engine::CCNode* display) {
    // Removing by tag first means repeated calls never stack displays; a null display only clears
    // the old one, and afterwards every touch misses.
    removeChildByTagWithCleanup(kDisplayTag, true);
    if (display) addChildWithZOrderAndTag(display, 0, kDisplayTag);
}

engine::CCNode* LsTouch::getDisplay() {
    return getChildByTag(kDisplayTag);
}

bool LsTouch::isTouchInside(engine::CCTouch* touch) {
    // The geometry is checked first, but a node that is off the stage or hidden never counts as
    // hit, even when its rectangle holds the touch.
    return containsTouchLocation(touch) && isRunning() && isVisible();
}

bool LsTouch::containsTouchLocation(engine::CCTouch* touch) {
    engine::CCNode* display = getDisplay();
    if (!display || !touch) return false;
    // In anchor-relative space the box tested is centred on the anchor: an 80 by 60 face accepts x
    // from -40 to 40 and y from -30 to 30.
    const engine::CCPoint p = display->convertTouchToNodeSpaceAR(touch);
    const engine::CCSize size = display->getContentSize();
    // Edges count as inside: a finger on the rim of a button still hits it.
    return p.x >= -size.width / 2 && p.x <= size.width / 2 && p.y >= -size.height / 2 && p.y <= size.height / 2;
}

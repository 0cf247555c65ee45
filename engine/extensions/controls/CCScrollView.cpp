// Scroll view: dragging with a start threshold, gliding and bouncing back, two-finger zoom, and
// clipping to the view rectangle with the scissor test.
#include "CCScrollView.h"

#include "CCArray.h"
#include "CCCallFuncN.h"
#include "CCDevice.h"
#include "CCDirector.h"
#include "CCEGLViewProtocol.h"
#include "CCGL.h"
#include "CCGridBase.h"
#include "CCMatrixStack.h"
#include "CCMoveTo.h"
#include "CCPointExtension.h"
#include "CCSequence.h"
#include "CCTouch.h"
#include "CCTouchDispatcher.h"

#include <algorithm>
#include <cmath>

namespace engine::extension {
namespace {

// A drag starts once the finger has gone this far, in inches on the screen.
constexpr float kMoveInch = 7.0f / 160.0f;
// The glide keeps this share of its speed from one frame to the next...
constexpr float kDecelerationRate = 0.95f;
// ...and ends once both components are at most this many points per frame.
constexpr float kMinGlideSpeed = 1.0f;
// Length of the animated moves of setContentOffset and of the spring back, in seconds.
constexpr float kAnimationDuration = 0.15f;
// How far past either end of the content a glide may carry, as a share of the view size.
constexpr float kBounceShare = 0.2f;
// The view tracks one dragging finger or two zooming fingers, never more.
constexpr unsigned int kMaxTrackedTouches = 2;

// Points on the design surface to inches on the screen.
float pointsToInches(float points) {
    // Averages the view's horizontal and vertical point-to-pixel scales, using 1 when there is no
    // GL view, and divides by the device DPI. At scale 1 and 160 DPI, kMoveInch comes to 7 points.
    // At scale 2 and 320 DPI it is also 7 points.
    CCEGLViewProtocol* glView = CCDirector::sharedDirector()->getOpenGLView();
    const float pixelsPerPoint = glView != nullptr ? (glView->getScaleX() + glView->getScaleY()) / 2.0f : 1.0f;
    return points * pixelsPerPoint / static_cast<float>(CCDevice::getDPI());
}

}  // namespace

// The view is unusable until initWithViewSize runs: there is no container, no touch array and a
// zero scale range. Bouncing, clipping and the scale range of 1 are all set there.
CCScrollView::CCScrollView()
    : m_pDelegate(nullptr),
      m_eDirection(CCScrollViewDirection::Both),
      m_bDragging(false),
      m_pContainer(nullptr),
      m_bTouchMoved(false),
      m_bBounceable(false),
      m_bClippingToBounds(false),
      m_fTouchLength(0.0f),
      m_pTouches(nullptr),
      m_fMinScale(0.0f),
      m_fMaxScale(0.0f),
      m_bScissorRestored(false) {}

// initWithViewSize made the touch array with new and never autoreleased it, so this release
// balances it. The array is null only when no init ran.
CCScrollView::~CCScrollView() {
    if (m_pTouches != nullptr) {
        m_pTouches->release();
    }
}

// Builds a 200 x 200 view with its own container. A failed init leaves the object un-autoreleased,
// so it is deleted directly.
CCScrollView* CCScrollView::create() {
    auto* view = new CCScrollView();
    if (view->init()) {
        view->autorelease();
        return view;
    }
    delete view;
    return nullptr;
}

// A null container makes init create an empty layer to scroll.
CCScrollView* CCScrollView::createWithViewSize(const CCSize& size, CCNode* container) {
    auto* view = new CCScrollView();
    if (view->initWithViewSize(size, container)) {
        view->autorelease();
        return view;
    }
    delete view;
    return nullptr;
}

bool CCScrollView::init() {
    return initWithViewSize(CCSize(200, 200), nullptr);
}

// Order matters here. CCLayer::init may call setContentSize, which returns early while
// m_pContainer is still null. m_pContainer must also be set before addChild, so that
// addChildWithZOrderAndTag recognises it and adds it to this layer rather than into itself.
// Running init again reuses the touch array and only empties it.
bool CCScrollView::initWithViewSize(const CCSize& size, CCNode* container) {
    if (!CCLayer::init()) {
        return false;
    }
    m_pContainer = container;
    // A default container gets anchor zero with the anchor honoured, so its position is the offset
    // of its bottom-left corner.
    if (m_pContainer == nullptr) {
        m_pContainer = CCLayer::create();
        m_pContainer->setIgnoreAnchorPointForPosition(false);
        m_pContainer->setAnchorPoint(CCPointZero);
    }
    // This sets only this node's size. The bounce margins are computed in setContentSize, not
    // here.
    setViewSize(size);
    setTouchEnabled(true);
    if (m_pTouches == nullptr) {
        m_pTouches = new CCArray();
        m_pTouches->init();
    }
    m_pTouches->removeAllObjects();
    m_pDelegate = nullptr;
    m_bBounceable = true;
    m_bClippingToBounds = true;
    m_eDirection = CCScrollViewDirection::Both;
    m_pContainer->setPosition(CCPointZero);
    m_fTouchLength = 0.0f;
    addChild(m_pContainer);
    // With both limits at 1, setZoomScale clamps every scale to 1, so pinching changes nothing
    // until the limits differ.
    m_fMinScale = m_fMaxScale = 1.0f;
    return true;
}

// Calls CCNode's setContentSize directly, because this class's override resizes the container
// rather than the view.
void CCScrollView::setViewSize(const CCSize& size) {
    m_tViewSize = size;
    CCNode::setContentSize(size);
}

void CCScrollView::setContentSize(const CCSize& size) {
    // The layer's init sets a size before there is a container; the view size replaces it.
    if (m_pContainer == nullptr) {
        return;
    }
    // The content size is the container's, the area that scrolls. The bounce margins depend on it,
    // so they are recomputed.
    m_pContainer->setContentSize(size);
    updateBounceInsets();
}

const CCSize& CCScrollView::getContentSize() {
    return m_pContainer != nullptr ? m_pContainer->getContentSize() : m_obContentSize;
}

void CCScrollView::setContainer(CCNode* container) {
    if (container == nullptr) {
        return;
    }
    // Removes every child of this layer with cleanup, the old container included. Children added
    // earlier through addChild live inside the old container and leave with it. A null container
    // is ignored and the old one stays.
    removeAllChildrenWithCleanup(true);
    m_pContainer = container;
    m_pContainer->setIgnoreAnchorPointForPosition(false);
    m_pContainer->setAnchorPoint(CCPointZero);
    addChild(m_pContainer);
    setViewSize(m_tViewSize);
}

void CCScrollView::setDirection(CCScrollViewDirection direction) {
    m_eDirection = direction;
}

void CCScrollView::addChild(CCNode* child) {
    if (child == nullptr) {
        // A child's z-order and tag cannot be read from null, so the base class takes it.
        CCLayer::addChild(child);  // logs the refusal
        return;
    }
    addChildWithZOrderAndTag(child, child->getZOrder(), child->getTag());
}

void CCScrollView::addChildWithZOrder(CCNode* child, int zOrder) {
    if (child == nullptr) {
        CCLayer::addChildWithZOrder(child, zOrder);
        return;
    }
    addChildWithZOrderAndTag(child, zOrder, child->getTag());
}

void CCScrollView::addChildWithZOrderAndTag(CCNode* child, int zOrder, int tag) {
    if (child == nullptr) {
        CCLayer::addChildWithZOrderAndTag(child, zOrder, tag);
        return;
    }
    // Every child is anchored at its bottom-left corner. Only the container joins this layer; any
    // other child goes into the container, so it moves and zooms with the content.
    child->setIgnoreAnchorPointForPosition(false);
    child->setAnchorPoint(CCPointZero);
    if (child == m_pContainer) {
        CCLayer::addChildWithZOrderAndTag(child, zOrder, tag);
    } else {
        m_pContainer->addChildWithZOrderAndTag(child, zOrder, tag);
    }
}

CCPoint CCScrollView::getContentOffset() {
    // With the container anchored at zero, this is where the content's bottom-left corner sits in
    // the view. Zero shows the start, and negative values scroll towards the end.
    return m_pContainer->getPosition();
}

// The animated path moves without clamping, even with bouncing off. Otherwise, with bouncing off,
// each axis is held between the limits. For example, a view 200 wide with content 500 wide at
// scale 1 allows x from -300 to 0, so -350 becomes -300. The delegate hears of every non-animated
// call.
void CCScrollView::setContentOffset(const CCPoint& offsetIn, bool animated) {
    if (animated) {
        setContentOffsetInDuration(offsetIn, kAnimationDuration);
        return;
    }
    CCPoint offset = offsetIn;
    if (!m_bBounceable) {
        const CCPoint minOffset = minContainerOffset();
        const CCPoint maxOffset = maxContainerOffset();
        offset.x = std::max(minOffset.x, std::min(maxOffset.x, offset.x));
        offset.y = std::max(minOffset.y, std::min(maxOffset.y, offset.y));
    }
    m_pContainer->setPosition(offset);
    if (m_pDelegate != nullptr) {
        m_pDelegate->scrollViewDidScroll(this);
    }
}

void CCScrollView::setContentOffsetInDuration(const CCPoint& offset, float seconds) {
    // The move runs on the container and ends in onAnimatedScrollEnd. Meanwhile
    // onAnimatedScrollStep runs each frame, so the delegate follows the motion.
    CCFiniteTimeAction* scroll = CCMoveTo::create(seconds, offset);
    CCFiniteTimeAction* expire = CCCallFuncN::create(this, callfuncN_selector(CCScrollView::onAnimatedScrollEnd));
    m_pContainer->runAction(CCSequence::createWithTwoActions(scroll, expire));
    schedule(static_cast<ScheduleHandler>(&CCScrollView::onAnimatedScrollStep));
}

// Once a drag starts, this stops its own per-frame reports but still reports this frame. The move
// action itself is not stopped here.
void CCScrollView::onAnimatedScrollStep(float) {
    if (m_bDragging) {
        unschedule(static_cast<ScheduleHandler>(&CCScrollView::onAnimatedScrollStep));
    }
    if (m_pDelegate != nullptr) {
        m_pDelegate->scrollViewDidScroll(this);
    }
}

// Ends the per-frame reports and gives the delegate the final offset.
void CCScrollView::onAnimatedScrollEnd(CCNode*) {
    unschedule(static_cast<ScheduleHandler>(&CCScrollView::onAnimatedScrollStep));
    if (m_pDelegate != nullptr) {
        m_pDelegate->scrollViewDidScroll(this);
    }
}

// The lowest offset is the view size minus the scaled content size. A view of 200 with content of
// 500 at scale 1 gives -300. Content of 150 gives +50, which lies above the maximum of 0.
CCPoint CCScrollView::minContainerOffset() {
    const CCSize& size = m_pContainer->getContentSize();
    return CCPoint(m_tViewSize.width - size.width * m_pContainer->getScaleX(),
                   m_tViewSize.height - size.height * m_pContainer->getScaleY());
}

CCPoint CCScrollView::maxContainerOffset() {
    // The highest offset is always zero, with the content's bottom-left corner at the view's.
    return CCPointZero;
}

void CCScrollView::updateBounceInsets() {
    if (m_pContainer == nullptr) {
        return;
    }
    // A glide may overshoot by a fifth of the view on each side. For a view of 200 x 100 and
    // content of 500 x 100 at scale 1, the margin is (40, 20), the maximum inset (40, 20) and the
    // minimum inset (-340, -20).
    const CCPoint margin(m_tViewSize.width * kBounceShare, m_tViewSize.height * kBounceShare);
    m_fMaxInset = maxContainerOffset() + margin;
    m_fMinInset = minContainerOffset() - margin;
}

// Only the axes the direction allows are clamped. The container moves only when a value changed,
// so an in-range container causes no delegate call.
void CCScrollView::relocateContainer(bool animated) {
    const CCPoint oldPoint = m_pContainer->getPosition();
    const CCPoint min = minContainerOffset();
    const CCPoint max = maxContainerOffset();
    float x = oldPoint.x;
    float y = oldPoint.y;
    // The axes clamp in opposite orders: a container narrower than the view rests at its left
    // edge, one lower than the view at its top edge.
    if (m_eDirection == CCScrollViewDirection::Horizontal || m_eDirection == CCScrollViewDirection::Both) {
        // Content 150 wide in a 200 view: min.x is 50 and max.x is 0, and min(max(x, 50), 0) gives
        // 0.
        x = std::min(std::max(x, min.x), max.x);
    }
    if (m_eDirection == CCScrollViewDirection::Vertical || m_eDirection == CCScrollViewDirection::Both) {
        // Content 150 high in a 200 view: max(min(y, 0), 50) gives 50, which puts the content's
        // top at 200, the view's top.
        y = std::max(std::min(y, max.y), min.y);
    }
    if (x != oldPoint.x || y != oldPoint.y) {
        setContentOffset(CCPoint(x, y), animated);
    }
}

float CCScrollView::getZoomScale() {
    return m_pContainer->getScale();
}

void CCScrollView::setZoomScale(float scale) {
    // The early return compares the requested scale before clamping. A request outside the range
    // still rescales to the nearest limit.
    if (m_pContainer->getScale() == scale) {
        return;
    }
    // The pivot is the view's centre when no pinch is active (zero touch length) and the pinch
    // midpoint otherwise. The pivot's container-space point is found before scaling and mapped
    // back to the world after it. Shifting the container by the difference keeps the same content
    // under the pivot.
    CCPoint centre =
        m_fTouchLength == 0.0f ? CCPoint(m_tViewSize.width * 0.5f, m_tViewSize.height * 0.5f) : m_tTouchPoint;
    centre = convertToWorldSpace(centre);
    const CCPoint oldCentre = m_pContainer->convertToNodeSpace(centre);
    m_pContainer->setScale(std::max(m_fMinScale, std::min(m_fMaxScale, scale)));
    const CCPoint newCentre = m_pContainer->convertToWorldSpace(oldCentre);
    const CCPoint offset = centre - newCentre;
    // The delegate hears of the zoom before the compensating offset is applied. setContentOffset
    // then reports a scroll as well.
    if (m_pDelegate != nullptr) {
        m_pDelegate->scrollViewDidZoom(this);
    }
    setContentOffset(m_pContainer->getPosition() + offset);
}

void CCScrollView::registerWithTouchDispatcher() {
    // Touches are not swallowed, so other handlers still receive them.
    CCDirector::sharedDirector()->getTouchDispatcher()->addTargetedDelegate(this, getTouchPriority(), false);
}

// Disabling drops every tracked touch and the drag state, so a later enable starts with no fingers
// counted.
void CCScrollView::setTouchEnabled(bool enabled) {
    CCLayer::setTouchEnabled(enabled);
    if (!enabled) {
        m_bDragging = false;
        m_bTouchMoved = false;
        if (m_pTouches != nullptr) {
            m_pTouches->removeAllObjects();
        }
    }
}

// Returning true claims the touch, so its moved and ended events reach this view. Once a drag has
// moved, m_bTouchMoved also refuses a second finger, so a drag never turns into a pinch.
bool CCScrollView::ccTouchBegan(CCTouch* touch, CCEvent*) {
    if (!isVisible()) {
        return false;
    }
    // A third finger is refused: the view drags with one and zooms with two.
    if (m_pTouches->count() >= kMaxTrackedTouches || m_bTouchMoved) {
        return false;
    }
    if (!visibleRectInWorld().containsPoint(touch->getLocation())) {
        return false;
    }
    if (!m_pTouches->containsObject(touch)) {
        m_pTouches->addObject(touch);
    }
    // One finger starts a possible drag from its point in view space. The zero touch length tells
    // setZoomScale that no pinch is active.
    if (m_pTouches->count() == 1) {
        m_tTouchPoint = convertTouchToNodeSpace(touch);
        m_bTouchMoved = false;
        m_bDragging = true;
        m_tScrollDistance = CCPointZero;
        m_fTouchLength = 0.0f;
    } else if (m_pTouches->count() == 2) {
        auto* first = static_cast<CCTouch*>(m_pTouches->objectAtIndex(0));
        auto* second = static_cast<CCTouch*>(m_pTouches->objectAtIndex(1));
        m_tTouchPoint = ccPointLerp(convertTouchToNodeSpace(first), convertTouchToNodeSpace(second), 0.5f);
        m_fTouchLength = ccPointDistance(m_pContainer->convertTouchToNodeSpace(first),
                                         m_pContainer->convertTouchToNodeSpace(second));
        m_bDragging = false;
    }
    return true;
}

void CCScrollView::ccTouchMoved(CCTouch* touch, CCEvent*) {
    if (!isVisible() || !m_pTouches->containsObject(touch)) {
        return;
    }
    // Only these two paths act. After a pinch, the remaining finger neither drags nor zooms,
    // because m_bDragging stays false until every finger lifts.
    if (m_pTouches->count() == 1 && m_bDragging) {
        const CCRect frame = visibleRectInWorld();
        const CCPoint newPoint = convertTouchToNodeSpace(static_cast<CCTouch*>(m_pTouches->objectAtIndex(0)));
        CCPoint moveDistance = newPoint - m_tTouchPoint;
        float distance = 0.0f;
        switch (m_eDirection) {
            case CCScrollViewDirection::Vertical:
                distance = moveDistance.y;
                break;
            case CCScrollViewDirection::Horizontal:
                distance = moveDistance.x;
                break;
            case CCScrollViewDirection::Both:
                distance = ccPointLength(moveDistance);
                break;
        }
        if (!m_bTouchMoved) {
            // Until the drag starts, the travel along the scrolled axes must reach kMoveInch. At
            // scale 1 and 160 DPI, a 5-point move is ignored and a 7-point move starts the drag.
            if (std::fabs(pointsToInches(distance)) < kMoveInch) {
                return;
            }
            // The step that crosses the threshold only starts the drag, so the content does not
            // jump by the threshold's length.
            moveDistance = CCPointZero;
        }
        // The reference point advances every step, so each later step moves the content by that
        // step's delta only.
        m_tTouchPoint = newPoint;
        m_bTouchMoved = true;
        // A step whose finger lies outside the visible rectangle moves nothing and leaves the
        // previous delta as the glide speed.
        if (frame.containsPoint(convertToWorldSpace(newPoint))) {
            if (m_eDirection == CCScrollViewDirection::Vertical) {
                moveDistance = CCPoint(0.0f, moveDistance.y);
            } else if (m_eDirection == CCScrollViewDirection::Horizontal) {
                moveDistance = CCPoint(moveDistance.x, 0.0f);
            }
            // The last step's delta becomes the speed that decelerateScrolling applies each frame.
            m_tScrollDistance = moveDistance;
            setContentOffset(m_pContainer->getPosition() + moveDistance);
        }
    } else if (m_pTouches->count() == 2 && !m_bDragging) {
        auto* first = static_cast<CCTouch*>(m_pTouches->objectAtIndex(0));
        auto* second = static_cast<CCTouch*>(m_pTouches->objectAtIndex(1));
        const float length = ccPointDistance(m_pContainer->convertTouchToNodeSpace(first),
                                             m_pContainer->convertTouchToNodeSpace(second));
        // Both lengths are in container space, so the changing scale cancels out. The result is
        // the start scale times the ratio of on-screen finger distances: fingers going from 100 to
        // 150 points apart at scale 1 give 1.5.
        setZoomScale(m_pContainer->getScale() * length / m_fTouchLength);
    }
}

void CCScrollView::ccTouchEnded(CCTouch* touch, CCEvent*) {
    if (!isVisible() || !m_pTouches->containsObject(touch)) {
        return;
    }
    // A glide starts only when a lone finger that actually dragged lifts. A tap or the end of a
    // pinch starts none.
    if (m_pTouches->count() == 1 && m_bTouchMoved) {
        schedule(static_cast<ScheduleHandler>(&CCScrollView::decelerateScrolling));
    }
    m_pTouches->removeObject(touch);
    if (m_pTouches->count() == 0) {
        m_bDragging = false;
        m_bTouchMoved = false;
    }
}

void CCScrollView::ccTouchCancelled(CCTouch* touch, CCEvent*) {
    // Unlike ccTouchEnded, a cancelled touch starts no glide and is removed even when the view is
    // hidden.
    m_pTouches->removeObject(touch);
    if (m_pTouches->count() == 0) {
        m_bDragging = false;
        m_bTouchMoved = false;
    }
}

void CCScrollView::decelerateScrolling(float) {
    // A new drag stops the glide. Otherwise each frame moves by the speed and keeps 95% of it: 20
    // points per frame falls to 19, then 18.05, and reaches 1 or below after 59 frames.
    if (m_bDragging) {
        unschedule(static_cast<ScheduleHandler>(&CCScrollView::decelerateScrolling));
        return;
    }
    m_pContainer->setPosition(m_pContainer->getPosition() + m_tScrollDistance);

    CCPoint maxInset;
    CCPoint minInset;
    if (m_bBounceable) {
        maxInset = m_fMaxInset;
        minInset = m_fMinInset;
    } else {
        maxInset = maxContainerOffset();
        minInset = minContainerOffset();
    }

    // x and y are read before the clamp below, so a glide past a hard limit counts as reaching it.
    const float x = m_pContainer->getPositionX();
    const float y = m_pContainer->getPositionY();
    m_tScrollDistance = m_tScrollDistance * kDecelerationRate;
    // Setting the current position again clamps it when bouncing is off and reports the scroll to
    // the delegate.
    setContentOffset(CCPoint(x, y));

    // When the glide slows down or reaches the bounce margin, or the hard limit without bouncing,
    // the container springs back within range over kAnimationDuration.
    if ((std::fabs(m_tScrollDistance.x) <= kMinGlideSpeed && std::fabs(m_tScrollDistance.y) <= kMinGlideSpeed) ||
        y <= minInset.y || y >= maxInset.y || x <= minInset.x || x >= maxInset.x) {
        unschedule(static_cast<ScheduleHandler>(&CCScrollView::decelerateScrolling));
        relocateContainer(true);
    }
}

// Gives the view's rectangle in world coordinates, used both to accept touches and to clip. Only
// the scale factors of this node and its ancestors size it.
CCRect CCScrollView::visibleRectInWorld() {
    CCPoint origin = convertToWorldSpace(CCPointZero);
    float scaleX = getScaleX();
    float scaleY = getScaleY();
    for (CCNode* node = getParent(); node != nullptr; node = node->getParent()) {
        scaleX *= node->getScaleX();
        scaleY *= node->getScaleY();
    }
    // A mirrored view has its world origin at the far edge.
    if (scaleX < 0.0f) {
        // For a view 200 wide with total scale -1 and world origin x of 300, the rectangle starts
        // at 100 and is 200 wide.
        origin.x += m_tViewSize.width * scaleX;
        scaleX = -scaleX;
    }
    if (scaleY < 0.0f) {
        origin.y += m_tViewSize.height * scaleY;
        scaleY = -scaleY;
    }
    return CCRect(origin.x, origin.y, m_tViewSize.width * scaleX, m_tViewSize.height * scaleY);
}

// m_bScissorRestored records which case ran so that endClipping can undo it. False means this view
// enabled the scissor test itself.
void CCScrollView::beginClipping() {
    if (!m_bClippingToBounds) {
        return;
    }
    m_bScissorRestored = false;
    const CCRect frame = visibleRectInWorld();
    CCEGLViewProtocol* glView = CCDirector::sharedDirector()->getOpenGLView();
    if (glView == nullptr) {
        return;
    }
    if (!glView->isScissorEnabled()) {
        CC_GL(glEnable(GL_SCISSOR_TEST));
        glView->setScissorInPoints(frame.origin.x, frame.origin.y, frame.size.width, frame.size.height);
        return;
    }
    m_bScissorRestored = true;
    m_tParentScissorRect = glView->getScissorRect();
    if (frame.intersectsRect(m_tParentScissorRect)) {
        // Takes the intersection of the two boxes. A frame of (0, 0, 200, 200) inside a parent of
        // (100, 50, 300, 300) gives (100, 50, 100, 150).
        const float x = std::max(frame.getMinX(), m_tParentScissorRect.getMinX());
        const float y = std::max(frame.getMinY(), m_tParentScissorRect.getMinY());
        const float xx = std::min(frame.getMaxX(), m_tParentScissorRect.getMaxX());
        const float yy = std::min(frame.getMaxY(), m_tParentScissorRect.getMaxY());
        glView->setScissorInPoints(x, y, xx - x, yy - y);
    } else {
        // Outside the enclosing box nothing of the view may show: an empty box, not the parent's.
        glView->setScissorInPoints(frame.origin.x, frame.origin.y, 0.0f, 0.0f);
    }
}

// Must follow beginClipping in the same draw. It restores the parent's box when there was one and
// otherwise turns the scissor test off again.
void CCScrollView::endClipping() {
    if (!m_bClippingToBounds) {
        return;
    }
    CCEGLViewProtocol* glView = CCDirector::sharedDirector()->getOpenGLView();
    if (glView == nullptr) {
        return;
    }
    if (m_bScissorRestored) {
        glView->setScissorInPoints(m_tParentScissorRect.origin.x, m_tParentScissorRect.origin.y,
                                   m_tParentScissorRect.size.width, m_tParentScissorRect.size.height);
    } else {
        CC_GL(glDisable(GL_SCISSOR_TEST));
    }
}

// Overrides the node's visit to apply clipping after this node's transform and around draw() and
// the children. The matrix push and pop keep the transform from reaching siblings.
void CCScrollView::visit() {
    if (!isVisible()) {
        return;
    }
    matrixPush();
    const bool gridActive = m_pGrid != nullptr && m_pGrid->isActive();
    // With an active grid, the grid is prepared and the ancestors' transforms are applied before
    // this node's own.
    if (gridActive) {
        m_pGrid->beforeDraw();
        transformAncestors();
    }
    transform();
    beginClipping();

    // The children are drawn in array order, negative z-orders first; each is kept alive while it
    // draws, in case drawing removes it.
    CCArray* children = m_pChildren;
    if (children != nullptr && children->count() > 0) {
        unsigned int i = 0;
        for (; i < children->count(); ++i) {
            auto* child = static_cast<CCNode*>(children->objectAtIndex(i));
            if (child->getZOrder() >= 0) {
                break;
            }
            child->retain();
            child->visit();
            child->release();
        }
        draw();
        for (; i < children->count(); ++i) {
            auto* child = static_cast<CCNode*>(children->objectAtIndex(i));
            child->retain();
            child->visit();
            child->release();
        }
    } else {
        draw();
    }

    endClipping();
    // afterDraw runs only when the grid was active before drawing and still is, so it always pairs
    // with a beforeDraw.
    if (gridActive && m_pGrid != nullptr && m_pGrid->isActive()) {
        m_pGrid->afterDraw(this);
    }
    matrixPop();
}

}  // namespace engine::extension

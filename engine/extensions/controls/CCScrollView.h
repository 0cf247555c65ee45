// A window of fixed size onto a larger container node that the user drags with one finger (two
// fingers zoom). After the finger lifts the container glides on, slowing down, and springs back
// into range when it ends outside it. Drawing is clipped to the window with the GL scissor test.
#pragma once

#include "CCLayer.h"
#include "CCScrollViewDelegate.h"

namespace engine {
class CCArray;
}  // namespace engine

namespace engine::extension {

enum class CCScrollViewDirection : int {
    Horizontal = 0,
    Vertical = 1,
    Both = 2,
};

class CCScrollView : public CCLayer {
public:
    CCScrollView();
    ~CCScrollView() override;

    // A 200 x 200 view over a new container, autoreleased; null when init fails.
    static CCScrollView* create();
    // A view of the size over the container (null: a new layer), autoreleased; null when init fails.
    static CCScrollView* createWithViewSize(const CCSize& size, CCNode* container = nullptr);

    // initWithViewSize (200 x 200, a new container).
    bool init() override;
    // The layer's init, then touch on, bounceable, clipping, direction Both, the container at
    // (0, 0) as a child, zoom limits 1.
    bool initWithViewSize(const CCSize& size, CCNode* container = nullptr);

    // The container's content size; setting it also updates the bounce limits.
    void setContentSize(const CCSize& size) override;
    const CCSize& getContentSize() override;

    // The container itself goes to the view; any other child goes into the container. Either way
    // it stops ignoring its anchor point and is anchored at (0, 0).
    void addChild(CCNode* child) override;
    void addChildWithZOrder(CCNode* child, int zOrder) override;
    void addChildWithZOrderAndTag(CCNode* child, int zOrder, int tag) override;

    // Clips the children to the view rectangle while drawing them.
    void visit() override;

    bool ccTouchBegan(CCTouch* touch, CCEvent* event) override;
    void ccTouchMoved(CCTouch* touch, CCEvent* event) override;
    void ccTouchEnded(CCTouch* touch, CCEvent* event) override;
    void ccTouchCancelled(CCTouch* touch, CCEvent* event) override;

    // A targeted delegate at the view's touch priority that does not swallow.
    void registerWithTouchDispatcher() override;
    // Switching off also ends a drag and forgets the tracked touches.
    void setTouchEnabled(bool enabled) override;

    virtual void setDirection(CCScrollViewDirection direction);
    CCScrollViewDirection getDirection() const { return m_eDirection; }

    // A child of the view; owned through the view's children.
    CCNode* getContainer() const { return m_pContainer; }
    // Null is ignored; otherwise every child of the view goes (with cleanup) and the node becomes
    // the container.
    void setContainer(CCNode* container);

    const CCSize& getViewSize() const { return m_tViewSize; }
    // Also the view's own content size.
    void setViewSize(const CCSize& size);

    // The container's position.
    CCPoint getContentOffset();
    // Animated: a 0.15 s move. Otherwise, when not bounceable, each coordinate is kept within
    // [minContainerOffset, 0] first.
    void setContentOffset(const CCPoint& offset, bool animated = false);
    void setContentOffsetInDuration(const CCPoint& offset, float seconds);

    // The smallest offsets that still fill the view: view size minus the scaled container size.
    CCPoint minContainerOffset();
    CCPoint maxContainerOffset();
    // Offsets beyond which a glide stops: 20 % of the view size past either end.
    void updateBounceInsets();
    // Moves the container back into [minContainerOffset, maxContainerOffset] along the direction.
    void relocateContainer(bool animated);

    float getZoomScale();
    // Kept within [min scale, max scale]; the point under the centre of the gesture (or of the
    // view) stays put.
    void setZoomScale(float scale);
    void setMinScale(float scale) { m_fMinScale = scale; }
    void setMaxScale(float scale) { m_fMaxScale = scale; }

    bool isBounceable() const { return m_bBounceable; }
    void setBounceable(bool bounceable) { m_bBounceable = bounceable; }
    bool isClippingToBounds() const { return m_bClippingToBounds; }
    void setClippingToBounds(bool clipping) { m_bClippingToBounds = clipping; }
    bool isDragging() const { return m_bDragging; }
    bool isTouchMoved() const { return m_bTouchMoved; }
    // The last drag step, then the glide velocity, in points per frame.
    CCPoint getScrollDistance() const { return m_tScrollDistance; }
    CCPoint getMinInset() const { return m_fMinInset; }
    CCPoint getMaxInset() const { return m_fMaxInset; }
    // Not owned.
    CCScrollViewDelegate* getDelegate() const { return m_pDelegate; }
    void setDelegate(CCScrollViewDelegate* delegate) { m_pDelegate = delegate; }

    // The view's rectangle in world space, in points.
    CCRect visibleRectInWorld();

    // Scheduled each frame while gliding after a drag.
    void decelerateScrolling(float dt);
    // Scheduled each frame during an animated offset change.
    void onAnimatedScrollStep(float dt);
    // The end of an animated offset change.
    void onAnimatedScrollEnd(CCNode* node);

protected:
    void beginClipping();
    void endClipping();

    CCScrollViewDelegate* m_pDelegate;  // weak: the delegate outlives the view
    CCScrollViewDirection m_eDirection;
    bool m_bDragging;
    CCNode* m_pContainer;  // weak: retained as the view's child
    bool m_bTouchMoved;
    CCPoint m_fMaxInset;
    CCPoint m_fMinInset;
    bool m_bBounceable;
    bool m_bClippingToBounds;
    CCPoint m_tScrollDistance;
    CCPoint m_tTouchPoint;  // view space; the midpoint of the two fingers during a zoom
    float m_fTouchLength;   // finger distance at the start of a zoom; 0: no zoom gesture
    CCArray* m_pTouches;    // retained; the touches being tracked, at most two
    CCSize m_tViewSize;
    float m_fMinScale;
    float m_fMaxScale;
    CCRect m_tParentScissorRect;
    bool m_bScissorRestored;
};

}  // namespace engine::extension

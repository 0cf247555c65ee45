// The element of the scene graph: a transform (position, anchor, scale, rotation, skew), an ordered
// list of retained children drawn by z-order and order of arrival, life-cycle callbacks, and the
// node's links to the scheduler and the action manager that run its updates and actions.
#pragma once

#include "CCAffineTransform.h"
#include "CCGeometry.h"
#include "CCObject.h"
#include "CCTimer.h"

#include <cfloat>
#include <cmath>

namespace engine {

class CCAction;
class CCActionManager;
class CCArray;
class CCCamera;
class CCComponent;
class CCComponentContainer;
class CCGLProgram;
class CCGridBase;
class CCScheduler;
class CCTouch;

// The tag of a node that has none.
constexpr int kCCNodeTagInvalid = -1;

// Subclasses override the virtual operations by position: their order below is fixed, and every
// derived class appends its own after them.
class CCNode : public CCObject {
public:
    // Takes the director's scheduler and action manager (retaining both) and makes the node's
    // component container.
    CCNode();
    // Children still retained elsewhere are left with no parent and get no exit or cleanup call.
    ~CCNode() override;

    // A new node after init, autoreleased; null when init fails.
    static CCNode* create();

    // Runs the node's components once a component has scheduled it (see addComponent).
    void update(float dt) override;

    // The second construction phase of every node class; true here.
    virtual bool init();

    // Stores the z-order and asks the parent, when there is one, to reorder this node.
    virtual void setZOrder(int nZOrder);
    // Stores the z-order only; the parent is not told.
    virtual void storeZOrder(int nZOrder);
    virtual int getZOrder();

    // The GL z translation of the node's matrix; does not mark the transform dirty.
    virtual void setVertexZ(float fVertexZ);
    virtual float getVertexZ();

    virtual void setScaleX(float fScaleX);
    virtual float getScaleX();
    virtual void setScaleY(float fScaleY);
    virtual float getScaleY();
    // Sets both scales.
    virtual void setScale(float fScale);
    // The horizontal scale, whatever the vertical one holds.
    virtual float getScale();

    // In the parent's space: of the anchor point, or of the lower-left corner when the anchor is
    // ignored for the position.
    virtual void setPosition(const CCPoint& position) {
        m_obPosition = position;
        setDirty();
    }
    virtual const CCPoint& getPosition();
    // The setters below go through setPosition, so a subclass that overrides it sees every change.
    virtual void setPositionXY(float x, float y);
    virtual void getPositionXY(float* x, float* y);
    virtual void setPositionX(float x);
    virtual float getPositionX();
    virtual void setPositionY(float y);
    virtual float getPositionY();

    // Degrees.
    virtual void setSkewX(float fSkewX);
    virtual float getSkewX();
    virtual void setSkewY(float fSkewY);
    virtual float getSkewY();

    // Normalised: (0, 0) is the lower-left corner of the content, (1, 1) the upper-right one.
    virtual void setAnchorPoint(const CCPoint& point);
    virtual const CCPoint& getAnchorPoint();
    // The anchor point in points: the normalised anchor times the content size.
    virtual const CCPoint& getAnchorPointInPoints();

    // The untransformed size, in points.
    virtual void setContentSize(const CCSize& size);
    virtual const CCSize& getContentSize();

    // An invisible node is not drawn, and neither is anything below it.
    virtual void setVisible(bool visible);
    virtual bool isVisible();

    // Degrees, clockwise. setRotation sets both axes; getRotation answers the x one.
    virtual void setRotation(float fRotation);
    virtual float getRotation();
    virtual void setRotationX(float fRotationX);
    virtual float getRotationX();
    virtual void setRotationY(float fRotationY);
    virtual float getRotationY();

    // The stamp that orders children of equal z-order: later stamps draw later.
    virtual void setOrderOfArrival(unsigned int uOrderOfArrival);
    virtual unsigned int getOrderOfArrival();

    // GL capability flags that drawing classes hand to the GL state cache.
    virtual void setGLServerState(int glServerState);
    virtual int getGLServerState();

    // When set, the position places the lower-left corner instead of the anchor point.
    virtual void setIgnoreAnchorPointForPosition(bool ignore);
    virtual bool isIgnoreAnchorPointForPosition();

    // Adds with the child's own z-order and tag.
    virtual void addChild(CCNode* child);
    // Adds with the child's own tag.
    virtual void addChildWithZOrder(CCNode* child, int zOrder);
    // Retains the child, stamps its order of arrival, and enters it when this node is running. A
    // null child, this node itself, or a child that already has a parent is refused with a log line.
    virtual void addChildWithZOrderAndTag(CCNode* child, int zOrder, int tag);
    // Null until the first child is added.
    virtual CCArray* getChildren();

    // Not retained.
    virtual void setParent(CCNode* parent);
    virtual CCNode* getParent();

    // Removal from the parent, with cleanup by default; nothing without a parent.
    virtual void removeFromParent();
    virtual void removeFromParentAndCleanup(bool cleanup);
    // Nothing when the node is not a child of this one.
    virtual void removeChild(CCNode* child);
    virtual void removeChildWithCleanup(CCNode* child, bool cleanup);
    // Removes the first child with the tag; nothing when no child has it.
    virtual void removeChildByTag(int tag);
    virtual void removeChildByTagWithCleanup(int tag, bool cleanup);
    virtual void removeAllChildren();
    virtual void removeAllChildrenWithCleanup(bool cleanup);

    // Gives the child a new z-order and a fresh order of arrival; the children are sorted again at
    // the next visit.
    virtual void reorderChild(CCNode* child, int zOrder);
    // Sorts the children by z-order, then order of arrival, when a change asked for it.
    virtual void sortAllChildren();

    // A grid effect that draws the subtree through a texture; retained.
    virtual CCGridBase* getGrid();
    virtual void setGrid(CCGridBase* pGrid);

    virtual int getTag();
    virtual void setTag(int nTag);

    // Not owned.
    virtual void* getUserData();
    virtual void setUserData(void* pUserData);
    // Retained.
    virtual CCObject* getUserObject();
    virtual void setUserObject(CCObject* pUserObject);

    // The program drawing classes use; retained.
    virtual CCGLProgram* getShaderProgram();
    virtual void setShaderProgram(CCGLProgram* pShaderProgram);

    // The node's look-at camera, made by the first call.
    virtual CCCamera* getCamera();

    // True between onEnter and onExit.
    virtual bool isRunning();

    // Script-binding hooks: they only hold the handler id, since no script engine is installed.
    virtual void registerScriptHandler(int nHandler);
    virtual void unregisterScriptHandler();

    // Enters the children first, then resumes this node's updates and actions; the node is running
    // from then on.
    virtual void onEnter();
    virtual void onEnterTransitionDidFinish();
    // Pauses this node's updates and actions first, then exits the children.
    virtual void onExit();
    virtual void onExitTransitionDidStart();
    // Stops the node's actions and schedules, then cleans up the children.
    virtual void cleanup();

    // Draws the node itself; nothing here.
    virtual void draw();
    // Draws the subtree: the children with negative z-order, the node, then the other children.
    virtual void visit();

    // Changing the manager removes the node's actions from the old one.
    virtual void setActionManager(CCActionManager* actionManager);
    virtual CCActionManager* getActionManager();
    // Changing the scheduler unschedules everything of the node from the old one.
    virtual void setScheduler(CCScheduler* scheduler);
    virtual CCScheduler* getScheduler();

    // Passed on to the children; nodes drawn through a batch override it.
    virtual void updateTransform();

    // The node-to-parent transform, cached until a setter changes the geometry.
    virtual CCAffineTransform nodeToParentTransform();
    // Its inverse, cached likewise.
    virtual CCAffineTransform parentToNodeTransform();
    // Through every ancestor; recomputed on every call.
    virtual CCAffineTransform nodeToWorldTransform();
    virtual CCAffineTransform worldToNodeTransform();

    // Components attached to the node; see CCComponentContainer.
    virtual bool addComponent(CCComponent* pComponent);
    virtual bool removeComponent(const char* pName);
    virtual void removeAllComponents();

    // The first child with the tag, in children order; null when none has it.
    CCNode* getChildByTag(int tag);
    // Exits (when this node is running) and optionally cleans up the child, then drops it from the
    // children, which may destroy it.
    void detachChild(CCNode* child, bool doCleanup);

    // Runs the action on this node, paused until the node is running; returns the action.
    CCAction* runAction(CCAction* action);
    void stopAllActions();
    void stopAction(CCAction* action);
    void stopActionByTag(int tag);
    CCAction* getActionByTag(int tag);
    unsigned int numberOfRunningActions();

    // update(dt) every frame, at priority 0 or the given one; paused until the node is running.
    void scheduleUpdate();
    void scheduleUpdateWithPriority(int priority);
    void unscheduleUpdate();
    // The selector every frame, or every `seconds`, for ever; paused until the node is running.
    void schedule(ScheduleHandler selector);
    void scheduleWithInterval(ScheduleHandler selector, float seconds);
    // Nothing for a null selector.
    void unschedule(ScheduleHandler selector);

    // The node's box in its parent's space: the content rectangle through nodeToParentTransform.
    CCRect boundingBox();
    CCPoint convertToNodeSpace(const CCPoint& worldPoint);
    CCPoint convertToWorldSpace(const CCPoint& nodePoint);
    // The touch's GL location in this node's space.
    CCPoint convertTouchToNodeSpace(CCTouch* touch);
    // The same, relative to the anchor point.
    CCPoint convertTouchToNodeSpaceAR(CCTouch* touch);

    // Multiplies the node's transform (with its vertex z and camera) onto the current matrix.
    void transform();
    // Applies every ancestor's transform, the root's first.
    void transformAncestors();

protected:
    // Marks the transform and its inverse for recomputation.
    void setDirty() {
        m_bTransformDirty = true;
        m_bInverseDirty = true;
    }

    // The node's own nodeToParentTransform, brought up to date without a virtual call: a caller
    // that knows the node's class does not override it (a plain sprite in a batch) uses this. The
    // case of no rotation and no skew, which a moving sprite takes every frame, is inline, and
    // hands the new transform back in registers rather than reading back what it just stored.
    CCAffineTransform currentTransform() {
        if (m_bTransformDirty) {
            if (!m_bRotatedOrSkewed) {
                const CCAffineTransform t = unrotatedTransform();
                m_sTransform = t;
                m_bTransformDirty = false;
                return t;
            }
            computeTransform();
        }
        return m_sTransform;
    }
    // currentTransform for a node drawn through a batch, which does not keep it: when the node is
    // neither rotated nor skewed and its transform is out of date, the transform is computed and
    // not stored (the cached transform stays out of date; nodeToParentTransform computes the same
    // bits when asked), so that the pass over a batch does not write the cache line it is on.
    CCAffineTransform transformForBatch() {
        if (m_bTransformDirty && !m_bRotatedOrSkewed) {
            return unrotatedTransform();
        }
        return currentTransform();
    }
    // The transform of a node neither rotated nor skewed: the same arithmetic as the general case
    // with cosines 1 and sines 0 (written out, so that the results are the same bits), without
    // the calls.
    CCAffineTransform unrotatedTransform() const {
        constexpr float cx = 1.0f;
        constexpr float sx = 0.0f;
        constexpr float cy = 1.0f;
        constexpr float sy = 0.0f;
        float x = m_obPosition.x;
        float y = m_obPosition.y;
        const float ax = m_obAnchorPointInPoints.x;
        const float ay = m_obAnchorPointInPoints.y;
        if (m_bIgnoreAnchorPointForPosition) {
            x += ax;
            y += ay;
        }
        // CCPoint::equals (CCPointZero), the general case's test, kept by the setters.
        if (m_bHasAnchorOffset) {
            x += -cy * ax * m_fScaleX + sx * ay * m_fScaleY;
            y += -sy * ax * m_fScaleX - cx * ay * m_fScaleY;
        }
        return CCAffineTransform{cy * m_fScaleX, sy * m_fScaleX, -sx * m_fScaleY, cx * m_fScaleY, x, y};
    }
    // Recomputes m_sTransform in the general case (rotation, skew or both) and clears the flag.
    void computeTransform();
    // The flags below, after a setter changed what they summarise: testing one flag a frame is
    // cheaper than four (or two) float comparisons, each with its own unordered case.
    void noteRotationOrSkew() {
        m_bRotatedOrSkewed = m_fRotationX != 0.0f || m_fRotationY != 0.0f || m_fSkewX != 0.0f || m_fSkewY != 0.0f;
    }
    void noteAnchorInPoints() { m_bHasAnchorOffset = !m_obAnchorPointInPoints.equals(CCPointZero); }

    // The fields a moving node reads and writes every frame come first and together, so that a
    // batch of moving sprites touches as few cache lines a sprite as it can: the flags, the
    // transform's inputs in the order a batched sprite reads them, then what an unrotated sprite
    // in a batch does not read (its rotation and skew, the cached transform) and the links to
    // parent and children. Moving a node (the vtable pointer, the flags and the position) writes
    // within the object's first 48 bytes, most often one cache line; a batched sprite's pass reads
    // its first 68, two lines whatever the object's 16-byte alignment.
    bool m_bTransformDirty;
    bool m_bInverseDirty;
    bool m_bVisible;
    bool m_bIgnoreAnchorPointForPosition;
    bool m_bRotatedOrSkewed;  // a rotation or skew is not zero (only the setters write them)
    bool m_bHasAnchorOffset;  // m_obAnchorPointInPoints is not (0, 0) (only the setters write it)
    // A sprite's per-frame batch fields (only CCSprite reads or writes them). They belong to the
    // sprite but live here, beside the position, so that moving a batched sprite writes the line
    // its position is on and not one or two more lines of the sprite's own fields.
    bool m_bSpriteInBatch;             // the sprite has a batch node
    bool m_bSpriteDirty;               // its quad must be rewritten into the atlas
    bool m_bSpriteRecursiveDirty;      // dirty has been passed on to its children
    bool m_bSpriteHasChildren;         // set by every child added, cleared when all are removed
    bool m_bSpriteShouldBeHidden;      // it or an ancestor below the batch node is invisible
    unsigned int m_uSpriteAtlasIndex;  // its place in the atlas; kCCSpriteIndexNotInitialized when none
    CCPoint m_obPosition;
    float m_fScaleX;
    float m_fScaleY;
    float m_fVertexZ;
    CCPoint m_obAnchorPointInPoints;
    float m_fRotationX;              // degrees
    float m_fRotationY;              // degrees
    float m_fSkewX;                  // degrees
    float m_fSkewY;                  // degrees
    CCAffineTransform m_sTransform;  // valid once computed while m_bTransformDirty is false
    CCNode* m_pParent;               // weak: the parent retains this node
    CCArray* m_pChildren;            // retained; the array retains the children
    int m_nZOrder;
    unsigned int m_uOrderOfArrival;
    bool m_bRunning;
    bool m_bReorderChildDirty;
    CCPoint m_obAnchorPoint;
    CCSize m_obContentSize;
    CCAffineTransform m_sInverse;  // valid once computed while m_bInverseDirty is false
    CCCamera* m_pCamera;           // owned: made by the first getCamera
    CCGridBase* m_pGrid;           // retained
    int m_nTag;
    int m_eGLServerState;
    void* m_pUserData;                            // weak: never touched by the node
    CCObject* m_pUserObject;                      // retained
    CCGLProgram* m_pShaderProgram;                // retained
    CCScheduler* m_pScheduler;                    // retained
    CCActionManager* m_pActionManager;            // retained
    int m_nScriptHandler;                         // 0: no script engine is ever installed
    int m_nUpdateScriptHandler;                   // 0 likewise
    int m_eScriptType;                            // the installed script engine's kind; always none
    CCComponentContainer* m_pComponentContainer;  // owned: made in the constructor, deleted in the destructor
};

}  // namespace engine

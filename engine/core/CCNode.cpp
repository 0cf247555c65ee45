// The scene-graph node: its fields, child list, life cycle, scheduler and action glue, transforms
// and the drawing walk.
#include "CCNode.h"

#include "CCActionManager.h"
#include "CCArray.h"
#include "CCCamera.h"
#include "CCComponentContainer.h"
#include "CCDirector.h"
#include "CCGLProgram.h"
#include "CCGridBase.h"
#include "CCMatrixStack.h"
#include "CCPointExtension.h"
#include "CCScheduler.h"
#include "CCScriptSupport.h"
#include "CCTouch.h"
#include "ccMacros.h"

#include <cfloat>
#include <cmath>
#include <vector>

namespace engine {
namespace {

// The arrival stamp of the next child added or reordered, shared by every node of the process.
unsigned int s_globalOrderOfArrival = 1;

// The children as they are when a walk starts, each retained, so that a callback that removes or
// destroys siblings cannot free a node the walk has still to reach.
class ChildSnapshot {
public:
    // A null child list gives an empty snapshot that retains and releases nothing.
    explicit ChildSnapshot(CCArray* children) {
        if (children == nullptr) {
            return;
        }
        m_nodes.reserve(children->count());
        for (unsigned int i = 0; i < children->count(); ++i) {
            auto* child = static_cast<CCNode*>(children->objectAtIndex(i));
            // The retain comes before the walk, so a node removed from the real list still has
            // this reference until the snapshot ends.
            child->retain();
            m_nodes.push_back(child);
        }
    }
    // This release may be the last reference to a child removed during the walk, freeing it only
    // after the walk is over.
    ~ChildSnapshot() {
        for (CCNode* child : m_nodes) {
            child->release();
        }
    }
    ChildSnapshot(const ChildSnapshot&) = delete;
    ChildSnapshot& operator=(const ChildSnapshot&) = delete;

    const std::vector<CCNode*>& nodes() const { return m_nodes; }

private:
    std::vector<CCNode*> m_nodes;  // each retained once by the snapshot
};

// Keeps a node alive for the length of a scope, so a walk survives callbacks that drop the last
// outside reference to the node doing the walk. An object already being destroyed (a subclass
// destructor that removes its children) has no reference left to keep, and must not be deleted
// a second time by the closing release.
class KeepAlive {
public:
    // A retain count of zero counts as "in its destructor". The guard then holds nothing, and its
    // destructor does nothing.
    explicit KeepAlive(CCObject* object) : m_pObject(object->retainCount() > 0 ? object : nullptr) {
        if (m_pObject != nullptr) m_pObject->retain();
    }
    ~KeepAlive() {
        if (m_pObject != nullptr) m_pObject->release();
    }
    KeepAlive(const KeepAlive&) = delete;
    KeepAlive& operator=(const KeepAlive&) = delete;

private:
    CCObject* m_pObject;  // retained for the scope; null for an object in its destructor
};

}  // namespace

CCNode::CCNode()
    : m_bTransformDirty(true),
      m_bInverseDirty(true),
      m_bVisible(true),
      m_bIgnoreAnchorPointForPosition(false),
      m_bRotatedOrSkewed(false),
      m_bHasAnchorOffset(false),
      m_bSpriteInBatch(false),
      m_bSpriteDirty(false),
      m_bSpriteRecursiveDirty(false),
      m_bSpriteHasChildren(false),
      m_bSpriteShouldBeHidden(false),
      m_uSpriteAtlasIndex(0xffffffffu),  // none (a sprite's kCCSpriteIndexNotInitialized)
      m_obPosition(CCPointZero),
      m_fScaleX(1.0f),
      m_fScaleY(1.0f),
      m_fVertexZ(0.0f),
      m_obAnchorPointInPoints(CCPointZero),
      m_fRotationX(0.0f),
      m_fRotationY(0.0f),
      m_fSkewX(0.0f),
      m_fSkewY(0.0f),
      m_sTransform(CCAffineTransformIdentity),
      m_pParent(nullptr),
      m_pChildren(nullptr),
      m_nZOrder(0),
      m_uOrderOfArrival(0),
      m_bRunning(false),
      m_bReorderChildDirty(false),
      m_obAnchorPoint(CCPointZero),
      m_obContentSize(CCSizeZero),
      m_sInverse(CCAffineTransformIdentity),
      m_pCamera(nullptr),
      m_pGrid(nullptr),
      m_nTag(kCCNodeTagInvalid),
      m_eGLServerState(0),
      m_pUserData(nullptr),
      m_pUserObject(nullptr),
      m_pShaderProgram(nullptr),
      m_pScheduler(nullptr),
      m_pActionManager(nullptr),
      m_nScriptHandler(0),
      m_nUpdateScriptHandler(0),
      m_eScriptType(kScriptTypeNone),
      m_pComponentContainer(nullptr) {
    // The director's action manager and scheduler are taken at construction and retained. The
    // destructor releases them.
    CCDirector* director = CCDirector::sharedDirector();
    m_pActionManager = director->getActionManager();
    CC_SAFE_RETAIN(m_pActionManager);
    m_pScheduler = director->getScheduler();
    CC_SAFE_RETAIN(m_pScheduler);

    // The script type is read once, from whatever engine is registered when the node is built.
    CCScriptEngineProtocol* engine = CCScriptEngineManager::sharedManager()->getScriptEngine();
    m_eScriptType = engine != nullptr ? engine->getScriptType() : kScriptTypeNone;

    // Each node owns its component container. The destructor empties it and deletes it.
    m_pComponentContainer = new CCComponentContainer(this);
}

CCNode::~CCNode() {
    unregisterScriptHandler();

    // The components go first: removing them unschedules the node's update, which needs the
    // scheduler the node still holds.
    m_pComponentContainer->removeAll();
    CC_SAFE_DELETE(m_pComponentContainer);

    CC_SAFE_RELEASE(m_pActionManager);
    CC_SAFE_RELEASE(m_pScheduler);
    CC_SAFE_RELEASE(m_pCamera);
    CC_SAFE_RELEASE(m_pGrid);
    CC_SAFE_RELEASE(m_pShaderProgram);
    CC_SAFE_RELEASE(m_pUserObject);

    // Children whose parent pointer is cleared here may outlive this node through their own
    // references. Releasing the array afterwards drops only the array's references.
    if (m_pChildren != nullptr && m_pChildren->count() > 0) {
        CCObject* child = nullptr;
        CCARRAY_FOREACH(m_pChildren, child) {
            // Directly: a child that outlives its parent must not call back into it.
            static_cast<CCNode*>(child)->m_pParent = nullptr;
        }
    }
    CC_SAFE_RELEASE(m_pChildren);
}

// If init fails, the node is deleted at once and null is returned. Only a node that initialised is
// autoreleased.
CCNode* CCNode::create() {
    auto* node = new CCNode();
    if (node->init()) {
        node->autorelease();
        return node;
    }
    delete node;
    return nullptr;
}

void CCNode::update(float dt) {
    // Components get the frame's delta only when there is at least one.
    if (m_pComponentContainer != nullptr && !m_pComponentContainer->isEmpty()) {
        m_pComponentContainer->visit(dt);
    }
}

bool CCNode::init() {
    return true;
}

// --- Plain fields -------------------------------------------------------------------------------

void CCNode::setZOrder(int nZOrder) {
    // The parent's reorderChild also gives this node a new arrival stamp, so it goes behind its
    // equal-z siblings. For example, with A(z0, stamp 5) and B(z0, stamp 7), A.setZOrder(0) moves
    // A after B at the next sort.
    storeZOrder(nZOrder);
    if (m_pParent != nullptr) {
        m_pParent->reorderChild(this, nZOrder);
    }
}

// Writes the field without telling the parent, unlike setZOrder. addChild and reorderChild use it
// because they handle the child list themselves.
void CCNode::storeZOrder(int nZOrder) {
    m_nZOrder = nZOrder;
}

int CCNode::getZOrder() {
    return m_nZOrder;
}

void CCNode::setVertexZ(float fVertexZ) {
    m_fVertexZ = fVertexZ;
}

float CCNode::getVertexZ() {
    return m_fVertexZ;
}

void CCNode::setScaleX(float fScaleX) {
    m_fScaleX = fScaleX;
    setDirty();
}

float CCNode::getScaleX() {
    return m_fScaleX;
}

void CCNode::setScaleY(float fScaleY) {
    m_fScaleY = fScaleY;
    setDirty();
}

float CCNode::getScaleY() {
    return m_fScaleY;
}

void CCNode::setScale(float fScale) {
    // getScale reports only the x scale: after setScaleX(2) and setScaleY(3) it returns 2.
    m_fScaleX = m_fScaleY = fScale;
    setDirty();
}

float CCNode::getScale() {
    return m_fScaleX;
}

const CCPoint& CCNode::getPosition() {
    return m_obPosition;
}

// Goes through setPosition rather than the field, as setPositionX and setPositionY do.
void CCNode::setPositionXY(float x, float y) {
    setPosition(CCPoint(x, y));
}

// Both pointers must be non-null.
void CCNode::getPositionXY(float* x, float* y) {
    *x = m_obPosition.x;
    *y = m_obPosition.y;
}

void CCNode::setPositionX(float x) {
    setPosition(CCPoint(x, m_obPosition.y));
}

float CCNode::getPositionX() {
    return m_obPosition.x;
}

void CCNode::setPositionY(float y) {
    setPosition(CCPoint(m_obPosition.x, y));
}

float CCNode::getPositionY() {
    return m_obPosition.y;
}

void CCNode::setSkewX(float fSkewX) {
    m_fSkewX = fSkewX;
    noteRotationOrSkew();
    setDirty();
}

float CCNode::getSkewX() {
    return m_fSkewX;
}

void CCNode::setSkewY(float fSkewY) {
    m_fSkewY = fSkewY;
    noteRotationOrSkew();
    setDirty();
}

float CCNode::getSkewY() {
    return m_fSkewY;
}

void CCNode::setAnchorPoint(const CCPoint& point) {
    // An equal anchor returns early, so the transform is not marked dirty for nothing.
    if (point.equals(m_obAnchorPoint)) {
        return;
    }
    m_obAnchorPoint = point;
    // The anchor is a fraction of the content size: content 100x50 with anchor (0.5, 0.5) gives
    // (50, 25) in points.
    m_obAnchorPointInPoints =
        CCPoint(m_obContentSize.width * m_obAnchorPoint.x, m_obContentSize.height * m_obAnchorPoint.y);
    noteAnchorInPoints();
    setDirty();
}

const CCPoint& CCNode::getAnchorPoint() {
    return m_obAnchorPoint;
}

const CCPoint& CCNode::getAnchorPointInPoints() {
    return m_obAnchorPointInPoints;
}

void CCNode::setContentSize(const CCSize& size) {
    // The anchor in points follows the size: anchor (0.5, 0.5) with the size going from 100x50 to
    // 40x40 moves it from (50,25) to (20,20).
    if (size.equals(m_obContentSize)) {
        return;
    }
    m_obContentSize = size;
    m_obAnchorPointInPoints =
        CCPoint(m_obContentSize.width * m_obAnchorPoint.x, m_obContentSize.height * m_obAnchorPoint.y);
    noteAnchorInPoints();
    setDirty();
}

const CCSize& CCNode::getContentSize() {
    return m_obContentSize;
}

void CCNode::setVisible(bool visible) {
    // A hidden node is skipped in visit together with all of its children, but its actions and
    // schedules keep running.
    m_bVisible = visible;
}

bool CCNode::isVisible() {
    return m_bVisible;
}

void CCNode::setRotation(float fRotation) {
    // Sets both axes. getRotation reports only the x rotation, so it can differ from getRotationY
    // after setRotationY.
    m_fRotationX = m_fRotationY = fRotation;
    noteRotationOrSkew();
    setDirty();
}

float CCNode::getRotation() {
    return m_fRotationX;
}

void CCNode::setRotationX(float fRotationX) {
    m_fRotationX = fRotationX;
    noteRotationOrSkew();
    setDirty();
}

float CCNode::getRotationX() {
    return m_fRotationX;
}

void CCNode::setRotationY(float fRotationY) {
    m_fRotationY = fRotationY;
    noteRotationOrSkew();
    setDirty();
}

float CCNode::getRotationY() {
    return m_fRotationY;
}

void CCNode::setOrderOfArrival(unsigned int uOrderOfArrival) {
    m_uOrderOfArrival = uOrderOfArrival;
}

unsigned int CCNode::getOrderOfArrival() {
    return m_uOrderOfArrival;
}

void CCNode::setGLServerState(int glServerState) {
    m_eGLServerState = glServerState;
}

int CCNode::getGLServerState() {
    return m_eGLServerState;
}

void CCNode::setIgnoreAnchorPointForPosition(bool ignore) {
    // Setting the same value again returns early without marking the transform dirty.
    if (ignore == m_bIgnoreAnchorPointForPosition) {
        return;
    }
    m_bIgnoreAnchorPointForPosition = ignore;
    setDirty();
}

bool CCNode::isIgnoreAnchorPointForPosition() {
    return m_bIgnoreAnchorPointForPosition;
}

// --- Children -----------------------------------------------------------------------------------

void CCNode::addChild(CCNode* child) {
    CC_FAIL_IF_VOID(child == nullptr, "cannot add a null child to node %p; pass a node made by create",
                    static_cast<void*>(this));
    // Keeps the child's own z-order and tag.
    addChildWithZOrderAndTag(child, child->m_nZOrder, child->m_nTag);
}

void CCNode::addChildWithZOrder(CCNode* child, int zOrder) {
    CC_FAIL_IF_VOID(child == nullptr, "cannot add a null child to node %p; pass a node made by create",
                    static_cast<void*>(this));
    addChildWithZOrderAndTag(child, zOrder, child->m_nTag);
}

void CCNode::addChildWithZOrderAndTag(CCNode* child, int zOrder, int tag) {
    CC_FAIL_IF_VOID(child == nullptr,
                    "cannot add a null child (z-order %d, tag %d) to node %p; pass a node made by create", zOrder, tag,
                    static_cast<void*>(this));
    CC_FAIL_IF_VOID(child == this, "cannot add node %p (tag %d) to itself", static_cast<void*>(this), tag);
    // A second parent would leave the child in two child lists with one parent pointer.
    CC_FAIL_IF_VOID(child->m_pParent != nullptr,
                    "cannot add node %p (tag %d) to node %p: it already has the parent %p; remove it from that "
                    "parent first",
                    static_cast<void*>(child), tag, static_cast<void*>(this), static_cast<void*>(child->m_pParent));

    // The child list is made only when the first child arrives.
    if (m_pChildren == nullptr) {
        m_pChildren = new CCArray();
        m_pChildren->initWithCapacity(4);
    }
    // Sorting waits for the next visit, so adding many children costs one sort.
    m_bReorderChildDirty = true;
    m_pChildren->addObject(child);
    child->storeZOrder(zOrder);
    child->m_nTag = tag;
    child->setParent(this);
    // The stamp is process-wide and only grows. Among equal z-orders it places later additions
    // behind earlier ones.
    child->setOrderOfArrival(s_globalOrderOfArrival++);

    // Added to a running parent, the child runs both enter steps at once. Added to a parent that
    // is not running, it waits for the parent's own onEnter.
    if (m_bRunning) {
        child->onEnter();
        child->onEnterTransitionDidFinish();
    }
}

CCArray* CCNode::getChildren() {
    return m_pChildren;
}

void CCNode::setParent(CCNode* parent) {
    m_pParent = parent;
}

CCNode* CCNode::getParent() {
    return m_pParent;
}

void CCNode::removeFromParent() {
    removeFromParentAndCleanup(true);
}

void CCNode::removeFromParentAndCleanup(bool cleanup) {
    // A node without a parent is left as it is.
    if (m_pParent != nullptr) {
        m_pParent->removeChildWithCleanup(this, cleanup);
    }
}

void CCNode::removeChild(CCNode* child) {
    removeChildWithCleanup(child, true);
}

void CCNode::removeChildWithCleanup(CCNode* child, bool cleanup) {
    if (m_pChildren == nullptr || child == nullptr) {
        return;
    }
    // Passing a node that belongs to another parent does nothing.
    if (m_pChildren->containsObject(child)) {
        detachChild(child, cleanup);
    }
}

void CCNode::removeChildByTag(int tag) {
    removeChildByTagWithCleanup(tag, true);
}

void CCNode::removeChildByTagWithCleanup(int tag, bool cleanup) {
    // Only the first child with this tag, in the current child order, is removed.
    CCNode* child = getChildByTag(tag);
    if (child != nullptr) {
        removeChildWithCleanup(child, cleanup);
    }
}

void CCNode::removeAllChildren() {
    removeAllChildrenWithCleanup(true);
}

void CCNode::removeAllChildrenWithCleanup(bool cleanup) {
    if (m_pChildren == nullptr || m_pChildren->count() == 0) {
        return;
    }
    // Keeps this node alive in case a child's exit callback drops the last outside reference to
    // it.
    KeepAlive self(this);
    ChildSnapshot snapshot(m_pChildren);
    for (CCNode* child : snapshot.nodes()) {
        // A callback may already have taken a sibling away; its remover dealt with it.
        if (child->m_pParent != this) {
            continue;
        }
        if (m_bRunning) {
            child->onExitTransitionDidStart();
            child->onExit();
        }
        if (cleanup) {
            child->cleanup();
        }
        // The parent is cleared, but the array entry stays until the loop below, so the array
        // keeps the child alive for the rest of the walk.
        child->setParent(nullptr);
    }
    // Every child detached above leaves the array at once, the last first; a child that a callback
    // added during the walk stays.
    for (unsigned int i = m_pChildren->count(); i-- > 0;) {
        if (static_cast<CCNode*>(m_pChildren->objectAtIndex(i))->m_pParent != this) {
            m_pChildren->removeObjectAtIndex(i);
        }
    }
}

// A new stamp puts the child behind its equal-z siblings. Only the dirty flag is raised; the order
// changes at the next sort.
void CCNode::reorderChild(CCNode* child, int zOrder) {
    CC_FAIL_IF_VOID(child == nullptr, "cannot reorder a null child of node %p", static_cast<void*>(this));
    m_bReorderChildDirty = true;
    child->setOrderOfArrival(s_globalOrderOfArrival++);
    child->storeZOrder(zOrder);
}

// Sorts by z-order, then by arrival stamp. For example, [A(z1, stamp 3), B(z0, stamp 4), C(z1,
// stamp 2)] becomes B, C, A.
void CCNode::sortAllChildren() {
    if (!m_bReorderChildDirty) {
        return;
    }
    // Insertion sort: stable, and nearly free on the usual almost-sorted list.
    if (m_pChildren != nullptr) {
        const int length = static_cast<int>(m_pChildren->count());
        // Works directly on the array's storage: entries are only moved, so no retain or release
        // happens.
        CCObject** x = m_pChildren->data->arr;
        for (int i = 1; i < length; ++i) {
            auto* moving = static_cast<CCNode*>(x[i]);
            int j = i - 1;
            while (j >= 0) {
                auto* before = static_cast<CCNode*>(x[j]);
                const bool smaller =
                    moving->m_nZOrder < before->m_nZOrder ||
                    (moving->m_nZOrder == before->m_nZOrder && moving->m_uOrderOfArrival < before->m_uOrderOfArrival);
                if (!smaller) {
                    break;
                }
                x[j + 1] = before;
                --j;
            }
            x[j + 1] = moving;
        }
    }
    m_bReorderChildDirty = false;
}

CCNode* CCNode::getChildByTag(int tag) {
    CCObject* child = nullptr;
    CCARRAY_FOREACH(m_pChildren, child) {
        auto* node = static_cast<CCNode*>(child);
        if (node->m_nTag == tag) {
            return node;
        }
    }
    return nullptr;
}

void CCNode::detachChild(CCNode* child, bool doCleanup) {
    // The child's own callbacks may remove it from here; it stays alive until this returns.
    KeepAlive keep(child);
    // Exit callbacks run only while this node is running. Cleanup then stops the child's actions
    // and schedules, and the parent pointer is cleared before the array entry goes.
    if (m_bRunning) {
        child->onExitTransitionDidStart();
        child->onExit();
    }
    if (doCleanup) {
        child->cleanup();
    }
    child->setParent(nullptr);
    m_pChildren->removeObject(child);
}

// --- Owned and retained objects -----------------------------------------------------------------

CCGridBase* CCNode::getGrid() {
    return m_pGrid;
}

void CCNode::setGrid(CCGridBase* pGrid) {
    // Retaining the new grid before releasing the old one keeps setting the same grid from freeing
    // it. setUserObject and setShaderProgram follow the same order.
    CC_SAFE_RETAIN(pGrid);
    CC_SAFE_RELEASE(m_pGrid);
    m_pGrid = pGrid;
}

int CCNode::getTag() {
    return m_nTag;
}

void CCNode::setTag(int nTag) {
    m_nTag = nTag;
}

void* CCNode::getUserData() {
    return m_pUserData;
}

void CCNode::setUserData(void* pUserData) {
    // The pointer is only stored, never retained or freed.
    m_pUserData = pUserData;
}

CCObject* CCNode::getUserObject() {
    return m_pUserObject;
}

void CCNode::setUserObject(CCObject* pUserObject) {
    CC_SAFE_RETAIN(pUserObject);
    CC_SAFE_RELEASE(m_pUserObject);
    m_pUserObject = pUserObject;
}

CCGLProgram* CCNode::getShaderProgram() {
    return m_pShaderProgram;
}

void CCNode::setShaderProgram(CCGLProgram* pShaderProgram) {
    CC_SAFE_RETAIN(pShaderProgram);
    CC_SAFE_RELEASE(m_pShaderProgram);
    m_pShaderProgram = pShaderProgram;
}

CCCamera* CCNode::getCamera() {
    // The camera is made on the first call and owned through that first reference, which the
    // destructor releases. transform uses a camera only once one exists, so a camera affects
    // drawing only after this has been called.
    if (m_pCamera == nullptr) {
        m_pCamera = new CCCamera();
    }
    return m_pCamera;
}

bool CCNode::isRunning() {
    return m_bRunning;
}

void CCNode::registerScriptHandler(int nHandler) {
    // The previous handler is removed from the script engine first, so only one is registered at a
    // time.
    unregisterScriptHandler();
    m_nScriptHandler = nHandler;
}

void CCNode::unregisterScriptHandler() {
    // Zero means no handler.
    if (m_nScriptHandler == 0) {
        return;
    }
    CCScriptEngineProtocol* engine = CCScriptEngineManager::sharedManager()->getScriptEngine();
    if (engine != nullptr) {
        engine->removeScriptHandler(m_nScriptHandler);
    }
    m_nScriptHandler = 0;
}

// --- Life cycle ---------------------------------------------------------------------------------
// Each walk goes over a retained snapshot of the children. A child that a callback has meanwhile
// taken from this node is skipped: its remover already ran what the removal asks for. The exit
// walk is the one exception, see onExit.

void CCNode::onEnter() {
    // Children enter before this node resumes and is marked running, so while their onEnter runs
    // this node still reports itself as not running.
    KeepAlive self(this);
    {
        ChildSnapshot snapshot(m_pChildren);
        for (CCNode* child : snapshot.nodes()) {
            if (child->m_pParent == this) {
                child->onEnter();
            }
        }
    }
    // Updates and actions added while the node was not running were added paused; from here they
    // run.
    m_pScheduler->resumeTarget(this);
    m_pActionManager->resumeTarget(this);
    m_bRunning = true;
}

void CCNode::onEnterTransitionDidFinish() {
    KeepAlive self(this);
    ChildSnapshot snapshot(m_pChildren);
    for (CCNode* child : snapshot.nodes()) {
        if (child->m_pParent == this) {
            child->onEnterTransitionDidFinish();
        }
    }
}

void CCNode::onExit() {
    KeepAlive self(this);
    // Pausing and clearing the running flag come before the children exit. A child a callback
    // removes during this walk therefore gets no exit from detachChild, which is why the test
    // below exits it here.
    m_pScheduler->pauseTarget(this);
    m_pActionManager->pauseTarget(this);
    m_bRunning = false;

    ChildSnapshot snapshot(m_pChildren);
    for (CCNode* child : snapshot.nodes()) {
        // This node no longer runs, so a sibling removed by a callback of this walk was detached
        // without its exit; it is exited here unless it has found a new parent meanwhile.
        const bool stillHere = child->m_pParent == this;
        const bool droppedWhileRunning = child->m_pParent == nullptr && child->m_bRunning;
        if (stillHere || droppedWhileRunning) {
            child->onExit();
        }
    }
}

void CCNode::onExitTransitionDidStart() {
    KeepAlive self(this);
    ChildSnapshot snapshot(m_pChildren);
    for (CCNode* child : snapshot.nodes()) {
        if (child->m_pParent == this) {
            child->onExitTransitionDidStart();
        }
    }
}

void CCNode::cleanup() {
    KeepAlive self(this);
    // Unlike onExit, this removes the actions and schedules instead of pausing them, for this node
    // and every child still attached.
    m_pActionManager->removeAllActionsFromTarget(this);
    m_pScheduler->unscheduleAllForTarget(this);

    ChildSnapshot snapshot(m_pChildren);
    for (CCNode* child : snapshot.nodes()) {
        if (child->m_pParent == this) {
            child->cleanup();
        }
    }
}

// --- Drawing ------------------------------------------------------------------------------------

void CCNode::draw() {}

void CCNode::visit() {
    // A hidden node draws neither itself nor its children and does not touch the matrix stack.
    if (!m_bVisible) {
        return;
    }
    // The push is matched by the pop at the end, so this node's transform applies to its children
    // and is undone for its siblings.
    matrixPush();
    const bool gridActive = m_pGrid != nullptr && m_pGrid->isActive();
    if (gridActive) {
        m_pGrid->beforeDraw();
    }
    transform();

    if (m_pChildren != nullptr && m_pChildren->count() > 0) {
        sortAllChildren();
        // The count is read again after every child: a child added while drawing is drawn too.
        unsigned int i = 0;
        for (; i < m_pChildren->count(); ++i) {
            auto* child = static_cast<CCNode*>(m_pChildren->objectAtIndex(i));
            // Children with a negative z-order come before this node's own drawing. With z-orders
            // [-2, -1, 0, 3], the first two are visited, then draw runs, then 0 and 3.
            if (child == nullptr || child->m_nZOrder >= 0) {
                break;
            }
            // Each child is held for its own visit, in case a callback removes it from this list
            // while it is drawing.
            KeepAlive keep(child);
            child->visit();
        }
        draw();
        for (; i < m_pChildren->count(); ++i) {
            auto* child = static_cast<CCNode*>(m_pChildren->objectAtIndex(i));
            if (child == nullptr) {
                continue;
            }
            KeepAlive keep(child);
            child->visit();
        }
    } else {
        draw();
    }

    m_uOrderOfArrival = 0;
    // The grid may have been replaced or switched off while drawing; it closes what it opened.
    if (gridActive && m_pGrid != nullptr && m_pGrid->isActive()) {
        m_pGrid->afterDraw(this);
    }
    matrixPop();
}

void CCNode::transform() {
    Matrix4 transform4x4;
    // The node-to-parent transform goes onto the current matrix. Children multiply their own onto
    // it in turn.
    CCAffineTransformToMatrix4(nodeToParentTransform(), &transform4x4);
    // The vertex z goes straight into the z translation: it never marks the 2D transform dirty.
    transform4x4.mat[14] = m_fVertexZ;
    matrixMultiply(&transform4x4);

    // An active grid leaves the camera out.
    if (m_pCamera != nullptr && !(m_pGrid != nullptr && m_pGrid->isActive())) {
        // The camera looks at the anchor point, not at the node's origin.
        const bool translate = m_obAnchorPointInPoints.x != 0.0f || m_obAnchorPointInPoints.y != 0.0f;
        if (translate) {
            matrixTranslate(m_obAnchorPointInPoints.x, m_obAnchorPointInPoints.y, 0.0f);
        }
        m_pCamera->locate();
        if (translate) {
            matrixTranslate(-m_obAnchorPointInPoints.x, -m_obAnchorPointInPoints.y, 0.0f);
        }
    }
}

// Applies each ancestor's transform from the root down, rebuilding the matrix a parent chain would
// have set up during a visit.
void CCNode::transformAncestors() {
    if (m_pParent != nullptr) {
        m_pParent->transformAncestors();
        m_pParent->transform();
    }
}

// --- Scheduler and action manager ---------------------------------------------------------------

void CCNode::setActionManager(CCActionManager* actionManager) {
    if (actionManager == m_pActionManager) {
        return;
    }
    if (m_pActionManager != nullptr) {
        // Actions on the old manager are removed, not moved: the new manager starts without them.
        m_pActionManager->removeAllActionsFromTarget(this);
    }
    CC_SAFE_RETAIN(actionManager);
    CC_SAFE_RELEASE(m_pActionManager);
    m_pActionManager = actionManager;
}

CCActionManager* CCNode::getActionManager() {
    return m_pActionManager;
}

void CCNode::setScheduler(CCScheduler* scheduler) {
    if (scheduler == m_pScheduler) {
        return;
    }
    if (m_pScheduler != nullptr) {
        // Schedules on the old scheduler are dropped, not carried over.
        m_pScheduler->unscheduleAllForTarget(this);
    }
    CC_SAFE_RETAIN(scheduler);
    CC_SAFE_RELEASE(m_pScheduler);
    m_pScheduler = scheduler;
}

CCScheduler* CCNode::getScheduler() {
    return m_pScheduler;
}

CCAction* CCNode::runAction(CCAction* action) {
    // An action run on a node that is not running is added paused and starts in onEnter. The same
    // pointer is returned for chaining.
    m_pActionManager->addAction(action, this, !m_bRunning);
    return action;
}

void CCNode::stopAllActions() {
    m_pActionManager->removeAllActionsFromTarget(this);
}

void CCNode::stopAction(CCAction* action) {
    m_pActionManager->removeAction(action);
}

void CCNode::stopActionByTag(int tag) {
    m_pActionManager->removeActionByTag(tag, this);
}

CCAction* CCNode::getActionByTag(int tag) {
    return m_pActionManager->getActionByTag(tag, this);
}

unsigned int CCNode::numberOfRunningActions() {
    return m_pActionManager->numberOfRunningActionsInTarget(this);
}

void CCNode::scheduleUpdate() {
    scheduleUpdateWithPriority(0);
}

void CCNode::scheduleUpdateWithPriority(int priority) {
    // As with actions, an update scheduled before the node runs stays paused until onEnter.
    m_pScheduler->scheduleUpdateForTarget(this, priority, !m_bRunning);
}

void CCNode::unscheduleUpdate() {
    m_pScheduler->unscheduleUpdateForTarget(this);
}

void CCNode::schedule(ScheduleHandler selector) {
    scheduleWithInterval(selector, 0.0f);
}

void CCNode::scheduleWithInterval(ScheduleHandler selector, float seconds) {
    // An interval of 0 calls the selector every frame, repeating forever with no initial delay.
    m_pScheduler->scheduleSelector(selector, this, seconds, kCCRepeatForever, 0.0f, !m_bRunning);
}

void CCNode::unschedule(ScheduleHandler selector) {
    // A null selector is ignored.
    if (selector == nullptr) {
        return;
    }
    m_pScheduler->unscheduleSelector(selector, this);
}

void CCNode::updateTransform() {
    CCObject* child = nullptr;
    // A plain node only forwards the call to each child.
    CCARRAY_FOREACH(m_pChildren, child) {
        static_cast<CCNode*>(child)->updateTransform();
    }
}

// --- Transforms ---------------------------------------------------------------------------------

CCAffineTransform CCNode::nodeToParentTransform() {
    return currentTransform();
}

void CCNode::computeTransform() {
    float x = m_obPosition.x;
    float y = m_obPosition.y;
    // Adding the anchor here cancels its later subtraction, so the position names the node's
    // origin. For example, anchor (50,25) and position (10,20) give (60,45), which ends as a
    // translation of (10,20).
    if (m_bIgnoreAnchorPointForPosition) {
        x += m_obAnchorPointInPoints.x;
        y += m_obAnchorPointInPoints.y;
    }

    // Single precision throughout, with the engine's degree factor: the results are fixed bits.
    float cx = 1.0f;
    float sx = 0.0f;
    float cy = 1.0f;
    float sy = 0.0f;
    if (m_fRotationX != 0.0f || m_fRotationY != 0.0f) {
        // The angles are negated, so positive degrees turn clockwise on screen.
        const float radiansX = -CC_DEGREES_TO_RADIANS(m_fRotationX);
        const float radiansY = -CC_DEGREES_TO_RADIANS(m_fRotationY);
        cx = std::cos(radiansX);
        sx = std::sin(radiansX);
        cy = std::cos(radiansY);
        sy = std::sin(radiansY);
    }

    const bool needsSkew = m_fSkewX != 0.0f || m_fSkewY != 0.0f;
    const bool hasAnchor = !m_obAnchorPointInPoints.equals(CCPointZero);
    const float ax = m_obAnchorPointInPoints.x;
    const float ay = m_obAnchorPointInPoints.y;

    // Without skew the anchor offset folds into the translation.
    if (!needsSkew && hasAnchor) {
        // With scale 1 and no rotation, position (10,20) and anchor (50,25) give the translation
        // (-40,-5), which places the anchor point at the position.
        x += -cy * ax * m_fScaleX + sx * ay * m_fScaleY;
        y += -sy * ax * m_fScaleX - cx * ay * m_fScaleY;
    }

    m_sTransform = CCAffineTransformMake(cy * m_fScaleX, sy * m_fScaleX, -sx * m_fScaleY, cx * m_fScaleY, x, y);

    if (needsSkew) {
        const CCAffineTransform skew =
            CCAffineTransformMake(1.0f, std::tan(CC_DEGREES_TO_RADIANS(m_fSkewY)),
                                  std::tan(CC_DEGREES_TO_RADIANS(m_fSkewX)), 1.0f, 0.0f, 0.0f);
        // Skew is applied in node space before rotation and scale. The anchor is then subtracted
        // as a final node-space translation, because with skew it cannot fold into x and y above.
        m_sTransform = CCAffineTransformConcat(skew, m_sTransform);
        if (hasAnchor) {
            m_sTransform = CCAffineTransformTranslate(m_sTransform, -ax, -ay);
        }
    }

    m_bTransformDirty = false;
}

CCAffineTransform CCNode::parentToNodeTransform() {
    // The inverse is recomputed only while m_bInverseDirty is set. Otherwise the cached inverse is
    // returned as it stands.
    if (m_bInverseDirty) {
        m_sInverse = CCAffineTransformInvert(nodeToParentTransform());
        m_bInverseDirty = false;
    }
    return m_sInverse;
}

CCAffineTransform CCNode::nodeToWorldTransform() {
    CCAffineTransform t = nodeToParentTransform();
    for (CCNode* p = getParent(); p != nullptr; p = p->getParent()) {
        // Chains this node's transform with each ancestor's, up to and including the root. For
        // example, a node at (5,0) inside a parent at (100,0) maps its local (0,0) to (105,0).
        t = CCAffineTransformConcat(t, p->nodeToParentTransform());
    }
    return t;
}

CCAffineTransform CCNode::worldToNodeTransform() {
    // Not cached: the whole chain is rebuilt and inverted on every call.
    return CCAffineTransformInvert(nodeToWorldTransform());
}

CCRect CCNode::boundingBox() {
    const CCRect rect(0.0f, 0.0f, m_obContentSize.width, m_obContentSize.height);
    // The content rectangle is mapped into the parent's space. For a rotated or skewed node the
    // result is the axis-aligned box around the transformed corners.
    return CCRectApplyAffineTransform(rect, nodeToParentTransform());
}

CCPoint CCNode::convertToNodeSpace(const CCPoint& worldPoint) {
    return CCPointApplyAffineTransform(worldPoint, worldToNodeTransform());
}

CCPoint CCNode::convertToWorldSpace(const CCPoint& nodePoint) {
    return CCPointApplyAffineTransform(nodePoint, nodeToWorldTransform());
}

CCPoint CCNode::convertTouchToNodeSpace(CCTouch* touch) {
    return convertToNodeSpace(touch->getLocation());
}

CCPoint CCNode::convertTouchToNodeSpaceAR(CCTouch* touch) {
    // The result is measured from the anchor point: with the anchor at (50,25) in points, a touch
    // at (60,30) in node space gives (10,5).
    return convertTouchToNodeSpace(touch) - m_obAnchorPointInPoints;
}

// --- Components ---------------------------------------------------------------------------------

bool CCNode::addComponent(CCComponent* pComponent) {
    // Returns the container's verdict unchanged, so a refused component is reported as false.
    return m_pComponentContainer->add(pComponent);
}

bool CCNode::removeComponent(const char* pName) {
    return m_pComponentContainer->remove(pName);
}

void CCNode::removeAllComponents() {
    m_pComponentContainer->removeAll();
}

}  // namespace engine

// The sprite batch node: one atlas of quads whose order follows the drawing order of the sprites.
#include "CCSpriteBatchNode.h"

#include "CCArray.h"
#include "CCGLProgram.h"
#include "CCGLStateCache.h"
#include "CCGridBase.h"
#include "CCMatrixStack.h"
#include "CCShaderCache.h"
#include "CCSprite.h"
#include "CCTexture2D.h"
#include "CCTextureAtlas.h"
#include "CCTextureCache.h"
#include "ccMacros.h"
#include "ccPlainArray.h"

#include <algorithm>
#include <typeinfo>
#include <utility>

namespace engine {
namespace {

// Gives the GL name of the texture, or 0 when there is none, so a missing texture compares as name
// 0.
GLuint nameOf(CCTexture2D* texture) {
    return texture != nullptr ? texture->getName() : 0;
}

// Quads the sprite and its descendants need; -1 when one of the descendants is not a sprite.
int quadsFor(CCSprite* sprite) {
    // Counts the sprite itself plus every sprite below it. For example, a sprite with two children
    // that each have one child needs 1 + 2 + 2 = 5 quads.
    int count = 1;
    CCObject* child = nullptr;
    CCARRAY_FOREACH(sprite->getChildren(), child) {
        auto* childSprite = dynamic_cast<CCSprite*>(child);
        // A non-sprite child, or a non-sprite anywhere below one, turns the whole count into -1.
        // The caller then refuses the sprite before any quad is reserved.
        const int below = childSprite != nullptr ? quadsFor(childSprite) : -1;
        if (below < 0) {
            return -1;
        }
        count += below;
    }
    return count;
}

}  // namespace

// A failed init is deleted directly, since it was never autoreleased.
CCSpriteBatchNode* CCSpriteBatchNode::createWithTexture(CCTexture2D* tex, unsigned int capacity) {
    auto* batchNode = new CCSpriteBatchNode();
    if (batchNode->initWithTexture(tex, capacity)) {
        batchNode->autorelease();
        return batchNode;
    }
    delete batchNode;
    return nullptr;
}

CCSpriteBatchNode* CCSpriteBatchNode::create(const char* fileImage, unsigned int capacity) {
    auto* batchNode = new CCSpriteBatchNode();
    if (batchNode->initWithFile(fileImage, capacity)) {
        batchNode->autorelease();
        return batchNode;
    }
    delete batchNode;
    return nullptr;
}

CCSpriteBatchNode::CCSpriteBatchNode()
    : m_pobTextureAtlas(nullptr), m_blendFunc{GL_ONE, GL_ONE_MINUS_SRC_ALPHA}, m_pobDescendants(nullptr) {}

CCSpriteBatchNode::~CCSpriteBatchNode() {
    // A sprite that outlives its batch node draws itself again instead of pointing at it.
    CCObject* object = nullptr;
    CCARRAY_FOREACH(m_pobDescendants, object) {
        static_cast<CCSprite*>(object)->setBatchNode(nullptr);
    }
    // The sprites are detached first, while the descendants array still retains them.
    CC_SAFE_RELEASE(m_pobTextureAtlas);
    CC_SAFE_RELEASE(m_pobDescendants);
}

bool CCSpriteBatchNode::initWithTexture(CCTexture2D* tex, unsigned int capacity) {
    // This is reset on every init so a re-init starts from premultiplied blending. updateBlendFunc
    // below switches to source-alpha blending for a null or non-premultiplied texture.
    m_blendFunc = {GL_ONE, GL_ONE_MINUS_SRC_ALPHA};
    // A capacity of 0 selects the default of 29 quads.
    if (capacity == 0) {
        capacity = kCCDefaultSpriteBatchCapacity;
    }
    // Re-initialising drops the previous atlas instead of keeping two.
    CC_SAFE_RELEASE_NULL(m_pobTextureAtlas);
    m_pobTextureAtlas = new CCTextureAtlas();
    if (!m_pobTextureAtlas->initWithTexture(tex, capacity)) {
        // The half-made atlas is released, so the node never keeps one that failed to initialise.
        CC_SAFE_RELEASE_NULL(m_pobTextureAtlas);
        CC_FAIL_RETURN(false, "cannot make an atlas of %u quads for the batch node", capacity);
    }
    updateBlendFunc();

    // An existing children array is kept; only a first init creates one, sized like the atlas.
    if (m_pChildren == nullptr) {
        m_pChildren = new CCArray();
        m_pChildren->initWithCapacity(capacity);
    }
    CC_SAFE_RELEASE(m_pobDescendants);
    m_pobDescendants = new CCArray();
    m_pobDescendants->initWithCapacity(capacity);

    // Batched quads are drawn with the position-texture-colour program.
    setShaderProgram(CCShaderCache::sharedShaderCache()->programForKey(kCCShader_PositionTextureColor));
    return true;
}

bool CCSpriteBatchNode::initWithFile(const char* fileImage, unsigned int capacity) {
    CCTexture2D* texture = CCTextureCache::sharedTextureCache()->addImage(fileImage);
    CC_FAIL_IF(texture == nullptr, false, "cannot load the image '%s' for the batch node; check its name and format",
               fileImage != nullptr ? fileImage : "(null)");
    return initWithTexture(texture, capacity);
}

bool CCSpriteBatchNode::init() {
    // Builds an empty texture with the default capacity; a texture set later through setTexture
    // replaces it.
    auto* texture = new CCTexture2D();
    texture->autorelease();
    return initWithTexture(texture, 0);
}

// --- Texture and blending -----------------------------------------------------------------------

void CCSpriteBatchNode::updateBlendFunc() {
    CCTexture2D* texture = m_pobTextureAtlas->getTexture();
    // A premultiplied texture keeps the blend function already held (GL_ONE source after
    // construction or init). Any other texture, or none, gets source-alpha blending, which also
    // overrides a value set through setBlendFunc.
    if (texture == nullptr || !texture->hasPremultipliedAlpha()) {
        m_blendFunc = {GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA};
    }
}

CCTexture2D* CCSpriteBatchNode::getTexture() {
    return m_pobTextureAtlas != nullptr ? m_pobTextureAtlas->getTexture() : nullptr;
}

void CCSpriteBatchNode::setTexture(CCTexture2D* texture) {
    CC_FAIL_IF_VOID(m_pobTextureAtlas == nullptr, "the batch node has no atlas; initialise it first");
    m_pobTextureAtlas->setTexture(texture);
    // Re-deriving the blending here replaces a custom blend function whenever the new texture is
    // not premultiplied.
    updateBlendFunc();
}

void CCSpriteBatchNode::setBlendFunc(ccBlendFunc blendFunc) {
    m_blendFunc = blendFunc;
}

ccBlendFunc CCSpriteBatchNode::getBlendFunc() {
    return m_blendFunc;
}

void CCSpriteBatchNode::setTextureAtlas(CCTextureAtlas* textureAtlas) {
    // Setting the same atlas does nothing; otherwise the new atlas is retained before the old one
    // is released.
    if (textureAtlas != m_pobTextureAtlas) {
        CC_SAFE_RETAIN(textureAtlas);
        CC_SAFE_RELEASE(m_pobTextureAtlas);
        m_pobTextureAtlas = textureAtlas;
    }
}

// --- Children -----------------------------------------------------------------------------------

void CCSpriteBatchNode::addChildWithZOrderAndTag(CCNode* child, int zOrder, int tag) {
    CC_FAIL_IF_VOID(child == nullptr, "cannot add a null child to batch node %p", static_cast<void*>(this));
    auto* sprite = dynamic_cast<CCSprite*>(child);
    CC_FAIL_IF_VOID(sprite == nullptr, "cannot add node %p (tag %d) to a batch node: it draws sprites only",
                    static_cast<void*>(child), tag);
    // Textures are compared by GL name, so two texture objects over the same GL texture match.
    CC_FAIL_IF_VOID(nameOf(sprite->getTexture()) != nameOf(getTexture()),
                    "cannot add sprite %p (tag %d): its texture %u is not the batch node's %u; use a batch node "
                    "per texture",
                    static_cast<void*>(child), tag, nameOf(sprite->getTexture()), nameOf(getTexture()));
    // Quads are counted before anything changes, so a refused sprite leaves both the node tree and
    // the atlas untouched.
    const int quads = quadsFor(sprite);
    CC_FAIL_IF_VOID(quads < 0, "cannot add sprite %p (tag %d): a node below it is not a sprite",
                    static_cast<void*>(child), tag);
    // Room is made before the node takes the child. A failed growth, already logged by
    // increaseAtlasCapacity, returns with nothing added.
    if (!reserveQuads(static_cast<unsigned int>(quads))) {
        return;
    }
    CCNode::addChildWithZOrderAndTag(child, zOrder, tag);
    // The node refuses a child that already has a parent; the atlas must not take it either.
    if (child->getParent() != this) {
        return;
    }
    // The sprite and its subtree get quads at the end of the atlas; the next sortAllChildren moves
    // them into drawing order.
    appendReserved(sprite);
}

void CCSpriteBatchNode::removeChildWithCleanup(CCNode* child, bool cleanup) {
    // Only direct children are handled; any other node leaves both the atlas and the tree alone.
    if (child == nullptr || m_pChildren == nullptr || !m_pChildren->containsObject(child)) {
        return;
    }
    // The child's quads, and those of every sprite below it, leave the atlas before the node
    // removes the child.
    removeSpriteFromAtlas(static_cast<CCSprite*>(child));
    CCNode::removeChildWithCleanup(child, cleanup);
}

void CCSpriteBatchNode::removeAllChildrenWithCleanup(bool cleanup) {
    CCObject* object = nullptr;
    // Every descendant at any depth is detached first, so none keeps pointing at this node once
    // its quad is gone.
    CCARRAY_FOREACH(m_pobDescendants, object) {
        static_cast<CCSprite*>(object)->setBatchNode(nullptr);
    }
    CCNode::removeAllChildrenWithCleanup(cleanup);
    // This is cleared only after the base removal, so the descendants array still retains the
    // sprites while that removal runs.
    m_pobDescendants->removeAllObjects();
    m_pobTextureAtlas->removeAllQuads();
}

void CCSpriteBatchNode::reorderChild(CCNode* child, int zOrder) {
    CC_FAIL_IF_VOID(child == nullptr, "cannot reorder a null child of batch node %p", static_cast<void*>(this));
    // An unchanged z-order skips the base reorder entirely.
    if (zOrder == child->getZOrder()) {
        return;
    }
    CCNode::reorderChild(child, zOrder);
}

bool CCSpriteBatchNode::increaseAtlasCapacity() {
    const unsigned int capacity = m_pobTextureAtlas->getCapacity();
    // Growth is refused once the atlas reaches the most quads one atlas can index.
    CC_FAIL_IF(capacity >= kCCTextureAtlasMaxQuads, false,
               "the batch node already holds %u sprites, the most one atlas can index; use another batch node",
               capacity);
    // A third more each time keeps reallocations rare.
    const unsigned int grown = std::min((capacity + 1) * 4 / 3, kCCTextureAtlasMaxQuads);
    CC_FAIL_IF(!m_pobTextureAtlas->resizeCapacity(grown), false,
               "cannot grow the batch node's atlas from %u to %u quads; the sprite is not added", capacity, grown);
    return true;
}

bool CCSpriteBatchNode::reserveQuads(unsigned int count) {
    // This loops because one growth step may not be enough. Adding 20 quads to a full atlas of 29
    // goes 29 to 40 (11 free) and then to 54 (25 free).
    while (m_pobTextureAtlas->getCapacity() - m_pobTextureAtlas->getTotalQuads() < count) {
        if (!increaseAtlasCapacity()) {
            return false;
        }
    }
    return true;
}

bool CCSpriteBatchNode::appendChild(CCSprite* sprite) {
    CC_FAIL_IF(sprite == nullptr, false, "cannot append a null sprite to batch node %p", static_cast<void*>(this));
    // These are the same checks as addChildWithZOrderAndTag, but the sprite is not made a child of
    // the node.
    const int quads = quadsFor(sprite);
    CC_FAIL_IF(quads < 0, false, "cannot append sprite %p: a node below it is not a sprite",
               static_cast<void*>(sprite));
    if (!reserveQuads(static_cast<unsigned int>(quads))) {
        return false;
    }
    appendReserved(sprite);
    return true;
}

void CCSpriteBatchNode::appendReserved(CCSprite* sprite) {
    // Marks the node for re-sorting, since appended quads sit at the end whatever their z-order.
    m_bReorderChildDirty = true;
    sprite->setBatchNode(this);
    sprite->setDirty(true);

    // Works in pre-order: the sprite takes the next index at the end (3 when three descendants
    // exist), and its subtree follows at 4, 5 and so on. This keeps descendant order equal to
    // atlas order.
    m_pobDescendants->addObject(sprite);
    const unsigned int index = m_pobDescendants->count() - 1;
    sprite->setAtlasIndex(index);
    ccV3F_C4B_T2F_Quad quad = sprite->getQuad();
    m_pobTextureAtlas->insertQuad(&quad, index);

    CCObject* child = nullptr;
    CCARRAY_FOREACH(sprite->getChildren(), child) {
        // The cast relies on quadsFor having rejected any non-sprite in this subtree before room
        // was reserved.
        appendReserved(static_cast<CCSprite*>(child));
    }
}

void CCSpriteBatchNode::removeSpriteFromAtlas(CCSprite* sprite) {
    if (sprite == nullptr) {
        return;
    }
    // Kept alive while it leaves the descendants, which may hold the last reference.
    sprite->retain();
    const unsigned int index = m_pobDescendants->indexOfObject(sprite);
    if (index != CC_INVALID_INDEX) {
        // Only a sprite that is ours has a quad here; another's index would name someone else's.
        if (sprite->getAtlasIndex() < m_pobTextureAtlas->getTotalQuads()) {
            m_pobTextureAtlas->removeQuadAtIndex(sprite->getAtlasIndex());
        }
        sprite->setBatchNode(nullptr);
        m_pobDescendants->removeObjectAtIndex(index);
        // Every later descendant moves down one place, so its atlas index drops by one to stay
        // equal to its position.
        for (unsigned int i = index; i < m_pobDescendants->count(); ++i) {
            auto* after = static_cast<CCSprite*>(m_pobDescendants->objectAtIndex(i));
            after->setAtlasIndex(after->getAtlasIndex() - 1);
        }
    } else if (sprite->getBatchNode() == this) {
        sprite->setBatchNode(nullptr);
    }

    // Children are handled whether or not the parent was listed, each by the same rules.
    CCObject* child = nullptr;
    CCARRAY_FOREACH(sprite->getChildren(), child) {
        if (auto* childSprite = dynamic_cast<CCSprite*>(child)) {
            removeSpriteFromAtlas(childSprite);
        }
    }
    sprite->release();
}

void CCSpriteBatchNode::reorderBatch(bool reorder) {
    // Sets or clears the flag that sortAllChildren checks before reassigning indices.
    m_bReorderChildDirty = reorder;
}

void CCSpriteBatchNode::insertQuadFromSprite(CCSprite* sprite, unsigned int index) {
    CC_FAIL_IF_VOID(sprite == nullptr, "cannot insert the quad of a null sprite");
    // Grows until the index fits within the capacity and a free slot exists; a failed growth
    // returns with the sprite unchanged.
    while (index >= m_pobTextureAtlas->getCapacity() ||
           m_pobTextureAtlas->getCapacity() == m_pobTextureAtlas->getTotalQuads()) {
        if (!increaseAtlasCapacity()) {
            return;
        }
    }
    sprite->setBatchNode(this);
    sprite->setAtlasIndex(index);
    ccV3F_C4B_T2F_Quad quad = sprite->getQuad();
    m_pobTextureAtlas->insertQuad(&quad, index);
    sprite->setDirty(true);
    // Runs at once so the freshly inserted quad is rewritten from the sprite's current state.
    sprite->updateTransform();
}

CCSpriteBatchNode* CCSpriteBatchNode::addSpriteWithoutQuad(CCSprite* child, unsigned int z, int aTag) {
    CC_FAIL_IF(child == nullptr, this, "cannot add a null sprite to batch node %p", static_cast<void*>(this));
    // The atlas index is z itself. The loop keeps the descendants sorted by atlas index by
    // inserting before the first one whose index is at least z. For example, indices 0, 2, 5 with
    // z = 3 put the sprite third.
    child->setAtlasIndex(z);
    unsigned int i = 0;
    for (; i < m_pobDescendants->count(); ++i) {
        if (static_cast<CCSprite*>(m_pobDescendants->objectAtIndex(i))->getAtlasIndex() >= z) {
            break;
        }
    }
    m_pobDescendants->insertObject(child, i);
    CCNode::addChildWithZOrderAndTag(child, static_cast<int>(z), aTag);
    // Clears the re-sort flag so the next sortAllChildren does not renumber the indices given
    // here.
    reorderBatch(false);
    return this;
}

// --- Drawing order ------------------------------------------------------------------------------

void CCSpriteBatchNode::placeSprite(CCSprite* sprite, int* curIndex) {
    // The sprite already at newIndex is swapped into the sprite's old place, both in the
    // descendants and in the atlas, and receives oldIndex as its atlas index.
    const unsigned int oldIndex = sprite->getAtlasIndex();
    const auto newIndex = static_cast<unsigned int>(*curIndex);
    sprite->setAtlasIndex(newIndex);
    sprite->setOrderOfArrival(0);
    // Both indices must lie inside the descendants; otherwise only the sprite's atlas index
    // changes and nothing is swapped.
    if (oldIndex != newIndex && oldIndex < m_pobDescendants->count() && newIndex < m_pobDescendants->count()) {
        CCObject** sprites = m_pobDescendants->data->arr;
        std::swap(sprites[oldIndex], sprites[newIndex]);
        // Only the two places swapped are sent to GL again, not the whole atlas.
        m_pobTextureAtlas->swapQuads(oldIndex, newIndex);
        static_cast<CCSprite*>(sprites[oldIndex])->setAtlasIndex(oldIndex);
    }
    ++*curIndex;
}

void CCSpriteBatchNode::updateAtlasIndex(CCSprite* sprite, int* curIndex) {
    CCArray* children = sprite->getChildren();
    if (children == nullptr || children->count() == 0) {
        placeSprite(sprite, curIndex);
        return;
    }
    // Children with negative z draw before their parent, the others after it.
    bool needsPlace = true;
    // Children are already sorted by z, so when the first has z >= 0 none draws before the parent.
    // For example, z values -1, 0, 2 give child(-1), parent, child(0), child(2).
    if (static_cast<CCNode*>(children->objectAtIndex(0))->getZOrder() >= 0) {
        placeSprite(sprite, curIndex);
        needsPlace = false;
    }
    CCObject* object = nullptr;
    CCARRAY_FOREACH(children, object) {
        auto* child = static_cast<CCSprite*>(object);
        if (needsPlace && child->getZOrder() >= 0) {
            placeSprite(sprite, curIndex);
            needsPlace = false;
        }
        updateAtlasIndex(child, curIndex);
    }
    // Every child had negative z, so the parent is placed last.
    if (needsPlace) {
        placeSprite(sprite, curIndex);
    }
}

void CCSpriteBatchNode::sortAllChildren() {
    // Nothing is re-sorted or renumbered while the reorder flag is clear.
    if (!m_bReorderChildDirty) {
        return;
    }
    CCNode::sortAllChildren();
    if (m_pChildren != nullptr && m_pChildren->count() > 0) {
        CCObject* object = nullptr;
        // Each child sorts its own children first, so updateAtlasIndex below walks already sorted
        // subtrees.
        CCARRAY_FOREACH(m_pChildren, object) {
            static_cast<CCNode*>(object)->sortAllChildren();
        }
        // Indices restart at 0 and run through the whole tree in drawing order, covering every
        // descendant.
        int index = 0;
        CCARRAY_FOREACH(m_pChildren, object) {
            updateAtlasIndex(static_cast<CCSprite*>(object), &index);
        }
    }
    m_bReorderChildDirty = false;
}

// --- Drawing ------------------------------------------------------------------------------------

void CCSpriteBatchNode::visit() {
    if (!m_bVisible) {
        return;
    }
    matrixPush();
    // The grid state is read once before drawing; afterDraw runs only if the grid was active then
    // and still is.
    const bool gridActive = m_pGrid != nullptr && m_pGrid->isActive();
    if (gridActive) {
        m_pGrid->beforeDraw();
        transformAncestors();
    }
    sortAllChildren();
    transform();
    draw();
    if (gridActive && m_pGrid != nullptr && m_pGrid->isActive()) {
        m_pGrid->afterDraw(this);
    }
    matrixPop();
    setOrderOfArrival(0);
}

void CCSpriteBatchNode::updateChildTransforms() {
    // A child of exactly the sprite's class runs the sprite's own updateTransform, called
    // directly so that it is inline in this loop, with the atlas's array and bounds read once for
    // all children; a subclass may override updateTransform and takes the virtual call.
    CCTextureAtlas::QuadPass pass = m_pobTextureAtlas->beginQuadPass();
    const std::type_info* const plainSprite = &typeid(CCSprite);
    CCObject* object = nullptr;
    CCARRAY_FOREACH(m_pChildren, object) {
        auto* child = static_cast<CCNode*>(object);
        if (&typeid(*child) == plainSprite) {
            static_cast<CCSprite*>(child)->updateTransformInPass(this, pass);
        } else {
            child->updateTransform();
        }
    }
    m_pobTextureAtlas->endQuadPass(pass);
}

void CCSpriteBatchNode::draw() {
    // An empty atlas returns before any GL state or program is set.
    if (m_pobTextureAtlas->getTotalQuads() == 0) {
        return;
    }
    ccGLEnable(m_eGLServerState);
    m_pShaderProgram->use();
    m_pShaderProgram->setUniformsForBuiltins();

    // Quads are rewritten after the program is bound and before the blend function is set and the
    // single draw call is issued.
    updateChildTransforms();
    ccGLBlendFunc(m_blendFunc.src, m_blendFunc.dst);
    m_pobTextureAtlas->drawQuads();
}

}  // namespace engine

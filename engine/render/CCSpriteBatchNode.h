// The node that draws all its sprite descendants with one texture, one program and one draw call,
// through a texture atlas whose quad order it keeps equal to the drawing order.
#pragma once

#include "CCNode.h"
#include "CCTextureProtocol.h"
#include "ccVertexTypes.h"

namespace engine {

class CCArray;
class CCSprite;
class CCTexture2D;
class CCTextureAtlas;

// Quads a batch node makes room for when none is asked.
constexpr unsigned int kCCDefaultSpriteBatchCapacity = 29;

class CCSpriteBatchNode : public CCNode, public CCTextureProtocol {
public:
    // An autoreleased batch node over the texture with room for `capacity` sprites (0: the
    // default); null when the atlas cannot be made.
    static CCSpriteBatchNode* createWithTexture(CCTexture2D* tex,
                                                unsigned int capacity = kCCDefaultSpriteBatchCapacity);
    // The same over the texture cache's texture of the file; null when the image does not load.
    static CCSpriteBatchNode* create(const char* fileImage, unsigned int capacity = kCCDefaultSpriteBatchCapacity);

    CCSpriteBatchNode();
    // Releases the atlas and the descendants.
    ~CCSpriteBatchNode() override;

    // False when the atlas cannot be made (a capacity past kCCTextureAtlasMaxQuads).
    bool initWithTexture(CCTexture2D* tex, unsigned int capacity);
    bool initWithFile(const char* fileImage, unsigned int capacity);
    // Over a new empty texture.
    bool init() override;

    // Only sprites on the batch node's texture are taken, each with its children; a sprite that
    // would not fit in the atlas is refused with a log line.
    void addChildWithZOrderAndTag(CCNode* child, int zOrder, int tag) override;
    // Removes the child's quad and its children's; nothing for a node that is not a child.
    void removeChildWithCleanup(CCNode* child, bool cleanup) override;
    void removeAllChildrenWithCleanup(bool cleanup) override;
    // Nothing when the z-order does not change; the next visit reassigns the atlas indices.
    void reorderChild(CCNode* child, int zOrder) override;
    // Sorts the children, then gives every descendant its atlas index in drawing order.
    void sortAllChildren() override;
    // Rewrites the dirty quads and draws the atlas with one call.
    void draw() override;
    // Sorts, transforms and draws; the children are drawn by draw, not visited one by one.
    void visit() override;

    CCTexture2D* getTexture() override;
    void setTexture(CCTexture2D* texture) override;
    void setBlendFunc(ccBlendFunc blendFunc) override;
    ccBlendFunc getBlendFunc() override;

    // Owned.
    CCTextureAtlas* getTextureAtlas() { return m_pobTextureAtlas; }
    void setTextureAtlas(CCTextureAtlas* textureAtlas);
    // Every sprite drawn here, at any depth, in atlas-index order.
    CCArray* getDescendants() { return m_pobDescendants; }

    // Makes the sprite (and its children, depth first) a member: its quad goes to the end of the
    // atlas, grown when full. False, with nothing changed, when the atlas cannot hold them.
    bool appendChild(CCSprite* sprite);
    // Takes the sprite's quad (and its children's) out of the atlas and makes it stand-alone.
    // A sprite that is not among the descendants takes no quad with it.
    void removeSpriteFromAtlas(CCSprite* sprite);
    void reorderBatch(bool reorder);
    // Places the sprite's quad at `index` without making it a child; used by tile layers.
    void insertQuadFromSprite(CCSprite* sprite, unsigned int index);
    // Adds the sprite as a child at atlas index `z` without touching the atlas; used by tile
    // layers, which write the quad themselves. Returns this batch node.
    CCSpriteBatchNode* addSpriteWithoutQuad(CCSprite* child, unsigned int z, int aTag);
    // Grows the atlas by a third; false when it is at its largest or the resize fails.
    bool increaseAtlasCapacity();
    // Gives the sprite and its descendants their atlas indices in drawing order from *curIndex.
    void updateAtlasIndex(CCSprite* sprite, int* curIndex);

protected:
    void updateBlendFunc();
    // Room for `count` more quads, growing the atlas as often as needed.
    bool reserveQuads(unsigned int count);
    // appendChild once room has been made.
    void appendReserved(CCSprite* sprite);
    // Moves the sprite to atlas index *curIndex (swapping with the sprite there) and advances it.
    void placeSprite(CCSprite* sprite, int* curIndex);
    // Every child's updateTransform, in order: the CPU part of draw, which writes each dirty
    // sprite's quad into the atlas.
    void updateChildTransforms();

    CCTextureAtlas* m_pobTextureAtlas;  // owned
    ccBlendFunc m_blendFunc;
    CCArray* m_pobDescendants;  // retained; retains the sprites
};

}  // namespace engine

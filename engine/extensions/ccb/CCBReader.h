// Reads a scene file (".ccbi") into a live node tree: each node is made by the loader registered
// for its class, its properties applied, its named members and callbacks bound to the owner, and
// the file's timelines handed to an animation manager that the root node keeps as its user object.
#pragma once

#include "CCBPropertyTypes.h"
#include "CCGeometry.h"
#include "CCObject.h"

#include <set>
#include <string>
#include <utility>
#include <vector>

namespace engine {
class CCArray;
class CCNode;
class CCSpriteFrame;
}  // namespace engine

namespace engine::extension {

class CCBAnimationManager;
class CCBKeyframe;
class CCBSequence;
class CCBMemberVariableAssigner;
class CCBSelectorResolver;
class CCData;
class CCNodeLoader;
class CCNodeLoaderLibrary;
class CCNodeLoaderListener;

// The animation manager of every file root read in one read (the top file and each nested one),
// keyed by the root node's full address and kept in the order the roots were read. Shared by a
// reader and the readers of its nested files.
class CCBAnimationManagerMap : public CCObject {
public:
    // Owned by the caller (not autoreleased).
    CCBAnimationManagerMap() = default;
    ~CCBAnimationManagerMap() override;

    // Stores the manager (retained) under the node (weak); a second call for a node replaces it.
    void setManager(CCNode* pNode, CCBAnimationManager* pManager);
    CCBAnimationManager* managerForNode(CCNode* pNode) const;
    // (node, manager) in insertion order.
    const std::vector<std::pair<CCNode*, CCBAnimationManager*>>& entries() const { return m_entries; }

private:
    std::vector<std::pair<CCNode*, CCBAnimationManager*>> m_entries;  // node weak, manager retained
};

class CCBReader : public CCObject {
public:
    // Retains the library; the three optional fallbacks are not retained and may be null. Owned by
    // the caller (not autoreleased).
    CCBReader(CCNodeLoaderLibrary* pCCNodeLoaderLibrary,
              CCBMemberVariableAssigner* pCCBMemberVariableAssigner = nullptr,
              CCBSelectorResolver* pCCBSelectorResolver = nullptr,
              CCNodeLoaderListener* pCCNodeLoaderListener = nullptr);
    // The reader of a nested file: shares the parent's library, fallbacks, sprite sheets already
    // loaded and (in script-controlled files) its owner binding lists. Owned by the caller.
    explicit CCBReader(CCBReader* pCCBReader);
    ~CCBReader() override;

    // The root node of the file, autoreleased, or null when the file cannot be read. The name
    // gets ".ccbi" appended unless it already ends with it.
    CCNode* readNodeGraphFromFile(const char* pCCBFileName);
    CCNode* readNodeGraphFromFileWithOwner(const char* pCCBFileName, CCObject* pOwner);
    // The root's positions and sizes are measured against parentSize.
    CCNode* readNodeGraphFromFileWithOwnerAndSize(const char* pCCBFileName, CCObject* pOwner, const CCSize& parentSize);
    CCNode* readNodeGraphFromData(CCData* pData, CCObject* pOwner, const CCSize& parentSize);

    // This file's timelines; the root node keeps it after the reader is gone.
    CCBAnimationManager* getAnimationManager() const { return m_pAnimationManager; }

    // The primitive items, read at the current position (used by the node loaders).
    int readInt(bool bSigned);
    float readFloat();
    bool readBool();
    unsigned char readByte();
    std::string readUTF8();
    // The string-cache entry that the next unsigned Integer names; empty (and the read marked
    // failed) for an index outside the cache.
    std::string readCachedString();

    CCObject* getOwner() const { return m_pOwner; }
    CCBSelectorResolver* getSelectorResolver() const { return m_pCCBSelectorResolver; }
    CCBMemberVariableAssigner* getMemberVariableAssigner() const { return m_pCCBMemberVariableAssigner; }
    CCNodeLoaderListener* getNodeLoaderListener() const { return m_pCCNodeLoaderListener; }
    CCNodeLoaderLibrary* getNodeLoaderLibrary() const { return m_pCCNodeLoaderLibrary; }
    // The names of the properties the timelines animate on the node being read; null between nodes.
    std::set<std::string>* getAnimatedProperties() { return m_pAnimatedProps; }
    std::set<std::string>& getLoadedSpriteSheets() { return m_loadedSpriteSheets; }
    CCBAnimationManagerMap* getAnimationManagers() const { return m_pAnimationManagers; }
    bool isScriptControlled() const { return m_bScriptControlled; }

    // Script-controlled files: the names and nodes bound to the owner. A null node is not added.
    void addOwnerCallbackName(const std::string& name);
    void addOwnerCallbackNode(CCNode* pNode);
    void addOwnerOutletName(const std::string& name);
    void addOwnerOutletNode(CCNode* pNode);
    void addDocumentCallbackName(const std::string& name);
    void addDocumentCallbackNode(CCNode* pNode);
    // New autoreleased arrays of CCString.
    CCArray* getOwnerCallbackNames();
    CCArray* getOwnerOutletNames();
    CCArray* getOwnerCallbackNodes() const { return m_pOwnerCallbackNodes; }
    CCArray* getOwnerOutletNodes() const { return m_pOwnerOutletNodes; }
    // Parallel arrays of each file root and its manager, made at the end of a script-controlled read.
    CCArray* getNodesWithAnimationManagers() const { return m_pNodesWithAnimationManagers; }
    CCArray* getAnimationManagersForNodes() const { return m_pAnimationManagersForNodes; }

    // Positions and sizes of type MultiplyResolution are multiplied by this (always 1).
    static float getResolutionScale() { return 1.0f; }
    // The text after the last "/", or the whole text.
    static std::string lastPathComponent(const char* pPath);
    // The text before the last ".", or the whole text.
    static std::string deletePathExtension(const char* pPath);
    // True when pString ends with exactly the bytes of pSuffix.
    static bool hasSuffix(const char* pString, const char* pSuffix);

private:
    friend class CCNodeLoader;

    // Marks the read as failed: the file cannot be read on, and the whole read yields null. The base
    // loader calls it for an unknown property type; the reader itself for data that ends early.
    void abandonRead();
    // Past the node nesting bound: logs once, abandons the read and answers true.
    bool nodesNestTooDeep();
    // True once the read has been abandoned or the data ended early.
    bool readFailed() const;

    // The nested file named by a SceneFile property: read with a child reader into the tree being
    // read, with positions measured against pParent's size. Null (logged) when it cannot be read.
    CCNode* readNestedFile(const std::string& fileName, CCNode* pParent);

    void initCommon();
    // Reads a whole file from the current position: header, string cache, sequences and the node
    // tree. With bCleanUp, the user objects that extra-property bookkeeping left on the nodes are
    // cleared. Null when the file cannot be read.
    CCNode* readFile(bool bCleanUp, CCBAnimationManagerMap* pAnimationManagers);
    bool readHeader();
    bool readStringCache();
    bool readSequences();
    CCNode* readNodeGraph(CCNode* pParent);
    // The keyframe of a track of the given property type, autoreleased; null when the data ends.
    CCBKeyframe* readKeyframe(int type);
    bool readCallbackKeyframesForSeq(CCBSequence* pSeq);
    bool readSoundKeyframesForSeq(CCBSequence* pSeq);
    // The frame of a SpriteFrame value: looked up in the sheet (whose frames are added to the
    // frame cache the first time this read meets it), or, without a sheet, the whole image named.
    // Null when there is no such frame or image.
    CCSpriteFrame* spriteFrameFor(const std::string& spriteSheet, const std::string& frameName);
    // Reads past the rest of a node record (and its children) whose node cannot be made, using the
    // shared table of property codings; false when the record cannot be decoded.
    bool skipNodeBody();
    bool skipItems(const CCBItem* items, int count);
    void clearUserObjects(CCNode* pNode);
    // The full path's bytes as a new CCData (owned by the caller), or null when unreadable.
    static CCData* loadData(const std::string& fileName);

    CCData* m_pData;  // retained
    CCBPrimitiveReader m_stream;
    bool m_bAbandoned;
    std::vector<std::string> m_stringCache;
    std::string m_sFileName;  // for messages; empty when the data came from the caller
    std::set<std::string> m_loadedSpriteSheets;

    CCObject* m_pOwner;                                       // retained
    CCBAnimationManager* m_pAnimationManager;                 // retained
    CCBAnimationManagerMap* m_pAnimationManagers;             // retained; shared with nested readers
    std::set<std::string>* m_pAnimatedProps;                  // owned; set only while a node is read
    CCNodeLoaderLibrary* m_pCCNodeLoaderLibrary;              // retained
    CCNodeLoaderListener* m_pCCNodeLoaderListener;            // weak: the caller's fallback
    CCBMemberVariableAssigner* m_pCCBMemberVariableAssigner;  // weak: the caller's fallback
    CCBSelectorResolver* m_pCCBSelectorResolver;              // weak: the caller's fallback

    std::vector<std::string> m_ownerOutletNames;
    CCArray* m_pOwnerOutletNodes;            // retained; shared with nested readers
    CCArray* m_pNodesWithAnimationManagers;  // retained
    CCArray* m_pAnimationManagersForNodes;   // retained
    std::vector<std::string> m_ownerCallbackNames;
    CCArray* m_pOwnerCallbackNodes;  // retained; shared with nested readers
    bool m_bScriptControlled;
    // The files being read, outermost first, each as (full path, name as written): a nested file
    // already on it, or one more than the bound, is refused instead of recursing for ever.
    std::vector<std::pair<std::string, std::string>> m_nestedFiles;
    unsigned int m_uNodeDepth;  // node records being read, so a deep tree cannot exhaust the stack
};

}  // namespace engine::extension

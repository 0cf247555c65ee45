// The timelines of one scene file: the sequences, each node's tracks per sequence and the values
// its animated properties had in the file. Running a sequence turns its tracks into actions on
// the nodes; the delegate hears when it ends, and a chained sequence then starts by itself.
#pragma once

#include "CCGeometry.h"
#include "CCObject.h"

#include <string>
#include <vector>

namespace engine {
class CCActionInterval;
class CCArray;
class CCDictionary;
class CCNode;
}  // namespace engine

namespace engine::extension {

class CCBAnimationManagerDelegate;
class CCBKeyframe;
class CCBSequence;
class CCBSequenceProperty;

class CCBAnimationManager : public CCObject {
public:
    // An empty manager (no sequences, auto-play id -1, no root, a zero root container size);
    // owned by the caller (not autoreleased). The reader makes one per file and hands it to the
    // file's root node as its user object.
    CCBAnimationManager();
    ~CCBAnimationManager() override;

    // Makes the containers; the constructor calls it. Always true.
    virtual bool init();

    // CCBSequence objects in file order; the reader appends to the list in place.
    CCArray* getSequences() const { return m_pSequences; }
    // The first sequence with that id, or null.
    CCBSequence* getSequence(int nSequenceId);

    // The sequence the reader starts once the file is read; -1 for none.
    int getAutoPlaySequenceId() const { return m_nAutoPlaySequenceId; }
    void setAutoPlaySequenceId(int nAutoPlaySequenceId) { m_nAutoPlaySequenceId = nAutoPlaySequenceId; }

    // The first node of the file. Not retained: the root keeps the manager, not the other way.
    CCNode* getRootNode() const { return m_pRootNode; }
    void setRootNode(CCNode* pRootNode) { m_pRootNode = pRootNode; }

    // The size the root's positions are measured in (the window size unless the reader says
    // otherwise).
    void setRootContainerSize(const CCSize& size) { m_rootContainerSize = size; }
    // The node's content size, or the root container size for a null node.
    CCSize getContainerSize(CCNode* pNode);

    // The reader's owner, target of the callback keyframes bound to the owner. Not retained: the
    // owner is the screen layer that holds the tree that holds this manager.
    CCObject* getOwner() const { return m_pOwner; }
    void setOwner(CCObject* pOwner) { m_pOwner = pOwner; }

    // Told when each sequence ends. Not retained: the delegate is usually the screen layer at
    // the top of the tree that keeps this manager, so retaining it would keep both alive for ever.
    // A delegate that goes away before the tree must set null here first.
    CCBAnimationManagerDelegate* getDelegate() const { return m_pDelegate; }
    void setDelegate(CCBAnimationManagerDelegate* pDelegate) { m_pDelegate = pDelegate; }

    // Stores a node's tracks: a CCDictionary keyed by sequence id of CCDictionary keyed by
    // property name of CCBSequenceProperty (retained). A second call for the node replaces them.
    void addNode(CCNode* pNode, CCDictionary* pSequences);

    // The value the property had in the file, the one a sequence that does not animate the
    // property puts back: a CCBValue, a CCArray [x, y, type] for positions and scales, a
    // ccColor3BWapper or a CCSpriteFrame. Retained; replaces an earlier value of the name.
    void setBaseValue(CCObject* pValue, CCNode* pNode, const char* pPropName);
    // The stored base value, or null.
    CCObject* getBaseValue(CCNode* pNode, const char* pPropName);

    // Re-keys the tracks and base values of pFromNode to pToNode, in their place in the running
    // order (a nested file's root takes over from its placeholder). Anything pToNode had is
    // replaced; a node without entries moves nothing.
    void moveAnimationsFromNode(CCNode* pFromNode, CCNode* pToNode);

    // Stops every animated node's actions and the root's, then plays the sequence from its start:
    // each track's first frame is set at once (or reached over fTweenDuration seconds), its steps
    // run as actions, and properties the sequence does not animate go back to their base values.
    // An id that names no sequence is logged and changes nothing.
    void runSequence(int nSequenceId, float fTweenDuration);

    // Script-controlled files keep their bindings as names and nodes for a scripting layer.
    bool isScriptControlled() const { return m_bScriptControlled; }
    void setScriptControlled(bool bScriptControlled) { m_bScriptControlled = bScriptControlled; }
    const std::string& getDocumentControllerName() const { return m_sDocumentControllerName; }
    void setDocumentControllerName(const std::string& name) { m_sDocumentControllerName = name; }
    void addDocumentCallbackNode(CCNode* pNode);
    void addDocumentCallbackName(const std::string& name);
    void addDocumentOutletNode(CCNode* pNode);
    void addDocumentOutletName(const std::string& name);
    // CCString names and their nodes, in the order they were added. The nodes come in a new
    // autoreleased array each time, since the manager itself does not keep every one of them.
    CCArray* getDocumentCallbackNames() const { return m_pDocumentCallbackNames; }
    CCArray* getDocumentCallbackNodes() const;
    CCArray* getDocumentOutletNames() const { return m_pDocumentOutletNames; }
    CCArray* getDocumentOutletNodes() const;
    // "%d:%s" texts (target type, selector name) of the callback keyframes; the reader appends to
    // the list in place.
    CCArray* getKeyframeCallbacks() const { return m_pKeyframeCallbacks; }
    // Call-function actions keyed by those texts, supplied by a scripting layer; copied into the
    // callback channel in place of resolving selectors.
    CCDictionary* getKeyframeCallFuncs() const { return m_pKeyframeCallFuncs; }

    // The step from pFrom (or from the node's current value, without one) to pTo as an action on
    // the named property, autoreleased; null, logged, for a property no action can animate.
    CCActionInterval* getAction(CCBKeyframe* pFrom, CCBKeyframe* pTo, const char* pPropName, CCNode* pNode);
    // pAction shaped by a CCBEasingType and its option (rate or period), autoreleased. Sequences
    // (the steps of "visible" and "displayFrame") are returned unchanged; an unknown type is
    // logged and leaves the step linear.
    CCActionInterval* getEaseAction(CCActionInterval* pAction, int nEasingType, float fEasingOpt);
    // The channels of a sequence as one action for the root node, autoreleased; null when the
    // channel yields nothing to do.
    CCActionInterval* actionForCallbackChannel(CCBSequenceProperty* pChannel);
    CCActionInterval* actionForSoundChannel(CCBSequenceProperty* pChannel);

private:
    // One node's dictionary in one of the node-keyed maps. Keyed by the node's full address and
    // kept in insertion order, which is the order sequences visit the nodes.
    struct NodeEntry {
        CCNode* node;        // weak: nodes live in the tree whose root keeps this manager
        CCDictionary* dict;  // retained
    };
    static NodeEntry* findEntry(std::vector<NodeEntry>& entries, CCNode* pNode);
    static void releaseEntries(std::vector<NodeEntry>& entries);

    // A node bound to the document of a script-controlled file. The root node itself may be bound
    // too, and it keeps this manager as its user object: holding it would make a cycle that keeps
    // the whole tree alive, so the root is held weak and every other node retained.
    struct BoundNode {
        CCNode* node;
        bool retained;
    };
    void addBoundNode(std::vector<BoundNode>& nodes, CCNode* pNode);
    static CCArray* arrayOf(const std::vector<BoundNode>& nodes);
    static void releaseBoundNodes(std::vector<BoundNode>& nodes);

    void setFirstFrame(CCNode* pNode, CCBSequenceProperty* pSeqProp, float fTweenDuration);
    void setAnimatedProperty(const char* pPropName, CCNode* pNode, CCObject* pValue, float fTweenDuration);
    void runAction(CCNode* pNode, CCBSequenceProperty* pSeqProp, float fTweenDuration);
    // The end of the running sequence: tells the delegate and starts the chained sequence.
    void sequenceCompleted();

    CCArray* m_pSequences;  // retained
    std::vector<NodeEntry> m_nodeSequences;
    std::vector<NodeEntry> m_baseValues;
    int m_nAutoPlaySequenceId;
    CCNode* m_pRootNode;  // weak: the root keeps this manager as its user object
    CCSize m_rootContainerSize;
    CCBAnimationManagerDelegate* m_pDelegate;  // weak, see setDelegate
    CCBSequence* m_pRunningSequence;           // weak: one of m_pSequences; null when none runs
    CCObject* m_pOwner;                        // weak, see setOwner
    bool m_bScriptControlled;
    std::string m_sDocumentControllerName;
    CCArray* m_pDocumentOutletNames;                 // retained
    std::vector<BoundNode> m_documentOutletNodes;    // retained, the root weak (see BoundNode)
    CCArray* m_pDocumentCallbackNames;               // retained
    std::vector<BoundNode> m_documentCallbackNodes;  // retained, the root weak (see BoundNode)
    CCArray* m_pKeyframeCallbacks;                   // retained
    CCDictionary* m_pKeyframeCallFuncs;              // retained
};

}  // namespace engine::extension

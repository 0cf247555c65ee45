// The timelines of one scene file and their playback as actions.
#include "CCBAnimationManager.h"

#include "CCArray.h"
#include "CCBAnimationManagerDelegate.h"
#include "CCBEaseInstant.h"
#include "CCBKeyframe.h"
#include "CCBPositioning.h"
#include "CCBPropertyTypes.h"
#include "CCBReader.h"
#include "CCBRotateTo.h"
#include "CCBRotateXTo.h"
#include "CCBRotateYTo.h"
#include "CCBSelectorResolver.h"
#include "CCBSequence.h"
#include "CCBSequenceProperty.h"
#include "CCBSetSpriteFrame.h"
#include "CCBSoundEffect.h"
#include "CCBValue.h"
#include "CCCallFunc.h"
#include "CCCallFuncN.h"
#include "CCCommon.h"
#include "CCDelayTime.h"
#include "CCDictionary.h"
#include "CCEaseBackIn.h"
#include "CCEaseBackInOut.h"
#include "CCEaseBackOut.h"
#include "CCEaseBounceIn.h"
#include "CCEaseBounceInOut.h"
#include "CCEaseBounceOut.h"
#include "CCEaseElasticIn.h"
#include "CCEaseElasticInOut.h"
#include "CCEaseElasticOut.h"
#include "CCEaseIn.h"
#include "CCEaseInOut.h"
#include "CCEaseOut.h"
#include "CCFadeTo.h"
#include "CCHide.h"
#include "CCMoveTo.h"
#include "CCNode.h"
#include "CCRGBAProtocol.h"
#include "CCScaleTo.h"
#include "CCSequence.h"
#include "CCShow.h"
#include "CCSkewTo.h"
#include "CCSprite.h"
#include "CCSpriteFrame.h"
#include "CCString.h"
#include "CCTintTo.h"
#include "ccColor3BWapper.h"
#include "ccMacros.h"

#include <cstdlib>
#include <set>

namespace engine::extension {

namespace {

// The text at index i of a channel keyframe's value, or "" when the value is shorter or not texts.
const char* channelText(CCObject* pValue, unsigned int i) {
    // Returning "" rather than null lets atoi and atof read a missing field as 0.
    auto* pArray = dynamic_cast<CCArray*>(pValue);
    if (pArray == nullptr || i >= pArray->count()) {
        return "";
    }
    auto* pText = dynamic_cast<CCString*>(pArray->objectAtIndex(i));
    return pText != nullptr ? pText->getCString() : "";
}

// The delay before a channel keyframe, counted from the keyframe before it; appended when the
// keyframe does not fall at the same time.
void appendChannelDelay(CCArray* pActions, float fTime, float* pLastTime) {
    // Example: keyframes at 0.5, 0.5 and 1.2 give delays of 0.5, none and 0.7.
    const float fGap = fTime - *pLastTime;
    *pLastTime = fTime;
    if (fGap > 0.0f) {
        pActions->addObject(CCDelayTime::create(fGap));
    }
}

// A call of the named selector on the target, with the node that runs the channel; null when the
// target is missing, does not resolve selectors, or does not know the name.
CCCallFuncN* callbackAction(CCObject* pTarget, const std::string& selectorName) {
    // The target is both the resolver and the object the selector is later called on.
    auto* pResolver = dynamic_cast<CCBSelectorResolver*>(pTarget);
    if (pResolver == nullptr || selectorName.empty()) {
        return nullptr;
    }
    CallFuncNHandler selector = pResolver->resolveCallFuncSelector(pTarget, selectorName.c_str());
    return selector != nullptr ? CCCallFuncN::create(pTarget, selector) : nullptr;
}

// The float of a CCBValue.
bool floatOf(CCObject* pValue, float* pOut) {
    auto* pBox = dynamic_cast<CCBValue*>(pValue);
    if (pBox == nullptr) {
        return false;
    }
    *pOut = pBox->getFloatValue();
    return true;
}

// The first two floats of a CCArray of CCBValue: the x, y pair of a position, scale or skew value
// (positions and scales in base values carry their type as a third element).
bool pairOf(CCObject* pValue, float* pX, float* pY) {
    // Both leading elements must be CCBValue boxes; any further elements are ignored.
    auto* pArray = dynamic_cast<CCArray*>(pValue);
    return pArray != nullptr && pArray->count() >= 2 && floatOf(pArray->objectAtIndex(0), pX) &&
           floatOf(pArray->objectAtIndex(1), pY);
}

// The type stored as the third element of a position or scale base value; 0 (bottom-left,
// absolute) when the node has no base value for the property.
int storedTypeOf(CCObject* pBaseValue) {
    // Type 0 is also the answer when the third element is missing or is not a CCBValue.
    auto* pArray = dynamic_cast<CCArray*>(pBaseValue);
    if (pArray == nullptr || pArray->count() < 3) {
        return 0;
    }
    auto* pType = dynamic_cast<CCBValue*>(pArray->objectAtIndex(2));
    return pType != nullptr ? pType->getIntValue() : 0;
}

}  // namespace

// The containers are created by init, so every member is null until then.
CCBAnimationManager::CCBAnimationManager()
    : m_pSequences(nullptr),
      m_nAutoPlaySequenceId(-1),
      m_pRootNode(nullptr),
      m_rootContainerSize(CCSizeZero),
      m_pDelegate(nullptr),
      m_pRunningSequence(nullptr),
      m_pOwner(nullptr),
      m_bScriptControlled(false),
      m_pDocumentOutletNames(nullptr),
      m_pDocumentCallbackNames(nullptr),
      m_pKeyframeCallbacks(nullptr),
      m_pKeyframeCallFuncs(nullptr) {
    // A constructor call runs the class's own init, not an override.
    init();
}

// The map entries and the bound nodes release what they hold before the arrays they index are
// dropped.
CCBAnimationManager::~CCBAnimationManager() {
    releaseEntries(m_nodeSequences);
    releaseEntries(m_baseValues);
    CC_SAFE_RELEASE(m_pSequences);
    CC_SAFE_RELEASE(m_pDocumentOutletNames);
    releaseBoundNodes(m_documentOutletNodes);
    CC_SAFE_RELEASE(m_pDocumentCallbackNames);
    releaseBoundNodes(m_documentCallbackNodes);
    CC_SAFE_RELEASE(m_pKeyframeCallbacks);
    CC_SAFE_RELEASE(m_pKeyframeCallFuncs);
}

// Safe to call again: each container's old contents are released before a fresh, empty one
// replaces it. The new objects start with the reference this manager holds.
bool CCBAnimationManager::init() {
    releaseEntries(m_nodeSequences);
    releaseEntries(m_baseValues);
    releaseBoundNodes(m_documentOutletNodes);
    releaseBoundNodes(m_documentCallbackNodes);
    CCArray** arrays[] = {&m_pSequences, &m_pDocumentOutletNames, &m_pDocumentCallbackNames, &m_pKeyframeCallbacks};
    for (CCArray** ppArray : arrays) {
        CC_SAFE_RELEASE(*ppArray);
        *ppArray = new CCArray();
    }
    CC_SAFE_RELEASE(m_pKeyframeCallFuncs);
    m_pKeyframeCallFuncs = new CCDictionary();
    return true;
}

// Linear search by pointer. The returned pointer is valid only until the vector next grows or an
// element is erased.
CCBAnimationManager::NodeEntry* CCBAnimationManager::findEntry(std::vector<NodeEntry>& entries, CCNode* pNode) {
    for (NodeEntry& entry : entries) {
        if (entry.node == pNode) {
            return &entry;
        }
    }
    return nullptr;
}

// The member is swapped out first, so it is already empty while the releases run.
void CCBAnimationManager::releaseEntries(std::vector<NodeEntry>& entries) {
    std::vector<NodeEntry> doomed;
    doomed.swap(entries);
    for (NodeEntry& entry : doomed) {
        entry.dict->release();
    }
}

// The first sequence with the id wins, and the walk stops at the first null element.
CCBSequence* CCBAnimationManager::getSequence(int nSequenceId) {
    CCObject* pObject = nullptr;
    CCARRAY_FOREACH(m_pSequences, pObject) {
        auto* pSequence = static_cast<CCBSequence*>(pObject);
        if (pSequence->getSequenceId() == nSequenceId) {
            return pSequence;
        }
    }
    return nullptr;
}

// A null parent means the node is the root, which is laid out in the root container size.
CCSize CCBAnimationManager::getContainerSize(CCNode* pNode) {
    return pNode != nullptr ? pNode->getContentSize() : m_rootContainerSize;
}

// The new tracks are retained before the old ones are released, so passing the dictionary already
// stored keeps its count unchanged.
void CCBAnimationManager::addNode(CCNode* pNode, CCDictionary* pSequences) {
    CC_FAIL_IF_VOID(pNode == nullptr || pSequences == nullptr,
                    "a node and its tracks are both needed (node %p, tracks %p); nothing stored",
                    static_cast<void*>(pNode), static_cast<void*>(pSequences));
    pSequences->retain();
    if (NodeEntry* pEntry = findEntry(m_nodeSequences, pNode)) {
        pEntry->dict->release();
        pEntry->dict = pSequences;
        return;
    }
    m_nodeSequences.push_back({pNode, pSequences});
}

// Each node's base values live in a dictionary of its own, created on the node's first value and
// released by releaseEntries.
void CCBAnimationManager::setBaseValue(CCObject* pValue, CCNode* pNode, const char* pPropName) {
    CC_FAIL_IF_VOID(pNode == nullptr || pPropName == nullptr,
                    "a base value needs its node and property name; nothing stored");
    NodeEntry* pEntry = findEntry(m_baseValues, pNode);
    if (pEntry == nullptr) {
        m_baseValues.push_back({pNode, new CCDictionary()});
        // Taken straight after push_back, the only change that could move the entries.
        pEntry = &m_baseValues.back();
    }
    if (pValue == nullptr) {
        pEntry->dict->removeObjectForKey(pPropName);
        return;
    }
    pEntry->dict->setObject(pValue, pPropName);
}

// Null for an unknown node, an unknown name or a null name.
CCObject* CCBAnimationManager::getBaseValue(CCNode* pNode, const char* pPropName) {
    NodeEntry* pEntry = findEntry(m_baseValues, pNode);
    if (pEntry == nullptr || pPropName == nullptr) {
        return nullptr;
    }
    return pEntry->dict->objectForKey(pPropName);
}

// Both base values and tracks move, so the target node plays the source node's animations.
void CCBAnimationManager::moveAnimationsFromNode(CCNode* pFromNode, CCNode* pToNode) {
    if (pFromNode == pToNode) {
        return;
    }
    for (std::vector<NodeEntry>* pEntries : {&m_baseValues, &m_nodeSequences}) {
        NodeEntry* pFrom = findEntry(*pEntries, pFromNode);
        if (pFrom == nullptr) {
            continue;
        }
        // The target's own entry, if any, gives way; the moved one keeps its place in the order.
        for (auto it = pEntries->begin(); it != pEntries->end(); ++it) {
            if (it->node == pToNode) {
                it->dict->release();
                pEntries->erase(it);
                break;
            }
        }
        // Looked up again because the erase above may have shifted the source entry and left pFrom
        // pointing elsewhere.
        findEntry(*pEntries, pFromNode)->node = pToNode;
    }
}

// Only nodes other than the root are retained. The flag records this so releaseBoundNodes releases
// exactly those.
void CCBAnimationManager::addBoundNode(std::vector<BoundNode>& nodes, CCNode* pNode) {
    if (pNode == nullptr) {
        return;
    }
    const bool retained = pNode != m_pRootNode;
    if (retained) {
        pNode->retain();
    }
    nodes.push_back({pNode, retained});
}

// The returned array holds its own references to the nodes, separate from the bound list.
CCArray* CCBAnimationManager::arrayOf(const std::vector<BoundNode>& nodes) {
    CCArray* array = CCArray::createWithCapacity(static_cast<unsigned int>(nodes.size()));
    for (const BoundNode& bound : nodes) {
        array->addObject(bound.node);
    }
    return array;
}

void CCBAnimationManager::releaseBoundNodes(std::vector<BoundNode>& nodes) {
    std::vector<BoundNode> doomed;
    doomed.swap(nodes);
    for (const BoundNode& bound : doomed) {
        if (bound.retained) {
            bound.node->release();
        }
    }
}

CCArray* CCBAnimationManager::getDocumentCallbackNodes() const {
    return arrayOf(m_documentCallbackNodes);
}

CCArray* CCBAnimationManager::getDocumentOutletNodes() const {
    return arrayOf(m_documentOutletNodes);
}

void CCBAnimationManager::addDocumentCallbackNode(CCNode* pNode) {
    addBoundNode(m_documentCallbackNodes, pNode);
}

void CCBAnimationManager::addDocumentCallbackName(const std::string& name) {
    m_pDocumentCallbackNames->addObject(CCString::create(name));
}

void CCBAnimationManager::addDocumentOutletNode(CCNode* pNode) {
    addBoundNode(m_documentOutletNodes, pNode);
}

void CCBAnimationManager::addDocumentOutletName(const std::string& name) {
    m_pDocumentOutletNames->addObject(CCString::create(name));
}

// A negative tween is treated as 0, meaning the first frames are set at once.
void CCBAnimationManager::runSequence(int nSequenceId, float fTweenDuration) {
    CCBSequence* pSequence = getSequence(nSequenceId);
    // Callers pass the ids written in the file; any other id would stop the running sequence and
    // start nothing, so it is refused before anything changes.
    CC_FAIL_IF_VOID(pSequence == nullptr, "no sequence has id %d; the running sequence plays on", nSequenceId);
    if (fTweenDuration < 0.0f) {
        fTweenDuration = 0.0f;
    }

    if (m_pRootNode != nullptr) {
        m_pRootNode->stopAllActions();
    }

    // Index-based: nothing below adds nodes, but a setter may still reach this manager.
    for (size_t i = 0; i < m_nodeSequences.size(); ++i) {
        CCNode* pNode = m_nodeSequences[i].node;
        CCDictionary* pSequences = m_nodeSequences[i].dict;
        pNode->stopAllActions();

        std::set<std::string> animated;
        // A node with no tracks for this id gets none here and only has its base values restored.
        auto* pTracks =
            pSequences->count() > 0 ? dynamic_cast<CCDictionary*>(pSequences->objectForKey(nSequenceId)) : nullptr;
        if (pTracks != nullptr) {
            CCDictElement* pElement = nullptr;
            CCDICT_FOREACH(pTracks, pElement) {
                auto* pTrack = dynamic_cast<CCBSequenceProperty*>(pElement->getObject());
                if (pTrack == nullptr) {
                    continue;
                }
                // Recorded so the base-value pass below leaves this property to its track.
                animated.insert(pElement->getStrKey());
                setFirstFrame(pNode, pTrack, fTweenDuration);
                runAction(pNode, pTrack, fTweenDuration);
            }
        }

        // What this sequence leaves alone goes back to the file's value.
        NodeEntry* pBase = findEntry(m_baseValues, pNode);
        if (pBase != nullptr) {
            CCDictElement* pElement = nullptr;
            CCDICT_FOREACH(pBase->dict, pElement) {
                if (animated.count(pElement->getStrKey()) == 0) {
                    setAnimatedProperty(pElement->getStrKey(), pNode, pElement->getObject(), fTweenDuration);
                }
            }
        }
    }

    if (m_pRootNode != nullptr) {
        // The channels go first: the root steps its actions in the order they were run, so a
        // callback or sound at the sequence's last instant still happens before the end is
        // reported and a chained sequence stops the root's actions.
        if (CCActionInterval* pCallbacks = actionForCallbackChannel(pSequence->getCallbackChannel())) {
            m_pRootNode->runAction(pCallbacks);
        }
        if (CCActionInterval* pSounds = actionForSoundChannel(pSequence->getSoundChannel())) {
            m_pRootNode->runAction(pSounds);
        }
        // The end is reported after the sequence length plus the tween: a duration of 2 with a
        // tween of 0.5 reports at 2.5.
        m_pRootNode->runAction(CCSequence::createWithTwoActions(
            CCDelayTime::create(pSequence->getDuration() + fTweenDuration),
            CCCallFunc::create(this, callfunc_selector(CCBAnimationManager::sequenceCompleted))));
    }

    // Set last, so a failure earlier leaves the previous sequence recorded.
    m_pRunningSequence = pSequence;
}

void CCBAnimationManager::sequenceCompleted() {
    CC_FAIL_IF_VOID(m_pRunningSequence == nullptr, "no sequence is running; nothing to complete");
    // The name and the chain id are copied out before the running sequence is cleared, since the
    // delegate may start another.
    const std::string name = m_pRunningSequence->getName();
    // A chain id of -1 means no sequence follows.
    const int nChainedId = m_pRunningSequence->getChainedSequenceId();
    m_pRunningSequence = nullptr;

    // The delegate may let go of the screen: the root (and through it this manager) stays alive
    // until this call returns.
    CCNode* pRoot = m_pRootNode;
    CC_SAFE_RETAIN(pRoot);
    retain();
    if (m_pDelegate != nullptr) {
        m_pDelegate->completedAnimationSequenceNamed(name.c_str());
    }
    // A root taken out of the scene by the delegate would never play the chained sequence; its
    // actions would only keep it alive.
    if (nChainedId != -1 && (pRoot == nullptr || pRoot->isRunning())) {
        // The chained sequence starts with no tween.
        runSequence(nChainedId, 0.0f);
    }
    CC_SAFE_RELEASE(pRoot);
    release();
}

void CCBAnimationManager::setFirstFrame(CCNode* pNode, CCBSequenceProperty* pSeqProp, float fTweenDuration) {
    CCArray* pKeyframes = pSeqProp->getKeyframes();
    CCObject* pValue = nullptr;
    // The first keyframe's value applies even when its time is later than 0; runAction waits out
    // that time before stepping.
    if (pKeyframes->count() > 0) {
        pValue = static_cast<CCBKeyframe*>(pKeyframes->objectAtIndex(0))->getValue();
    } else {
        // A track without keyframes holds the property at the file's value.
        pValue = getBaseValue(pNode, pSeqProp->getName());
    }
    if (pValue == nullptr) {
        CCLog(
            "CCBAnimationManager: the \"%s\" track has no first value and its node no base value; the property "
            "keeps its current value",
            pSeqProp->getName());
        return;
    }
    setAnimatedProperty(pSeqProp->getName(), pNode, pValue, fTweenDuration);
}

void CCBAnimationManager::runAction(CCNode* pNode, CCBSequenceProperty* pSeqProp, float fTweenDuration) {
    CCArray* pKeyframes = pSeqProp->getKeyframes();
    const unsigned int count = pKeyframes->count();
    // One keyframe gives nothing to interpolate, and setFirstFrame has already applied its value.
    if (count < 2) {
        return;
    }

    CCArray* pActions = CCArray::create();
    auto* pFirst = static_cast<CCBKeyframe*>(pKeyframes->objectAtIndex(0));
    // Example: a first keyframe at 0.3 with a tween of 0.5 waits 0.8 before the first step.
    const float fDelay = pFirst->getTime() + fTweenDuration;
    if (fDelay > 0.0f) {
        pActions->addObject(CCDelayTime::create(fDelay));
    }
    // Each consecutive pair of keyframes becomes one step, eased by the earlier keyframe's easing.
    // A step without an action is left out, so later steps start earlier.
    for (unsigned int i = 0; i + 1 < count; ++i) {
        auto* pFrom = static_cast<CCBKeyframe*>(pKeyframes->objectAtIndex(i));
        auto* pTo = static_cast<CCBKeyframe*>(pKeyframes->objectAtIndex(i + 1));
        CCActionInterval* pAction = getAction(pFrom, pTo, pSeqProp->getName(), pNode);
        if (pAction != nullptr) {
            pActions->addObject(getEaseAction(pAction, pFrom->getEasingType(), pFrom->getEasingOpt()));
        }
    }
    if (pActions->count() > 0) {
        pNode->runAction(CCSequence::createWithArray(pActions));
    }
}

void CCBAnimationManager::setAnimatedProperty(const char* pPropName, CCNode* pNode, CCObject* pValue,
                                              float fTweenDuration) {
    // With a tween, the value is reached by an action over that time instead of being set at once.
    if (fTweenDuration > 0.0f) {
        // Reached over the tween by a linear step from wherever the node stands.
        auto* pTo = new CCBKeyframe();
        // Autoreleased, so the keyframe lives only as long as the action built from it needs it.
        pTo->autorelease();
        pTo->setValue(pValue);
        // The time is the tween because getAction measures from 0 when there is no previous
        // keyframe: a tween of 0.5 gives a 0.5 second step.
        pTo->setTime(fTweenDuration);
        pTo->setEasingType(static_cast<int>(CCBEasingType::Linear));
        if (CCActionInterval* pAction = getAction(nullptr, pTo, pPropName, pNode)) {
            pNode->runAction(pAction);
        }
        return;
    }

    const std::string name = pPropName;
    float x = 0.0f;
    float y = 0.0f;
    if (name == "position" || name == "scale" || name == "skew") {
        if (!pairOf(pValue, &x, &y)) {
            CCLog("CCBAnimationManager: the \"%s\" value is not an x, y pair; the node keeps its %s", pPropName,
                  pPropName);
            return;
        }
        if (name == "position") {
            // The position type stored in the base value decides how x and y are read against the
            // parent's size.
            const int nType = storedTypeOf(getBaseValue(pNode, "position"));
            pNode->setPosition(resolvePosition(CCPoint(x, y), nType, getContainerSize(pNode->getParent()), pPropName));
        } else if (name == "scale") {
            applyScaleType(pNode, x, y, storedTypeOf(getBaseValue(pNode, "scale")), pPropName);
        } else {
            pNode->setSkewX(x);
            pNode->setSkewY(y);
        }
        return;
    }

    if (name == "rotation" || name == "rotationX" || name == "rotationY") {
        if (!floatOf(pValue, &x)) {
            CCLog("CCBAnimationManager: the \"%s\" value is not a number; the node keeps its rotation", pPropName);
            return;
        }
        if (name == "rotation") {
            pNode->setRotation(x);
        } else if (name == "rotationX") {
            pNode->setRotationX(x);
        } else {
            pNode->setRotationY(x);
        }
        return;
    }

    if (name == "opacity" || name == "color") {
        auto* pRGBA = dynamic_cast<CCRGBAProtocol*>(pNode);
        auto* pByte = dynamic_cast<CCBValue*>(pValue);
        auto* pColor = dynamic_cast<ccColor3BWapper*>(pValue);
        // Opacity needs a CCBValue byte and colour a ccColor3BWapper, and both need a node with
        // the colour protocol.
        if (pRGBA == nullptr || (name == "opacity" ? pByte == nullptr : pColor == nullptr)) {
            CCLog("CCBAnimationManager: \"%s\" needs a node with colour and a %s value; nothing set", pPropName,
                  name == "opacity" ? "byte" : "colour");
            return;
        }
        if (name == "opacity") {
            pRGBA->setOpacity(pByte->getByteValue());
        } else {
            pRGBA->setColor(pColor->getColor());
        }
        return;
    }

    if (name == "displayFrame") {
        auto* pSprite = dynamic_cast<CCSprite*>(pNode);
        auto* pFrame = dynamic_cast<CCSpriteFrame*>(pValue);
        if (pSprite == nullptr || pFrame == nullptr) {
            CCLog("CCBAnimationManager: \"displayFrame\" needs a sprite and a sprite frame; nothing shown");
            return;
        }
        pSprite->setDisplayFrame(pFrame);
        return;
    }

    if (name == "visible") {
        auto* pBool = dynamic_cast<CCBValue*>(pValue);
        if (pBool == nullptr) {
            CCLog("CCBAnimationManager: the \"visible\" value is not a bool; the node keeps its visibility");
            return;
        }
        pNode->setVisible(pBool->getBoolValue());
        return;
    }

    // An unknown property name is only logged, and the node is left unchanged.
    CCLog("unsupported property name is %s", pPropName);
}

CCActionInterval* CCBAnimationManager::getAction(CCBKeyframe* pFrom, CCBKeyframe* pTo, const char* pPropName,
                                                 CCNode* pNode) {
    // Example: keyframes at 1.0 and 1.5 give a 0.5 second step; with no previous keyframe the step
    // runs from 0.
    const float fDuration = pTo->getTime() - (pFrom != nullptr ? pFrom->getTime() : 0.0f);
    const std::string name = pPropName;
    CCObject* pValue = pTo->getValue();
    // A value of the wrong kind (or none, such as a frame that did not load) gives no step; the
    // track goes on with the next one.
    auto noStep = [pPropName]() -> CCActionInterval* {
        CCLog("CCBAnimationManager: a \"%s\" keyframe has no usable value; that step is skipped", pPropName);
        return nullptr;
    };
    float x = 0.0f;
    float y = 0.0f;

    if (name == "rotation" || name == "rotationX" || name == "rotationY") {
        if (!floatOf(pValue, &x)) {
            return noStep();
        }
        if (name == "rotation") {
            return CCBRotateTo::create(fDuration, x);
        }
        if (name == "rotationX") {
            return CCBRotateXTo::create(fDuration, x);
        }
        return CCBRotateYTo::create(fDuration, x);
    }
    if (name == "opacity") {
        auto* pByte = dynamic_cast<CCBValue*>(pValue);
        return pByte != nullptr ? CCFadeTo::create(fDuration, pByte->getByteValue()) : noStep();
    }
    if (name == "color") {
        auto* pColor = dynamic_cast<ccColor3BWapper*>(pValue);
        if (pColor == nullptr) {
            return noStep();
        }
        const ccColor3B& c = pColor->getColor();
        return CCTintTo::create(fDuration, c.r, c.g, c.b);
    }
    if (name == "visible") {
        auto* pBool = dynamic_cast<CCBValue*>(pValue);
        if (pBool == nullptr) {
            return noStep();
        }
        CCFiniteTimeAction* pSwitch = pBool->getBoolValue() ? static_cast<CCFiniteTimeAction*>(CCShow::create())
                                                            : static_cast<CCFiniteTimeAction*>(CCHide::create());
        // Visibility does not interpolate: the switch happens only once the step's whole duration
        // has passed.
        return CCSequence::createWithTwoActions(CCDelayTime::create(fDuration), pSwitch);
    }
    if (name == "displayFrame") {
        // A value that is not a sprite frame reaches create as null, and a null result skips the
        // step.
        CCBSetSpriteFrame* pShow = CCBSetSpriteFrame::create(dynamic_cast<CCSpriteFrame*>(pValue));
        return pShow != nullptr ? CCSequence::createWithTwoActions(CCDelayTime::create(fDuration), pShow) : noStep();
    }
    if (name == "position" || name == "scale" || name == "skew") {
        if (!pairOf(pValue, &x, &y)) {
            return noStep();
        }
        if (name == "position") {
            const int nType = storedTypeOf(getBaseValue(pNode, "position"));
            return CCMoveTo::create(
                fDuration, resolvePosition(CCPoint(x, y), nType, getContainerSize(pNode->getParent()), pPropName));
        }
        if (name == "scale") {
            // Example: with a resolution scale of 2, a keyframe scale of 0.5 becomes 1.0.
            if (storedTypeOf(getBaseValue(pNode, "scale")) == static_cast<int>(CCBScaleType::MultiplyResolution)) {
                x *= CCBReader::getResolutionScale();
                y *= CCBReader::getResolutionScale();
            }
            return CCScaleTo::createWithXY(fDuration, x, y);
        }
        return CCSkewTo::create(fDuration, x, y);
    }

    CCLog("CCBReader: Failed to create animation for property: %s", pPropName);
    return nullptr;
}

CCActionInterval* CCBAnimationManager::getEaseAction(CCActionInterval* pAction, int nEasingType, float fEasingOpt) {
    // Sequences, the delayed switches built for visible and displayFrame, are returned without
    // easing, so their switch stays at the step's end.
    if (pAction == nullptr || dynamic_cast<CCSequence*>(pAction) != nullptr) {
        return pAction;
    }
    switch (static_cast<CCBEasingType>(nEasingType)) {
        case CCBEasingType::Instant:
            // Instant easing goes through the engine's own CCBEaseInstant wrapper.
            return CCBEaseInstant::create(pAction);
        case CCBEasingType::Linear:
            return pAction;
        case CCBEasingType::EaseIn:
            return CCEaseIn::create(pAction, fEasingOpt);
        case CCBEasingType::EaseOut:
            return CCEaseOut::create(pAction, fEasingOpt);
        case CCBEasingType::EaseInOut:
            return CCEaseInOut::create(pAction, fEasingOpt);
        case CCBEasingType::ElasticIn:
            return CCEaseElasticIn::create(pAction, fEasingOpt);
        case CCBEasingType::ElasticOut:
            return CCEaseElasticOut::create(pAction, fEasingOpt);
        case CCBEasingType::ElasticInOut:
            return CCEaseElasticInOut::create(pAction, fEasingOpt);
        case CCBEasingType::BounceIn:
            return CCEaseBounceIn::create(pAction);
        case CCBEasingType::BounceOut:
            return CCEaseBounceOut::create(pAction);
        case CCBEasingType::BounceInOut:
            return CCEaseBounceInOut::create(pAction);
        case CCBEasingType::BackIn:
            return CCEaseBackIn::create(pAction);
        case CCBEasingType::BackOut:
            return CCEaseBackOut::create(pAction);
        case CCBEasingType::BackInOut:
            return CCEaseBackInOut::create(pAction);
        default:
            // An unknown easing type still plays, as a linear step.
            CCLog("CCBReader: Unkown easing type %d", nEasingType);
            return pAction;
    }
}

// Each keyframe becomes a delay from the previous keyframe followed by a call. Keyframes whose
// call cannot be made keep their delay, so later calls stay on time.
CCActionInterval* CCBAnimationManager::actionForCallbackChannel(CCBSequenceProperty* pChannel) {
    if (pChannel == nullptr) {
        return nullptr;
    }
    CCArray* pActions = CCArray::create();
    float fLastTime = 0.0f;
    CCObject* pObject = nullptr;
    CCARRAY_FOREACH(pChannel->getKeyframes(), pObject) {
        auto* pKeyframe = static_cast<CCBKeyframe*>(pObject);
        appendChannelDelay(pActions, pKeyframe->getTime(), &fLastTime);

        const std::string selectorName = channelText(pKeyframe->getValue(), 0);
        const int nTargetType = atoi(channelText(pKeyframe->getValue(), 1));
        // Under script control, calls come from the prepared dictionary rather than from resolving
        // selectors.
        if (m_bScriptControlled) {
            // Example: target type 2 with the selector "onHit" gives the key "2:onHit".
            const std::string key = std::to_string(nTargetType) + ":" + selectorName;
            if (auto* pCallFunc = dynamic_cast<CCCallFunc*>(
                    m_pKeyframeCallFuncs->count() > 0 ? m_pKeyframeCallFuncs->objectForKey(key) : nullptr)) {
                // Copied so that this run gets an action of its own; the stored one stays unused
                // in the dictionary.
                pActions->addObject(pCallFunc->copy()->autorelease());
            }
            continue;
        }
        CCObject* pTarget = nullptr;
        // Only the owner and the document root can be targets; any other type gives a null target
        // and no call.
        if (nTargetType == static_cast<int>(CCBTargetType::Owner)) {
            pTarget = m_pOwner;
        } else if (nTargetType == static_cast<int>(CCBTargetType::DocumentRoot)) {
            pTarget = m_pRootNode;
        }
        if (CCCallFuncN* pCall = callbackAction(pTarget, selectorName)) {
            pActions->addObject(pCall);
        }
    }
    // Null when no keyframe produced an action, so runSequence runs nothing for the channel.
    return pActions->count() > 0 ? CCSequence::createWithArray(pActions) : nullptr;
}

CCActionInterval* CCBAnimationManager::actionForSoundChannel(CCBSequenceProperty* pChannel) {
    if (pChannel == nullptr) {
        return nullptr;
    }
    CCArray* pActions = CCArray::create();
    float fLastTime = 0.0f;
    CCObject* pObject = nullptr;
    CCARRAY_FOREACH(pChannel->getKeyframes(), pObject) {
        auto* pKeyframe = static_cast<CCBKeyframe*>(pObject);
        appendChannelDelay(pActions, pKeyframe->getTime(), &fLastTime);
        CCObject* pValue = pKeyframe->getValue();
        // Every keyframe plays a sound. The value's texts are the file name and three numbers, and
        // any missing text reads as 0.
        pActions->addObject(CCBSoundEffect::create(
            channelText(pValue, 0), static_cast<float>(atof(channelText(pValue, 1))),
            static_cast<float>(atof(channelText(pValue, 2))), static_cast<float>(atof(channelText(pValue, 3)))));
    }
    return pActions->count() > 0 ? CCSequence::createWithArray(pActions) : nullptr;
}

}  // namespace engine::extension

// The scene-file reader: header, string cache, sequences and the node tree, with nested files
// read by child readers into the same tree.
#include "CCBReader.h"

#include "CCArray.h"
#include "CCBAnimationManager.h"
#include "CCBFile.h"
#include "CCBKeyframe.h"
#include "CCBMemberVariableAssigner.h"
#include "CCBSequence.h"
#include "CCBSequenceProperty.h"
#include "CCBValue.h"
#include "CCCommon.h"
#include "CCData.h"
#include "CCDictionary.h"
#include "CCDirector.h"
#include "CCFileUtils.h"
#include "CCNode.h"
#include "CCNodeLoader.h"
#include "CCNodeLoaderLibrary.h"
#include "CCNodeLoaderListener.h"
#include "CCSpriteFrame.h"
#include "CCSpriteFrameCache.h"
#include "CCString.h"
#include "CCTexture2D.h"
#include "CCTextureCache.h"
#include "ccColor3BWapper.h"
#include "ccMacros.h"

#include <cstring>

namespace engine::extension {

namespace {

// The file a message is about; data handed over directly has no name.
const char* shownName(const std::string& fileName) {
    // Data handed to readNodeGraphFromData without a file leaves the name empty, hence this text
    // in messages.
    return fileName.empty() ? "(data given by the caller)" : fileName.c_str();
}

// Scene files nest others only a few levels deep; a node tree is rarely deeper than a dozen.
constexpr size_t kMaxNestedFiles = 16;
// The root record is depth 1, so a record at depth 257 abandons the read; nested readers start
// from the placeholder's depth, so the bound covers the combined tree.
constexpr unsigned int kMaxNodeDepth = 256;

// "a.ccbi -> b.ccbi -> a.ccbi", for the messages about nesting.
std::string nestingText(const std::vector<std::pair<std::string, std::string>>& files, const std::string& last) {
    // With a.ccbi and b.ccbi listed and last a.ccbi, the text is "a.ccbi -> b.ccbi -> a.ccbi"; it
    // uses the second of each pair, the name rather than the full path.
    std::string text;
    for (const auto& file : files) text += file.second + " -> ";
    return text + last;
}

// Counts the node records being read for as long as it lives.
class DepthGuard {
public:
    // Increments on construction and decrements on destruction, so every return path undoes its
    // own level.
    explicit DepthGuard(unsigned int& depth) : m_depth(depth) { ++m_depth; }
    ~DepthGuard() { --m_depth; }
    DepthGuard(const DepthGuard&) = delete;
    DepthGuard& operator=(const DepthGuard&) = delete;

private:
    unsigned int& m_depth;
};

}  // namespace

// ---- CCBAnimationManagerMap ----

CCBAnimationManagerMap::~CCBAnimationManagerMap() {
    // Each entry holds the one retain taken in setManager.
    for (auto& entry : m_entries) {
        entry.second->release();
    }
}

void CCBAnimationManagerMap::setManager(CCNode* pNode, CCBAnimationManager* pManager) {
    // Retaining before releasing the old entry keeps the manager alive when the same one is set
    // again for the same node; each node has at most one entry.
    pManager->retain();
    for (auto& entry : m_entries) {
        if (entry.first == pNode) {
            entry.second->release();
            entry.second = pManager;
            return;
        }
    }
    m_entries.emplace_back(pNode, pManager);
}

// Linear search by node pointer; null when the node has no entry.
CCBAnimationManager* CCBAnimationManagerMap::managerForNode(CCNode* pNode) const {
    for (const auto& entry : m_entries) {
        if (entry.first == pNode) {
            return entry.second;
        }
    }
    return nullptr;
}

// ---- construction ----

CCBReader::CCBReader(CCNodeLoaderLibrary* pCCNodeLoaderLibrary, CCBMemberVariableAssigner* pCCBMemberVariableAssigner,
                     CCBSelectorResolver* pCCBSelectorResolver, CCNodeLoaderListener* pCCNodeLoaderListener)
    : m_pCCNodeLoaderLibrary(pCCNodeLoaderLibrary),
      m_pCCNodeLoaderListener(pCCNodeLoaderListener),
      m_pCCBMemberVariableAssigner(pCCBMemberVariableAssigner),
      m_pCCBSelectorResolver(pCCBSelectorResolver) {
    // Only the library is retained; the assigner, resolver and listener are kept as plain
    // pointers.
    initCommon();
    if (m_pCCNodeLoaderLibrary != nullptr) {
        m_pCCNodeLoaderLibrary->retain();
    }
}

// A reader for a nested file: it shares the parent's library, listener, assigner and resolver, but
// gets its own animation manager from initCommon.
CCBReader::CCBReader(CCBReader* pCCBReader)
    : m_pCCNodeLoaderLibrary(pCCBReader->m_pCCNodeLoaderLibrary),
      m_pCCNodeLoaderListener(pCCBReader->m_pCCNodeLoaderListener),
      m_pCCBMemberVariableAssigner(pCCBReader->m_pCCBMemberVariableAssigner),
      m_pCCBSelectorResolver(pCCBReader->m_pCCBSelectorResolver) {
    initCommon();
    if (m_pCCNodeLoaderLibrary != nullptr) {
        m_pCCNodeLoaderLibrary->retain();
    }
    // The sheet set and owner names are copied, so additions made by the child do not reach the
    // parent; readNestedFile carries new names back itself.
    m_loadedSpriteSheets = pCCBReader->m_loadedSpriteSheets;
    m_ownerOutletNames = pCCBReader->m_ownerOutletNames;
    m_ownerCallbackNames = pCCBReader->m_ownerCallbackNames;
    // The node arrays are the same objects, retained, so nodes the child adds appear in the
    // parent's arrays directly.
    m_pOwnerOutletNodes = pCCBReader->m_pOwnerOutletNodes;
    if (m_pOwnerOutletNodes != nullptr) {
        m_pOwnerOutletNodes->retain();
    }
    m_pOwnerCallbackNodes = pCCBReader->m_pOwnerCallbackNodes;
    if (m_pOwnerCallbackNodes != nullptr) {
        m_pOwnerCallbackNodes->retain();
    }
}

// The window size is only a starting container size; readNodeGraphFromData replaces it with the
// size it is given.
void CCBReader::initCommon() {
    m_pData = nullptr;
    m_bAbandoned = false;
    m_pOwner = nullptr;
    m_pAnimationManagers = nullptr;
    m_pAnimatedProps = nullptr;
    m_pOwnerOutletNodes = nullptr;
    m_pOwnerCallbackNodes = nullptr;
    m_pNodesWithAnimationManagers = nullptr;
    m_pAnimationManagersForNodes = nullptr;
    m_bScriptControlled = false;
    m_uNodeDepth = 0;
    m_pAnimationManager = new CCBAnimationManager();
    m_pAnimationManager->setRootContainerSize(CCDirector::sharedDirector()->getWinSize());
}

CCBReader::~CCBReader() {
    // Releases every object this reader retained or created; the animated-property set is plain
    // heap memory and is deleted.
    if (m_pData != nullptr) m_pData->release();
    if (m_pOwner != nullptr) m_pOwner->release();
    if (m_pAnimationManager != nullptr) m_pAnimationManager->release();
    if (m_pAnimationManagers != nullptr) m_pAnimationManagers->release();
    if (m_pCCNodeLoaderLibrary != nullptr) m_pCCNodeLoaderLibrary->release();
    if (m_pOwnerOutletNodes != nullptr) m_pOwnerOutletNodes->release();
    if (m_pOwnerCallbackNodes != nullptr) m_pOwnerCallbackNodes->release();
    if (m_pNodesWithAnimationManagers != nullptr) m_pNodesWithAnimationManagers->release();
    if (m_pAnimationManagersForNodes != nullptr) m_pAnimationManagersForNodes->release();
    delete m_pAnimatedProps;
}

// ---- reading a file ----

CCNode* CCBReader::readNodeGraphFromFile(const char* pCCBFileName) {
    // No owner, and the window size as container.
    return readNodeGraphFromFileWithOwner(pCCBFileName, nullptr);
}

CCNode* CCBReader::readNodeGraphFromFileWithOwner(const char* pCCBFileName, CCObject* pOwner) {
    return readNodeGraphFromFileWithOwnerAndSize(pCCBFileName, pOwner, CCDirector::sharedDirector()->getWinSize());
}

CCNode* CCBReader::readNodeGraphFromFileWithOwnerAndSize(const char* pCCBFileName, CCObject* pOwner,
                                                         const CCSize& parentSize) {
    // A null or empty name gives null without a message.
    if (pCCBFileName == nullptr || pCCBFileName[0] == '\0') {
        return nullptr;
    }
    std::string fileName = pCCBFileName;
    // "menu" becomes "menu.ccbi"; a name already ending in ".ccbi" is kept.
    if (!hasSuffix(pCCBFileName, kCCBFileExtension)) {
        fileName += kCCBFileExtension;
    }
    CCData* data = loadData(fileName);
    if (data == nullptr) {
        return nullptr;
    }
    m_sFileName = fileName;
    // Seeds the nesting chain with this file's full path so a nested file naming it again is
    // caught as a cycle; the chain is cleared after the read.
    m_nestedFiles.assign(1, {CCFileUtils::sharedFileUtils()->fullPathForFilename(fileName.c_str()), fileName});
    CCNode* node = readNodeGraphFromData(data, pOwner, parentSize);
    m_nestedFiles.clear();
    // readNodeGraphFromData took its own reference, so this releases the one loadData returned.
    data->release();
    return node;
}

CCData* CCBReader::loadData(const std::string& fileName) {
    CCFileUtils* files = CCFileUtils::sharedFileUtils();
    const std::string path = files->fullPathForFilename(fileName.c_str());
    unsigned long size = 0;
    // A missing or unreadable file gives null; the CCData returned carries one reference for the
    // caller.
    unsigned char* bytes = files->getFileData(path.c_str(), "rb", &size);
    if (bytes == nullptr) {
        return nullptr;
    }
    CCData* data = new CCData(bytes, size);
    delete[] bytes;
    return data;
}

CCNode* CCBReader::readNodeGraphFromData(CCData* pData, CCObject* pOwner, const CCSize& parentSize) {
    if (pData == nullptr) {
        return nullptr;
    }
    // Retaining before releasing keeps the data alive when the same CCData is passed again.
    pData->retain();
    if (m_pData != nullptr) m_pData->release();
    m_pData = pData;
    // A fresh stream and string cache per read, and a cleared abandoned flag, so a reader can be
    // used again after a failed read.
    m_stream = CCBPrimitiveReader(m_pData->getBytes(), m_pData->getSize());
    m_bAbandoned = false;
    m_stringCache.clear();

    // The same retain-then-release order for the owner.
    if (pOwner != nullptr) pOwner->retain();
    if (m_pOwner != nullptr) m_pOwner->release();
    m_pOwner = pOwner;

    m_pAnimationManager->setRootContainerSize(parentSize);
    m_pAnimationManager->setOwner(pOwner);

    // Each read gets new owner outlet and callback arrays, dropping any shared from a parent
    // reader.
    if (m_pOwnerOutletNodes != nullptr) m_pOwnerOutletNodes->release();
    m_pOwnerOutletNodes = new CCArray();
    if (m_pOwnerCallbackNodes != nullptr) m_pOwnerCallbackNodes->release();
    m_pOwnerCallbackNodes = new CCArray();

    // Collects the root of this file and of each nested file with its manager; readFile retains
    // the map, so this reference is released at the end.
    CCBAnimationManagerMap* managers = new CCBAnimationManagerMap();
    CCNode* root = readFile(true, managers);

    if (root != nullptr) {
        // An auto-play id of -1 means none; a script-controlled file never starts a sequence here.
        if (m_pAnimationManager->getAutoPlaySequenceId() != -1 && !m_bScriptControlled) {
            m_pAnimationManager->runSequence(m_pAnimationManager->getAutoPlaySequenceId(), 0);
        }
        // Two parallel arrays are rebuilt: the node at index i is the file root whose manager sits
        // at index i of the other array.
        if (m_bScriptControlled) {
            if (m_pNodesWithAnimationManagers != nullptr) m_pNodesWithAnimationManagers->release();
            if (m_pAnimationManagersForNodes != nullptr) m_pAnimationManagersForNodes->release();
            m_pNodesWithAnimationManagers = new CCArray();
            m_pAnimationManagersForNodes = new CCArray();
        }
        // Each file root keeps its own manager; the manager does not keep the root.
        for (const auto& entry : managers->entries()) {
            // This runs after readFile has cleared the user objects of the whole tree, so only the
            // managers set here remain.
            entry.first->setUserObject(entry.second);
            if (m_bScriptControlled) {
                m_pNodesWithAnimationManagers->addObject(entry.first);
                m_pAnimationManagersForNodes->addObject(entry.second);
            }
        }
    }
    managers->release();
    return root;
}

CCNode* CCBReader::readFile(bool bCleanUp, CCBAnimationManagerMap* pAnimationManagers) {
    // Order matters: sequences use cached strings, and the header decides whether node records
    // carry controller names.
    if (!readHeader() || !readStringCache() || !readSequences()) {
        // A version mismatch has already logged and abandoned, so only a short read is reported
        // here.
        if (readFailed() && !m_bAbandoned) {
            CCLog(
                "cannot read scene file '%s': its data ends early at byte %zu; nothing was read (write the file "
                "again)",
                shownName(m_sFileName), m_stream.currentByte());
        }
        return nullptr;
    }

    // Retained before the old map is released, in case it is the same map.
    pAnimationManagers->retain();
    if (m_pAnimationManagers != nullptr) m_pAnimationManagers->release();
    m_pAnimationManagers = pAnimationManagers;

    // The root record has no parent.
    CCNode* root = readNodeGraph(nullptr);
    if (readFailed()) {
        if (!m_bAbandoned) {
            CCLog(
                "cannot read scene file '%s': its data ends early at byte %zu; nothing was read (write the file "
                "again)",
                shownName(m_sFileName), m_stream.currentByte());
        }
        return nullptr;
    }
    if (root == nullptr) {
        return nullptr;
    }
    // Adds this file's root and manager to the shared map; nested readers add theirs to the same
    // map.
    m_pAnimationManagers->setManager(root, m_pAnimationManager);
    // Only the top-level read clears, over the whole tree including nested roots, before
    // readNodeGraphFromData attaches the managers.
    if (bCleanUp) {
        clearUserObjects(root);
    }
    return root;
}

bool CCBReader::readHeader() {
    // A wrong magic fails without a message: readMagic sets no failed flag and nothing sets the
    // abandoned one.
    if (m_pData == nullptr || !m_stream.readMagic()) {
        return false;
    }
    const int version = readInt(false);
    if (m_stream.failed()) {
        return false;
    }
    // Any version but kCCBVersion abandons, which keeps readFile from logging a second message.
    if (version != kCCBVersion) {
        CCLog("WARNING! Incompatible ccbi file version (file: %d reader: %d)", version, kCCBVersion);
        m_bAbandoned = true;
        return false;
    }
    // Script control decides whether node records carry a controller name and whether bindings are
    // kept as names.
    m_bScriptControlled = readBool();
    m_pAnimationManager->setScriptControlled(m_bScriptControlled);
    return !m_stream.failed();
}

bool CCBReader::readStringCache() {
    // A count, then each string with its two-byte length; the loop stops at the first failure, so
    // a huge count in a short file ends quickly.
    const unsigned int count = static_cast<unsigned int>(readInt(false));
    for (unsigned int i = 0; i < count && !readFailed(); ++i) {
        m_stringCache.push_back(readUTF8());
    }
    return !readFailed();
}

bool CCBReader::readSequences() {
    CCArray* sequences = m_pAnimationManager->getSequences();
    // Each sequence is duration, name, id and a signed chained id (so -1 fits), then its callback
    // and sound channels.
    const unsigned int count = static_cast<unsigned int>(readInt(false));
    for (unsigned int i = 0; i < count && !readFailed(); ++i) {
        CCBSequence* seq = new CCBSequence();
        seq->autorelease();
        seq->setDuration(readFloat());
        seq->setName(readCachedString().c_str());
        seq->setSequenceId(readInt(false));
        seq->setChainedSequenceId(readInt(true));
        if (!readCallbackKeyframesForSeq(seq) || !readSoundKeyframesForSeq(seq)) {
            return false;
        }
        sequences->addObject(seq);
    }
    // The signed auto-play id follows all sequences; -1 means none.
    m_pAnimationManager->setAutoPlaySequenceId(readInt(true));
    return !readFailed();
}

bool CCBReader::readCallbackKeyframesForSeq(CCBSequence* pSeq) {
    const unsigned int count = static_cast<unsigned int>(readInt(false));
    // With no keyframes the sequence gets no callback channel.
    if (count == 0) {
        return !readFailed();
    }
    CCBSequenceProperty* channel = new CCBSequenceProperty();
    channel->autorelease();
    for (unsigned int i = 0; i < count && !readFailed(); ++i) {
        const float time = readFloat();
        const std::string selectorName = readCachedString();
        const int targetType = readInt(false);

        // The value is [selector, target type as text], e.g. ["onDone", "2"].
        CCArray* value = CCArray::create();
        value->addObject(CCString::create(selectorName));
        value->addObject(CCString::createWithFormat("%d", targetType));

        CCBKeyframe* keyframe = new CCBKeyframe();
        keyframe->autorelease();
        keyframe->setTime(time);
        keyframe->setValue(value);
        channel->getKeyframes()->addObject(keyframe);

        // Script control also lists the callback as "target:selector", e.g. "2:onDone".
        if (m_bScriptControlled) {
            m_pAnimationManager->getKeyframeCallbacks()->addObject(
                CCString::createWithFormat("%d:%s", targetType, selectorName.c_str()));
        }
    }
    pSeq->setCallbackChannel(channel);
    return !readFailed();
}

bool CCBReader::readSoundKeyframesForSeq(CCBSequence* pSeq) {
    const unsigned int count = static_cast<unsigned int>(readInt(false));
    if (count == 0) {
        return !readFailed();
    }
    CCBSequenceProperty* channel = new CCBSequenceProperty();
    channel->autorelease();
    for (unsigned int i = 0; i < count && !readFailed(); ++i) {
        const float time = readFloat();
        const std::string soundFile = readCachedString();
        const float pitch = readFloat();
        const float pan = readFloat();
        const float gain = readFloat();

        // [file, pitch, pan, gain], the numbers printed with %f, so a pitch of 1 becomes
        // "1.000000".
        CCArray* value = CCArray::create();
        value->addObject(CCString::create(soundFile));
        value->addObject(CCString::createWithFormat("%f", pitch));
        value->addObject(CCString::createWithFormat("%f", pan));
        value->addObject(CCString::createWithFormat("%f", gain));

        CCBKeyframe* keyframe = new CCBKeyframe();
        keyframe->autorelease();
        keyframe->setTime(time);
        keyframe->setValue(value);
        channel->getKeyframes()->addObject(keyframe);
    }
    pSeq->setSoundChannel(channel);
    return !readFailed();
}

// Layout: time, easing type, the option Float only for easing types 2 to 7, then the value items
// of the track's type.
CCBKeyframe* CCBReader::readKeyframe(int type) {
    CCBKeyframe* keyframe = new CCBKeyframe();
    keyframe->autorelease();
    keyframe->setTime(readFloat());
    const int easingType = readInt(false);
    float easingOpt = 0;
    if (ccbEasingHasOption(easingType)) {
        easingOpt = readFloat();
    }
    keyframe->setEasingType(easingType);
    keyframe->setEasingOpt(easingOpt);

    CCObject* value = nullptr;
    // Types not listed read no value, and the keyframe keeps a null value.
    switch (static_cast<CCBPropertyType>(type)) {
        case CCBPropertyType::Position:
        case CCBPropertyType::Scale:
        case CCBPropertyType::FloatXY: {
            const float x = readFloat();
            const float y = readFloat();
            CCArray* pair = CCArray::create();
            pair->addObject(CCBValue::create(x));
            pair->addObject(CCBValue::create(y));
            value = pair;
            break;
        }
        case CCBPropertyType::Degrees:
            value = CCBValue::create(readFloat());
            break;
        case CCBPropertyType::Bool:
            value = CCBValue::create(readBool());
            break;
        case CCBPropertyType::Byte:
            value = CCBValue::create(readByte());
            break;
        case CCBPropertyType::Color3: {
            const unsigned char r = readByte();
            const unsigned char g = readByte();
            const unsigned char b = readByte();
            value = ccColor3BWapper::create(ccc3(r, g, b));
            break;
        }
        case CCBPropertyType::SpriteFrame: {
            const std::string sheet = readCachedString();
            const std::string name = readCachedString();
            // The frame is looked up only when both names were read, so a failed read never loads
            // a texture.
            if (!readFailed()) {
                value = spriteFrameFor(sheet, name);
            }
            break;
        }
        default:
            break;
    }
    // Any failure drops the keyframe; the caller skips null keyframes.
    if (readFailed()) {
        return nullptr;
    }
    keyframe->setValue(value);
    return keyframe;
}

CCSpriteFrame* CCBReader::spriteFrameFor(const std::string& spriteSheet, const std::string& frameName) {
    if (spriteSheet.empty()) {
        // No sheet: the name is an image file, and the frame covers the whole texture.
        CCTexture2D* texture = CCTextureCache::sharedTextureCache()->addImage(frameName.c_str());
        if (texture == nullptr) {
            return nullptr;
        }
        const CCSize size = texture->getContentSize();
        return CCSpriteFrame::createWithTexture(texture, CCRectMake(0, 0, size.width, size.height));
    }
    CCSpriteFrameCache* frames = CCSpriteFrameCache::sharedSpriteFrameCache();
    // Each sheet is added at most once per reader; the set is copied into nested readers, so a
    // sheet the parent loaded is not added again there.
    if (m_loadedSpriteSheets.insert(spriteSheet).second) {
        frames->addSpriteFramesWithFile(spriteSheet.c_str());
    }
    return frames->spriteFrameByName(frameName.c_str());
}

bool CCBReader::nodesNestTooDeep() {
    // The guard counts first, so the 257th level trips this; only the first failure logs.
    if (m_uNodeDepth <= kMaxNodeDepth) return false;
    if (!m_bAbandoned) {
        CCLog("cannot read scene file '%s': its nodes nest deeper than %u levels; nothing was read",
              shownName(m_sFileName), kMaxNodeDepth);
    }
    abandonRead();
    return true;
}

CCNode* CCBReader::readNodeGraph(CCNode* pParent) {
    // The level stays counted until this call returns, children included.
    DepthGuard depth(m_uNodeDepth);
    if (nodesNestTooDeep()) return nullptr;
    const std::string className = readCachedString();
    std::string controllerName;
    // Only script-controlled files carry a controller name after the class name.
    if (m_bScriptControlled) {
        controllerName = readCachedString();
    }
    const int memberAssignmentType = readInt(false);
    std::string memberName;
    // A member name follows only when the target type is not None.
    if (memberAssignmentType != static_cast<int>(CCBTargetType::None)) {
        memberName = readCachedString();
    }
    if (readFailed()) {
        return nullptr;
    }

    // Without a library no class has a loader, so every record is skipped.
    CCNodeLoader* loader =
        m_pCCNodeLoaderLibrary != nullptr ? m_pCCNodeLoaderLibrary->getNodeLoader(className.c_str()) : nullptr;
    if (loader == nullptr) {
        CCLog("no corresponding node loader for %s", className.c_str());
        // The rest of the record is read past, children included, so the file reads on.
        skipNodeBody();
        return nullptr;
    }

    CCNode* node = loader->loadNode(pParent, this);
    if (node == nullptr) {
        CCLog("cannot create a node of class %s: its loader made none; the node is left out", className.c_str());
        skipNodeBody();
        return nullptr;
    }

    // The first node created in this file becomes the manager's root.
    if (m_pAnimationManager->getRootNode() == nullptr) {
        m_pAnimationManager->setRootNode(node);
    }
    if (m_bScriptControlled && node == m_pAnimationManager->getRootNode()) {
        m_pAnimationManager->setDocumentControllerName(controllerName);
    }

    // Timelines: per sequence id, the tracks of this node by property name.
    CCDictionary* sequences = CCDictionary::create();
    // On the heap so it can be handed to m_pAnimatedProps below.
    std::set<std::string>* animatedProps = new std::set<std::string>();
    // A count of sequences, each with its id and tracks; each track is a cached name, a type and
    // its keyframes.
    const unsigned int seqCount = static_cast<unsigned int>(readInt(false));
    for (unsigned int i = 0; i < seqCount && !readFailed(); ++i) {
        const int seqId = readInt(false);
        const unsigned int propCount = static_cast<unsigned int>(readInt(false));
        CCDictionary* tracks = CCDictionary::create();
        for (unsigned int j = 0; j < propCount && !readFailed(); ++j) {
            CCBSequenceProperty* track = new CCBSequenceProperty();
            track->autorelease();
            const std::string name = readCachedString();
            const int type = readInt(false);
            track->setName(name.c_str());
            track->setType(type);
            animatedProps->insert(name);
            const unsigned int keyframeCount = static_cast<unsigned int>(readInt(false));
            for (unsigned int k = 0; k < keyframeCount && !readFailed(); ++k) {
                CCBKeyframe* keyframe = readKeyframe(type);
                // A keyframe that failed to read is null and is left out; the loop check then
                // stops.
                if (keyframe != nullptr) {
                    track->getKeyframes()->addObject(keyframe);
                }
            }
            tracks->setObject(track, name);
        }
        sequences->setObject(tracks, seqId);
    }
    if (readFailed()) {
        delete animatedProps;
        return nullptr;
    }
    // Nodes without timelines are not registered with the manager.
    if (sequences->count() > 0) {
        m_pAnimationManager->addNode(node, sequences);
    }

    // The animated-property names are reachable through m_pAnimatedProps only while this node's
    // properties are parsed, then deleted and nulled.
    delete m_pAnimatedProps;
    m_pAnimatedProps = animatedProps;
    const bool propertiesRead = loader->parseProperties(node, pParent, this);
    delete m_pAnimatedProps;
    m_pAnimatedProps = nullptr;
    if (!propertiesRead || readFailed()) {
        // A loader returning false abandons the whole read; a stream failure is already recorded
        // by the stream.
        m_bAbandoned = m_bAbandoned || !propertiesRead;
        return nullptr;
    }

    // A nested file's root takes the place of its placeholder.
    bool isNestedRoot = false;
    // Only a placeholder whose nested file loaded is replaced; its root takes over position,
    // rotation, scale, tag and timelines, and an empty placeholder stays in the tree.
    if (CCBFile* placeholder = dynamic_cast<CCBFile*>(node)) {
        CCNode* embedded = placeholder->getCCBFileNode();
        if (embedded != nullptr) {
            // The retain holds the root while the placeholder lets go of it; the autorelease below
            // balances it.
            embedded->retain();
            embedded->setPosition(placeholder->getPosition());
            embedded->setRotation(placeholder->getRotation());
            embedded->setScaleX(placeholder->getScaleX());
            embedded->setScaleY(placeholder->getScaleY());
            embedded->setTag(placeholder->getTag());
            embedded->setVisible(true);
            m_pAnimationManager->moveAnimationsFromNode(placeholder, embedded);
            // If the placeholder was this file's first node, the nested root becomes the manager's
            // root.
            if (m_pAnimationManager->getRootNode() == placeholder) {
                m_pAnimationManager->setRootNode(embedded);
            }
            placeholder->setCCBFileNode(nullptr);
            embedded->autorelease();
            node = embedded;
            isNestedRoot = true;
        }
    }

    // Script-controlled files record the binding as a name and a node; others assign it here.
    if (memberAssignmentType != static_cast<int>(CCBTargetType::None)) {
        if (m_bScriptControlled) {
            if (memberAssignmentType == static_cast<int>(CCBTargetType::DocumentRoot)) {
                m_pAnimationManager->addDocumentOutletName(memberName);
                m_pAnimationManager->addDocumentOutletNode(node);
            } else {
                addOwnerOutletName(memberName);
                addOwnerOutletNode(node);
            }
        } else {
            CCObject* target = nullptr;
            if (memberAssignmentType == static_cast<int>(CCBTargetType::DocumentRoot)) {
                // DocumentRoot means this file's root node, which for the root record is the node
                // itself.
                target = m_pAnimationManager->getRootNode();
            } else if (memberAssignmentType == static_cast<int>(CCBTargetType::Owner)) {
                target = m_pOwner;
            }
            if (target != nullptr) {
                bool assigned = false;
                // The target's own assigner goes first; the reader's assigner is tried only when
                // that one did not accept the name.
                if (auto* assigner = dynamic_cast<CCBMemberVariableAssigner*>(target)) {
                    assigned = assigner->assignMemberVariable(target, memberName.c_str(), node);
                }
                if (!assigned && m_pCCBMemberVariableAssigner != nullptr) {
                    m_pCCBMemberVariableAssigner->assignMemberVariable(target, memberName.c_str(), node);
                }
            }
        }
    }

    // Custom properties reach only a node that implements the assigner itself, with the reader's
    // assigner as fallback for names it leaves unhandled.
    if (!m_bScriptControlled) {
        CCDictionary* custom = loader->getCustomProperties();
        auto* nodeAssigner = dynamic_cast<CCBMemberVariableAssigner*>(node);
        if (custom->count() > 0 && nodeAssigner != nullptr) {
            CCDictElement* element = nullptr;
            CCDICT_FOREACH(custom, element) {
                auto* value = static_cast<CCBValue*>(element->getObject());
                const bool handled = nodeAssigner->assignCustomProperty(node, element->getStrKey(), value);
                if (!handled && m_pCCBMemberVariableAssigner != nullptr) {
                    m_pCCBMemberVariableAssigner->assignCustomProperty(node, element->getStrKey(), value);
                }
            }
        }
    }

    // Children follow all of the node's properties; each is a complete record read recursively.
    const unsigned int childCount = static_cast<unsigned int>(readInt(false));
    for (unsigned int i = 0; i < childCount && !readFailed(); ++i) {
        CCNode* child = readNodeGraph(node);
        // A child whose class has no loader is left out rather than added as a null child.
        if (child != nullptr) {
            node->addChild(child);
        }
    }
    // A failure inside any child drops this node too, all the way up to the root.
    if (readFailed()) {
        return nullptr;
    }

    // Told after the whole subtree is loaded; a nested root was told by its own reader.
    if (!isNestedRoot) {
        // A node that is itself a listener is told instead of the reader's listener; the node is
        // returned without a parent, and the caller adds it.
        if (auto* listener = dynamic_cast<CCNodeLoaderListener*>(node)) {
            listener->onNodeLoaded(node, loader);
        } else if (m_pCCNodeLoaderListener != nullptr) {
            m_pCCNodeLoaderListener->onNodeLoaded(node, loader);
        }
    }
    return node;
}

// ---- reading past a node without a loader ----

bool CCBReader::skipItems(const CCBItem* items, int count) {
    // Reads items of the listed kinds and drops their values, so the position moves exactly as a
    // real read would; it stops at the first failure.
    for (int i = 0; i < count && !readFailed(); ++i) {
        switch (items[i]) {
            case CCBItem::UnsignedInteger:
                readInt(false);
                break;
            case CCBItem::Integer:
                readInt(true);
                break;
            case CCBItem::Float:
                readFloat();
                break;
            case CCBItem::Bool:
                readBool();
                break;
            case CCBItem::Byte:
                readByte();
                break;
            case CCBItem::String:
                readUTF8();
                break;
            case CCBItem::CachedString:
                readCachedString();
                break;
        }
    }
    return !readFailed();
}

bool CCBReader::skipNodeBody() {
    // Skipped records count toward the same depth bound as read ones, so a deep tree of unknown
    // classes is limited too.
    DepthGuard depth(m_uNodeDepth);
    if (nodesNestTooDeep()) return false;
    const unsigned int seqCount = static_cast<unsigned int>(readInt(false));
    for (unsigned int i = 0; i < seqCount && !readFailed(); ++i) {
        readInt(false);  // sequence id
        const unsigned int propCount = static_cast<unsigned int>(readInt(false));
        for (unsigned int j = 0; j < propCount && !readFailed(); ++j) {
            readCachedString();
            const int type = readInt(false);
            const CCBPropertyTypeInfo* info = ccbPropertyTypeInfo(type);
            const unsigned int keyframeCount = static_cast<unsigned int>(readInt(false));
            for (unsigned int k = 0; k < keyframeCount && !readFailed(); ++k) {
                readFloat();
                // The easing type decides whether an option Float follows, as in readKeyframe.
                if (ccbEasingHasOption(readInt(false))) {
                    readFloat();
                }
                // A track type without a table row has no items to skip.
                if (info != nullptr) {
                    skipItems(info->keyframeItems, info->keyframeItemCount);
                }
            }
        }
    }
    // Regular and extra counts are added in 64 bits so two counts near the 32-bit maximum do not
    // wrap.
    const unsigned int regular = static_cast<unsigned int>(readInt(false));
    const unsigned int extra = static_cast<unsigned int>(readInt(false));
    const unsigned long long propCount = static_cast<unsigned long long>(regular) + extra;
    for (unsigned long long i = 0; i < propCount && !readFailed(); ++i) {
        // Each property is a type, a cached name and one byte, then the items of its type.
        const int type = readInt(false);
        readCachedString();
        readByte();
        const CCBPropertyTypeInfo* info = ccbPropertyTypeInfo(type);
        // The length of a type without a row cannot be known, so the read is abandoned rather than
        // guessed.
        if (info == nullptr) {
            CCLog("Unexpected property type: '%d'!\n", type);
            abandonRead();
            return false;
        }
        skipItems(info->items, info->itemCount);
    }
    const unsigned int childCount = static_cast<unsigned int>(readInt(false));
    for (unsigned int i = 0; i < childCount && !readFailed(); ++i) {
        // Each child repeats the record header that readNodeGraph reads: class, controller name
        // under script control, target type and member name, then its body.
        readCachedString();
        if (m_bScriptControlled) {
            readCachedString();
        }
        if (readInt(false) != static_cast<int>(CCBTargetType::None)) {
            readCachedString();
        }
        skipNodeBody();
    }
    return !readFailed();
}

// ---- nested files ----

CCNode* CCBReader::readNestedFile(const std::string& fileName, CCNode* pParent) {
    // The extension is replaced: "ui/button.ccb" becomes "ui/button.ccbi".
    const std::string ccbFileName = deletePathExtension(fileName.c_str()) + kCCBFileExtension;
    const std::string fullPath = CCFileUtils::sharedFileUtils()->fullPathForFilename(ccbFileName.c_str());
    // Compared by full path, so two spellings of the same file count as one.
    for (const auto& file : m_nestedFiles) {
        if (file.first == fullPath) {
            CCLog("cannot read nested scene file '%s': it nests itself (%s); its placeholder stays empty",
                  ccbFileName.c_str(), nestingText(m_nestedFiles, ccbFileName).c_str());
            return nullptr;
        }
    }
    // The chain lists every file from the top down; with 16 listed, no further file is read.
    if (m_nestedFiles.size() >= kMaxNestedFiles) {
        CCLog("cannot read nested scene file '%s': files nest deeper than %zu levels (%s); its placeholder stays empty",
              ccbFileName.c_str(), kMaxNestedFiles, nestingText(m_nestedFiles, ccbFileName).c_str());
        return nullptr;
    }
    CCData* data = loadData(ccbFileName);
    if (data == nullptr) {
        CCLog("cannot read nested scene file '%s': no such readable file; its placeholder stays empty",
              ccbFileName.c_str());
        return nullptr;
    }

    // Autoreleased, so the child reader lives until the pool drains.
    CCBReader* reader = new CCBReader(this);
    reader->autorelease();
    // The nested root's container is the parent's content size, or this file's container size when
    // there is no parent.
    reader->m_pAnimationManager->setRootContainerSize(
        pParent != nullptr ? pParent->getContentSize() : m_pAnimationManager->getContainerSize(nullptr));
    // The child holds the one reference loadData returned and releases it in its destructor.
    reader->m_pData = data;
    reader->m_sFileName = ccbFileName;
    reader->m_nestedFiles = m_nestedFiles;
    reader->m_nestedFiles.emplace_back(fullPath, ccbFileName);
    reader->m_uNodeDepth = m_uNodeDepth;  // the bound holds across the files together
    reader->m_stream = CCBPrimitiveReader(data->getBytes(), data->getSize());
    // The child takes its own reference to the owner, released in its destructor.
    reader->m_pOwner = m_pOwner;
    if (m_pOwner != nullptr) {
        m_pOwner->retain();
    }
    reader->m_pAnimationManager->setOwner(m_pOwner);
    // How many names the child copied from this reader; only those after these counts are new.
    const size_t inheritedOutlets = reader->m_ownerOutletNames.size();
    const size_t inheritedCallbacks = reader->m_ownerCallbackNames.size();

    // No cleanup for nested files, and the shared map, so this root and manager get attached with
    // the others when the top read ends.
    CCNode* node = reader->readFile(false, m_pAnimationManagers);
    if (node == nullptr) {
        CCLog("cannot read nested scene file '%s'; its placeholder stays empty", ccbFileName.c_str());
        return nullptr;
    }
    CCBAnimationManager* manager = reader->getAnimationManager();
    // A nested file's auto-play sequence starts as soon as it is read, whatever its script
    // control.
    if (manager->getAutoPlaySequenceId() != -1) {
        manager->runSequence(manager->getAutoPlaySequenceId(), 0);
    }
    // The node arrays are shared with the nested reader, so its nodes are already in ours; only
    // the names it added are carried over.
    if (reader->m_bScriptControlled && m_bScriptControlled && reader->m_pOwner != nullptr) {
        m_ownerCallbackNames.insert(m_ownerCallbackNames.end(),
                                    reader->m_ownerCallbackNames.begin() + inheritedCallbacks,
                                    reader->m_ownerCallbackNames.end());
        m_ownerOutletNames.insert(m_ownerOutletNames.end(), reader->m_ownerOutletNames.begin() + inheritedOutlets,
                                  reader->m_ownerOutletNames.end());
    }
    return node;
}

// ---- primitives ----

int CCBReader::readInt(bool bSigned) {
    return m_stream.readInt(bSigned);
}
float CCBReader::readFloat() {
    return m_stream.readFloat();
}
bool CCBReader::readBool() {
    return m_stream.readBool();
}
unsigned char CCBReader::readByte() {
    return m_stream.readByte();
}
std::string CCBReader::readUTF8() {
    return m_stream.readUTF8();
}

std::string CCBReader::readCachedString() {
    // A failed index read returns empty text without a message; the stream flag already records
    // it.
    const unsigned int index = static_cast<unsigned int>(readInt(false));
    if (m_stream.failed()) {
        return std::string();
    }
    // An index at or beyond the cache size abandons: with 3 strings, index 3 is out.
    if (index >= m_stringCache.size()) {
        if (!m_bAbandoned) {
            CCLog(
                "cannot read scene file '%s': string %u named at byte %zu is not in its cache of %zu strings; nothing "
                "was read (write the file again)",
                shownName(m_sFileName), index, m_stream.currentByte(), m_stringCache.size());
        }
        abandonRead();
        return std::string();
    }
    return m_stringCache[index];
}

void CCBReader::abandonRead() {
    // Only sets the flag; every loop checks readFailed and stops.
    m_bAbandoned = true;
}

bool CCBReader::readFailed() const {
    // Both kinds of failure end the read the same way; only the abandoned flag silences later
    // messages.
    return m_bAbandoned || m_stream.failed();
}

// ---- owner and document bindings ----

void CCBReader::addOwnerCallbackName(const std::string& name) {
    m_ownerCallbackNames.push_back(name);
}

void CCBReader::addOwnerCallbackNode(CCNode* pNode) {
    // Dropped silently while no array exists.
    if (pNode != nullptr && m_pOwnerCallbackNodes != nullptr) {
        m_pOwnerCallbackNodes->addObject(pNode);
    }
}

void CCBReader::addOwnerOutletName(const std::string& name) {
    m_ownerOutletNames.push_back(name);
}

void CCBReader::addOwnerOutletNode(CCNode* pNode) {
    if (pNode != nullptr && m_pOwnerOutletNodes != nullptr) {
        m_pOwnerOutletNodes->addObject(pNode);
    }
}

void CCBReader::addDocumentCallbackName(const std::string& name) {
    // Document bindings live in the manager, owner bindings in this reader.
    m_pAnimationManager->addDocumentCallbackName(name);
}

void CCBReader::addDocumentCallbackNode(CCNode* pNode) {
    m_pAnimationManager->addDocumentCallbackNode(pNode);
}

CCArray* CCBReader::getOwnerCallbackNames() {
    // A new array each call, built from the names so far.
    CCArray* names = CCArray::create();
    for (const std::string& name : m_ownerCallbackNames) {
        names->addObject(CCString::create(name));
    }
    return names;
}

CCArray* CCBReader::getOwnerOutletNames() {
    CCArray* names = CCArray::create();
    for (const std::string& name : m_ownerOutletNames) {
        names->addObject(CCString::create(name));
    }
    return names;
}

void CCBReader::clearUserObjects(CCNode* pNode) {
    // Recursive over the whole subtree.
    pNode->setUserObject(nullptr);
    CCArray* children = pNode->getChildren();
    if (children == nullptr) {
        return;
    }
    for (unsigned int i = 0; i < children->count(); ++i) {
        clearUserObjects(static_cast<CCNode*>(children->objectAtIndex(i)));
    }
}

// ---- names ----

std::string CCBReader::lastPathComponent(const char* pPath) {
    // Null counts as empty; "a/b/c.png" gives "c.png", and a name without '/' is returned whole.
    const std::string path = pPath != nullptr ? pPath : "";
    const size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

std::string CCBReader::deletePathExtension(const char* pPath) {
    const std::string path = pPath != nullptr ? pPath : "";
    // Cuts at the last dot: "c.png" gives "c", and a name without a dot is returned whole.
    const size_t dot = path.rfind('.');
    return dot == std::string::npos ? path : path.substr(0, dot);
}

bool CCBReader::hasSuffix(const char* pString, const char* pSuffix) {
    if (pString == nullptr || pSuffix == nullptr) {
        return false;
    }
    const size_t length = std::strlen(pString);
    const size_t suffixLength = std::strlen(pSuffix);
    // The length check comes first so the offset stays inside the string: hasSuffix("x.ccbi",
    // ".ccbi") is true, and a suffix longer than the string gives false.
    return suffixLength <= length && std::memcmp(pString + length - suffixLength, pSuffix, suffixLength) == 0;
}

}  // namespace engine::extension

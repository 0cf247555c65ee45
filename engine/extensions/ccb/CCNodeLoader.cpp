// The base node loader: the property walk, the parse operation of every property type and the
// handlers of the properties every node has.
#include "CCNodeLoader.h"

#include "CCAnimationCache.h"
#include "CCArray.h"
#include "CCBAnimationManager.h"
#include "CCBFile.h"
#include "CCBReader.h"
#include "CCBSelectorResolver.h"
#include "CCBValue.h"
#include "CCCommon.h"
#include "CCDictionary.h"
#include "CCNode.h"
#include "CCSpriteFrame.h"
#include "CCString.h"
#include "CCTextureCache.h"
#include "ccColor3BWapper.h"

#include <cmath>

namespace engine::extension {

namespace {

// A product of value and container length, divided by 100 and truncated toward zero, as for
// positions.
float percentOf(float value, float length) {
    // Truncation goes toward zero for either sign. With a container length of 333, a value of 50
    // gives 50 * 333 / 100 = 166.5, kept as 166; a value of -50 gives -166.5, kept as -166.
    return std::trunc(value * length / 100.0f);
}

// True only when the reader has a set of animated names and that set holds this name. A null set
// counts as "nothing is animated", so no base value is stored.
bool isAnimated(CCBReader* reader, const char* name) {
    std::set<std::string>* animated = reader->getAnimatedProperties();
    return animated != nullptr && animated->count(name) > 0;
}

// Base values of two-component properties take this shape: x first, then y, each wrapped as a
// CCBValue. The position and scale parsers append a third entry holding the type.
CCArray* floatPair(float x, float y) {
    CCArray* pair = CCArray::create();
    pair->addObject(CCBValue::create(x));
    pair->addObject(CCBValue::create(y));
    return pair;
}

}  // namespace

// The dictionary is made with new rather than by a create call, so the loader holds it for its
// whole life; the release in the destructor is the matching step.
CCNodeLoader::CCNodeLoader() : m_pCustomProperties(new CCDictionary()) {}

CCNodeLoader::~CCNodeLoader() {
    m_pCustomProperties->release();
}

// Returns the loader autoreleased, like the other create methods. A caller that keeps it beyond
// the current scope must retain it.
CCNodeLoader* CCNodeLoader::create() {
    CCNodeLoader* ret = new CCNodeLoader();
    ret->autorelease();
    return ret;
}

// Only builds the node. The properties are read by a later parseProperties call, and its handlers
// fill the dictionary emptied here.
CCNode* CCNodeLoader::loadNode(CCNode* pParent, CCBReader* pCCBReader) {
    // One loader serves every node of its class: what the node before collected is not this one's.
    m_pCustomProperties->removeAllObjects();
    return createNode(pParent, pCCBReader);
}

// Hands out the loader's own dictionary, not a copy. The next loadNode empties it, so a caller
// must read it before this loader builds another node.
CCDictionary* CCNodeLoader::getCustomProperties() {
    return m_pCustomProperties;
}

// The base loader builds a plain CCNode and ignores both arguments. CCMenuLoader replaces this to
// build a menu.
CCNode* CCNodeLoader::createNode(CCNode* pParent, CCBReader* pCCBReader) {
    (void)pParent;
    (void)pCCBReader;
    return CCNode::create();
}

// Only logs. Nothing is returned, so the property walk goes on with the next property.
void CCNodeLoader::logUnexpectedProperty(const char* pPropertyName) {
    CCLog("Unexpected property: '%s'!\n", pPropertyName);
}

// Reads a property block: two counts, then for each property a header (type, name, platform) and a
// value coded by its type. Every value is parsed, even when it will not be applied, so the read
// position stays in step with the data. Returns false once the reader reports a failed read or
// when a type is unknown.
bool CCNodeLoader::parseProperties(CCNode* pNode, CCNode* pParent, CCBReader* pCCBReader) {
    // Each count is cut to 32 unsigned bits, then widened to 64 bits before adding. The sum cannot
    // wrap: 4294967295 + 1 is 4294967296 here, not 0.
    const unsigned long long regularCount = static_cast<unsigned int>(pCCBReader->readInt(false));
    const unsigned long long extraCount = static_cast<unsigned int>(pCCBReader->readInt(false));
    const unsigned long long count = regularCount + extraCount;

    for (unsigned long long i = 0; i < count; ++i) {
        // Regular properties come first, then the extras. With 3 regular and 2 extra, indices 3
        // and 4 are extra.
        const bool isExtra = i >= regularCount;
        // The three header fields must be read in this order: type, then name, then platform byte.
        const int type = pCCBReader->readInt(false);
        const std::string name = pCCBReader->readCachedString();
        const unsigned char platform = pCCBReader->readByte();
        // Checked before the name or type is used, so a header cut short stops the walk before
        // anything is applied.
        if (pCCBReader->readFailed()) {
            return false;
        }
        // Borrows the buffer of name, so it stays valid only until the end of this iteration.
        const char* propName = name.c_str();
        // 0 is every platform, 1 this one; any other platform's values are read and dropped.
        bool apply = platform == 0 || platform == 1;

        if (isExtra) {
            // On the file's root node, an extra property is applied as usual, and its name is also
            // recorded.
            if (pNode == pCCBReader->getAnimationManager()->getRootNode()) {
                // The root publishes its extra names, so that a file nesting this one knows which
                // of its placeholder's extra properties to forward.
                auto* published = dynamic_cast<CCArray*>(pNode->getUserObject());
                // The array is made on the first extra name and reused for the rest. A user object
                // of any other type is replaced by the new array.
                if (published == nullptr) {
                    published = CCArray::create();
                    pNode->setUserObject(published);
                }
                published->addObject(CCString::create(name));
            } else if (auto* placeholder = dynamic_cast<CCBFile*>(pNode)) {
                // For a placeholder whose nested file has loaded, the value is aimed at that
                // file's node. It is applied only if that node's root published the name. When
                // nothing is loaded, the placeholder itself gets the value, and apply is left as
                // the platform decided.
                if (placeholder->getCCBFileNode() != nullptr) {
                    pNode = placeholder->getCCBFileNode();
                    auto* published = dynamic_cast<CCArray*>(pNode->getUserObject());
                    bool isPublished = false;
                    // A linear scan over the published names. Entries that are not CCStrings are
                    // skipped. With no published array, isPublished stays false and the value is
                    // dropped.
                    for (unsigned int n = 0; published != nullptr && n < published->count(); ++n) {
                        auto* text = dynamic_cast<CCString*>(published->objectAtIndex(n));
                        isPublished = isPublished || (text != nullptr && name == text->getCString());
                    }
                    // Both conditions must hold: a value for another platform stays dropped even
                    // when its name is published.
                    apply = apply && isPublished;
                }
            }
        }

        // The header's integer is cast to the enum. Any value without a case here falls to the
        // default branch.
        switch (static_cast<CCBPropertyType>(type)) {
            case CCBPropertyType::Position: {
                const CCPoint value = parsePositionProperty(pNode, pParent, pCCBReader, propName);
                // The parse already set the position on the node. For the name "position", the
                // base handler sets the same point again.
                if (apply) handlePositionProperty(pNode, pParent, propName, value, pCCBReader);
                break;
            }
            case CCBPropertyType::Point: {
                const CCPoint value = parsePointProperty(pNode, pParent, pCCBReader);
                if (apply) handlePointProperty(pNode, pParent, propName, value, pCCBReader);
                break;
            }
            case CCBPropertyType::OtherPoint: {
                const CCPoint value = parseOtherPointProperty(pNode, pParent, pCCBReader);
                if (apply) handleOtherPointProperty(pNode, pParent, propName, value, pCCBReader);
                break;
            }
            case CCBPropertyType::Size: {
                const CCSize value = parseSizeProperty(pNode, pParent, pCCBReader);
                if (apply) handleSizeProperty(pNode, pParent, propName, value, pCCBReader);
                break;
            }
            case CCBPropertyType::Scale: {
                // This parse returns an array made with new[]. The loop owns it and frees it right
                // after the handler, so a handler must copy the values, not keep the pointer.
                float* value = parseScaleProperty(pNode, pParent, pCCBReader, propName);
                if (apply) handleScaleProperty(pNode, pParent, propName, value, pCCBReader);
                delete[] value;
                break;
            }
            case CCBPropertyType::Float: {
                const float value = parseFloatProperty(pNode, pParent, pCCBReader);
                if (apply) handleFloatProperty(pNode, pParent, propName, value, pCCBReader);
                break;
            }
            case CCBPropertyType::Degrees: {
                const float value = parseDegreesProperty(pNode, pParent, pCCBReader, propName);
                if (apply) handleDegreesProperty(pNode, pParent, propName, value, pCCBReader);
                break;
            }
            case CCBPropertyType::ScaledFloat: {
                const float value = parseScaledFloatProperty(pNode, pParent, pCCBReader);
                if (apply) handleScaledFloatProperty(pNode, pParent, propName, value, pCCBReader);
                break;
            }
            case CCBPropertyType::Integer: {
                const int value = parseIntegerProperty(pNode, pParent, pCCBReader);
                if (apply) handleIntegerProperty(pNode, pParent, propName, value, pCCBReader);
                break;
            }
            case CCBPropertyType::IntegerChoice: {
                const int value = parseIntegerChoiceProperty(pNode, pParent, pCCBReader);
                if (apply) handleIntegerChoiceProperty(pNode, pParent, propName, value, pCCBReader);
                break;
            }
            case CCBPropertyType::FloatVariance: {
                float* value = parseFloatVarianceProperty(pNode, pParent, pCCBReader);
                if (apply) handleFloatVarianceProperty(pNode, pParent, propName, value, pCCBReader);
                delete[] value;
                break;
            }
            case CCBPropertyType::Bool: {
                const bool value = parseBoolProperty(pNode, pParent, pCCBReader, propName);
                if (apply) handleBoolProperty(pNode, pParent, propName, value, pCCBReader);
                break;
            }
            case CCBPropertyType::SpriteFrame: {
                // The frame is null when the frame name is empty or the read failed, and the
                // handler is still called with it.
                CCSpriteFrame* value = parseSpriteFrameProperty(pNode, pParent, pCCBReader, propName);
                if (apply) handleSpriteFrameProperty(pNode, pParent, propName, value, pCCBReader);
                break;
            }
            case CCBPropertyType::Animation: {
                CCAnimation* value = parseAnimationProperty(pNode, pParent, pCCBReader);
                if (apply) handleAnimationProperty(pNode, pParent, propName, value, pCCBReader);
                break;
            }
            case CCBPropertyType::Texture: {
                // The texture is null for an empty file name or a failed read. The handler is
                // still called.
                CCTexture2D* value = parseTextureProperty(pNode, pParent, pCCBReader);
                if (apply) handleTextureProperty(pNode, pParent, propName, value, pCCBReader);
                break;
            }
            case CCBPropertyType::Byte: {
                const unsigned char value = parseByteProperty(pNode, pParent, pCCBReader, propName);
                if (apply) handleByteProperty(pNode, pParent, propName, value, pCCBReader);
                break;
            }
            case CCBPropertyType::Color3: {
                const ccColor3B value = parseColor3Property(pNode, pParent, pCCBReader, propName);
                if (apply) handleColor3Property(pNode, pParent, propName, value, pCCBReader);
                break;
            }
            case CCBPropertyType::Color4Variance: {
                ccColor4F* value = parseColor4VarianceProperty(pNode, pParent, pCCBReader);
                if (apply) handleColor4VarianceProperty(pNode, pParent, propName, value, pCCBReader);
                delete[] value;
                break;
            }
            case CCBPropertyType::Flip: {
                bool* value = parseFlipProperty(pNode, pParent, pCCBReader);
                if (apply) handleFlipProperty(pNode, pParent, propName, value, pCCBReader);
                delete[] value;
                break;
            }
            case CCBPropertyType::BlendFunc: {
                const ccBlendFunc value = parseBlendFuncProperty(pNode, pParent, pCCBReader);
                if (apply) handleBlendFuncProperty(pNode, pParent, propName, value, pCCBReader);
                break;
            }
            case CCBPropertyType::FontFile: {
                const std::string value = parseFontFileProperty(pNode, pParent, pCCBReader);
                // The pointer comes from the local string, so it is valid only for the duration of
                // the handler call.
                if (apply) handleFontFileProperty(pNode, pParent, propName, value.c_str(), pCCBReader);
                break;
            }
            case CCBPropertyType::Text: {
                const std::string value = parseTextProperty(pNode, pParent, pCCBReader);
                if (apply) handleTextProperty(pNode, pParent, propName, value.c_str(), pCCBReader);
                break;
            }
            case CCBPropertyType::FontName: {
                const std::string value = parseFontNameProperty(pNode, pParent, pCCBReader);
                if (apply) handleFontNameProperty(pNode, pParent, propName, value.c_str(), pCCBReader);
                break;
            }
            case CCBPropertyType::String: {
                const std::string value = parseStringProperty(pNode, pParent, pCCBReader);
                if (apply) handleStringProperty(pNode, pParent, propName, value.c_str(), pCCBReader);
                break;
            }
            case CCBPropertyType::MenuCallback: {
                CCBMenuCallbackBinding* value = parseMenuCallbackProperty(pNode, pParent, pCCBReader);
                // Called with a null binding too: a menu item's handler decides what none means.
                if (apply) handleMenuCallbackProperty(pNode, pParent, propName, value, pCCBReader);
                // The binding is owned here and freed after the handler returns, so a handler must
                // not keep the pointer.
                delete value;
                break;
            }
            case CCBPropertyType::ControlCallback: {
                CCBControlCallbackBinding* value = parseControlCallbackProperty(pNode, pParent, pCCBReader);
                // Unlike a menu callback, an unresolved control callback never reaches the
                // handler.
                if (apply && value != nullptr) {
                    handleControlCallbackProperty(pNode, pParent, propName, value, pCCBReader);
                }
                delete value;
                break;
            }
            case CCBPropertyType::SceneFile: {
                // The nested file may use this same loader; it must neither see nor clear the
                // custom properties this node has collected so far.
                CCDictionary* ours = m_pCustomProperties;
                // Swapped in before the nested read, so anything the nested file collects goes
                // into this temporary dictionary.
                m_pCustomProperties = new CCDictionary();
                CCNode* value = parseSceneFileProperty(pNode, pParent, pCCBReader);
                // Released, and the node's own dictionary restored, before the handler runs.
                // Anything the handler stores then lands among this node's properties.
                m_pCustomProperties->release();
                m_pCustomProperties = ours;
                // The nested node is null if the file name could not be read.
                if (apply) handleSceneFileProperty(pNode, pParent, propName, value, pCCBReader);
                break;
            }
            case CCBPropertyType::FloatXY: {
                float* value = parseFloatXYProperty(pNode, pParent, pCCBReader);
                // Kept like the other animated values, so a sequence that leaves the skew alone
                // can put it back.
                if (isAnimated(pCCBReader, propName)) {
                    // Stored before the handler runs and with the raw pair, as the other parsers
                    // do.
                    pCCBReader->getAnimationManager()->setBaseValue(floatPair(value[0], value[1]), pNode, propName);
                }
                if (apply) handleFloatXYProperty(pNode, pParent, propName, value, pCCBReader);
                delete[] value;
                break;
            }
            default:
                // Its coding is unknown, so nothing after it can be read in step.
                CCLog("Unexpected property type: '%d'!\n", type);
                // Returns false after telling the reader to give up the read.
                pCCBReader->abandonRead();
                return false;
        }
        // Stops at the first property whose read failed. That property's handler may already have
        // run with the value read so far.
        if (pCCBReader->readFailed()) {
            return false;
        }
    }
    // With both counts zero the loop never runs, and the result depends only on whether reading
    // the counts failed.
    return !pCCBReader->readFailed();
}

// ---- parse operations ----

CCPoint CCNodeLoader::parsePositionProperty(CCNode* pNode, CCNode* pParent, CCBReader* pCCBReader,
                                            const char* pPropertyName) {
    // Read in the order x, y, then type. The type picks how resolvePosition combines the point
    // with the parent's container size.
    const float x = pCCBReader->readFloat();
    const float y = pCCBReader->readFloat();
    const int type = pCCBReader->readInt(false);
    const CCSize containerSize = pCCBReader->getAnimationManager()->getContainerSize(pParent);
    const CCPoint position = resolvePosition(CCPointMake(x, y), type, containerSize, pPropertyName);
    // The position is set on the node during the parse itself, not only by the handler.
    pNode->setPosition(position);
    if (isAnimated(pCCBReader, pPropertyName)) {
        // The base value keeps the raw x, y and type, not the resolved point.
        CCArray* base = floatPair(x, y);
        base->addObject(CCBValue::create(type));
        pCCBReader->getAnimationManager()->setBaseValue(base, pNode, pPropertyName);
    }
    return position;
}

CCPoint CCNodeLoader::parsePointProperty(CCNode* pNode, CCNode* pParent, CCBReader* pCCBReader) {
    (void)pNode;
    (void)pParent;
    const float x = pCCBReader->readFloat();
    const float y = pCCBReader->readFloat();
    return CCPointMake(x, y);
}

CCPoint CCNodeLoader::parseOtherPointProperty(CCNode* pNode, CCNode* pParent, CCBReader* pCCBReader) {
    return parsePointProperty(pNode, pParent, pCCBReader);
}

CCSize CCNodeLoader::parseSizeProperty(CCNode* pNode, CCNode* pParent, CCBReader* pCCBReader) {
    (void)pNode;
    // Read in the order width, height, then type. The container size is that of the parent, as the
    // animation manager reports it.
    const float w = pCCBReader->readFloat();
    const float h = pCCBReader->readFloat();
    const int type = pCCBReader->readInt(false);
    const CCSize container = pCCBReader->getAnimationManager()->getContainerSize(pParent);
    // Worked example with a 480x320 container. Percent with 50 and 25 gives 240 by 80.
    // RelativeContainer with 20 and 10 gives 460 by 310. HorizontalPercent with 50 and 25 gives
    // 240 by 25. MultiplyResolution at scale 2 doubles both values. An unknown type logs and keeps
    // the raw size.
    switch (type) {
        case static_cast<int>(CCBSizeType::Absolute):
            return CCSizeMake(w, h);
        case static_cast<int>(CCBSizeType::Percent):
            return CCSizeMake(percentOf(w, container.width), percentOf(h, container.height));
        case static_cast<int>(CCBSizeType::RelativeContainer):
            return CCSizeMake(container.width - w, container.height - h);
        case static_cast<int>(CCBSizeType::HorizontalPercent):
            return CCSizeMake(percentOf(w, container.width), h);
        case static_cast<int>(CCBSizeType::VerticalPercent):
            return CCSizeMake(w, percentOf(h, container.height));
        case static_cast<int>(CCBSizeType::MultiplyResolution): {
            const float s = CCBReader::getResolutionScale();
            return CCSizeMake(w * s, h * s);
        }
        default:
            CCLog("Unknown CCB type.");
            return CCSizeMake(w, h);
    }
}

float* CCNodeLoader::parseScaleProperty(CCNode* pNode, CCNode* pParent, CCBReader* pCCBReader,
                                        const char* pPropertyName) {
    (void)pParent;
    // Not const, because the resolution factor may be applied to them after the base value is
    // stored.
    float x = pCCBReader->readFloat();
    float y = pCCBReader->readFloat();
    const int type = pCCBReader->readInt(false);
    // applyScaleType and the base value both get the unscaled pair. Only the returned pair gets
    // the factor: with MultiplyResolution at scale 2, 1.5 and 1.5 are stored, but 3 and 3 are
    // returned.
    applyScaleType(pNode, x, y, type, pPropertyName);
    if (isAnimated(pCCBReader, pPropertyName)) {
        CCArray* base = floatPair(x, y);
        base->addObject(CCBValue::create(type));
        pCCBReader->getAnimationManager()->setBaseValue(base, pNode, pPropertyName);
    }
    if (type == static_cast<int>(CCBScaleType::MultiplyResolution)) {
        x *= CCBReader::getResolutionScale();
        y *= CCBReader::getResolutionScale();
    }
    // The caller frees this with delete[], as parseProperties does.
    return new float[2]{x, y};
}

float CCNodeLoader::parseFloatProperty(CCNode* pNode, CCNode* pParent, CCBReader* pCCBReader) {
    (void)pNode;
    (void)pParent;
    return pCCBReader->readFloat();
}

float CCNodeLoader::parseDegreesProperty(CCNode* pNode, CCNode* pParent, CCBReader* pCCBReader,
                                         const char* pPropertyName) {
    (void)pParent;
    const float degrees = pCCBReader->readFloat();
    if (isAnimated(pCCBReader, pPropertyName)) {
        pCCBReader->getAnimationManager()->setBaseValue(CCBValue::create(degrees), pNode, pPropertyName);
    }
    return degrees;
}

float CCNodeLoader::parseScaledFloatProperty(CCNode* pNode, CCNode* pParent, CCBReader* pCCBReader) {
    (void)pNode;
    (void)pParent;
    // Only MultiplyResolution changes the value: 10 at scale 2 becomes 20. Every other type
    // returns the value as read.
    float value = pCCBReader->readFloat();
    const int type = pCCBReader->readInt(false);
    if (type == static_cast<int>(CCBScaleType::MultiplyResolution)) {
        value *= CCBReader::getResolutionScale();
    }
    return value;
}

int CCNodeLoader::parseIntegerProperty(CCNode* pNode, CCNode* pParent, CCBReader* pCCBReader) {
    (void)pNode;
    (void)pParent;
    return pCCBReader->readInt(true);
}

int CCNodeLoader::parseIntegerChoiceProperty(CCNode* pNode, CCNode* pParent, CCBReader* pCCBReader) {
    (void)pNode;
    (void)pParent;
    return pCCBReader->readInt(true);
}

float* CCNodeLoader::parseFloatVarianceProperty(CCNode* pNode, CCNode* pParent, CCBReader* pCCBReader) {
    (void)pNode;
    (void)pParent;
    // Read in the order value, then variance. The caller owns the two-float array.
    const float value = pCCBReader->readFloat();
    const float variance = pCCBReader->readFloat();
    return new float[2]{value, variance};
}

bool CCNodeLoader::parseBoolProperty(CCNode* pNode, CCNode* pParent, CCBReader* pCCBReader, const char* pPropertyName) {
    (void)pParent;
    // An animated bool keeps its value as a CCBValue base value.
    const bool value = pCCBReader->readBool();
    if (isAnimated(pCCBReader, pPropertyName)) {
        pCCBReader->getAnimationManager()->setBaseValue(CCBValue::create(value), pNode, pPropertyName);
    }
    return value;
}

CCSpriteFrame* CCNodeLoader::parseSpriteFrameProperty(CCNode* pNode, CCNode* pParent, CCBReader* pCCBReader,
                                                      const char* pPropertyName) {
    (void)pParent;
    // Both strings are read before any check, so the read position stays in step even when no
    // frame is named.
    const std::string spriteSheet = pCCBReader->readCachedString();
    const std::string frameName = pCCBReader->readCachedString();
    // An empty frame name means no frame: null is returned and no base value is stored.
    if (frameName.empty() || pCCBReader->readFailed()) {
        return nullptr;
    }
    CCSpriteFrame* frame = pCCBReader->spriteFrameFor(spriteSheet, frameName);
    // A base value is stored only for a frame that was found.
    if (frame != nullptr && isAnimated(pCCBReader, pPropertyName)) {
        pCCBReader->getAnimationManager()->setBaseValue(frame, pNode, pPropertyName);
    }
    return frame;
}

CCAnimation* CCNodeLoader::parseAnimationProperty(CCNode* pNode, CCNode* pParent, CCBReader* pCCBReader) {
    (void)pNode;
    (void)pParent;
    // Both strings are cut to their last path component before the file is loaded and the name is
    // looked up.
    const std::string animationFile = CCBReader::lastPathComponent(pCCBReader->readCachedString().c_str());
    const std::string animationName = CCBReader::lastPathComponent(pCCBReader->readCachedString().c_str());
    // An empty animation name or a failed read returns null, and the cache is never touched.
    if (animationName.empty() || pCCBReader->readFailed()) {
        return nullptr;
    }
    CCAnimationCache* cache = CCAnimationCache::sharedAnimationCache();
    // The file's animations go into the shared cache, and the named one is then looked up there.
    cache->addAnimationsWithFile(animationFile.c_str());
    return cache->animationByName(animationName.c_str());
}

CCTexture2D* CCNodeLoader::parseTextureProperty(CCNode* pNode, CCNode* pParent, CCBReader* pCCBReader) {
    (void)pNode;
    (void)pParent;
    const std::string fileName = pCCBReader->readCachedString();
    // An empty file name gives null without touching the shared texture cache.
    if (fileName.empty() || pCCBReader->readFailed()) {
        return nullptr;
    }
    return CCTextureCache::sharedTextureCache()->addImage(fileName.c_str());
}

unsigned char CCNodeLoader::parseByteProperty(CCNode* pNode, CCNode* pParent, CCBReader* pCCBReader,
                                              const char* pPropertyName) {
    (void)pParent;
    // The single byte read is also kept as the base value when the property is animated.
    const unsigned char value = pCCBReader->readByte();
    if (isAnimated(pCCBReader, pPropertyName)) {
        pCCBReader->getAnimationManager()->setBaseValue(CCBValue::create(value), pNode, pPropertyName);
    }
    return value;
}

ccColor3B CCNodeLoader::parseColor3Property(CCNode* pNode, CCNode* pParent, CCBReader* pCCBReader,
                                            const char* pPropertyName) {
    (void)pParent;
    // Read in the order red, green, blue.
    const unsigned char r = pCCBReader->readByte();
    const unsigned char g = pCCBReader->readByte();
    const unsigned char b = pCCBReader->readByte();
    const ccColor3B color = ccc3(r, g, b);
    if (isAnimated(pCCBReader, pPropertyName)) {
        // Wrapped in ccColor3BWapper, because base values are objects, not plain structs.
        pCCBReader->getAnimationManager()->setBaseValue(ccColor3BWapper::create(color), pNode, pPropertyName);
    }
    return color;
}

ccColor4F* CCNodeLoader::parseColor4VarianceProperty(CCNode* pNode, CCNode* pParent, CCBReader* pCCBReader) {
    (void)pNode;
    (void)pParent;
    // Two colors of four floats each: eight reads, each color in red, green, blue, alpha order.
    // The caller frees the array with delete[].
    ccColor4F* colors = new ccColor4F[2];
    for (int i = 0; i < 2; ++i) {
        colors[i].r = pCCBReader->readFloat();
        colors[i].g = pCCBReader->readFloat();
        colors[i].b = pCCBReader->readFloat();
        colors[i].a = pCCBReader->readFloat();
    }
    return colors;
}

bool* CCNodeLoader::parseFlipProperty(CCNode* pNode, CCNode* pParent, CCBReader* pCCBReader) {
    (void)pNode;
    (void)pParent;
    // Read in the order x flag, then y flag. The caller owns the two-bool array.
    const bool flipX = pCCBReader->readBool();
    const bool flipY = pCCBReader->readBool();
    return new bool[2]{flipX, flipY};
}

ccBlendFunc CCNodeLoader::parseBlendFuncProperty(CCNode* pNode, CCNode* pParent, CCBReader* pCCBReader) {
    (void)pNode;
    (void)pParent;
    ccBlendFunc blendFunc;
    // Read in the order source factor, then destination factor. Each is cast from a read integer
    // to GLenum.
    blendFunc.src = static_cast<GLenum>(pCCBReader->readInt(false));
    blendFunc.dst = static_cast<GLenum>(pCCBReader->readInt(false));
    return blendFunc;
}

std::string CCNodeLoader::parseFontFileProperty(CCNode* pNode, CCNode* pParent, CCBReader* pCCBReader) {
    (void)pNode;
    (void)pParent;
    // The four string types are read the same way. They differ only in which handler the walk then
    // calls.
    return pCCBReader->readCachedString();
}

std::string CCNodeLoader::parseStringProperty(CCNode* pNode, CCNode* pParent, CCBReader* pCCBReader) {
    (void)pNode;
    (void)pParent;
    return pCCBReader->readCachedString();
}

std::string CCNodeLoader::parseTextProperty(CCNode* pNode, CCNode* pParent, CCBReader* pCCBReader) {
    (void)pNode;
    (void)pParent;
    return pCCBReader->readCachedString();
}

std::string CCNodeLoader::parseFontNameProperty(CCNode* pNode, CCNode* pParent, CCBReader* pCCBReader) {
    (void)pNode;
    (void)pParent;
    return pCCBReader->readCachedString();
}

namespace {

// The object a callback of the given target type is bound to, or null.
CCObject* callbackTarget(int targetType, CCBReader* reader) {
    // DocumentRoot binds to the root node of the animation manager, and Owner to the reader's
    // owner. Any other type gives null.
    if (targetType == static_cast<int>(CCBTargetType::DocumentRoot)) {
        return reader->getAnimationManager()->getRootNode();
    }
    if (targetType == static_cast<int>(CCBTargetType::Owner)) {
        return reader->getOwner();
    }
    return nullptr;
}

// In a script-controlled file, callbacks are recorded by name for the scripting layer.
void recordScriptCallback(CCNode* node, const std::string& selectorName, int targetType, CCBReader* reader) {
    // Any type other than DocumentRoot is recorded with the owner's callbacks. The node and the
    // selector name are added together.
    if (targetType == static_cast<int>(CCBTargetType::DocumentRoot)) {
        reader->addDocumentCallbackNode(node);
        reader->addDocumentCallbackName(selectorName);
    } else {
        reader->addOwnerCallbackNode(node);
        reader->addOwnerCallbackName(selectorName);
    }
}

}  // namespace

namespace {

// The target a callback read from the file is bound to, or null when there is none to bind: no
// target type, a read that failed, a script-controlled file (which only records the name), or a
// target or selector name that is missing.
CCObject* bindableCallbackTarget(CCNode* node, const std::string& selectorName, int targetType, bool readFailed,
                                 CCBReader* reader) {
    // These checks come first, so a missing target type or a failed read records nothing, even in
    // a script-controlled file.
    if (targetType == static_cast<int>(CCBTargetType::None) || readFailed) {
        return nullptr;
    }
    // A script-controlled file records the callback even when the selector name is empty, and
    // never builds a binding.
    if (reader->isScriptControlled()) {
        recordScriptCallback(node, selectorName, targetType, reader);
        return nullptr;
    }
    // The target may itself be null, for instance when the reader has no owner. An empty selector
    // name also gives null.
    CCObject* target = callbackTarget(targetType, reader);
    return selectorName.empty() ? nullptr : target;
}

// The selector named in the file: the target's own resolver first, then the reader's.
template <typename Handler>
Handler resolveSelector(CCObject* target, const std::string& selectorName, CCBReader* reader,
                        Handler (CCBSelectorResolver::*resolve)(CCObject*, const char*)) {
    // The target's own resolver is asked first, if it is one. The reader's resolver is asked only
    // when that gives nothing, and the result is null when neither finds the name.
    Handler selector = nullptr;
    if (auto* resolver = dynamic_cast<CCBSelectorResolver*>(target)) {
        selector = (resolver->*resolve)(target, selectorName.c_str());
    }
    if (selector == nullptr && reader->getSelectorResolver() != nullptr) {
        selector = (reader->getSelectorResolver()->*resolve)(target, selectorName.c_str());
    }
    return selector;
}

}  // namespace

CCBMenuCallbackBinding* CCNodeLoader::parseMenuCallbackProperty(CCNode* pNode, CCNode* pParent, CCBReader* pCCBReader) {
    (void)pParent;
    // Read in the order selector name, then target type. Both are read before any early return, so
    // a callback that is not bound still uses up its bytes.
    const std::string selectorName = pCCBReader->readCachedString();
    const int targetType = pCCBReader->readInt(false);
    CCObject* target = bindableCallbackTarget(pNode, selectorName, targetType, pCCBReader->readFailed(), pCCBReader);
    if (target == nullptr) {
        return nullptr;
    }
    const MenuHandler selector =
        resolveSelector(target, selectorName, pCCBReader, &CCBSelectorResolver::resolveMenuItemSelector);
    if (selector == nullptr) {
        return nullptr;
    }
    // Made with new. parseProperties owns it and deletes it after the handler.
    auto* binding = new CCBMenuCallbackBinding();
    binding->selector = selector;
    binding->target = target;
    return binding;
}

CCBControlCallbackBinding* CCNodeLoader::parseControlCallbackProperty(CCNode* pNode, CCNode* pParent,
                                                                      CCBReader* pCCBReader) {
    (void)pParent;
    const std::string selectorName = pCCBReader->readCachedString();
    const int targetType = pCCBReader->readInt(false);
    // The event mask is read even when no binding is built, so the next property starts at the
    // right place.
    const unsigned int controlEvents = static_cast<unsigned int>(pCCBReader->readInt(false));
    CCObject* target = bindableCallbackTarget(pNode, selectorName, targetType, pCCBReader->readFailed(), pCCBReader);
    if (target == nullptr) {
        return nullptr;
    }
    const ControlEventHandler selector =
        resolveSelector(target, selectorName, pCCBReader, &CCBSelectorResolver::resolveControlSelector);
    if (selector == nullptr) {
        return nullptr;
    }
    auto* binding = new CCBControlCallbackBinding();
    binding->selector = selector;
    binding->target = target;
    binding->controlEvents = controlEvents;
    return binding;
}

CCNode* CCNodeLoader::parseSceneFileProperty(CCNode* pNode, CCNode* pParent, CCBReader* pCCBReader) {
    (void)pNode;
    // A failed read of the name returns null before any nested file is opened.
    const std::string fileName = pCCBReader->readCachedString();
    if (pCCBReader->readFailed()) {
        return nullptr;
    }
    // The nested file is read with this node's parent, not with the node.
    return pCCBReader->readNestedFile(fileName, pParent);
}

float* CCNodeLoader::parseFloatXYProperty(CCNode* pNode, CCNode* pParent, CCBReader* pCCBReader) {
    (void)pNode;
    (void)pParent;
    // Read in the order x, then y. The caller frees the array with delete[].
    const float x = pCCBReader->readFloat();
    const float y = pCCBReader->readFloat();
    return new float[2]{x, y};
}

// ---- base handlers ----

void CCNodeLoader::handlePositionProperty(CCNode* pNode, CCNode* pParent, const char* pPropertyName, CCPoint position,
                                          CCBReader* pCCBReader) {
    (void)pParent;
    (void)pCCBReader;
    // Only the exact name "position" is set. Any other name is logged and dropped.
    if (std::string(pPropertyName) == "position") {
        pNode->setPosition(position);
    } else {
        logUnexpectedProperty(pPropertyName);
    }
}

void CCNodeLoader::handlePointProperty(CCNode* pNode, CCNode* pParent, const char* pPropertyName, CCPoint point,
                                       CCBReader* pCCBReader) {
    (void)pParent;
    (void)pCCBReader;
    // Only "anchorPoint" is handled.
    if (std::string(pPropertyName) == "anchorPoint") {
        pNode->setAnchorPoint(point);
    } else {
        logUnexpectedProperty(pPropertyName);
    }
}

void CCNodeLoader::handleOtherPointProperty(CCNode* pNode, CCNode* pParent, const char* pPropertyName, CCPoint point,
                                            CCBReader* pCCBReader) {
    (void)pNode;
    (void)pParent;
    (void)point;
    (void)pCCBReader;
    // The base loader knows no name of this type, so every one is logged.
    logUnexpectedProperty(pPropertyName);
}

void CCNodeLoader::handleSizeProperty(CCNode* pNode, CCNode* pParent, const char* pPropertyName, CCSize size,
                                      CCBReader* pCCBReader) {
    (void)pParent;
    (void)pCCBReader;
    // Only "contentSize" is handled. The size arrives already resolved against the container.
    if (std::string(pPropertyName) == "contentSize") {
        pNode->setContentSize(size);
    } else {
        logUnexpectedProperty(pPropertyName);
    }
}

void CCNodeLoader::handleScaleProperty(CCNode* pNode, CCNode* pParent, const char* pPropertyName, float* scale,
                                       CCBReader* pCCBReader) {
    (void)pParent;
    (void)pCCBReader;
    // Element 0 is x and element 1 is y, in the order the parse read them.
    if (std::string(pPropertyName) == "scale") {
        pNode->setScaleX(scale[0]);
        pNode->setScaleY(scale[1]);
    } else {
        logUnexpectedProperty(pPropertyName);
    }
}

void CCNodeLoader::handleFloatProperty(CCNode* pNode, CCNode* pParent, const char* pPropertyName, float value,
                                       CCBReader* pCCBReader) {
    (void)pNode;
    (void)pParent;
    (void)pCCBReader;
    // Every float goes to the custom properties under its name, so a later property with the same
    // name replaces an earlier one.
    m_pCustomProperties->setObject(CCBValue::create(value), pPropertyName);
}

void CCNodeLoader::handleDegreesProperty(CCNode* pNode, CCNode* pParent, const char* pPropertyName, float degrees,
                                         CCBReader* pCCBReader) {
    (void)pParent;
    (void)pCCBReader;
    const std::string name = pPropertyName;
    // Three names are handled: "rotation", "rotationX" and "rotationY". Any other is logged.
    if (name == "rotation") {
        pNode->setRotation(degrees);
    } else if (name == "rotationX") {
        pNode->setRotationX(degrees);
    } else if (name == "rotationY") {
        pNode->setRotationY(degrees);
    } else {
        logUnexpectedProperty(pPropertyName);
    }
}

void CCNodeLoader::handleScaledFloatProperty(CCNode* pNode, CCNode* pParent, const char* pPropertyName, float value,
                                             CCBReader* pCCBReader) {
    (void)pNode;
    (void)pParent;
    (void)value;
    (void)pCCBReader;
    // The base loader has no scaled-float property, so each name is logged.
    logUnexpectedProperty(pPropertyName);
}

void CCNodeLoader::handleIntegerProperty(CCNode* pNode, CCNode* pParent, const char* pPropertyName, int value,
                                         CCBReader* pCCBReader) {
    (void)pParent;
    (void)pCCBReader;
    // "tag" sets the node's tag. Any other integer goes to the custom properties, as a CCBValue.
    if (std::string(pPropertyName) == "tag") {
        pNode->setTag(value);
    } else {
        m_pCustomProperties->setObject(CCBValue::create(value), pPropertyName);
    }
}

void CCNodeLoader::handleIntegerChoiceProperty(CCNode* pNode, CCNode* pParent, const char* pPropertyName, int value,
                                               CCBReader* pCCBReader) {
    (void)pNode;
    (void)pParent;
    (void)value;
    (void)pCCBReader;
    // The base loader handles no integer-choice name, so each is logged.
    logUnexpectedProperty(pPropertyName);
}

void CCNodeLoader::handleFloatVarianceProperty(CCNode* pNode, CCNode* pParent, const char* pPropertyName, float* values,
                                               CCBReader* pCCBReader) {
    (void)pNode;
    (void)pParent;
    (void)values;
    (void)pCCBReader;
    // The base loader handles no float-variance name. The array is freed by the caller.
    logUnexpectedProperty(pPropertyName);
}

void CCNodeLoader::handleFloatXYProperty(CCNode* pNode, CCNode* pParent, const char* pPropertyName, float* values,
                                         CCBReader* pCCBReader) {
    (void)pParent;
    (void)pCCBReader;
    // Only "skew" is handled. Element 0 goes to the x skew and element 1 to the y skew.
    if (std::string(pPropertyName) == "skew") {
        pNode->setSkewX(values[0]);
        pNode->setSkewY(values[1]);
    } else {
        logUnexpectedProperty(pPropertyName);
    }
}

void CCNodeLoader::handleBoolProperty(CCNode* pNode, CCNode* pParent, const char* pPropertyName, bool value,
                                      CCBReader* pCCBReader) {
    (void)pParent;
    (void)pCCBReader;
    const std::string name = pPropertyName;
    // Two names set node flags. Every other bool is kept among the custom properties.
    if (name == "visible") {
        pNode->setVisible(value);
    } else if (name == "ignoreAnchorPointForPosition") {
        pNode->setIgnoreAnchorPointForPosition(value);
    } else {
        m_pCustomProperties->setObject(CCBValue::create(value), pPropertyName);
    }
}

void CCNodeLoader::handleSpriteFrameProperty(CCNode* pNode, CCNode* pParent, const char* pPropertyName,
                                             CCSpriteFrame* pSpriteFrame, CCBReader* pCCBReader) {
    (void)pNode;
    (void)pParent;
    (void)pSpriteFrame;
    (void)pCCBReader;
    // The base loader takes no sprite frame, so each one is logged; the frame itself is left as it
    // was.
    logUnexpectedProperty(pPropertyName);
}

void CCNodeLoader::handleAnimationProperty(CCNode* pNode, CCNode* pParent, const char* pPropertyName,
                                           CCAnimation* pAnimation, CCBReader* pCCBReader) {
    (void)pNode;
    (void)pParent;
    (void)pAnimation;
    (void)pCCBReader;
    // Logged for every name. The animation stays in the shared cache.
    logUnexpectedProperty(pPropertyName);
}

void CCNodeLoader::handleTextureProperty(CCNode* pNode, CCNode* pParent, const char* pPropertyName,
                                         CCTexture2D* pTexture, CCBReader* pCCBReader) {
    (void)pNode;
    (void)pParent;
    (void)pTexture;
    (void)pCCBReader;
    // Logged for every name. The texture stays in the shared texture cache.
    logUnexpectedProperty(pPropertyName);
}

void CCNodeLoader::handleByteProperty(CCNode* pNode, CCNode* pParent, const char* pPropertyName, unsigned char value,
                                      CCBReader* pCCBReader) {
    (void)pNode;
    (void)pParent;
    (void)value;
    (void)pCCBReader;
    // Logged for every name, although the parse may already have stored a base value.
    logUnexpectedProperty(pPropertyName);
}

void CCNodeLoader::handleColor3Property(CCNode* pNode, CCNode* pParent, const char* pPropertyName, ccColor3B color,
                                        CCBReader* pCCBReader) {
    (void)pNode;
    (void)pParent;
    (void)color;
    (void)pCCBReader;
    // Logged for every name, although the parse may already have stored a base value.
    logUnexpectedProperty(pPropertyName);
}

void CCNodeLoader::handleColor4VarianceProperty(CCNode* pNode, CCNode* pParent, const char* pPropertyName,
                                                ccColor4F* colors, CCBReader* pCCBReader) {
    (void)pNode;
    (void)pParent;
    (void)colors;
    (void)pCCBReader;
    // Logged for every name. The color array is freed by the caller.
    logUnexpectedProperty(pPropertyName);
}

void CCNodeLoader::handleFlipProperty(CCNode* pNode, CCNode* pParent, const char* pPropertyName, bool* flip,
                                      CCBReader* pCCBReader) {
    (void)pNode;
    (void)pParent;
    (void)flip;
    (void)pCCBReader;
    // Logged for every name. The flag array is freed by the caller.
    logUnexpectedProperty(pPropertyName);
}

void CCNodeLoader::handleBlendFuncProperty(CCNode* pNode, CCNode* pParent, const char* pPropertyName,
                                           ccBlendFunc blendFunc, CCBReader* pCCBReader) {
    (void)pNode;
    (void)pParent;
    (void)blendFunc;
    (void)pCCBReader;
    // The base loader has no blend property, so each name is logged.
    logUnexpectedProperty(pPropertyName);
}

void CCNodeLoader::handleFontFileProperty(CCNode* pNode, CCNode* pParent, const char* pPropertyName,
                                          const char* pFontFile, CCBReader* pCCBReader) {
    (void)pNode;
    (void)pParent;
    (void)pFontFile;
    (void)pCCBReader;
    // Logged for every name. The string is valid only during this call.
    logUnexpectedProperty(pPropertyName);
}

void CCNodeLoader::handleStringProperty(CCNode* pNode, CCNode* pParent, const char* pPropertyName, const char* pString,
                                        CCBReader* pCCBReader) {
    (void)pNode;
    (void)pParent;
    (void)pCCBReader;
    // Every string goes to the custom properties under its name, replacing any earlier value
    // stored under that name.
    m_pCustomProperties->setObject(CCBValue::create(pString), pPropertyName);
}

void CCNodeLoader::handleTextProperty(CCNode* pNode, CCNode* pParent, const char* pPropertyName, const char* pText,
                                      CCBReader* pCCBReader) {
    (void)pNode;
    (void)pParent;
    (void)pText;
    (void)pCCBReader;
    // Logged for every name.
    logUnexpectedProperty(pPropertyName);
}

void CCNodeLoader::handleFontNameProperty(CCNode* pNode, CCNode* pParent, const char* pPropertyName,
                                          const char* pFontName, CCBReader* pCCBReader) {
    (void)pNode;
    (void)pParent;
    (void)pFontName;
    (void)pCCBReader;
    // Logged for every name.
    logUnexpectedProperty(pPropertyName);
}

void CCNodeLoader::handleMenuCallbackProperty(CCNode* pNode, CCNode* pParent, const char* pPropertyName,
                                              CCBMenuCallbackBinding* pBinding, CCBReader* pCCBReader) {
    (void)pNode;
    (void)pParent;
    (void)pBinding;
    (void)pCCBReader;
    // The binding, which may be null, is ignored here and freed by the caller after this returns.
    logUnexpectedProperty(pPropertyName);
}

void CCNodeLoader::handleControlCallbackProperty(CCNode* pNode, CCNode* pParent, const char* pPropertyName,
                                                 CCBControlCallbackBinding* pBinding, CCBReader* pCCBReader) {
    (void)pNode;
    (void)pParent;
    (void)pBinding;
    (void)pCCBReader;
    // Reached only with a built binding, which is ignored here and freed by the caller.
    logUnexpectedProperty(pPropertyName);
}

void CCNodeLoader::handleSceneFileProperty(CCNode* pNode, CCNode* pParent, const char* pPropertyName, CCNode* pFileNode,
                                           CCBReader* pCCBReader) {
    (void)pNode;
    (void)pParent;
    (void)pFileNode;
    (void)pCCBReader;
    // The nested node is not attached here; the name is only logged.
    logUnexpectedProperty(pPropertyName);
}

}  // namespace engine::extension

// An object group's record.
#include "CCTMXObjectGroup.h"

#include "CCArray.h"
#include "CCDictionary.h"
#include "CCString.h"
#include "ccMacros.h"

#include <cstring>

namespace engine {

// Both containers exist from construction on, so objectNamed and getProperties have something to
// look at before any setter runs. The setters may later replace either one with null.
CCTMXObjectGroup::CCTMXObjectGroup() : m_pProperties(new CCDictionary()), m_pObjects(new CCArray()) {}

CCTMXObjectGroup::~CCTMXObjectGroup() {
    CC_SAFE_RELEASE(m_pObjects);
    CC_SAFE_RELEASE(m_pProperties);
}

// Only string values count: a property stored under the name with another type yields null, as do
// a null name and a properties dictionary set to null.
CCString* CCTMXObjectGroup::propertyNamed(const char* propertyName) {
    if (!propertyName || !m_pProperties) return nullptr;
    return dynamic_cast<CCString*>(m_pProperties->objectForKey(std::string(propertyName)));
}

// A linear scan in array order, so with duplicate names the earliest object wins. Entries that are
// not dictionaries, or that lack a string "name", are skipped.
CCDictionary* CCTMXObjectGroup::objectNamed(const char* objectName) {
    if (!objectName) return nullptr;
    CCObject* object = nullptr;
    CCARRAY_FOREACH(m_pObjects, object) {
        auto* dict = dynamic_cast<CCDictionary*>(object);
        if (!dict) continue;
        auto* name = dynamic_cast<CCString*>(dict->objectForKey(std::string("name")));
        if (name && std::strcmp(name->getCString(), objectName) == 0) return dict;
    }
    return nullptr;
}

const CCPoint& CCTMXObjectGroup::getPositionOffset() {
    return m_tPositionOffset;
}

void CCTMXObjectGroup::setPositionOffset(const CCPoint& offset) {
    m_tPositionOffset = offset;
}

CCDictionary* CCTMXObjectGroup::getProperties() {
    return m_pProperties;
}

void CCTMXObjectGroup::setProperties(CCDictionary* properties) {
    // Retaining before releasing keeps the dictionary alive when the current value is passed back
    // in.
    CC_SAFE_RETAIN(properties);
    CC_SAFE_RELEASE(m_pProperties);
    m_pProperties = properties;
}

CCArray* CCTMXObjectGroup::getObjects() {
    return m_pObjects;
}

void CCTMXObjectGroup::setObjects(CCArray* objects) {
    CC_SAFE_RETAIN(objects);
    CC_SAFE_RELEASE(m_pObjects);
    m_pObjects = objects;
}

}  // namespace engine

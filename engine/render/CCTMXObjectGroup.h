// One object group of a tile map: its offset, its properties and its objects, each object a
// dictionary of strings.
#pragma once

#include "CCGeometry.h"
#include "CCObject.h"

#include <string>

namespace engine {

class CCArray;
class CCDictionary;
class CCString;

class CCTMXObjectGroup : public CCObject {
public:
    CCTMXObjectGroup();
    // Releases the properties and the objects.
    ~CCTMXObjectGroup() override;

    // The group's property of that name, or null.
    CCString* propertyNamed(const char* propertyName);
    // The first object whose "name" is objectName, or null.
    CCDictionary* objectNamed(const char* objectName);

    virtual const CCPoint& getPositionOffset();
    virtual void setPositionOffset(const CCPoint& offset);
    virtual CCDictionary* getProperties();
    // Retains the new value and releases the old one.
    virtual void setProperties(CCDictionary* properties);
    virtual CCArray* getObjects();
    // Retains the new value and releases the old one.
    virtual void setObjects(CCArray* objects);

    const std::string& getGroupName() const { return m_sGroupName; }
    void setGroupName(const char* name) { m_sGroupName = name ? name : ""; }

protected:
    CCPoint m_tPositionOffset;    // pixels
    CCDictionary* m_pProperties;  // retained; string keys to CCString values
    CCArray* m_pObjects;          // retained; one CCDictionary per object in file order
    std::string m_sGroupName;
};

}  // namespace engine

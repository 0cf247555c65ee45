// The engine's dictionary: string or integer keys (the kind is fixed by the first insertion),
// retained values, iterated in insertion order. Property lists, the configuration and the
// parameters of the message bridge are dictionaries.
#pragma once

#include "CCObject.h"

#include <uthash.h>
#include <string>

namespace engine {

class CCArray;
class CCString;

// One entry, owned by its dictionary.
class CCDictElement {
public:
    // The string key, whole as it was given; empty for an integer key.
    const char* getStrKey() const { return m_sKey.c_str(); }
    // The integer key; 0 for a string key.
    int getIntKey() const { return m_iKey; }
    CCObject* getObject() const { return m_pObject; }
    // The entry inserted after this one, or null.
    CCDictElement* nextElement() const { return static_cast<CCDictElement*>(hh.next); }

    CCDictElement(const CCDictElement&) = delete;
    CCDictElement& operator=(const CCDictElement&) = delete;

private:
    CCDictElement(const std::string& key, CCObject* pObject);
    CCDictElement(int key, CCObject* pObject);

    std::string m_sKey;
    int m_iKey;
    CCObject* m_pObject;  // retained by the dictionary
    UT_hash_handle hh;    // the bucket chain and the insertion-order list

    friend class CCDictionary;
};

class CCDictionary : public CCObject {
public:
    enum CCDictType { kCCDictUnknown = 0, kCCDictStr, kCCDictInt };

    CCDictionary();
    ~CCDictionary() override;

    // A new empty dictionary, autoreleased.
    static CCDictionary* create();
    // A deep copy of srcDict, autoreleased.
    static CCDictionary* createWithDictionary(CCDictionary* srcDict);
    // The dictionary of a property-list file found through the file utilities; null when the file
    // cannot be read as one. Owned by the caller.
    static CCDictionary* createWithContentsOfFileRetained(const char* pFileName);
    // The same, autoreleased.
    static CCDictionary* createWithContentsOfFile(const char* pFileName);

    unsigned int count() const;
    // The key kind fixed by the first insertion; removals never reset it.
    CCDictType getKeyType() const { return m_eDictType; }

    // The stored object (not retained for the caller), or null.
    CCObject* objectForKey(const std::string& key) const;
    CCObject* objectForKey(int key) const;
    // The stored object when it is a CCString, otherwise a new autoreleased empty string; never null.
    const CCString* valueForKey(const std::string& key) const;
    const CCString* valueForKey(int key) const;

    // Retains pObject under the key. Replacing a different object releases it and moves the key
    // to the end of the insertion order; setting the object already stored there changes nothing.
    void setObject(CCObject* pObject, const std::string& key);
    void setObject(CCObject* pObject, int key);
    void removeObjectForKey(const std::string& key);
    void removeObjectForKey(int key);
    // Removes every entry in insertion order; the key kind stays.
    void removeAllObjects();

    // The keys in insertion order as new CCString or CCInteger objects, in a new autoreleased
    // array; null when the dictionary is empty.
    CCArray* allKeys() const;

    // The first entry in insertion order, or null; walk on with CCDictElement::nextElement or
    // CCDICT_FOREACH.
    CCDictElement* firstElement() const { return m_pElements; }

    // A deep copy in the same order under the same keys; values that cannot be copied are left
    // out (and logged). Owned by the caller.
    CCObject* copyWithZone(CCZone* pZone) override;
    void acceptVisitor(CCDataVisitor& visitor) override;

private:
    bool acceptsKeyKind(CCDictType kind, const char* operation) const;
    void appendElement(CCDictElement* pElement);
    void removeElement(CCDictElement* pElement);

    CCDictElement* m_pElements;  // the hash table head, null while empty; owns the entries
    CCDictType m_eDictType;
};

}  // namespace engine

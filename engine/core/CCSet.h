// A set of retained objects ordered by address; it carries batches of touches from the GL view
// to the touch dispatcher.
#pragma once

#include "CCObject.h"

#include <set>

namespace engine {

typedef std::set<CCObject*>::iterator CCSetIterator;

class CCSet : public CCObject {
public:
    CCSet();
    // Shares the members of rSetObject, retaining each once more.
    CCSet(const CCSet& rSetObject);
    ~CCSet() override;

    // A new empty set, autoreleased.
    static CCSet* create();

    // A new set with the same members (shared, not duplicated), owned by the caller.
    CCSet* copy();
    CCSet* mutableCopy() { return copy(); }

    int count() const;
    // Retains and inserts; callers add only objects that are not members yet.
    void addObject(CCObject* pObject);
    // Erases and releases; callers remove only members.
    void removeObject(CCObject* pObject);
    bool containsObject(CCObject* pObject) const;

    // Ascending address order.
    CCSetIterator begin();
    CCSetIterator end();
    // The member at the lowest address, or null when the set is empty.
    CCObject* anyObject();

    void acceptVisitor(CCDataVisitor& visitor) override;

    CCSet& operator=(const CCSet&) = delete;

private:
    std::set<CCObject*>* m_pSet;  // owned; each member retained once
};

}  // namespace engine

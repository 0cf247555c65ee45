// A pool of deferred releases: each autorelease puts one reference of an object into the pool,
// and clearing the pool gives every one of those references back.
#pragma once

#include "CCObject.h"

namespace engine {

class CCArray;

class CCAutoreleasePool : public CCObject {
public:
    CCAutoreleasePool();
    ~CCAutoreleasePool() override;

    // Takes over the caller's reference to pObject: appends it (retaining it), counts the
    // registration on the object and releases it once, so the net reference count is unchanged.
    void addObject(CCObject* pObject);
    // Forgets every registration of pObject without releasing it; only a dying object calls this.
    void removeObject(CCObject* pObject);
    // Releases every registered object once per registration, the last registered first.
    void clear();

    // The managed objects, in registration order.
    CCArray* getManagedObjects() const { return m_pManagedObjectArray; }

private:
    CCArray* m_pManagedObjectArray;  // owned; retains each registered object once per registration
};

}  // namespace engine

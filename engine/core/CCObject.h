// The root of the engine's shared objects: manual reference counting, deferred release through
// the autorelease pool, the copy protocol and the visitor hook.
#pragma once

namespace engine {

class CCObject;
class CCDataVisitor;

// The record handed to a copy operation: the object the copy is written into, or null when the
// class being copied makes its own new instance.
class CCZone {
public:
    explicit CCZone(CCObject* pObject = nullptr) : m_pCopyObject(pObject) {}

    CCObject* m_pCopyObject;  // weak: the copy under construction, owned by the copying code
};

class CCCopying {
public:
    // Returns a new object owned by the caller (reference count 1, not autoreleased), or null when
    // the class cannot be copied.
    virtual CCObject* copyWithZone(CCZone* pZone);

protected:
    ~CCCopying() = default;
};

class CCObject : public CCCopying {
public:
    // Unique for the life of the process; the first object made gets 1.
    unsigned int m_uID;
    // Handle of a bound script object; nothing in the system binds one, so it stays 0.
    int m_nScriptObjectID;

    CCObject();
    virtual ~CCObject();

    // Reference count + 1.
    void retain();
    // Reference count - 1; the object deletes itself when the count reaches 0.
    void release();
    // Hands the caller's reference to the current autorelease pool, which releases it when it is
    // drained at the end of the frame. Returns this object.
    CCObject* autorelease();

    // A new object owned by the caller, or null when the class cannot be copied.
    CCObject* copy();

    unsigned int retainCount() const { return m_uReference; }
    // How many times the object is registered in autorelease pools right now.
    unsigned int autoreleaseCount() const { return m_uAutoReleaseCount; }
    bool isSingleReference() const { return m_uReference == 1; }

    // Identity; value classes compare their contents.
    virtual bool isEqual(const CCObject* pObject);
    virtual void acceptVisitor(CCDataVisitor& visitor);
    virtual void update(float dt) {}

    CCObject(const CCObject&) = delete;
    CCObject& operator=(const CCObject&) = delete;

protected:
    unsigned int m_uReference;
    unsigned int m_uAutoReleaseCount;

    friend class CCAutoreleasePool;
};

namespace detail {
// Objects constructed and not yet destroyed; tests use it to check that nothing is left alive.
unsigned int liveObjectCount();

// Called with each object as its destruction ends (only its address may be used); lets holders of
// weak pointers, such as the message bridge's callback list, forget targets that go away. Null
// removes the hook. Main thread only.
using ObjectDestroyedHook = void (*)(CCObject* object);
void setObjectDestroyedHook(ObjectDestroyedHook hook);
}  // namespace detail

}  // namespace engine

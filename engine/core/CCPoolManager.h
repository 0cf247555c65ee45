// The stack of autorelease pools. The director pushes the first pool and pops it once per frame,
// which releases everything autoreleased during that frame.
#pragma once

namespace engine {

class CCArray;
class CCAutoreleasePool;
class CCObject;

class CCPoolManager {
public:
    // Made on first use.
    static CCPoolManager* sharedPoolManager();
    // Drains every pool and destroys the manager; the next use starts a fresh one.
    static void purgePoolManager();

    // Clears every pool, from the bottom of the stack to the top.
    void finalize();
    // Makes a new pool current; the stack owns it.
    void push();
    // Drains the current pool. The last pool is kept; any other is removed and the one beneath it
    // becomes current.
    void pop();

    // Puts pObject into the current pool, pushing a first pool when there is none.
    void addObject(CCObject* pObject);
    // Takes every registration of a dying object out of the current pool.
    void removeObject(CCObject* pObject);

    CCAutoreleasePool* getCurrentPool() const { return m_pCurReleasePool; }
    // The number of pools on the stack.
    unsigned int getPoolCount() const;

    ~CCPoolManager();

private:
    CCPoolManager();

    CCArray* m_pReleasePoolStack;          // owned; retains each pool
    CCAutoreleasePool* m_pCurReleasePool;  // weak: the top of the stack, null before the first push
};

}  // namespace engine

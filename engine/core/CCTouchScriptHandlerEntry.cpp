// Factory of the script touch handler entry.
#include "CCTouchScriptHandlerEntry.h"

namespace engine {

// Private: entries are made only through create; the handler id goes to the base entry, and the
// touch settings are kept here unchanged.
CCTouchScriptHandlerEntry::CCTouchScriptHandlerEntry(int nHandler, bool bIsMultiTouches, int nPriority,
                                                     bool bSwallowsTouches)
    : CCScriptHandlerEntry(nHandler),
      m_bIsMultiTouches(bIsMultiTouches),
      m_nPriority(nPriority),
      m_bSwallowsTouches(bSwallowsTouches) {}

CCTouchScriptHandlerEntry* CCTouchScriptHandlerEntry::create(int nHandler, bool bIsMultiTouches, int nPriority,
                                                             bool bSwallowsTouches) {
    auto* pEntry = new CCTouchScriptHandlerEntry(nHandler, bIsMultiTouches, nPriority, bSwallowsTouches);
    // The caller gets no reference of its own: whoever keeps the entry past the current
    // autorelease pool's drain must retain it.
    pEntry->autorelease();
    return pEntry;
}

}  // namespace engine

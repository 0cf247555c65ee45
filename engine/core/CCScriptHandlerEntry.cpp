// Script handler entries and their process-wide numbering.
#include "CCScriptHandlerEntry.h"

#include "CCScriptSupport.h"

namespace engine {
namespace {
// Shared counter that each constructor pre-increments, so ids rise by one per entry and are never
// reset or reused.
int s_nNewEntryId = 0;
}

CCScriptHandlerEntry::CCScriptHandlerEntry(int nHandler) : m_nHandler(nHandler), m_nEntryId(++s_nNewEntryId) {}

CCScriptHandlerEntry* CCScriptHandlerEntry::create(int nHandler) {
    auto* pEntry = new CCScriptHandlerEntry(nHandler);
    // The caller gets an autoreleased entry and must retain it to keep it beyond the current pool.
    pEntry->autorelease();
    return pEntry;
}

CCScriptHandlerEntry::~CCScriptHandlerEntry() {
    // sharedManager builds the manager on first use, so this lookup never sees a null manager.
    CCScriptEngineProtocol* pEngine = CCScriptEngineManager::sharedManager()->getScriptEngine();
    if (pEngine != nullptr) {
        pEngine->removeScriptHandler(m_nHandler);
    }
}

}  // namespace engine

// The script-engine slot (always empty in this system).
#include "CCScriptSupport.h"

namespace engine {
namespace {
// Lazily created by sharedManager; purgeSharedManager deletes it and resets this to null, so the
// next call builds a fresh manager with no engine.
CCScriptEngineManager* s_pSharedManager = nullptr;
}

CCScriptEngineManager* CCScriptEngineManager::sharedManager() {
    if (s_pSharedManager == nullptr) {
        s_pSharedManager = new CCScriptEngineManager();
    }
    return s_pSharedManager;
}

void CCScriptEngineManager::purgeSharedManager() {
    delete s_pSharedManager;
    s_pSharedManager = nullptr;
}

CCScriptEngineManager::~CCScriptEngineManager() {
    removeScriptEngine();
}

void CCScriptEngineManager::setScriptEngine(CCScriptEngineProtocol* pScriptEngine) {
    // Setting the same engine again must do nothing; otherwise removeScriptEngine would delete it
    // and the dangling pointer would be stored.
    if (pScriptEngine == m_pScriptEngine) {
        return;
    }
    removeScriptEngine();
    m_pScriptEngine = pScriptEngine;
}

void CCScriptEngineManager::removeScriptEngine() {
    // Deleting null is harmless, so removing when no engine is installed has no effect.
    delete m_pScriptEngine;
    m_pScriptEngine = nullptr;
}

}  // namespace engine

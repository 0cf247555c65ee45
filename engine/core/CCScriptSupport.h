// The slot for a script engine. Nothing in the system installs one, so every script notification
// is skipped; the slot exists so that the object and scheduler code has one place to ask.
#pragma once

namespace engine {

class CCObject;

enum ccScriptType {
    kScriptTypeNone = 0,
    kScriptTypeHandlers = 1,
    // An engine of this kind is told about every destroyed object.
    kScriptTypeTracksObjects = 2,
};

class CCScriptEngineProtocol {
public:
    virtual ~CCScriptEngineProtocol() = default;
    virtual ccScriptType getScriptType() { return kScriptTypeNone; }
    // Drops the script object bound to a native object that is being destroyed.
    virtual void removeScriptObjectByCCObject(CCObject* pObj) = 0;
    // Forgets a script handler registered under an integer id.
    virtual void removeScriptHandler(int nHandler) = 0;
};

class CCScriptEngineManager {
public:
    // Made on first use; holds no engine until one is set.
    static CCScriptEngineManager* sharedManager();
    static void purgeSharedManager();

    CCScriptEngineProtocol* getScriptEngine() { return m_pScriptEngine; }
    // Takes ownership of the engine; a previous engine is deleted.
    void setScriptEngine(CCScriptEngineProtocol* pScriptEngine);
    void removeScriptEngine();

    ~CCScriptEngineManager();

private:
    CCScriptEngineManager() = default;

    CCScriptEngineProtocol* m_pScriptEngine = nullptr;  // owned
};

}  // namespace engine

// A script handler registered with the engine. No script engine exists in this system, so these
// entries are never made by the engine itself.
#pragma once

#include "CCObject.h"

namespace engine {

class CCScriptHandlerEntry : public CCObject {
public:
    // Autoreleased.
    static CCScriptHandlerEntry* create(int nHandler);
    // Asks the installed script engine, when there is one, to forget the handler.
    ~CCScriptHandlerEntry() override;

    int getHandler() const { return m_nHandler; }
    // Unique in the process; the first entry gets 1.
    int getEntryId() const { return m_nEntryId; }

protected:
    explicit CCScriptHandlerEntry(int nHandler);

    int m_nHandler;
    int m_nEntryId;
};

}  // namespace engine

// The replaceable game log sink.
#include "GameLog.h"

#include "CCCommon.h"

#include <cstdarg>
#include <cstdio>

namespace {
EngineGameLog g_engineLog;
GameLog* g_log = nullptr;
}  // namespace

void EngineGameLog::write(const std::string& message) {
    engine::CCLog("%s", message.c_str());
}

void setGameLog(GameLog* log) {
    g_log = log;
}

void gameLog(const char* format, ...) {
    // The same bound as the engine log: a 16385-byte buffer formatted with the bound 16384.
    static char buffer[16385];
    va_list args;
    va_start(args, format);
    std::vsnprintf(buffer, 16384, format, args);
    va_end(args);
    (g_log ? *g_log : static_cast<GameLog&>(g_engineLog)).write(buffer);
}

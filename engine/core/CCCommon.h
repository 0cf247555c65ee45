// The engine log: every subsystem's diagnostics go through CCLog, and tests observe them through
// a hook instead of muting the log.
#pragma once

#include <functional>

namespace engine {

// Longest message CCLog writes; longer messages are cut to this many characters.
constexpr int kCCMaxLogLength = 16383;

// Writes "Engine: ", the formatted message (at most kCCMaxLogLength characters) and a line break to
// standard output, then hands the message (without prefix or line break) to the log hook, if any.
void CCLog(const char* format, ...) __attribute__((format(printf, 1, 2)));

// How much a message matters to the one running the program. CCLog writes every message alike; a
// hook learns the level through CCLogCurrentLevel (a program shows only warnings on a player's
// terminal and keeps the whole log in a file).
enum class CCLogLevel { Info, Warning };

// Written as CCLog writes, as a warning: a failure the engine survives but the user may need to
// know of (a file that cannot be read or written, a device that is missing). The error policy's
// macros log through it.
void CCLogWarning(const char* format, ...) __attribute__((format(printf, 1, 2)));

// The level of the message being handed to the log hook on this thread; Info outside a hook.
CCLogLevel CCLogCurrentLevel();

// Receives every message CCLog writes. Tests use it to check expected diagnostics; the message is
// still written to standard output.
using CCLogHook = std::function<void(const char* message)>;

// Installs a hook (an empty one removes it) and returns the one it replaces, so a caller can chain
// to it and restore it later.
CCLogHook CCLogSetHook(CCLogHook hook);

// The engine's version text, "2.1.4".
const char* ccEngineVersion();

}  // namespace engine

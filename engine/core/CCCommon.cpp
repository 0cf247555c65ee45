// The engine log and the route of host-layer diagnostics into it.
#include "CCCommon.h"
#include "ccMacros.h"

#include "HostLog.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <utility>

namespace engine {
namespace {

// The hook may be installed and called from any thread that logs (host threads do), so it is
// guarded; the hook itself runs under the lock and must not log.
std::mutex& hookMutex() {
    static std::mutex m;
    return m;
}

CCLogHook& hookSlot() {
    static CCLogHook hook;
    return hook;
}

// The level of the message whose hook runs on this thread (the hook runs under the lock).
thread_local CCLogLevel t_level = CCLogLevel::Info;

void routeHostMessage(const char* message) {
    if (host::isLoggingWarning()) {
        CCLogWarning("%s", message);
    } else {
        CCLog("%s", message);
    }
}

void writeLog(CCLogLevel level, const char* format, va_list args) {
    // A zeroed buffer one byte larger than the bound, as the log has always used: the bound
    // leaves room for the terminator, so the message keeps at most kCCMaxLogLength characters.
    char buffer[kCCMaxLogLength + 2];
    std::memset(buffer, 0, sizeof buffer);
    std::vsnprintf(buffer, kCCMaxLogLength + 1, format, args);

    std::lock_guard<std::mutex> lock(hookMutex());
    std::fputs("Engine: ", stdout);
    std::fputs(buffer, stdout);
    std::fputc('\n', stdout);
    std::fflush(stdout);
    if (const CCLogHook& hook = hookSlot()) {
        t_level = level;
        hook(buffer);
        t_level = CCLogLevel::Info;
    }
}

// Host diagnostics join the engine log as soon as the engine's log is linked in.
struct HostLogRoute {
    HostLogRoute() { host::setLogSink(&routeHostMessage); }
};
const HostLogRoute g_hostLogRoute;

}  // namespace

void CCLog(const char* format, ...) {
    va_list args;
    va_start(args, format);
    writeLog(CCLogLevel::Info, format, args);
    va_end(args);
}

void CCLogWarning(const char* format, ...) {
    va_list args;
    va_start(args, format);
    writeLog(CCLogLevel::Warning, format, args);
    va_end(args);
}

CCLogLevel CCLogCurrentLevel() {
    return t_level;
}

const char* ccEngineVersion() {
    return "2.1.4";
}

CCLogHook CCLogSetHook(CCLogHook hook) {
    std::lock_guard<std::mutex> lock(hookMutex());
    return std::exchange(hookSlot(), std::move(hook));
}

}  // namespace engine

namespace engine::detail {

const char* shortFunctionName(const char* prettyFunction, char* buffer, unsigned long size) {
    if (size == 0) {
        return "";
    }
    // "bool engine::CCArray::initWithCapacity(unsigned int)": the name ends at the parameter list
    // and starts after the last space outside template brackets before it.
    const char* text = prettyFunction ? prettyFunction : "";
    const char* end = std::strchr(text, '(');
    if (end == nullptr) {
        end = text + std::strlen(text);
    }
    // "(anonymous namespace)::f()" opens with a parenthesis that is not the parameter list.
    while (*end != '\0' && std::strncmp(end, "(anonymous namespace)", 21) == 0) {
        const char* next = std::strchr(end + 21, '(');
        end = next ? next : text + std::strlen(text);
    }
    const char* begin = text;
    int depth = 0;
    for (const char* p = end; p != text; --p) {
        const char c = p[-1];
        if (c == '>' || c == ')') {
            ++depth;
        } else if (c == '<' || c == '(') {
            --depth;
        } else if (c == ' ' && depth == 0) {
            begin = p;
            break;
        }
    }
    // The engine's own namespace and unnamed namespaces say nothing to the reader of a log line.
    static const char* const kDropped[] = {"engine::", "{anonymous}::", "(anonymous namespace)::"};
    for (bool dropped = true; dropped;) {
        dropped = false;
        for (const char* prefix : kDropped) {
            const size_t n = std::strlen(prefix);
            if (std::strncmp(begin, prefix, n) == 0) {
                begin += n;
                dropped = true;
            }
        }
    }
    unsigned long length = static_cast<unsigned long>(end - begin);
    if (length >= size) {
        length = size - 1;
    }
    std::memcpy(buffer, begin, length);
    buffer[length] = '\0';
    return buffer;
}

void logFailure(const char* prettyFunction, const char* format, ...) {
    char name[256];
    char message[kCCMaxLogLength + 1];
    va_list args;
    va_start(args, format);
    std::vsnprintf(message, sizeof message, format, args);
    va_end(args);
    CCLogWarning("%s: %s", shortFunctionName(prettyFunction, name, sizeof name), message);
}

}  // namespace engine::detail

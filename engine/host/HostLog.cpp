// Host-layer diagnostics routed to a replaceable sink.
#include "HostLog.h"

#include <atomic>
#include <cstdarg>
#include <cstdio>

namespace engine::host {
namespace {
std::atomic<LogSink> g_sink{nullptr};
}

void setLogSink(LogSink sink) { g_sink.store(sink); }

void hostLog(const char* format, ...) {
    char buffer[4096];
    va_list args;
    va_start(args, format);
    std::vsnprintf(buffer, sizeof buffer, format, args);
    va_end(args);
    if (LogSink sink = g_sink.load()) {
        sink(buffer);
    } else {
        std::fprintf(stderr, "Host: %s\n", buffer);
    }
}

}  // namespace engine::host

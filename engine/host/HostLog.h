// Diagnostics of the host layer. The engine installs its own log function as the sink so that
// host messages appear, and can be captured, like every other engine message.
#pragma once

namespace engine::host {

using LogSink = void (*)(const char* message);

// Sets where host messages go; null restores the default (standard error).
void setLogSink(LogSink sink);

// printf-style message, without a trailing line break.
void hostLog(const char* format, ...) __attribute__((format(printf, 1, 2)));

}  // namespace engine::host

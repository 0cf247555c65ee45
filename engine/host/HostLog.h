// Diagnostics of the host layer. The engine installs its own log function as the sink so that
// host messages appear, and can be captured, like every other engine message.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace engine::host {

using LogSink = void (*)(const char* message);

// Sets where host messages go; null restores the default (standard error).
void setLogSink(LogSink sink);

// printf-style message, without a trailing line break.
void hostLog(const char* format, ...) __attribute__((format(printf, 1, 2)));

// The same for a failure the user may need to act on (a file that cannot be written, no sound
// device, a font that is missing); the sink tells it from hostLog's through isLoggingWarning.
void hostWarning(const char* format, ...) __attribute__((format(printf, 1, 2)));

// True on the thread whose sink is handling a hostWarning message.
bool isLoggingWarning();

// Text from outside the program (a server's answer, a configuration value, a URL) made safe to
// put in a log line: it can neither end the line nor forge the next one, nor leave invalid UTF-8
// behind. Printable ASCII and well-formed UTF-8 stay as they are; a backslash becomes "\\",
// line break, carriage return and tab "\n", "\r", "\t", any other control byte or invalid byte
// "\xNN", and the control and line-separator characters beyond ASCII (U+0080 to U+009F, U+2028,
// U+2029) "\uNNNN". Text longer than maxBytes is cut (at a character) and ends in "...".
std::string escapeLogText(std::string_view text, size_t maxBytes = 512);

}  // namespace engine::host

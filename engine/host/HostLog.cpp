// Host-layer diagnostics routed to a replaceable sink.
#include "HostLog.h"

#include <algorithm>
#include <atomic>
#include <cstdarg>
#include <cstdio>

namespace engine::host {
namespace {
// Read once per message, so a sink replaced during a call affects only later messages.
std::atomic<LogSink> g_sink{nullptr};
// True only while a sink runs for a hostWarning call on this thread, so isLoggingWarning reports
// the kind of the message the sink is handling.
thread_local bool t_warning = false;

void write(bool warning, const char* format, va_list args) {
    char buffer[4096];
    // Messages longer than 4095 bytes are cut short; vsnprintf still ends the buffer with a null.
    std::vsnprintf(buffer, sizeof buffer, format, args);
    // With no sink installed, messages go to stderr with a "Host: " prefix instead.
    if (LogSink sink = g_sink.load()) {
        t_warning = warning;
        sink(buffer);
        t_warning = false;
    } else {
        std::fprintf(stderr, "Host: %s\n", buffer);
    }
}
}  // namespace

void setLogSink(LogSink sink) {
    g_sink.store(sink);
}

void hostLog(const char* format, ...) {
    va_list args;
    va_start(args, format);
    write(false, format, args);
    va_end(args);
}

void hostWarning(const char* format, ...) {
    va_list args;
    va_start(args, format);
    write(true, format, args);
    va_end(args);
}

bool isLoggingWarning() {
    return t_warning;
}

namespace {

// The length of the well-formed UTF-8 sequence at text[at] (2 to 4) and its code point, or 0 when
// the bytes there are not one (overlong forms, surrogates and values past U+10FFFF are not).
size_t utf8Sequence(std::string_view text, size_t at, char32_t* codePoint) {
    const auto lead = static_cast<unsigned char>(text[at]);
    size_t length = 0;
    char32_t value = 0;
    char32_t least = 0;
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2, value = lead & 0x1Fu, least = 0x80;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3, value = lead & 0x0Fu, least = 0x800;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4, value = lead & 0x07u, least = 0x10000;
    } else {
        return 0;
    }
    // A sequence cut off by the end of the text counts as malformed.
    if (text.size() - at < length) return 0;
    for (size_t i = 1; i < length; ++i) {
        const auto next = static_cast<unsigned char>(text[at + i]);
        if ((next & 0xC0u) != 0x80u) return 0;
        value = (value << 6) | (next & 0x3Fu);
    }
    // E0 80 80 gives 0, below 0x800, so it is refused as overlong; ED A0 80 gives 0xD800, a
    // surrogate.
    if (value < least || value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF)) return 0;
    *codePoint = value;
    return length;
}

}  // namespace

std::string escapeLogText(std::string_view text, size_t maxBytes) {
    static const char kHex[] = "0123456789abcdef";
    std::string out;
    out.reserve(std::min(text.size(), maxBytes) + 8);
    size_t at = 0;
    while (at < text.size()) {
        const auto byte = static_cast<unsigned char>(text[at]);
        char32_t codePoint = 0;
        // A malformed sequence yields 0 and falls through to the single-byte path, where any byte
        // of 0x80 or more is written as \xNN.
        const size_t length = byte < 0x80 ? 1 : utf8Sequence(text, at, &codePoint);
        // maxBytes counts input bytes, so escapes can make the output longer; with maxBytes 3,
        // "abcd" becomes "abc...".
        if (at + std::max<size_t>(length, 1) > maxBytes) {
            out += "...";
            return out;
        }
        if (length > 1) {
            // Two-byte forms start at U+0080, so this catches the C1 controls U+0080 to U+009F,
            // plus the line and paragraph separators.
            if (codePoint <= 0x9F || codePoint == 0x2028 || codePoint == 0x2029) {
                out += "\\u";
                // Four hex digits are enough, since the largest code point escaped here is U+2029.
                for (int shift = 12; shift >= 0; shift -= 4) out += kHex[(codePoint >> shift) & 0xFu];
            } else {
                out.append(text, at, length);
            }
            at += length;
            continue;
        }
        switch (byte) {
            case '\\':
                out += "\\\\";
                break;
            case '\n':
                out += "\\n";
                break;
            case '\r':
                out += "\\r";
                break;
            case '\t':
                out += "\\t";
                break;
            default:
                if (byte >= 0x20 && byte < 0x7F) {
                    out += static_cast<char>(byte);
                } else {
                    out += "\\x";
                    out += kHex[byte >> 4];
                    out += kHex[byte & 0xFu];
                }
        }
        ++at;
    }
    return out;
}

}  // namespace engine::host

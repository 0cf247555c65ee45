// Reading and replacing the services' JSON files, and recovering what a damaged one still holds.
#include "JsonDataFile.h"

#include "HostFiles.h"
#include "HostLog.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <unordered_map>

namespace engine {
namespace {

// The number at `pos` in JSON's syntax: false when none starts there; otherwise `end` is one past
// it and `inRange` says whether the library can hold it (an integer within 64 bits, a real within
// the double range: it refuses the others as "too big" or as an overflow).
bool numberToken(const std::string& text, size_t pos, size_t& end, bool& inRange) {
    auto digit = [&text](size_t i) { return i < text.size() && std::isdigit(static_cast<unsigned char>(text[i])); };
    size_t i = pos;
    if (i < text.size() && text[i] == '-') ++i;
    if (i < text.size() && text[i] == '0') {
        if (digit(++i)) return false;
    } else if (digit(i)) {
        while (digit(i)) ++i;
    } else {
        return false;
    }
    const bool integer = i >= text.size() || (text[i] != '.' && text[i] != 'e' && text[i] != 'E');
    if (!integer && text[i] == '.') {
        if (!digit(++i)) return false;
        while (digit(i)) ++i;
    }
    if (!integer && i < text.size() && (text[i] == 'e' || text[i] == 'E')) {
        ++i;
        if (i < text.size() && (text[i] == '+' || text[i] == '-')) ++i;
        if (!digit(i)) return false;
        while (digit(i)) ++i;
    }
    const std::string number = text.substr(pos, i - pos);
    errno = 0;
    if (integer) {
        std::strtoll(number.c_str(), nullptr, 10);
        inRange = errno != ERANGE;
    } else {
        const double real = std::strtod(number.c_str(), nullptr);
        inRange = !(errno == ERANGE && (real == HUGE_VAL || real == -HUGE_VAL));
    }
    end = i;
    return true;
}

// The text of the whole object from `at` to `end` as the library is handed it: each number it
// refuses for its size becomes a string of its own text, so that the object still parses, no
// digit of it is lost, and a reader that wants a number sees that this is none (the store then
// renumbers its transaction, the notifications drop their entry). The NUL the library would
// pass over after such a number goes with it, since it is no number any more.
std::string refusedNumbersAsText(const std::string& text, size_t at, size_t end) {
    std::string out;
    out.reserve(end - at);
    size_t i = at;
    while (i < end) {
        const char c = text[i];
        if (c == '"') {
            // Copied through its closing quote; an escaped character never ends it.
            size_t close = i + 1;
            while (close < end && text[close] != '"') close += text[close] == '\\' ? 2 : 1;
            close = std::min(close + 1, end);
            out.append(text, i, close - i);
            i = close;
            continue;
        }
        size_t tokenEnd = 0;
        bool inRange = true;
        if ((c == '-' || std::isdigit(static_cast<unsigned char>(c))) && numberToken(text, i, tokenEnd, inRange)) {
            if (inRange) {
                out.append(text, i, tokenEnd - i);
            } else {
                out.append("\"").append(text, i, tokenEnd - i).append("\"");
                if (tokenEnd < end && text[tokenEnd] == '\0') ++tokenEnd;
            }
            i = tokenEnd;
            continue;
        }
        out.push_back(c);
        ++i;
    }
    return out;
}

// Finds, in damaged JSON text, the objects that still parse whole, starting from any '{' (the
// damage may have left it inside a string or an unclosed container). Trying the parser from
// every '{' costs the length of each attempt, which is quadratic in nested or unclosed text
// ('{"a":{"a":...'). Instead each object is checked once: a check that meets, at a place where a
// value may start, a '{' already checked takes its outcome and jumps over it, and a failed check
// fails every object it was inside, since parsing from any of them reads the same tokens up to
// the same fault. The check accepts exactly what the library's parser accepts, and numbers too
// big for it, so an object it passes is then parsed once, over its own bytes only (those numbers
// made text: an object is not lost for a number the library cannot hold).
class ObjectFinder {
public:
    ObjectFinder(const std::string& text, const char* key) : text_(text), key_(key), state_(text.size(), kUnknown) {}

    // The object starting at `at` (a '{'): where it ends (one past its '}') and whether it holds
    // the key at its top level; false when it does not parse whole.
    bool objectAt(size_t at, size_t& end, bool& holdsKey) {
        if (state_[at] == kUnknown) scan(at);
        if (state_[at] != kWhole) return false;
        const Found& found = found_.at(at);
        // Deeper objects the library refuses, though they are well formed.
        if (found.depth > JSON_PARSER_MAX_DEPTH) return false;
        end = found.end;
        holdsKey = found.holdsKey;
        return true;
    }

private:
    enum : uint8_t { kUnknown, kWhole, kBroken };
    struct Found {
        size_t end;
        // Counted as the library counts it against its limit: a scalar is 1, a container one more
        // than its deepest value (1 when empty).
        size_t depth;
        bool holdsKey;
    };
    struct Frame {
        size_t open;
        bool object;
        bool holdsKey;
        size_t depth;
    };
    // What may come next inside the innermost open container.
    enum class Want { Value, ValueOrClose, Key, KeyOrClose, Colon, CommaOrClose };

    // Checks the object at `start` and every object inside it, recording each outcome.
    void scan(size_t start) {
        std::vector<Frame> open;
        size_t pos = start;
        Want want = Want::Value;
        for (;;) {
            while (pos < text_.size() &&
                   (text_[pos] == ' ' || text_[pos] == '\t' || text_[pos] == '\n' || text_[pos] == '\r')) {
                ++pos;
            }
            if (pos >= text_.size()) return breakAll(open);
            const char c = text_[pos];
            const bool closes = (want == Want::KeyOrClose && c == '}') || (want == Want::ValueOrClose && c == ']') ||
                                (want == Want::CommaOrClose && c == (open.back().object ? '}' : ']'));
            if (closes) {
                const Frame done = open.back();
                open.pop_back();
                ++pos;
                if (done.object) {
                    state_[done.open] = kWhole;
                    found_[done.open] = Found{pos, done.depth, done.holdsKey};
                }
                if (open.empty()) return;
                valueEnded(open, done.depth);
                want = Want::CommaOrClose;
                continue;
            }
            switch (want) {
                case Want::Key:
                case Want::KeyOrClose: {
                    std::string name;
                    if (c != '"' || !scanString(pos, &name)) return breakAll(open);
                    if (name == key_) open.back().holdsKey = true;
                    want = Want::Colon;
                    break;
                }
                case Want::Colon:
                    if (c != ':') return breakAll(open);
                    ++pos;
                    want = Want::Value;
                    break;
                case Want::CommaOrClose:
                    if (c != ',') return breakAll(open);
                    ++pos;
                    want = open.back().object ? Want::Key : Want::Value;
                    break;
                case Want::Value:
                case Want::ValueOrClose:
                    if (c == '{' && state_[pos] != kUnknown) {
                        if (state_[pos] == kBroken) return breakAll(open);
                        const Found& found = found_.at(pos);
                        pos = found.end;
                        valueEnded(open, found.depth);
                        want = Want::CommaOrClose;
                    } else if (c == '{' || c == '[') {
                        open.push_back(Frame{pos, c == '{', false, 1});
                        ++pos;
                        want = c == '{' ? Want::KeyOrClose : Want::ValueOrClose;
                    } else {
                        const bool scalar = c == '"' ? scanString(pos, nullptr)
                                            : (c == '-' || std::isdigit(static_cast<unsigned char>(c)))
                                                ? scanNumber(pos)
                                                : scanLiteral(pos);
                        if (!scalar || open.empty()) return breakAll(open);
                        valueEnded(open, 1);
                        want = Want::CommaOrClose;
                    }
                    break;
            }
        }
    }

    static void valueEnded(std::vector<Frame>& open, size_t depth) {
        open.back().depth = std::max(open.back().depth, depth + 1);
    }

    void breakAll(const std::vector<Frame>& open) {
        for (const Frame& frame : open) {
            if (frame.object) state_[frame.open] = kBroken;
        }
    }

    // A string from its opening quote at `pos`; `pos` ends past its closing quote. Refused as the
    // library refuses it: control characters, bad escapes, "\u0000", unpaired surrogates and
    // bytes that are not UTF-8. `decoded`, when given, receives its text.
    bool scanString(size_t& pos, std::string* decoded) {
        size_t i = pos + 1;
        while (i < text_.size()) {
            const unsigned char c = static_cast<unsigned char>(text_[i]);
            if (c == '"') {
                pos = i + 1;
                return true;
            }
            if (c < 0x20) return false;
            if (c == '\\') {
                if (i + 1 >= text_.size()) return false;
                const char escape = text_[i + 1];
                const char* simple = std::strchr("\"\\/bfnrt", escape);
                if (escape != '\0' && simple != nullptr) {
                    if (decoded) decoded->push_back("\"\\/\b\f\n\r\t"[simple - "\"\\/bfnrt"]);
                    i += 2;
                    continue;
                }
                uint32_t code = 0;
                if (escape != 'u' || !hex4(i + 2, code) || code == 0 || (code >= 0xDC00 && code <= 0xDFFF))
                    return false;
                i += 6;
                if (code >= 0xD800 && code <= 0xDBFF) {
                    uint32_t low = 0;
                    if (i + 1 >= text_.size() || text_[i] != '\\' || text_[i + 1] != 'u' || !hex4(i + 2, low) ||
                        low < 0xDC00 || low > 0xDFFF) {
                        return false;
                    }
                    code = 0x10000 + ((code - 0xD800) << 10) + (low - 0xDC00);
                    i += 6;
                }
                if (decoded) appendUtf8(*decoded, code);
                continue;
            }
            const size_t length = utf8Length(i);
            if (length == 0) return false;
            if (decoded) decoded->append(text_, i, length);
            i += length;
        }
        return false;
    }

    bool hex4(size_t at, uint32_t& code) const {
        if (at + 4 > text_.size()) return false;
        code = 0;
        for (size_t i = at; i < at + 4; ++i) {
            const char c = text_[i];
            const int digit = c >= '0' && c <= '9'   ? c - '0'
                              : c >= 'a' && c <= 'f' ? c - 'a' + 10
                              : c >= 'A' && c <= 'F' ? c - 'A' + 10
                                                     : -1;
            if (digit < 0) return false;
            code = code * 16 + static_cast<uint32_t>(digit);
        }
        return true;
    }

    // The length of the well-formed UTF-8 sequence at `at` (no overlong forms, no surrogates,
    // nothing past U+10FFFF), or 0.
    size_t utf8Length(size_t at) const {
        const unsigned char first = static_cast<unsigned char>(text_[at]);
        if (first < 0x80) return 1;
        const size_t length = first >= 0xC2 && first <= 0xDF   ? 2
                              : first >= 0xE0 && first <= 0xEF ? 3
                              : first >= 0xF0 && first <= 0xF4 ? 4
                                                               : 0;
        if (length == 0 || at + length > text_.size()) return 0;
        uint32_t code = first & (0x7F >> length);
        for (size_t i = at + 1; i < at + length; ++i) {
            const unsigned char next = static_cast<unsigned char>(text_[i]);
            if ((next & 0xC0) != 0x80) return 0;
            code = (code << 6) | (next & 0x3F);
        }
        if (length == 3 && (code < 0x800 || (code >= 0xD800 && code <= 0xDFFF))) return 0;
        if (length == 4 && (code < 0x10000 || code > 0x10FFFF)) return 0;
        return length;
    }

    static void appendUtf8(std::string& out, uint32_t code) {
        if (code < 0x80) {
            out.push_back(static_cast<char>(code));
        } else if (code < 0x800) {
            out.push_back(static_cast<char>(0xC0 | (code >> 6)));
            out.push_back(static_cast<char>(0x80 | (code & 0x3F)));
        } else if (code < 0x10000) {
            out.push_back(static_cast<char>(0xE0 | (code >> 12)));
            out.push_back(static_cast<char>(0x80 | ((code >> 6) & 0x3F)));
            out.push_back(static_cast<char>(0x80 | (code & 0x3F)));
        } else {
            out.push_back(static_cast<char>(0xF0 | (code >> 18)));
            out.push_back(static_cast<char>(0x80 | ((code >> 12) & 0x3F)));
            out.push_back(static_cast<char>(0x80 | ((code >> 6) & 0x3F)));
            out.push_back(static_cast<char>(0x80 | (code & 0x3F)));
        }
    }

    // A number as the library reads it. One the library refuses for its size (an integer past 64
    // bits, a real past the double range) is well formed all the same and counted as such: its
    // object is handed over with it as text (see refusedNumbersAsText).
    bool scanNumber(size_t& pos) {
        size_t end = 0;
        bool inRange = true;
        if (!numberToken(text_, pos, end, inRange)) return false;
        pos = passNulAfterToken(end);
        return true;
    }

    bool scanLiteral(size_t& pos) {
        for (const char* literal : {"true", "false", "null"}) {
            if (text_.compare(pos, std::strlen(literal), literal) == 0) {
                pos = passNulAfterToken(pos + std::strlen(literal));
                return true;
            }
        }
        return false;
    }

    // The library reads one byte past a number or a literal to see where it ends and puts it
    // back; a NUL byte put back that way is lost to its reader, which goes on after it. One NUL
    // there is thus passed over, as the library does.
    size_t passNulAfterToken(size_t pos) const { return pos < text_.size() && text_[pos] == '\0' ? pos + 1 : pos; }

    const std::string& text_;
    const std::string key_;
    std::vector<uint8_t> state_;               // by position: what is known of an object starting there
    std::unordered_map<size_t, Found> found_;  // by position: each whole object
};

// Every object of the text that parses whole and holds `key`, in order (new references), skipping
// those nested in one already taken.
std::vector<json_t*> salvageJsonObjects(const std::string& text, const char* key) {
    std::vector<json_t*> objects;
    ObjectFinder finder(text, key);
    size_t at = text.find('{');
    while (at != std::string::npos) {
        size_t end = 0;
        bool holdsKey = false;
        if (finder.objectAt(at, end, holdsKey) && holdsKey) {
            const std::string whole = refusedNumbersAsText(text, at, end);
            json_error_t error;
            json_t* object = json_loadb(whole.data(), whole.size(), 0, &error);
            if (json_is_object(object) && json_object_get(object, key) != nullptr) {
                objects.push_back(object);
                at = text.find('{', end);
                continue;
            }
            json_decref(object);
        }
        at = text.find('{', at + 1);
    }
    return objects;
}

// The first number written as "name": <number> in the text, as a new reference: the integer its
// digits start with, or, when the library refuses it for its size, its text, as in an object (a
// number too big is no number, and the search does not go on to another "name" inside an item).
// Null when there is none.
json_t* salvageJsonNumber(const std::string& text, const char* name) {
    const std::string quoted = std::string("\"") + name + "\"";
    for (size_t at = text.find(quoted); at != std::string::npos; at = text.find(quoted, at + 1)) {
        size_t i = at + quoted.size();
        while (i < text.size() && std::isspace(static_cast<unsigned char>(text[i]))) ++i;
        if (i >= text.size() || text[i] != ':') continue;
        ++i;
        while (i < text.size() && std::isspace(static_cast<unsigned char>(text[i]))) ++i;
        size_t tokenEnd = 0;
        bool inRange = true;
        if (numberToken(text, i, tokenEnd, inRange) && !inRange) return json_stringn(text.data() + i, tokenEnd - i);
        const std::string rest = text.substr(i, 24);
        char* end = nullptr;
        errno = 0;
        const long long number = std::strtoll(rest.c_str(), &end, 10);
        if (end == rest.c_str() || errno != 0) continue;
        return json_integer(static_cast<json_int_t>(number));
    }
    return nullptr;
}

}  // namespace

json_t* loadJsonDataFile(const std::string& path, const char* owner, const JsonSalvage& salvage) {
    host::removeStaleTemporaries(path);
    std::string text;
    switch (host::readDataFile(path, text)) {
        case host::DataFileRead::Missing:
            return nullptr;
        case host::DataFileRead::Read: {
            json_error_t error;
            json_t* root = json_loadb(text.data(), text.size(), 0, &error);
            if (json_is_object(root)) {
                return root;
            }
            json_decref(root);
            host::hostLog("%s: '%s' is damaged (line %d: %s)", owner, path.c_str(), error.line, error.text);
            break;
        }
        case host::DataFileRead::NotRegular:
        case host::DataFileRead::Failed:
            host::hostLog("%s: '%s' cannot be read", owner, path.c_str());
            text.clear();
            break;
    }
    host::keepDamagedCopy(path);
    json_t* recovered = salvage ? salvage(text) : nullptr;
    if (recovered != nullptr && !json_is_object(recovered)) {
        json_decref(recovered);
        recovered = nullptr;
    }
    if (recovered == nullptr) {
        host::hostLog("%s: nothing could be recovered from '%s'", owner, path.c_str());
        return nullptr;
    }
    if (saveJsonDataFile(path, owner, recovered)) {
        host::hostLog("%s: '%s' now holds what could be recovered from it", owner, path.c_str());
    }
    return recovered;
}

bool saveJsonDataFile(const std::string& path, const char* owner, json_t* root) {
    char* text = json_dumps(root, JSON_INDENT(2) | JSON_PRESERVE_ORDER);
    if (text == nullptr) {
        host::hostLog("%s: cannot write '%s': its contents cannot be written as JSON", owner, path.c_str());
        return false;
    }
    const std::string contents = std::string(text) + "\n";
    std::free(text);
    if (!host::writeFileAtomically(path, contents.data(), contents.size())) {
        host::hostLog("%s: cannot write '%s'", owner, path.c_str());
        return false;
    }
    return true;
}

json_t* salvageJsonList(const std::string& text, const char* number, const char* list, const char* itemKey) {
    json_t* root = json_object();
    if (json_t* value = salvageJsonNumber(text, number)) {
        json_object_set_new(root, number, value);
    }
    json_t* items = json_array();
    for (json_t* item : salvageJsonObjects(text, itemKey)) {
        json_array_append_new(items, item);
    }
    json_object_set_new(root, list, items);
    return root;
}

}  // namespace engine

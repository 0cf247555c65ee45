// Reading game scripts: words, numbers and double-quoted texts with \" and \\ escapes.
#include "GameScript.h"

#include <climits>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <initializer_list>
#include <sstream>

namespace engine {
namespace {

// One token of a line; quoted tells a "..." text from a bare word.
struct Token {
    std::string text;
    bool quoted = false;
};

// Splits a line into tokens, dropping a '#' comment outside quotes. False with a reason when a
// quote is not closed or an escape is unknown.
bool tokenize(const std::string& line, std::vector<Token>& tokens, std::string& source, std::string& why) {
    // end marks where a comment starts. With no comment it stays at the line's length, so source
    // keeps the whole line.
    size_t i = 0;
    size_t end = line.size();
    // Blanks are only space, tab and carriage return. Any other control character becomes part of
    // a token.
    while (i < line.size()) {
        const char c = line[i];
        if (c == ' ' || c == '\t' || c == '\r') {
            ++i;
            continue;
        }
        // A '#' starts a comment only where a token would begin. Inside a bare word it stays part
        // of the word, because the bare-word loop below stops only at blanks.
        if (c == '#') {
            end = i;
            break;
        }
        Token token;
        if (c == '"') {
            token.quoted = true;
            ++i;
            bool closed = false;
            while (i < line.size()) {
                // i moves past each character as it is read, so after the closing quote it points
                // just past the token.
                const char d = line[i++];
                if (d == '"') {
                    closed = true;
                    break;
                }
                // A backslash must be followed by '"' or '\\'. That character is kept and the
                // backslash dropped, so "a\"b" yields a"b. A backslash at the very end of the line
                // fails as an unknown escape.
                if (d == '\\') {
                    if (i >= line.size() || (line[i] != '"' && line[i] != '\\')) {
                        why = "unknown escape in a quoted text (only \\\" and \\\\)";
                        return false;
                    }
                    token.text.push_back(line[i++]);
                    continue;
                }
                token.text.push_back(d);
            }
            if (!closed) {
                why = "the quoted text is not closed";
                return false;
            }
        } else {
            // A bare word runs to the next blank, so a quote inside it is a plain character.
            while (i < line.size() && line[i] != ' ' && line[i] != '\t' && line[i] != '\r') {
                token.text.push_back(line[i++]);
            }
        }
        tokens.push_back(token);
    }
    // source is the line before any comment, with trailing blanks trimmed and leading blanks kept.
    // For example, "tap 1 2  # go" gives "tap 1 2", the form error reports quote.
    source = line.substr(0, end);
    while (!source.empty() && (source.back() == ' ' || source.back() == '\t' || source.back() == '\r')) {
        source.pop_back();
    }
    return true;
}

// strtod must use up the whole token and give a finite value. "1.5" passes and "1.5s" stops at 's'
// and fails. "inf" and "nan" parse but fail isfinite. A quoted text is never a number.
bool parseNumber(const Token& token, double& out) {
    if (token.quoted || token.text.empty()) {
        return false;
    }
    char* end = nullptr;
    out = std::strtod(token.text.c_str(), &end);
    return end != nullptr && *end == '\0' && std::isfinite(out);
}

// Bounds of a script's numbers, so that no count of frames or clock value they make can overflow.
// A command that draws frames runs at most a day of them (5,184,000 at 60 a second).
constexpr double kMaxDrawSeconds = 86400;
// The clock jumps at most ten years, as a player who comes back after years.
constexpr double kMaxJumpSeconds = 315360000;
// Points lie within this many design points of the origin; a tilt is at most this many g.
constexpr double kMaxPoint = 100000;
constexpr double kMaxTilt = 100;

// Both bounds are inclusive. The numbers checked here come from parseNumber and are finite.
bool within(double value, double low, double high) {
    return value >= low && value <= high;
}

// Digits only, with no sign and at most nine of them, so the value is at most 999,999,999 and atoi
// cannot overflow an int. "-1" fails, so a script cannot write the -1 that means "at least one".
bool parseCount(const Token& token, int& out) {
    if (token.quoted || token.text.empty() || token.text.find_first_not_of("0123456789") != std::string::npos ||
        token.text.size() > 9) {
        return false;
    }
    out = std::atoi(token.text.c_str());
    return true;
}

// A whole number with an optional sign, within the range of an int.
bool parseInteger(const Token& token, long long& out) {
    // At most eleven characters: a sign and ten digits. That fits strtoll without overflow, and
    // the range check then rejects ten-digit values past an int. 2147483648 fails, while
    // -2147483648 (eleven characters) passes.
    if (token.quoted || token.text.empty() || token.text.size() > 11) {
        return false;
    }
    // digits is the index of the first digit. A lone "+" or "-" leaves no digits and fails.
    const size_t digits = token.text[0] == '-' || token.text[0] == '+' ? 1 : 0;
    if (digits == token.text.size() || token.text.find_first_not_of("0123456789", digits) != std::string::npos) {
        return false;
    }
    out = std::strtoll(token.text.c_str(), nullptr, 10);
    return out >= INT_MIN && out <= INT_MAX;
}

// A screenshot name becomes a file name: letters, digits, '-', '_' and '.' only, not starting
// with '.', so it cannot leave the screenshots folder.
bool isSafeName(const std::string& name) {
    // Empty names and names over 100 characters fail. With no '/' allowed and no leading '.', both
    // "../x" and ".hidden" are refused.
    if (name.empty() || name[0] == '.' || name.size() > 100) {
        return false;
    }
    for (const char c : name) {
        const bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' ||
                        c == '_' || c == '.';
        if (!ok) {
            return false;
        }
    }
    return true;
}

}  // namespace

bool GameScript::load(const std::string& path) {
    // Binary mode keeps the bytes as they are. A '\r' before each newline is later skipped by the
    // tokenizer as a blank.
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        m_commands.clear();
        m_error = "0: cannot read the script '" + path + "'";
        return false;
    }
    std::ostringstream text;
    // The whole file is read at once; parse then splits it into lines.
    text << in.rdbuf();
    return parse(text.str());
}

bool GameScript::takesScreenshots() const {
    // A linear scan of the parsed commands. After a failed parse the list is empty, so the answer
    // is false.
    for (const ScriptCommand& command : m_commands) {
        if (command.kind == ScriptCommand::Kind::Screenshot) {
            return true;
        }
    }
    return false;
}

bool GameScript::parse(const std::string& text) {
    using Kind = ScriptCommand::Kind;
    // Clearing first means a failed or empty parse keeps no commands from an earlier script.
    m_commands.clear();
    m_error.clear();
    std::istringstream in(text);
    std::string line;
    // number counts every line read, blank and comment lines included, so it matches the file's
    // line numbers.
    int number = 0;
    // getline splits at '\n'. A last line without a newline is still read.
    while (std::getline(in, line)) {
        ++number;
        std::vector<Token> tokens;
        ScriptCommand command;
        command.line = number;
        std::string why;
        // Each failure records the error and drops every command kept so far, so nothing of a
        // malformed script can run.
        auto fail = [&](const std::string& reason) {
            m_error = std::to_string(number) + ": " + reason;
            m_commands.clear();
            return false;
        };
        if (!tokenize(line, tokens, command.source, why)) {
            return fail(why);
        }
        if (tokens.empty()) {
            continue;
        }
        // A quoted first token gives an empty name. It matches no command and ends at the
        // unknown-command error, which shows its text.
        const std::string name = tokens[0].quoted ? std::string() : tokens[0].text;
        // argc counts the arguments after the command name.
        const size_t argc = tokens.size() - 1;
        auto arg = [&](size_t i) -> const Token& { return tokens[i + 1]; };
        // Reads n numbers, starting at argument first, into the matching pointers. The first token
        // that is not a number stops it with false.
        auto numbers = [&](size_t first, size_t n, double* out[]) {
            for (size_t i = 0; i < n; ++i) {
                if (!parseNumber(arg(first + i), *out[i])) {
                    return false;
                }
            }
            return true;
        };
        auto usage = [&](const char* form) { return fail("expected '" + std::string(form) + "'"); };
        // The bound is printed with no decimals, so 86400 reads "SECONDS from 0 to 86400".
        auto range = [&](const char* form, double high) {
            char bound[32];
            std::snprintf(bound, sizeof bound, "%.0f", high);
            return fail("expected '" + std::string(form) + "' with SECONDS from 0 to " + bound);
        };
        // Every point of the command within reach of the scene.
        auto points = [&](std::initializer_list<double> values) {
            for (const double v : values) {
                if (!within(v, -kMaxPoint, kMaxPoint)) {
                    return false;
                }
            }
            return true;
        };

        struct Simple {
            const char* name;
            Kind kind;
        };
        // Commands that take no arguments; giving one any argument is a usage error.
        static const Simple simple[] = {
            {"background", Kind::Background},
            {"foreground", Kind::Foreground},
            {"resign", Kind::Resign},
            {"activate", Kind::Activate},
            {"memory-warning", Kind::MemoryWarning},
            {"quit", Kind::Quit},
            {"back", Kind::Back},
            {"close-window", Kind::CloseWindow},
        };
        bool isSimple = false;
        // The loop does not stop at a match. The names all differ, so at most one entry matches.
        for (const Simple& s : simple) {
            if (name == s.name) {
                if (argc != 0) {
                    return usage(s.name);
                }
                command.kind = s.kind;
                isSimple = true;
            }
        }
        if (isSimple) {
            // nothing more to read
        } else if (name == "frames") {
            command.kind = Kind::Frames;
            if (argc != 1 || !parseCount(arg(0), command.count)) {
                return usage("frames N");
            }
        } else if (name == "wait" || name == "jump") {
            command.kind = name == "wait" ? Kind::Wait : Kind::Jump;
            const char* form = name == "wait" ? "wait SECONDS" : "jump SECONDS";
            if (argc != 1 || !parseNumber(arg(0), command.seconds)) {
                return usage(form);
            }
            // wait is bounded by a day of drawing, jump by ten years of clock. Negative values
            // fail either way.
            if (!within(command.seconds, 0, name == "wait" ? kMaxDrawSeconds : kMaxJumpSeconds)) {
                return range(form, name == "wait" ? kMaxDrawSeconds : kMaxJumpSeconds);
            }
        } else if (name == "tap") {
            command.kind = Kind::Tap;
            double* out[] = {&command.x, &command.y};
            if (argc != 2 || !numbers(0, 2, out) || !points({command.x, command.y})) {
                return usage("tap X Y");
            }
        } else if (name == "click") {
            command.kind = Kind::Click;
            double* out[] = {&command.x, &command.y};
            if (argc != 2 || !numbers(0, 2, out) || !points({command.x, command.y})) {
                return usage("click X Y");
            }
        } else if (name == "swipe" || name == "drag") {
            command.kind = name == "swipe" ? Kind::Swipe : Kind::Drag;
            // The default of 0.2 s holds when only four numbers are given; a fifth number
            // overwrites it through out[4].
            command.seconds = 0.2;
            double* out[] = {&command.x, &command.y, &command.x2, &command.y2, &command.seconds};
            const char* form = name == "swipe" ? "swipe X1 Y1 X2 Y2 [SECONDS]" : "drag X1 Y1 X2 Y2 [SECONDS]";
            // numbers reads argc values, so the fifth pointer is only written when SECONDS is
            // given. A negative duration is a usage error, while one over a day is a range error.
            if ((argc != 4 && argc != 5) || !numbers(0, argc, out) || command.seconds < 0 ||
                !points({command.x, command.y, command.x2, command.y2})) {
                return usage(form);
            }
            if (command.seconds > kMaxDrawSeconds) {
                return range(form, kMaxDrawSeconds);
            }
        } else if (name == "touch") {
            command.kind = Kind::Touch;
            double* out[] = {&command.x, &command.y};
            // The action word must be bare, so a quoted "down" is refused.
            if (argc != 3 || arg(0).quoted || (arg(0).text != "down" && arg(0).text != "move" && arg(0).text != "up") ||
                !numbers(1, 2, out) || !points({command.x, command.y})) {
                return usage("touch down|move|up X Y");
            }
            command.word = arg(0).text;
        } else if (name == "open-url") {
            command.kind = Kind::OpenUrl;
            if (argc != 1) {
                return usage("open-url URL");
            }
            // The URL may be bare or quoted. It is stored as written, with no check of its form.
            command.text = arg(0).text;
        } else if (name == "alert") {
            command.kind = Kind::Alert;
            // The button index is a plain count, so it cannot be negative.
            if (argc != 1 || !parseCount(arg(0), command.count)) {
                return usage("alert BUTTON-INDEX");
            }
        } else if (name == "store") {
            command.kind = Kind::Store;
            if (argc != 1 || arg(0).quoted ||
                (arg(0).text != "approve" && arg(0).text != "cancel" && arg(0).text != "fail")) {
                return usage("store approve|cancel|fail");
            }
            command.word = arg(0).text;
        } else if (name == "tilt") {
            command.kind = Kind::Tilt;
            double* out[] = {&command.x, &command.y, &command.seconds};
            // The third number is z, kept in the seconds field. Each axis must lie within plus or
            // minus 100 g.
            if (argc != 3 || !numbers(0, 3, out) || !within(command.x, -kMaxTilt, kMaxTilt) ||
                !within(command.y, -kMaxTilt, kMaxTilt) || !within(command.seconds, -kMaxTilt, kMaxTilt)) {
                return usage("tilt X Y Z");
            }
        } else if (name == "text") {
            command.kind = Kind::Text;
            if (argc != 1 || !arg(0).quoted) {
                return usage("text \"...\"");
            }
            command.text = arg(0).text;
        } else if (name == "screenshot") {
            command.kind = Kind::Screenshot;
            // A quoted or bare name is accepted alike, as long as its characters pass.
            if (argc != 1 || !isSafeName(arg(0).text)) {
                return usage("screenshot NAME (letters, digits, '-', '_', '.')");
            }
            command.text = arg(0).text;
        } else if (name == "expect") {
            if (argc >= 1 && !arg(0).quoted && (arg(0).text == "log" || arg(0).text == "journal")) {
                command.kind = arg(0).text == "log" ? Kind::ExpectLog : Kind::ExpectJournal;
                // COUNT is optional. Without it, count stays -1, which means at least once.
                if ((argc != 2 && argc != 3) || !arg(1).quoted || (argc == 3 && !parseCount(arg(2), command.count))) {
                    return usage(command.kind == Kind::ExpectLog ? "expect log \"TEXT\" [COUNT]"
                                                                 : "expect journal \"TEXT\" [COUNT]");
                }
                command.text = arg(1).text;
            } else if (argc >= 1 && !arg(0).quoted && arg(0).text == "value") {
                command.kind = Kind::ExpectValue;
                // Only the key must be non-empty. VALUE is kept as text and later compared as
                // text.
                if (argc != 3 || arg(1).text.empty()) {
                    return usage("expect value KEY VALUE");
                }
                command.word = arg(1).text;
                command.text = arg(2).text;
            } else if (argc >= 1 && !arg(0).quoted && arg(0).text == "node") {
                // expect node "CLASS" [COUNT] [z Z]
                command.kind = Kind::ExpectNode;
                // next points at the argument after the class. With expect node "CCSprite" 2 z -1,
                // the 2 is the count and z -1 follows. With expect node "CCSprite" z 3, the count
                // is skipped and stays -1.
                size_t next = 2;
                bool ok = argc >= 2 && arg(1).quoted && !arg(1).text.empty();
                if (ok && next < argc && !(arg(next).text == "z" && !arg(next).quoted)) {
                    ok = parseCount(arg(next), command.count);
                    ++next;
                }
                if (ok && next < argc) {
                    long long z = 0;
                    // After the optional count, only exactly two tokens may remain: a bare z and a
                    // whole number. Anything else fails.
                    ok = next + 2 == argc && !arg(next).quoted && arg(next).text == "z" &&
                         parseInteger(arg(next + 1), z);
                    command.hasZ = true;
                    command.z = static_cast<int>(z);
                }
                if (!ok) {
                    return usage("expect node \"CLASS\" [COUNT] [z Z]");
                }
                command.text = arg(1).text;
            } else if (argc >= 1 && !arg(0).quoted && arg(0).text == "text") {
                command.kind = Kind::ExpectText;
                // The text must not be empty here, unlike expect log and expect journal.
                if ((argc != 2 && argc != 3) || !arg(1).quoted || arg(1).text.empty() ||
                    (argc == 3 && !parseCount(arg(2), command.count))) {
                    return usage("expect text \"TEXT\" [COUNT]");
                }
                command.text = arg(1).text;
            } else if (argc >= 1 && !arg(0).quoted && arg(0).text == "music") {
                command.kind = Kind::ExpectMusic;
                if (argc != 2 || arg(1).quoted || (arg(1).text != "playing" && arg(1).text != "silent")) {
                    return usage("expect music playing|silent");
                }
                command.word = arg(1).text;
            } else if (argc >= 1 && !arg(0).quoted && arg(0).text == "ended") {
                command.kind = Kind::ExpectEnded;
                // By default the game gets one second to end; 0 is allowed and still draws one
                // frame.
                command.seconds = 1.0;
                if (argc > 2 || (argc == 2 && (!parseNumber(arg(1), command.seconds) || command.seconds < 0))) {
                    return usage("expect ended [SECONDS]");
                }
                if (command.seconds > kMaxDrawSeconds) {
                    return range("expect ended [SECONDS]", kMaxDrawSeconds);
                }
            } else {
                return usage("expect log|journal|value|node|text|music|ended ...");
            }
        } else if (name == "await") {
            // await log "TEXT" [SECONDS] / await node "CLASS" [SECONDS]: frames until it happens.
            const bool known = argc >= 1 && !arg(0).quoted && (arg(0).text == "log" || arg(0).text == "node");
            const bool isLog = known && arg(0).text == "log";
            // kind is set before the checks. When the first word is unknown, the usage error
            // returns before kind matters.
            command.kind = isLog ? Kind::AwaitLog : Kind::AwaitNode;
            command.seconds = 10.0;
            // Here SECONDS must be above 0, not merely non-negative as for swipe and expect ended.
            if (!known || (argc != 2 && argc != 3) || !arg(1).quoted || arg(1).text.empty() ||
                (argc == 3 && (!parseNumber(arg(2), command.seconds) || command.seconds <= 0))) {
                return usage(!known  ? "await log|node ..."
                             : isLog ? "await log \"TEXT\" [SECONDS]"
                                     : "await node \"CLASS\" [SECONDS]");
            }
            if (command.seconds > kMaxDrawSeconds) {
                return range(isLog ? "await log \"TEXT\" [SECONDS]" : "await node \"CLASS\" [SECONDS]",
                             kMaxDrawSeconds);
            }
            command.text = arg(1).text;
        } else if (name == "set") {
            // set value KEY VALUE: the user defaults hold whole numbers and booleans only.
            command.kind = Kind::SetValue;
            if (argc != 3 || arg(0).quoted || arg(0).text != "value" || arg(1).text.empty()) {
                return usage("set value KEY VALUE");
            }
            command.word = arg(1).text;
            command.text = arg(2).text;
            // Only bare true and false are booleans. A quoted "true" goes on to parseInteger and
            // fails there.
            if (!arg(2).quoted && (arg(2).text == "true" || arg(2).text == "false")) {
                command.isBool = true;
                command.integer = arg(2).text == "true" ? 1 : 0;
            } else if (!parseInteger(arg(2), command.integer)) {
                return fail(
                    "expected 'set value KEY VALUE' with a whole number or true/false (the stored values "
                    "hold nothing else)");
            }
        } else {
            return fail("unknown command '" + tokens[0].text + "'");
        }
        // A command is kept only once its whole line has checked out.
        m_commands.push_back(command);
    }
    // A text of only blank or comment lines parses as true with no commands.
    return true;
}

}  // namespace engine

// A script that drives a run of the game program: one command a line, '#' starts a comment.
// Reading checks every line first, so a malformed script runs nothing.
#pragma once

#include <string>
#include <vector>

namespace engine {

struct ScriptCommand {
    enum class Kind {
        Frames,  // count
        Wait,    // seconds
        Jump,    // seconds
        Tap,     // x, y
        Swipe,   // x, y, x2, y2, seconds
        Touch,   // word (down, move, up), x, y
        Background,
        Foreground,
        Resign,
        Activate,
        MemoryWarning,
        OpenUrl,        // text
        Alert,          // count (button index)
        Store,          // word (approve, cancel, fail)
        Tilt,           // x, y, seconds (= z)
        Text,           // text
        Screenshot,     // text (name)
        ExpectLog,      // text, count (-1: at least once)
        ExpectJournal,  // text, count
        ExpectValue,    // word (key), text (value)
        SetValue,       // word (key), text (value as written), integer (the value; 0/1 for a boolean)
        Back,
        Click,  // x, y
        Drag,   // x, y, x2, y2, seconds
        CloseWindow,
        ExpectNode,   // text (class name), count (-1: at least one), hasZ and z
        ExpectText,   // text, count (-1: at least one)
        ExpectMusic,  // word (playing, silent)
        ExpectEnded,  // seconds (how long the game may take to end)
        AwaitLog,     // text, seconds (the longest it may take)
        AwaitNode,    // text (class name), seconds (the longest it may take)
        Quit,
    };
    Kind kind = Kind::Quit;
    int line = 0;        // 1-based line number in the file
    std::string source;  // the line as written, without the comment
    int count = -1;
    double x = 0, y = 0, x2 = 0, y2 = 0, seconds = 0;
    std::string word;
    std::string text;
    long long integer = 0;
    bool isBool = false;  // SetValue: the value is true or false
    bool hasZ = false;    // ExpectNode: only nodes at this z order count
    int z = 0;
};

class GameScript {
public:
    // Parses the whole text; false with error() "<line>: <what is wrong>" on the first bad line.
    bool parse(const std::string& text);
    // Reads and parses a file; a file that cannot be read is an error too.
    bool load(const std::string& path);

    const std::vector<ScriptCommand>& commands() const { return m_commands; }
    const std::string& error() const { return m_error; }
    // Whether some command writes a screenshot (the run then needs a screenshots folder).
    bool takesScreenshots() const;

private:
    std::vector<ScriptCommand> m_commands;
    std::string m_error;
};

}  // namespace engine

// Runs a game script against the running program: frames and time, touches, life-cycle events,
// service answers, screenshots and expectations on the log, the services journal and the stored
// values. The first failure stops the run with the line number and what was seen.
#pragma once

#include "GameScript.h"

#include <map>
#include <mutex>
#include <string>
#include <vector>

namespace engine {

class GameProgram;

class ScriptRunner {
public:
    ScriptRunner(GameProgram& program, const GameScript& script, std::string scriptName, std::string screenshots);
    ~ScriptRunner();

    // Runs every command; returns the exit status (0, or 1 after a failure, reported on stderr).
    // Then logs how often each file of the data folder was written while the script ran
    // ("script: data files written: UserDefaults.plist 2, ..." or "... none"), counted as the
    // program writes them, so a test can tell one write from a hundred.
    int run();

    // The log lines the run has seen (messages of the engine log, without prefix).
    const std::vector<std::string>& logLines() const { return m_log; }

private:
    // Runs one command; false with m_failure set when it failed.
    bool execute(const ScriptCommand& command);
    bool frames(int count);
    bool expectLog(const ScriptCommand& command);
    bool expectJournal(const ScriptCommand& command);
    bool expectValue(const ScriptCommand& command);
    bool expectNode(const ScriptCommand& command);
    bool expectText(const ScriptCommand& command);
    bool expectMusic(const ScriptCommand& command);
    bool expectEnded(const ScriptCommand& command);
    bool awaitLog(const ScriptCommand& command);
    bool awaitNode(const ScriptCommand& command);
    // Frames until `happened` holds (checked before each frame), for at most command.seconds of
    // the clock; says on standard output how many frames it took.
    template <typename Happened>
    bool awaitFrames(const ScriptCommand& command, const Happened& happened, const std::string& what);
    bool setValue(const ScriptCommand& command);
    void reportWrites();

    GameProgram& m_program;
    const GameScript& m_script;
    std::string m_scriptName;
    std::string m_screenshots;  // folder, ends with '/'
    std::vector<std::string> m_log;
    std::string m_failure;
    bool m_quit = false;
    std::mutex m_writesMutex;             // the writes' observer may run on another thread
    std::map<std::string, int> m_writes;  // of each file of the data folder, by name
};

}  // namespace engine

// A bot player for long unattended runs of the whole game: it plays through the screens as a
// player does (title, map, level detail, board, every dialog), with touches through the GL view,
// on the virtual clock, and mixes in random life-cycle events. It counts what a soak must watch:
// frames, live engine objects, peak memory and the log lines that report a failure.
#pragma once

#include "GameProgram.h"
#include "LifeCycleSchedule.h"

#include <cstdint>
#include <cstdio>
#include <map>
#include <random>
#include <string>
#include <vector>

namespace engine {
class CCNode;
}
class DialogLayer;
class GameScene;
class LevelLayer;
class MainScene;

class SoakPlayer {
public:
    struct Options {
        double minutes = 60;             // virtual time of the run, jumps in the background included
        uint32_t seed = 1;               // the bot's own choices (the game has its --seed)
        double eventEverySeconds = 40;   // mean virtual seconds of play between two life-cycle events
        std::string tracePath;           // empty: no trace; else the bot's actions as script lines
    };

    struct Figures {
        int framesDrawn = 0;
        double virtualSeconds = 0;
        double playSeconds = 0;  // the virtual time less the life-cycle events' own (background stays, resigns)
        unsigned int objectsAtStart = 0;  // live engine objects on the title screen
        unsigned int objectsAtEnd = 0;    // live engine objects on the title screen again
        // Live engine objects on the level map after a memory warning, at most every five
        // virtual minutes: a count that climbs from sample to sample is a leak.
        std::vector<unsigned int> mapSamples;
        long peakResidentKiB = 0;
        int levelsStarted = 0;
        int wins = 0;
        int losses = 0;
        int movesPlayed = 0;
        int highestLevel = 0;
        int purchases = 0;
        std::map<std::string, int> lifeCycleEvents;
        std::map<std::string, int> errorLines;  // failure lines of the log, with their counts
        int absentDeviceLines = 0;              // lines that said no sound device could be opened (no failure)
    };

    explicit SoakPlayer(Options options);
    ~SoakPlayer();

    // The driver of the game program: plays until the virtual time is nearly spent, returns to the
    // title screen for its last seconds and measures there. Returns 0, or 1 when the game ended
    // before the time was up.
    int run(engine::GameProgram& program);

    const Figures& figures() const { return m_figures; }
    // Whether a log line reports a failure (see the .cpp for the markers).
    static bool isErrorLine(const std::string& line);
    // The figures as the report prints them, in lines of at most 80 columns (but for the failure
    // lines of the log, printed whole).
    static void printReport(const Figures& figures, std::FILE* out);

private:
    // One decision on the screen as it stands; false when the game has ended.
    bool step();
    bool onDialog(DialogLayer* dialog);
    bool onBoard(GameScene* scene);
    bool onLevelMap(LevelLayer* map);
    bool onTitle(MainScene* title);
    bool lifeCycleEvent();
    // Back to the title screen, staying there until virtual time `end` (at least a moment).
    bool goToTitle(double end);

    bool frames(int count);
    bool wait(double seconds);
    // A wait of the play, which ends at the play's end at the latest.
    bool waitInPlay(double seconds);
    bool tapNode(engine::CCNode* node, const char* what);
    bool tap(float x, float y, const char* what);
    bool swipe(float x1, float y1, float x2, float y2);
    void trace(const std::string& line);
    void takeLogLines();
    double now() const;

    Options m_options;
    Figures m_figures;
    engine::GameProgram* m_program = nullptr;  // weak: the running program
    std::mt19937 m_random;
    LifeCycleSchedule m_events;  // draws from m_random
    std::FILE* m_trace = nullptr;
    int m_framesSinceTrace = 0;
    size_t m_logSeen = 0;
    double m_nextSample = 0;
    double m_playEnd = 0;                 // virtual time at which the bot stops playing
    GameScene* m_lastBoard = nullptr;     // weak: only compared, to count levels started
    DialogLayer* m_lastDialog = nullptr;  // weak: only compared, to count turns on one dialog
    int m_dialogVisits = 0;
};

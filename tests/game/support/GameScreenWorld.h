// A clean engine world for the game's screens: the engine world of every GL test, the game's
// bundle on the search path the game uses, a fresh in-memory player state, the game's log and the
// platform's bridge requests recorded, and touches fed through the GL view in design points.
#pragma once

#include "EngineWorld.h"
#include "GameLog.h"
#include "HostObject.h"
#include "MemoryUserDefaults.h"

#include <string>
#include <vector>

namespace engine {
class CCNode;
class CCScene;
}  // namespace engine

namespace game_test {

// Records every game log line.
class RecordingGameLog : public GameLog {
public:
    void write(const std::string& message) override { lines.push_back(message); }
    bool contains(const std::string& text) const;
    // Index of the first line containing text at or after `from`, or -1.
    int find(const std::string& text, int from = 0) const;
    int count(const std::string& text) const;
    std::string joined() const;
    std::vector<std::string> lines;
};

// The platform side of the bridge: records each request as "name params-json".
class RecordingReceiver : public engine::host::HostObject {
public:
    RecordingReceiver();
    std::vector<std::string> requests;
    // Requests whose name is `name`, with their parameters as compact sorted JSON.
    std::vector<std::string> named(const std::string& name) const;
};

class GameScreenWorld : public engine::test::EngineWorld {
protected:
    void SetUp() override;
    void TearDown() override;

    // Makes the screen `visibleHeight` design points tall at the game's 320-point width (the
    // frame is 640 pixels wide).
    void setVisibleHeight(float visibleHeight);

    // A one-finger touch in design points (origin at the bottom left).
    void touchBegin(float x, float y);
    void touchMove(float x, float y);
    void touchEnd(float x, float y);
    void touchCancel(float x, float y);
    // Begin at (x, y), one move and the end at (x + dx, y + dy).
    void swipe(float x, float y, float dx, float dy);

    // Runs the scene and one frame.
    void show(engine::CCScene* scene);

    MemoryUserDefaults store;
    RecordingGameLog log;
    RecordingReceiver receiver;

private:
    void touch(int phase, float x, float y);
};

// The first node of the tree below `root` (root included) of type T, or null.
template <typename T>
T* findNode(engine::CCNode* root);

}  // namespace game_test

#include "GameScreenWorld.inl"

// The world of the dialog tests: a clean engine world over the game's real bundle, the game state
// over a store of the test's own, a private services journal, and touches sent through the GL
// view the way the platform sends them.
#pragma once

#include "EngineWorld.h"
#include "MemoryUserDefaults.h"
#include "TestFiles.h"

#include <string>
#include <vector>

namespace engine {
class CCNode;
class CCScene;
}  // namespace engine

namespace engine::test {

class DialogWorld : public EngineWorld {
protected:
    void SetUp() override;
    void TearDown() override;

    // A running scene holding `screen` (a plain layer when null); frames run until it is entered.
    CCScene* showScene(CCNode* screen = nullptr);

    // A whole tap (began and ended) at a point in design coordinates, through the GL view.
    void tap(float x, float y);
    void touchBegin(float x, float y);
    void touchMove(float x, float y);
    void touchEnd(float x, float y);
    // A tap at the centre of a node, in design coordinates.
    void tapNode(CCNode* node);
    // Runs frames for a number of seconds of the virtual clock.
    void runSeconds(float seconds);

    // The analytics events in the journal as "eventId key=value".
    std::vector<std::string> analyticsEvents();

    MemoryUserDefaults store;
    TemporaryDirectory dir;

private:
    void touch(void (CCEGLViewProtocol::*entry)(int, int[], float[], float[]), float x, float y);
};

}  // namespace engine::test

// A board screen on the real driver: the built bundle, a fresh stored state, a seeded random
// source, an analytics journal and the virtual clock. Touches go in through the GL view in window
// pixels, as the platform delivers them.
#pragma once

#include "CCGeometry.h"
#include "EngineWorld.h"
#include "GameAnalyticsRecorder.h"
#include "HostRandom.h"
#include "LogCapture.h"
#include "MemoryUserDefaults.h"
#include "screens/GameScene.h"

#include <sstream>
#include <string>

class BoardPiece;
class Candy;

class BoardScreenTest : public engine::test::EngineWorld {
protected:
    void SetUp() override;
    void TearDown() override;

    // The window height in points for the next screen (the width stays 320).
    void setHeight(float height);
    // Selects the level, runs the board screen in a new scene and, with `intro`, plays the opening
    // until the board takes moves.
    GameScene* open(int level, bool intro = true);
    // Frames of 1/60 s until `seconds` have passed; drawn only when drawFrames is set (pixels and
    // screenshots), otherwise only updated, which is much faster.
    void advance(float seconds);
    // Frames until the board is at rest (the rules' own view), at most maxSeconds.
    bool settle(float maxSeconds = 60);

    // Touches in screen points (GL orientation), sent through the GL view in window pixels.
    void touchDown(const engine::CCPoint& point);
    void touchMove(const engine::CCPoint& point);
    void touchUp(const engine::CCPoint& point);
    // A swipe of (dx, dy) points that starts on the centre of a cell.
    void swipe(int x, int y, float dx, float dy);
    // The centre of a cell on screen.
    engine::CCPoint cellOnScreen(int x, int y) const;

    // Types of the board's cells, column by column (0 for an empty cell).
    std::string boardTypes() const;
    // The name of the stand-in dialog at that z order, or "".
    std::string dialogAt(int zOrder) const;

    engine::test::LogCapture log;
    MemoryUserDefaults store;
    engine::host::SeededRandom random{20261214};
    std::ostringstream journal;
    GameAnalyticsRecorder analytics{&journal};
    GameScene* scene = nullptr;
    float height = 480;
    bool drawFrames = false;
};

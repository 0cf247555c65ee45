// A board screen on the real driver, in the dialog tests' world (the built bundle, a fresh stored
// state, the services journal, the analytics plug-in, the virtual clock), with a seeded random
// source. Touches go in through the GL view in window pixels, as the platform delivers them.
#pragma once

#include "CCGeometry.h"
#include "DialogWorld.h"
#include "HostRandom.h"
#include "LogCapture.h"
#include "screens/GameScene.h"

#include <string>

class BoardPiece;
class Candy;

class BoardScreenTest : public engine::test::DialogWorld {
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
    // From now on advance() draws its frames, timed from now (the opening before it is only
    // updated: no check looks at its frames).
    void startDrawing();
    // Frames until the board is at rest (the rules' own view), at most maxSeconds.
    bool settle(float maxSeconds = 60);

    // Touches in screen points (GL orientation), sent through the GL view in window pixels.
    void fingerDown(const engine::CCPoint& point);
    void fingerMove(const engine::CCPoint& point);
    void fingerUp(const engine::CCPoint& point);
    // A swipe of (dx, dy) points that starts on the centre of a cell.
    void swipe(int x, int y, float dx, float dy);
    // The centre of a cell on screen.
    engine::CCPoint cellOnScreen(int x, int y) const;

    // Types of the board's cells, column by column (0 for an empty cell).
    std::string boardTypes() const;
    // The board's child of type T at that z order, or null.
    template <class T>
    T* childAt(int zOrder) const {
        engine::CCArray* children = scene->getChildren();
        for (unsigned int i = 0; children && i < children->count(); ++i) {
            auto* child = static_cast<engine::CCNode*>(children->objectAtIndex(i));
            if (child->getZOrder() == zOrder) {
                if (auto* found = dynamic_cast<T*>(child)) return found;
            }
        }
        return nullptr;
    }
    // Whether the game-analytics records hold a line with the text.
    bool recorded(const std::string& text);

    engine::test::LogCapture log;
    engine::host::SeededRandom random{20261214};
    GameScene* scene = nullptr;
    float height = 480;
    bool drawFrames = false;
};

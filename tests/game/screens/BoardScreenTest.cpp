// The board-screen fixture.
#include "BoardScreenTest.h"

#include "BoardModel.h"
#include "CCArray.h"
#include "CCPoolManager.h"
#include "CCScene.h"
#include "CCScheduler.h"
#include "CCString.h"
#include "GameData.h"

#include <cmath>

using namespace engine;

void BoardScreenTest::SetUp() {
    DialogWorld::SetUp();
    // The projection follows the design the world has just set.
    director->setGLDefaultValues();
    // The stages are loaded before any test opens a level.
    loadStages();
    // No level guide unless a test asks for one.
    store.setIntegerForKey("gl", 1000);
    // The seeded source makes the boards reproducible. TearDown resets it to null because `random`
    // is a member that ends with the fixture.
    host::setRandom(&random);
}

void BoardScreenTest::TearDown() {
    // This pointer does not own the scene, and the world's teardown will tear that scene down.
    scene = nullptr;
    // The view outlives the director: the next world must find the standard design.
    view->setFrameSize(640, 960);
    view->setDesignResolutionSize(320, 480, kResolutionFixedWidth);
    // This runs before the world's teardown, so the host never keeps the address of the fixture's
    // random source.
    host::setRandom(nullptr);
    DialogWorld::TearDown();
}

bool BoardScreenTest::recorded(const std::string& text) {
    // Matches a substring of any line. An empty text matches as soon as there is at least one
    // line.
    for (const std::string& line : gameAnalytics()) {
        if (line.find(text) != std::string::npos) return true;
    }
    return false;
}

void BoardScreenTest::setHeight(float h) {
    height = h;
    // The window is 2 pixels per point, so a height of 568 gives a 640 × 1136 frame. With a fixed
    // width, the design then shows `h` points of height. send() uses the stored height to flip y.
    view->setFrameSize(640, 2 * h);
    view->setDesignResolutionSize(320, 480, kResolutionFixedWidth);
    director->setGLDefaultValues();
}

GameScene* BoardScreenTest::open(int level, bool intro) {
    GameData::sharedGameData()->setLevel(level);
    CCScene* holder = GameScene::scene();
    CCArray* children = holder->getChildren();
    // The holder scene wraps the board screen as its first child; with no children, or with
    // another type, `scene` is null.
    scene = children && children->count() > 0 ? dynamic_cast<GameScene*>(children->objectAtIndex(0)) : nullptr;
    if (director->getRunningScene()) {
        director->replaceScene(holder);
    } else {
        director->runWithScene(holder);
    }
    // One frame lets the new scene enter and start running.
    runFrames(1);
    if (intro && scene) {
        advance(3.6f);
        EXPECT_TRUE(scene->model()->hasShowIn) << "the opening did not end";
    }
    return scene;
}

void BoardScreenTest::advance(float seconds) {
    // The small subtraction keeps float error from adding a frame. 1/60 × 60 rounds up to 1 frame,
    // 0.5 s to 30 frames and 3.6 s to 216.
    const int frames = static_cast<int>(std::ceil(seconds * 60 - 1e-3));
    if (drawFrames) {
        runFrames(frames);
        return;
    }
    // The frame's updates without drawing it: the scheduler (actions first) and the end-of-frame
    // pool drain, on the same virtual clock.
    for (int i = 0; i < frames; ++i) {
        // The clock moves before the scheduler, so the updates of this frame see its time.
        clock.advanceSeconds(1.0 / 60);
        director->getScheduler()->update(1.0f / 60);
        CCPoolManager::sharedPoolManager()->pop();
    }
}

void BoardScreenTest::startDrawing() {
    resumeDrawing();
    drawFrames = true;
}

bool BoardScreenTest::settle(float maxSeconds) {
    // The check comes before each frame, so a board already at rest returns true without
    // advancing. `scene` must be open.
    for (int frame = 0; frame < maxSeconds * 60; ++frame) {
        if (scene->model()->isSettled() && !scene->model()->poping) return true;
        advance(1.0f / 60);
    }
    return false;
}

namespace {
void send(CCEGLView* view, void (CCEGLViewProtocol::*handler)(int, int[], float[], float[]), const CCPoint& point,
          float height) {
    int id = 0;
    // Window pixels have their origin at the top. With a height of 480, the point (160, 100)
    // becomes (320, 760). The touch is a single one with id 0.
    float x = point.x * 2;
    float y = (height - point.y) * 2;
    (view->*handler)(1, &id, &x, &y);
}
}  // namespace

void BoardScreenTest::fingerDown(const CCPoint& point) {
    send(view, &CCEGLViewProtocol::handleTouchesBegin, point, height);
}

void BoardScreenTest::fingerMove(const CCPoint& point) {
    send(view, &CCEGLViewProtocol::handleTouchesMove, point, height);
}

void BoardScreenTest::fingerUp(const CCPoint& point) {
    send(view, &CCEGLViewProtocol::handleTouchesEnd, point, height);
}

CCPoint BoardScreenTest::cellOnScreen(int x, int y) const {
    const CCPoint origin = scene->boardOrigin();
    const float s = scene->boardScale();
    // Cells are 40 points at the board's scale. At scale 1, cell (3, 3) is at the origin plus
    // (140, 140).
    return CCPoint(origin.x + (x + 0.5f) * 40 * s, origin.y + (y + 0.5f) * 40 * s);
}

void BoardScreenTest::swipe(int x, int y, float dx, float dy) {
    const CCPoint start = cellOnScreen(x, y);
    fingerDown(start);
    // A swipe sends one move, then lifts the finger where that move ended.
    fingerMove(start + CCPoint(dx, dy));
    fingerUp(start + CCPoint(dx, dy));
}

std::string BoardScreenTest::boardTypes() const {
    std::string text;
    for (int x = 0; x < 8; ++x) {
        for (int y = 0; y < 8; ++y) {
            BoardPiece* piece = scene->model()->candyAt(x, y);
            // With x in the outer loop, each text line is one column from y = 0 up. A nonzero
            // value follows after a dot, as in "4.2".
            text +=
                piece ? std::to_string(piece->type) + (piece->value ? "." + std::to_string(piece->value) : "") : "0";
            text += y < 7 ? " " : "\n";
        }
    }
    return text;
}

// The board's animator in the game: each motion the rules ask for becomes an engine action on the
// candy's sprite (with the action tags and easings of the board), and each timed sequence is drawn
// by the board screen. The completions run from the actions' call steps, so the rules go on in the
// frame the engine's action manager finishes a motion. VirtualAnimator is its headless twin.
#pragma once

#include "BoardAnimator.h"

#include <memory>

class GameScene;
namespace engine {
class CCFiniteTimeAction;
}

class BoardActionAnimator final : public BoardAnimator {
public:
    // Action tags on candies.
    static constexpr int kTagBlink = 101;
    static constexpr int kTagFall = 102;
    static constexpr int kTagSlide = 104;

    // scene: weak; it draws the sequences and outlives the animator.
    explicit BoardActionAnimator(GameScene* scene);
    ~BoardActionAnimator() override;

    void moveCandy(BoardPiece& piece, CandyMotion motion, BoardPoint to, bool relative, float seconds,
                   Callback done) override;
    void blinkCandy(BoardPiece& piece) override;
    void stopCandy(BoardPiece& piece, CandyMotion motion) override;
    bool isRunning(const BoardPiece& piece, CandyMotion motion) const override;
    int runningActions(const BoardPiece& piece) const override;
    void placeCandy(BoardPiece& piece) override;
    void removeCandy(BoardPiece& piece) override;
    void runSequence(BoardSequence sequence, int arg, Callback done) override;
    void stopAll() override;

    // An action step that runs `done` unless the animator was stopped since (autoreleased). The
    // board screen ends its own sequences with it.
    engine::CCFiniteTimeAction* callback(Callback done);

private:
    GameScene* m_scene;  // weak
    // Cleared by stopAll: completions made before it never run.
    std::shared_ptr<bool> m_alive;
};

// The board animator of the level tools and the tests: it runs the board's motions and sequences
// on a virtual clock of 60 frames per second and completes them in the order the engine's action
// manager would (targets in the order they got their first running action, each target's actions
// in the order they were started; a new action takes its first, time-less step in the frame it
// was started when its target comes later in that order). BoardPiece positions follow the motions
// frame by frame, so redirected falls and "still moving" states behave as in the game.
#pragma once

#include "BoardAnimator.h"

#include <memory>
#include <vector>

namespace engine::host {
class VirtualClock;
}

class VirtualAnimator final : public BoardAnimator {
public:
    static constexpr float kFrameSeconds = 1.0f / 60.0f;

    // wallClock (not owned, may be null) advances with every frame, so the stored state's time
    // moves with the animations.
    explicit VirtualAnimator(engine::host::VirtualClock* wallClock = nullptr);
    ~VirtualAnimator() override;

    void moveCandy(BoardPiece& candy, CandyMotion motion, BoardPoint to, bool relative, float seconds,
                   Callback done) override;
    void blinkCandy(BoardPiece& candy) override;
    void stopCandy(BoardPiece& candy, CandyMotion motion) override;
    bool isRunning(const BoardPiece& candy, CandyMotion motion) const override;
    int runningActions(const BoardPiece& candy) const override;
    void placeCandy(BoardPiece&) override {}
    void removeCandy(BoardPiece& candy) override;
    void runSequence(BoardSequence sequence, int arg, Callback done) override;
    void stopAll() override;

    // One frame of dt seconds.
    void step(float dt = kFrameSeconds);
    // Frames until `seconds` have passed.
    void advance(float seconds);
    // Frames until nothing runs but hint blinks; false when maxSeconds passed first.
    bool runUntilIdle(float maxSeconds = 600.0f);
    // Actions still running, blinks left out.
    int pendingActions() const;
    // Seconds of virtual time since the animator was made.
    double now() const { return now_; }

    // Every sequence started, in order, with its argument (for tests and the level bot's log).
    struct StartedSequence {
        BoardSequence sequence;
        int arg;
        double at;
    };
    std::vector<StartedSequence> sequences;

private:
    struct Action;
    struct Element;
    Element* elementFor(const BoardPiece* candy, int sequenceId, bool create);
    void add(Element* element, std::shared_ptr<Action> action);
    void removeAction(Element* element, Action* action);
    void stepAction(Action& action, float dt);

    engine::host::VirtualClock* wallClock_;  // weak
    std::vector<std::unique_ptr<Element>> elements_;
    double now_ = 0;
    int nextSequenceId_ = 0;
    // The frame's walk, as the engine's action manager keeps it.
    Element* currentElement_ = nullptr;
    Action* currentAction_ = nullptr;
    bool currentActionSalvaged_ = false;
    bool currentTargetSalvaged_ = false;
    long elementIndex_ = 0;
    long actionIndex_ = 0;
};

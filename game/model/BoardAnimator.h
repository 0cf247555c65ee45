// What the board asks to be animated. The rules never wait on their own: they start a motion or a
// timed sequence here and continue in the completion it calls. The screen's animator turns these
// into engine actions on the sprites; VirtualAnimator completes them on a virtual clock in the
// order the engine's action manager would.
#pragma once

#include "BoardPiece.h"

#include <functional>

// The motions of a candy, each like the engine action (and action tag) the board would run.
enum class CandyMotion {
    Swap,   // linear move-to, 0.3 s
    Fall,   // ease-sine-in move (tag 102), ends in the landing call
    Slide,  // linear diagonal move (tag 104), ends in the landing call
    Blink,  // the hint (tag 101): 5 s pause, 2 s of 2 blinks, for ever
};

// The board's timed sequences that the rules wait for.
enum class BoardSequence {
    IntroTip,    // the level tip: 0.5 s pause, 0.5 s in, 2 s, 0.5 s out
    FinishBar,   // the win or fail banner, timed like the tip
    ShuffleTip,  // the no-move tip: 0.5 s in, 1 s, 0.5 s out
    ComboWord,   // the cascade word: grows 0.5 s, rises 0.5 s
};

// How long a sequence runs before its completion, in seconds.
inline float sequenceSeconds(BoardSequence sequence) {
    switch (sequence) {
        case BoardSequence::IntroTip:
        case BoardSequence::FinishBar:
            return 3.5f;
        case BoardSequence::ShuffleTip:
            return 2.0f;
        case BoardSequence::ComboWord:
            return 1.0f;
    }
    return 0.0f;
}

class BoardAnimator {
public:
    using Callback = std::function<void()>;
    virtual ~BoardAnimator() = default;

    // Moves the candy from where it is drawn (BoardPiece::position) to `to` in `seconds` (a Fall with
    // `relative` moves by `to` instead, as spawned candies do). `done` runs when it arrives; a
    // stopped motion never calls it.
    virtual void moveCandy(BoardPiece& candy, CandyMotion motion, BoardPoint to, bool relative, float seconds,
                           Callback done) = 0;
    // Starts the hint blink on the candy.
    virtual void blinkCandy(BoardPiece& candy) = 0;
    // Stops the candy's motion of that kind, if one runs (a stopped blink leaves the candy visible).
    virtual void stopCandy(BoardPiece& candy, CandyMotion motion) = 0;
    // Whether a motion of that kind still runs on the candy (also inside its own completion).
    virtual bool isRunning(const BoardPiece& candy, CandyMotion motion) const = 0;
    // The number of actions of any kind running on the candy.
    virtual int runningActions(const BoardPiece& candy) const = 0;
    // The candy was set exactly at BoardPiece::position.
    virtual void placeCandy(BoardPiece& candy) = 0;
    // The candy left the board: its actions stop; the screen plays its removal or flight.
    virtual void removeCandy(BoardPiece& candy) = 0;
    // Runs a timed sequence of the board (arg: the win flag or the cascade word) and then `done`.
    virtual void runSequence(BoardSequence sequence, int arg, Callback done) = 0;
    // The board goes: every motion and sequence stops without its completion.
    virtual void stopAll() = 0;
};

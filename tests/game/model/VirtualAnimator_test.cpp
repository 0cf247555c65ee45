// The virtual animator times and orders completions like the engine's action manager.
#include "VirtualAnimator.h"

#include "GameTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace {

TEST(VirtualAnimator, MotionEndsOnTheFirstFrameItsTimeIsUpCountingFromTheFrameAfterItsStart) {
    VirtualAnimator animator;
    BoardPiece c(1, 0);
    c.position = BoardPoint{20, 20};
    int done = 0;
    animator.moveCandy(c, CandyMotion::Swap, BoardPoint{60, 20}, false, 0.3f, [&] { ++done; });
    // The first step takes no time; 18 more frames make 0.3 s.
    for (int i = 0; i < 10; ++i) animator.step();
    // Ten steps cover nine frames of time, half of the 18, so the linear swap sits at 20 + 40 ×
    // 9/18 = 40.
    EXPECT_NEAR(c.position.x, 20 + 40 * (9.0f / 18), 1e-3);
    for (int i = 0; i < 8; ++i) animator.step();
    // After 18 steps only 17 frames, about 0.283 s, have passed, so the completion has not run
    // yet.
    EXPECT_EQ(done, 0);
    // The nineteenth step brings the eighteenth frame, 0.3 s: the completion runs once, the piece
    // lands exactly on the target and no action is left on it.
    animator.step();
    EXPECT_EQ(done, 1);
    EXPECT_FLOAT_EQ(c.position.x, 60);
    EXPECT_EQ(animator.runningActions(c), 0);
}

TEST(VirtualAnimator, FallsEaseInAndSpawnsMoveBy) {
    VirtualAnimator animator;
    BoardPiece c(1, 0);
    c.position = BoardPoint{20, 100};
    animator.moveCandy(c, CandyMotion::Fall, BoardPoint{0, -80}, true, 1.0f, nullptr);
    // This first step only starts the fall; advance(0.5) then covers half the second, where an
    // ease-in sine has moved 1 − cos(π/4) ≈ 0.293 of the 80 points, so y ≈ 76.6.
    animator.step();
    animator.advance(0.5f);
    EXPECT_NEAR(c.position.y, 100 - 80 * (1 - std::cos(0.5 * 1.5707963)), 0.05);
    EXPECT_TRUE(animator.isRunning(c, CandyMotion::Fall));
    EXPECT_FALSE(animator.isRunning(c, CandyMotion::Slide));
    // With the `true` flag the offset is relative, so the fall ends at 100 − 80 = 20.
    ASSERT_TRUE(animator.runUntilIdle());
    EXPECT_NEAR(c.position.y, 20, 1e-3);
}

TEST(VirtualAnimator, ActionStartedInsideAFrameStepsThereOnlyWhenItsTargetComesLater) {
    VirtualAnimator animator;
    BoardPiece early(1, 0), trigger(2, 0), later(3, 0);
    int frame = 0;
    std::vector<std::string> order;
    // The 10 s swap puts `early` ahead of `trigger` in target order, and it is still running in
    // frame 2 when its slide is added.
    animator.moveCandy(early, CandyMotion::Swap, BoardPoint{}, false, 10.0f, nullptr);
    animator.moveCandy(trigger, CandyMotion::Swap, BoardPoint{}, false, 1.0f / 60, [&] {
        order.push_back("trigger@" + std::to_string(frame));
        animator.moveCandy(early, CandyMotion::Slide, BoardPoint{}, false, 1.0f / 60,
                           [&] { order.push_back("early@" + std::to_string(frame)); });
        animator.moveCandy(later, CandyMotion::Slide, BoardPoint{}, false, 1.0f / 60,
                           [&] { order.push_back("later@" + std::to_string(frame)); });
    });
    // The trigger's zero-time first step comes in frame 1 and it completes in frame 2; the two
    // slides started in that completion complete in frames 3 and 4.
    for (frame = 1; frame <= 4; ++frame) animator.step();
    ASSERT_EQ(order.size(), 3u);
    EXPECT_EQ(order[0], "trigger@2");
    EXPECT_EQ(order[1], "later@3") << "a target later in the order takes its first step in the same frame";
    EXPECT_EQ(order[2], "early@4") << "an earlier target waits for the next frame";
}

TEST(VirtualAnimator, CompletionsOfOneFrameRunInTargetOrder) {
    VirtualAnimator animator;
    BoardPiece a(1, 0), b(2, 0);
    std::vector<char> order;
    // `b` gets its action before `a`, so its completion runs first when both end in the same
    // frame.
    animator.moveCandy(b, CandyMotion::Fall, BoardPoint{}, false, 0.2f, [&] { order.push_back('b'); });
    animator.moveCandy(a, CandyMotion::Fall, BoardPoint{}, false, 0.2f, [&] { order.push_back('a'); });
    ASSERT_TRUE(animator.runUntilIdle());
    EXPECT_EQ(order, (std::vector<char>{'b', 'a'}));
}

TEST(VirtualAnimator, StoppedMotionsNeverComplete) {
    VirtualAnimator animator;
    BoardPiece c(1, 0), d(2, 0);
    bool running = false;
    int done = 0;
    animator.moveCandy(c, CandyMotion::Fall, BoardPoint{0, 0}, false, 0.1f, [&] {
        ++done;
        running = animator.isRunning(c, CandyMotion::Fall);
    });
    ASSERT_TRUE(animator.runUntilIdle());
    EXPECT_TRUE(running) << "a motion still runs inside its own completion";
    // Each motion from here on is cancelled in a different way, and advance(3) shows that none of
    // them completes: `done` stays at 1 from the first run.
    animator.moveCandy(c, CandyMotion::Fall, BoardPoint{0, 0}, false, 0.1f, [&] { ++done; });
    animator.stopCandy(c, CandyMotion::Fall);
    animator.moveCandy(d, CandyMotion::Slide, BoardPoint{0, 0}, false, 0.1f, [&] { ++done; });
    animator.blinkCandy(d);
    // The slide and the blink both count as running actions on `d` until removeCandy drops them.
    EXPECT_EQ(animator.runningActions(d), 2);
    animator.removeCandy(d);
    animator.runSequence(BoardSequence::ShuffleTip, 0, [&] { ++done; });
    animator.stopAll();
    EXPECT_EQ(animator.pendingActions(), 0);
    animator.advance(3);
    EXPECT_EQ(done, 1);
}

TEST(VirtualAnimator, HintBlinksDoNotKeepTheBoardBusyAndTheWallClockFollows) {
    ScopedVirtualClock clock;
    int64_t start = clock.clock.nowMicroseconds();
    VirtualAnimator animator(&clock.clock);
    BoardPiece c(1, 0);
    // The blink keeps running but is not pending, so the one pending action is the sequence, and
    // runUntilIdle returns once the sequence ends.
    animator.blinkCandy(c);
    int ended = 0;
    animator.runSequence(BoardSequence::FinishBar, 1, [&] { ++ended; });
    EXPECT_EQ(animator.pendingActions(), 1);
    ASSERT_TRUE(animator.runUntilIdle());
    EXPECT_EQ(ended, 1);
    EXPECT_TRUE(animator.isRunning(c, CandyMotion::Blink));
    EXPECT_NEAR(animator.now(), 3.5, 0.05);
    // The wall clock moves by the same amount as the animator's time, within 10 ms.
    EXPECT_NEAR((clock.clock.nowMicroseconds() - start) / 1e6, animator.now(), 0.01);
    // Each runSequence call is recorded together with its argument.
    ASSERT_EQ(animator.sequences.size(), 1u);
    EXPECT_EQ(animator.sequences[0].arg, 1);
}

}  // namespace

// Swipes, swaps, counting moves, the move end, judging, stars and leaving a level.
#include "BoardTestSupport.h"

namespace {

// Row 1 "1 1 2 ." over row 0 ". . 1 .": swiping (2, 0) up makes a run of three.
const std::vector<std::string> kOneMove = {"1 1 2 4 . . . .", "3 5 1 6 . . . ."};

// Every case swipes the 2 at (2, 1). A drag of 40 points or less on both axes starts nothing. When
// both axes pass 40, as with 41 and 60, the horizontal direction is taken even though the vertical
// travel is larger, so the candy goes to (3, 1).
TEST_F(BoardTest, SwipeDirectionNeedsMoreThan40PointsAndHorizontalWins) {
    struct Case {
        float dx, dy;
        const char* word;
        int x, y;
    } cases[] = {
        {41, 60, "move right", 3, 1}, {-41, 0, "move left", 1, 1}, {0, 41, "move up", 2, 2},
        {0, -41, "move down", 2, 0},  {40, 40, nullptr, 0, 0},     {-40, -40, nullptr, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.dx) + "," + std::to_string(c.dy));
        // Reopening the board for every case makes each swipe start from the same layout, whatever
        // the previous case swapped.
        open(withMove({". . 2 . . . . .", "1 1 2 4 . . . .", "3 5 1 6 . . . ."}));
        // The log is cleared so that the direction word comes from this swipe only.
        log.lines.clear();
        BoardPiece* moved = board->candyAt(2, 1);
        swipe(2, 1, c.dx, c.dy);
        // Without a direction no swap starts, so isFinish stays false and the candy keeps its
        // cell.
        if (!c.word) {
            EXPECT_FALSE(board->isFinish);
            EXPECT_EQ(board->candyAt(2, 1), moved);
            continue;
        }
        EXPECT_TRUE(log.has(c.word));
        // isFinish is already set when the swap starts, and the candy's cell has already changed.
        // The animator is never run here, so this holds straight after the swipe, whether or not
        // the swap makes a run.
        EXPECT_TRUE(board->isFinish);
        EXPECT_EQ(board->candyAt(c.x, c.y), moved);
    }
}

// Swapping 1 and 2 gives "2 1 3 4", which has no run. The swap is reported at its end, the error
// sound plays, and both candies animate back. No move is counted.
TEST_F(BoardTest, SwapWithoutARunIsUndoneAndCostsNoMove) {
    open(withMove({"1 2 3 4 . . . ."}));
    BoardPiece* a = board->candyAt(0, 0);
    BoardPiece* b = board->candyAt(1, 0);
    swipe(0, 0, 50, 0);
    // By 0.35 s the outward swap has ended, so onSwapEnd has run but the return motion has not
    // finished.
    animator.advance(0.35f);
    EXPECT_TRUE(log.has("onSwapEnd"));
    EXPECT_TRUE(listener.has("effect sounds/swap_error.wav"));
    EXPECT_EQ(board->candyAt(0, 0), a) << "the cells are exchanged back at once";
    EXPECT_TRUE(board->isFinish) << "until the candies are back";
    ASSERT_TRUE(animator.runUntilIdle());
    EXPECT_FALSE(board->isFinish);
    EXPECT_EQ(board->candyAt(1, 0), b);
    // 20 is (0 + 0.5) x 40, the centre of column 0, which shows that the candy came back to where
    // it started.
    EXPECT_FLOAT_EQ(a->position.x, 20.0f);
    EXPECT_EQ(board->leftStep, 20);
    EXPECT_EQ(board->usedStep, 0);
}

// With the highest level at 1, this level is the newest, and its first swap costs a heart even
// though the swap is undone (5 to 4). With the highest level at 3, no heart is spent. The store is
// cleared for each case, and the {3, 5} case shows that it starts at five hearts.
TEST_F(BoardTest, FirstSwapOnTheNewestLevelSpendsAHeartEvenWhenUndone) {
    struct Case {
        int maxLevel;
        int heartsAfter;
    } cases[] = {{1, 4}, {3, 5}};
    for (const Case& c : cases) {
        // The store and the analytics journal are reset so that each case starts from the default
        // hearts and an empty record.
        store.clear();
        journal.str("");
        data.setMaxLevel(c.maxLevel);
        open(withMove({"1 2 3 4 . . . ."}));
        swipe(0, 0, 50, 0);
        ASSERT_TRUE(animator.runUntilIdle());
        // A second undone swap checks that neither the heart nor the mission begin is repeated.
        swipe(0, 0, 50, 0);
        ASSERT_TRUE(animator.runUntilIdle());
        EXPECT_EQ(data.getLife(), c.heartsAfter) << "highest level " << c.maxLevel;
        EXPECT_TRUE(board->hasStarted);
        auto lines = journalLines();
        ASSERT_GE(lines.size(), 2u);
        // Starting a mission writes two begin records, one named by level and one named by
        // mission, in that order.
        EXPECT_EQ(lines[0], R"({"service":"gameAnalytics","call":"onMissionBegin","mission":"level1"})");
        EXPECT_EQ(lines[1], R"({"service":"gameAnalytics","call":"onMissionBegin","mission":"mission1"})");
        EXPECT_EQ(lines.size(), 2u) << "only the first swap begins the mission";
    }
}

// The drag moves the 2 at (2, 2) down, and the 1 takes its place, which completes "1 1 1" on the
// top row. The run belongs to the displaced candy, so the dragged 2 stays at (2, 1), and one move
// is spent (20 to 19).
TEST_F(BoardTest, OneDragSwapsAtMostOnce) {
    open(withMove({"1 1 2 4 . . . .", "3 5 1 6 . . . .", ". . 5 . . . . ."}));
    // The dragged candy goes down; the candy it displaces makes the run, so the dragged one stays.
    BoardPiece* dragged = board->candyAt(2, 2);
    swipe(2, 2, 0, -60);
    ASSERT_TRUE(animator.runUntilIdle());
    EXPECT_EQ(board->leftStep, 19);
    EXPECT_EQ(board->candyAt(2, 1), dragged);
    EXPECT_FALSE(board->isFinish);
    // The same finger keeps moving after the move ended: the drag has been used.
    log.lines.clear();
    // This is another moved event for the same touch after the move is over. Because the drag has
    // already made its swap, no second swap starts.
    board->touchMoved(BoardPoint{100, 20}, BoardPoint{100, 100});
    EXPECT_FALSE(board->isFinish);
    EXPECT_FALSE(log.has("move down"));
}

// With one move and a target of three 1s, the only swap both meets the target and uses the last
// move. leftStep reaches 0 before the move end judges the level, so the level is judged as a win
// at once. __ct__=100 matches the percent, 3 of 3.
TEST_F(BoardTest, LastMoveIsCountedBeforeItsMoveEndJudges) {
    stage.move = 1;
    stage.target[0] = 3;
    open(withMove({"1 1 2 4 . . . .", "3 5 1 6 . . . ."}));
    swipe(2, 0, 0, 60);
    ASSERT_TRUE(animator.runUntilIdle());
    EXPECT_EQ(board->leftStep, 0);
    EXPECT_TRUE(board->poping);
    EXPECT_TRUE(log.has("judgeFinish"));
    EXPECT_TRUE(listener.has("event game_finish_score_1 __ct__=100 success=true step=1 prop=0 star=3"));
    EXPECT_TRUE(listener.has("win dialog"));
}

// Once the targets are met with moves still left, the move end enters bonus time and plays the
// achievement once, but it does not judge the level. Judging waits until leftStep reaches 0, and
// it happens only once.
TEST_F(BoardTest, LevelIsJudgedOnlyWhenNoMoveIsLeft) {
    stage.target[0] = 2;
    stage.target[1] = 2;
    load(withMove({"1 2 3 . . . . ."}));
    // A slot may hold more than its target. 3 of 2 and 2 of 2 give (3 + 2) x 100 / (2 + 2) = 125,
    // which is the __ct__ value in the finish event.
    board->slots[0].collected = 3;
    board->slots[1].collected = 2;
    // The slots are written directly, so updateTargets runs before the move end to bring the
    // board's target state in line with them.
    board->updateTargets();
    board->leftStep = 3;
    board->onMoveEnd();
    EXPECT_FALSE(board->poping);
    EXPECT_TRUE(board->isBonusTime);
    EXPECT_TRUE(log.has("checkBonusTime finish: 1"));
    EXPECT_EQ(listener.count("achievement"), 1);
    // A second move end during bonus time does not repeat the achievement.
    board->onMoveEnd();
    EXPECT_EQ(listener.count("achievement"), 1) << "the achievement plays once";
    EXPECT_FALSE(log.has("judgeFinish"));

    board->leftStep = 0;
    board->onMoveEnd();
    EXPECT_TRUE(board->poping);
    EXPECT_TRUE(listener.has("event game_finish_score_1 __ct__=125 success=true step=0 prop=0 star=3"));
    board->onMoveEnd();
    EXPECT_EQ(log.count("judgeFinish"), 1) << "judged once";
}

// A win on the newest level gives back the heart its start spent (4 to 5), raises the highest
// level to 2, and stores the score. The finish bar and win music come at once; the win dialog
// waits until the animator has run.
TEST_F(BoardTest, WinOnTheNewestLevelGivesTheHeartBackAndUnlocksTheNext) {
    stage.target[0] = 1;
    // Four hearts stand for the heart that the level's first swap would have spent.
    data.setLife(4);
    open(withMove({"1 2 3 . . . . ."}));
    board->slots[0].collected = 1;
    board->updateTargets();
    board->leftStep = 0;
    board->onMoveEnd();
    EXPECT_EQ(data.getLife(), 5);
    EXPECT_EQ(data.getMaxLevel(), 2);
    EXPECT_EQ(data.getScore(1), 100);
    EXPECT_TRUE(log.has("showFinishBar"));
    EXPECT_TRUE(listener.has("music sounds/win.wav"));
    EXPECT_FALSE(listener.has("win dialog"));
    // The win dialog appears only after the queued animations finish.
    ASSERT_TRUE(animator.runUntilIdle());
    EXPECT_TRUE(listener.has("win dialog"));
    std::string all = journal.str();
    EXPECT_NE(all.find(R"("call":"setLevel","account":"dev","level":2)"), std::string::npos);
    EXPECT_NE(all.find(R"("call":"onMissionCompleted","mission":"level1")"), std::string::npos);
    EXPECT_NE(all.find(R"("call":"onMissionCompleted","mission":"mission1")"), std::string::npos);
}

// A level's start (the heart its first swap spends, with the refill clock when the hearts were
// full) and its win (the heart given back, the hearts refilled meanwhile with their clock, the next
// level, the best result) are each one change of the stored values, which a stop cannot split.
TEST_F(BoardTest, ALevelsStartAndItsWinAreEachOneChangeOfTheStore) {
    // With five hearts, the start spends one and starts the refill clock at the swipe time, and
    // the win restores the fifth heart. With three hearts, the clock is already running, so the
    // start writes only life=2. The win then gives the heart back and credits one refilled heart
    // for the 1600 s elapsed: 2 + 1 + 1 = 4.
    stage.target[0] = 1;
    for (const int hearts : {5, 3}) {
        SCOPED_TRACE(hearts);
        // Each entry in changes is one store change, so an entry holding several values shows that
        // they were written together.
        RecordingUserDefaults recording;
        recording.values.setIntegerForKey("life", hearts);
        // With three hearts the refill started 1600 s ago: the win credits one more heart.
        const int refillStart = clock.nowSeconds() - 1600;
        recording.values.setIntegerForKey("lst", refillStart);
        data.setStore(&recording);
        open(withMove({"1 2 1 1 . . . ."}));
        // The clock is read just before the swipe. With full hearts, lst must equal this second.
        const std::string swiped = std::to_string(clock.nowSeconds());
        swipe(0, 0, 50, 0);
        ASSERT_TRUE(animator.runUntilIdle());
        ASSERT_TRUE(board->hasStarted);
        board->slots[0].collected = 1;
        board->updateTargets();
        board->leftStep = 0;
        const int won = clock.nowSeconds();
        board->onMoveEnd();
        ASSERT_TRUE(log.has("judgeFinish"));
        // The refill clock keeps the time already run toward the next heart. With 1600 s elapsed
        // and 1500 s per heart, 1600 % 1500 = 100, so lst becomes won - 100, which is refillStart
        // + 1500.
        const std::string carried = std::to_string(won - (won - refillStart) % 1500);
        const std::vector<std::string> expected =
            hearts == 5 ? std::vector<std::string>{"{life=4 lst=" + swiped + "}", "{life=5 ml=2 score1=100}"}
                        : std::vector<std::string>{"life=2", "{life=4 lst=" + carried + " ml=2 score1=100}"};
        EXPECT_EQ(recording.changes, expected);
        // The fixture's store is put back before the local recorder goes out of scope at the end
        // of this iteration.
        data.setStore(&store);
        log.lines.clear();
    }
}

// On a level below the newest, a win scoring 100 leaves the stored best of 150 unchanged, gives
// back no heart, and unlocks nothing.
TEST_F(BoardTest, WinOnAnOlderLevelOnlyRaisesTheBestResult) {
    stage.target[0] = 1;
    data.setMaxLevel(4);
    data.setScore(1, 150);
    data.setLife(3);
    load(withMove({"1 2 3 . . . . ."}));
    board->slots[0].collected = 1;
    board->updateTargets();
    board->leftStep = 0;
    board->onMoveEnd();
    EXPECT_EQ(data.getLife(), 3);
    EXPECT_EQ(data.getMaxLevel(), 4);
    EXPECT_EQ(data.getScore(1), 150);
}

// Running out of moves with 0 of 10 collected is a loss on both levels, and both record a fail
// event and a journal entry. Level 4 then shows the fail dialog. Level 5 instead offers extra
// moves for the current percent, 0 here. Taking 5 more moves ends the finish state and sets
// leftStep to 5.
TEST_F(BoardTest, LossBeforeLevel5ShowsTheFailBannerAndLaterOffersMoves) {
    for (int id : {4, 5}) {
        SCOPED_TRACE(id);
        stage.stageID = id;
        stage.target[0] = 10;
        listener.events.clear();
        journal.str("");
        load(withMove({"1 2 3 . . . . ."}));
        board->leftStep = 0;
        board->onMoveEnd();
        EXPECT_TRUE(listener.has("event game_finish_fail level=" + std::to_string(id)));
        EXPECT_NE(journal.str().find("\"mission\":\"mission" + std::to_string(id) + "\",\"cause\":\"fail\""),
                  std::string::npos);
        ASSERT_TRUE(animator.runUntilIdle());
        if (id < 5) {
            EXPECT_TRUE(listener.has("fail dialog"));
            EXPECT_FALSE(listener.has("extra moves 0"));
        } else {
            EXPECT_TRUE(listener.has("extra moves 0"));
            EXPECT_FALSE(listener.has("fail dialog"));
            board->addSteps(5);
            EXPECT_FALSE(board->poping);
            EXPECT_EQ(board->leftStep, 5);
        }
    }
}

// Only the first four targets count toward the percent. Here they need 60 + 20 + 1 + 1 = 82 and
// hold 60 + 40 + 0 + 0 = 100, so the percent is 100 x 100 / 82 = 121 in integer division. The
// target of 1000 in slot 4 is ignored.
TEST_F(BoardTest, PercentAndStars) {
    stage.oneStar = 50;
    stage.twoStar = 80;
    stage.threeStar = 100;
    stage.target[0] = 60;
    stage.target[1] = 20;
    stage.target[2] = 1;
    stage.target[3] = 1;
    stage.target[4] = 1000;
    load(bottomRows({"1 2 . . . . . ."}));
    board->slots[0].collected = 60;
    board->slots[1].collected = 40;
    board->slots[2].collected = 0;
    board->slots[3].collected = 0;
    board->updateStars();
    EXPECT_EQ(board->percent, 100 * 100 / 82) << "the first four targets only";
    struct Case {
        int percent;
        int stars;
    } cases[] = {{0, 0}, {49, 0}, {50, 1}, {79, 1}, {80, 2}, {100, 3}, {125, 3}};
    for (const Case& c : cases) {
        board->percent = c.percent;
        EXPECT_EQ(board->stars(), c.stars) << c.percent;
    }
    board->percent = 60;
    // In this setup a percent of 60 shows as 50 on the progress bar, and 200 is capped at 100.
    EXPECT_FLOAT_EQ(board->progressPercentage(), 50.0f);
    board->percent = 200;
    EXPECT_FLOAT_EQ(board->progressPercentage(), 100.0f);

    // Targets 60/60 and 40/20: (60 + 40) x 100 / (60 + 20).
    std::fill(stage.target, stage.target + 8, 0);
    stage.target[0] = 60;
    stage.target[1] = 20;
    load(bottomRows({"1 2 . . . . . ."}));
    board->slots[0].collected = 60;
    board->slots[1].collected = 40;
    board->updateStars();
    // 40 of 20 counts in full: (60 + 40) x 100 / (60 + 20) = 125.
    EXPECT_EQ(board->percent, 125);

    // Nothing required in the first four targets: a full result, never a division by zero.
    std::fill(stage.target, stage.target + 8, 0);
    load(bottomRows({"1 2 . . . . . ."}));
    // If nothing is required in the first four targets, the percent is 100.
    EXPECT_EQ(board->percent, 100);
}

// From 7 moves, the second use leaves 5 and starts the warning. The third use, leaving 4, does not
// repeat it.
TEST_F(BoardTest, MovesWarningStartsAtFiveMovesOnce) {
    stage.move = 7;
    load(withMove({"1 2 3 . . . . ."}));
    board->useStep();
    EXPECT_FALSE(listener.has("warning"));
    board->useStep();
    EXPECT_TRUE(listener.has("warning"));
    board->useStep();
    EXPECT_EQ(listener.count("warning"), 1);
    EXPECT_EQ(board->leftStep, 4);
    EXPECT_EQ(board->usedStep, 3);
}

// target[2] is the colour-3 target. The 3 on ice gains one point at each of the two move ends. The
// 2 on ice is not a target colour, and the plain 3 is not on ice, so both stay at 0.
TEST_F(BoardTest, TargetCandyOnIceGainsAPointAtEveryMoveEnd) {
    stage.target[2] = 5;
    load(withMove({"3i 2i 3 . . . . ."}));
    board->onMoveEnd();
    board->onMoveEnd();
    EXPECT_EQ(board->candyAt(0, 0)->count, 2);
    EXPECT_EQ(board->candyAt(1, 0)->count, 0) << "not a target colour";
    EXPECT_EQ(board->candyAt(2, 0)->count, 0) << "not on ice";
}

// Before any swap, quitting goes straight to the level map. The first swap starts the level even
// though it is undone, and after it quitting asks first and journals a quit for both mission
// names. The finish info refers to the board's own slots.
TEST_F(BoardTest, LeavingALevelAsksOnlyOnceItHasStarted) {
    open(withMove({"1 2 3 4 . . . ."}));
    board->requestQuit();
    EXPECT_TRUE(listener.has("level map"));
    swipe(0, 0, 50, 0);
    board->requestQuit();
    EXPECT_TRUE(listener.has("leave level"));
    std::string all = journal.str();
    EXPECT_NE(all.find(R"("mission":"level1","cause":"quit")"), std::string::npos);
    EXPECT_NE(all.find(R"("mission":"mission1","cause":"quit")"), std::string::npos);
    EXPECT_EQ(board->getFinishInfo().slots, &board->slots);
}

}  // namespace

namespace {

// The cell is the touch's offset from the board origin divided by 40 x scale, cut toward zero
// rather than floored. So 5 gives -15 / 40 = -0.375, which is cell 0; -30 gives -1.25, which is
// -1; and 339 gives 319 / 40 = 7.975, which is 7.
TEST(BoardModelTouch, CellUnderATouchIsCutTowardZero) {
    struct Case {
        float x, y;
        int column, row;
    } cases[] = {
        {100, 100, 2, 2},                                   // board at (20, 20), scale 1
        {59.9f, 20, 0, 0}, {60, 20, 1, 0},   {5, 5, 0, 0},  // less than a cell left of and below the board: still 0
        {-30, 20, -1, 0},  {339, 339, 7, 7},
    };
    for (const Case& c : cases) {
        // The outputs start at -9, so a case the call left unwritten would not match.
        int column = -9, row = -9;
        BoardModel::cellAtTouch(BoardPoint{c.x, c.y}, BoardPoint{20, 20}, 1.0f, &column, &row);
        EXPECT_EQ(column, c.column) << c.x;
        EXPECT_EQ(row, c.row) << c.y;
    }
    int column = 0, row = 0;
    // At scale 0.844 a cell is 33.76 points. The touch lies 3.5 cells right of the origin, so it
    // falls in column 3.
    BoardModel::cellAtTouch(BoardPoint{20 + 0.844f * 40 * 3.5f, 20}, BoardPoint{20, 20}, 0.844f, &column, &row);
    EXPECT_EQ(column, 3);
}

}  // namespace

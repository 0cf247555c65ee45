// Boosters, the hint search, the shuffle and the tutorial guide.
#include "BoardTestSupport.h"

namespace {

TEST_F(BoardTest, HammerCostsTenCoinsIntroducesItselfOnceAndUsesNoMove) {
    // A target of 10 for slot 0 keeps the level unfinished after the one piece the hammer
    // collects, so isFinish stays false.
    stage.target[0] = 10;
    open(withMove({"1 2 3 4 . . . ."}));
    board->onButtonClicked(GAME_BTN_HAMMER);
    // The hammer costs 10 of the 50 starting coins. Arming it shows the 1003 introduction, turns
    // button 1 off and button 2 on, and logs the scene's handler.
    EXPECT_EQ(data.getCoins(), 40);
    EXPECT_EQ(board->propMode, PROP_HAMMER);
    EXPECT_TRUE(listener.has("guide 1003"));
    EXPECT_TRUE(data.isPropIntroShown(1003));
    EXPECT_TRUE(listener.has("button 1 off"));
    EXPECT_TRUE(listener.has("button 2 on"));
    EXPECT_TRUE(listener.has("event click_prop type=hammer"));
    EXPECT_TRUE(listener.has("effect sounds/button_click.wav"));
    EXPECT_TRUE(log.has("GameScene::onButtonClicked tag: 1"));

    // Tapping (0, 0) spends the armed hammer: slot 0 collects the piece, propMode returns to
    // PROP_NONE and button 1 comes back on.
    board->touchBegan(0, 0);
    EXPECT_TRUE(log.has("PROP_HAMMER"));
    EXPECT_EQ(board->slots[0].collected, 1);
    EXPECT_EQ(board->propMode, PROP_NONE);
    EXPECT_TRUE(listener.has("button 1 on"));
    ASSERT_TRUE(animator.runUntilIdle());
    // leftStep is still 20 after the cascade settles, because a booster uses no move.
    EXPECT_EQ(board->leftStep, 20);
    EXPECT_FALSE(board->isFinish);

    // A second purchase charges another 10 (30 left) without repeating the guide, and propCount
    // reaches 2 because each hammer adds 1.
    board->onButtonClicked(GAME_BTN_HAMMER);
    EXPECT_EQ(listener.count("guide 1003"), 1);
    EXPECT_EQ(data.getCoins(), 30);
    EXPECT_EQ(board->propCount, 2);
    std::string all = journal.str();
    // The journal holds the purchase and use calls as JSON fragments, with the price written as
    // 10.0.
    EXPECT_NE(all.find(R"("call":"onItemPurchase","item":"hammer","number":1,"price":10.0)"), std::string::npos);
    EXPECT_NE(all.find(R"("call":"onItemUse","item":"hammer","number":1)"), std::string::npos);
}

// The hammer's refill counts its cascade steps from zero, as a move's refill counts from one
// after its own run: a single run made by the candies falling into the hammered cell is the
// first step (its pop is pop1) and earns no cascade word.
TEST_F(BoardTest, HammerRefillCountsItsCascadeFromZero) {
    // The bottom row is 1 2 2 with 2 and 3 stacked above the 1; hammering (0, 0) lets the 2 fall
    // beside the pair, making the only run.
    open(withMove({"3 . . . . . . .", "2 . . . . . . .", "1 2 2 . . . . ."}));
    board->onButtonClicked(GAME_BTN_HAMMER);
    board->touchBegan(0, 0);
    ASSERT_TRUE(animator.runUntilIdle());
    EXPECT_TRUE(listener.has("effect sounds/pop1.wav"));
    EXPECT_FALSE(listener.has("effect sounds/pop2.wav"));
    // No sequence may be the combo word, because that single run is step one.
    for (const auto& s : animator.sequences) EXPECT_NE(s.sequence, BoardSequence::ComboWord);
}

TEST_F(BoardTest, TooFewCoinsOpenTheNoCoinsDialogAndSpendNothing) {
    // Taking 41 of the 50 coins leaves 9, one short of the hammer's 10.
    data.addCoins(-41);
    open(withMove({"1 2 3 4 . . . ."}));
    board->onButtonClicked(GAME_BTN_HAMMER);
    EXPECT_TRUE(listener.has("no coins"));
    EXPECT_TRUE(listener.has("event click_prop type=hammer"));
    EXPECT_EQ(data.getCoins(), 9);
    EXPECT_EQ(board->propMode, PROP_NONE);
    // Five more off leaves 4, one short of the shuffle's 5. Each refusal opens the no-coins
    // dialog, so it is counted twice, and no purchase reaches the journal.
    data.addCoins(-5);
    board->onButtonClicked(GAME_BTN_SHUFFLE);
    EXPECT_EQ(listener.count("no coins"), 2);
    EXPECT_EQ(data.getCoins(), 4);
    EXPECT_TRUE(journal.str().find("onItemPurchase") == std::string::npos);
}

// Each booster is bought with exactly its price (hammer and fruit 10 coins, shuffle 5) and not with
// a coin less; the purchase is reported with its item, number and price, and the level's record
// of boosters used counts hammers by 1, fruits by 100 and shuffles by 10000.
TEST_F(BoardTest, EachBoosterIsBoughtWithExactlyItsPrice) {
    const struct {
        int tag;
        const char* item;
        int price;
        int record;
    } boosters[] = {
        {GAME_BTN_HAMMER, "hammer", 10, 1},
        {GAME_BTN_FRUIT, "fruit", 10, 100},
        {GAME_BTN_SHUFFLE, "shuffle", 5, 10000},
    };
    for (const auto& b : boosters) {
        SCOPED_TRACE(b.item);
        // Each booster is tried one coin short and at exactly its price; adding the difference
        // from the current balance sets the coins to that value.
        for (int coins : {b.price - 1, b.price}) {
            data.addCoins(coins - data.getCoins());
            // Clearing the listener and the journal, and reopening the board, which resets
            // propCount, makes each check see only this attempt.
            listener.events.clear();
            journal.str("");
            open(withMove({"1 2 3 4 . . . ."}));
            board->onButtonClicked(b.tag);
            const bool bought = coins >= b.price;
            EXPECT_EQ(listener.has("no coins"), !bought) << coins << " coins";
            // A purchase at exactly the price leaves 0 coins; a refusal leaves the balance
            // untouched.
            EXPECT_EQ(data.getCoins(), bought ? 0 : coins);
            EXPECT_EQ(board->propCount, bought ? b.record : 0);
            // The expected fragment writes the price as an integer followed by ".0", so 5 becomes
            // "price":5.0.
            const std::string purchase = std::string(R"("call":"onItemPurchase","item":")") + b.item +
                                         R"(","number":1,"price":)" + std::to_string(b.price) + ".0";
            EXPECT_EQ(journal.str().find(purchase) != std::string::npos, bought) << journal.str();
        }
    }
}

// A booster's coins and its introduction, shown at its first purchase, are one change of the stored
// values: a stop never keeps the introduction without the coins, nor the coins without it.
TEST_F(BoardTest, ABoostersCoinsAndItsIntroductionAreOneChange) {
    const struct {
        int tag;
        const char* introduction;
        int price;
    } boosters[] = {{GAME_BTN_HAMMER, "prop_intro_1003", 10},
                    {GAME_BTN_FRUIT, "prop_intro_1002", 10},
                    {GAME_BTN_SHUFFLE, "prop_intro_1001", 5}};
    for (const auto& b : boosters) {
        SCOPED_TRACE(b.introduction);
        // The recorder stores each write to the stored values as one entry; the first expected
        // entry lists two keys inside one pair of braces.
        RecordingUserDefaults recording;
        data.setStore(&recording);
        open(withMove({"1 2 3 4 . . . ."}));
        board->onButtonClicked(b.tag);
        board->onButtonClicked(b.tag);
        // For the hammer, the first press stores coins 40 together with prop_intro_1003=true, and
        // the second stores only coins 30, because the introduction is shown once.
        EXPECT_EQ(recording.changes,
                  (std::vector<std::string>{"{coins=" + std::to_string(50 - b.price) + " " + b.introduction + "=true}",
                                            "coins=" + std::to_string(50 - 2 * b.price)}));
        // The recorder is local to this iteration, so the fixture's own store is put back before
        // the recorder is destroyed.
        data.setStore(&store);
    }
}

TEST_F(BoardTest, FruitReplacesAnArmedHammerAndAddsAPointThatIsNeverReset) {
    stage.target[1] = 10;
    open(withMove({"1 2 3 4 . . . ."}));
    board->onButtonClicked(GAME_BTN_HAMMER);
    board->onButtonClicked(GAME_BTN_FRUIT);
    EXPECT_EQ(board->propMode, PROP_FRUIT);
    // Arming fruit over an armed hammer charges another 10 and leaves propCount at 101: one hammer
    // plus one fruit.
    EXPECT_EQ(data.getCoins(), 30) << "the hammer's coins are not returned";
    EXPECT_EQ(board->propCount, 101);
    EXPECT_EQ(listener.events.back(), "event click_prop type=fruit");
    board->touchBegan(2, 0);
    EXPECT_TRUE(log.has("PROP_FRUIT"));
    // The fruit sets the tapped candy's count to 1 without making a bonus candy, then turns button
    // 2 back on.
    EXPECT_EQ(board->candyAt(2, 0)->count, 1) << "whatever its colour";
    EXPECT_TRUE(board->bonusCandys.empty());
    EXPECT_TRUE(listener.has("button 2 on"));
    EXPECT_NE(journal.str().find(R"("call":"onItemUse","item":"fruit","number":1)"), std::string::npos);
}

TEST_F(BoardTest, HammerOnSleepingBoxedAndFixedPieces) {
    stage.target[1] = 10;
    stage.candy = "2";
    open(withMove({"z2 K* B 3 . . . ."}));
    board->onButtonClicked(GAME_BTN_HAMMER);
    // On the block at (2, 0) the hammer stays armed and the cell now reads b1.
    board->touchBegan(2, 0);
    EXPECT_EQ(board->propMode, PROP_HAMMER) << "a tap on a block keeps the hammer armed";
    EXPECT_EQ(token(2, 0), "b1");
    // The same armed hammer then hits the box at (1, 0), which opens to the 2 inside instead of
    // being cleared.
    board->touchBegan(1, 0);
    EXPECT_EQ(token(1, 0), "2") << "a boxed candy only opens";
    ASSERT_TRUE(animator.runUntilIdle());
    board->onButtonClicked(GAME_BTN_HAMMER);
    // A new hammer on the sleeping z2 candy empties the cell ("-") but adds nothing to slot 0.
    board->touchBegan(0, 0);
    EXPECT_EQ(token(0, 0), "-");
    EXPECT_EQ(board->slots[0].collected, 0) << "a sleeping candy counts for nothing";
}

TEST_F(BoardTest, ArmedBoosterWaitsWhileTheBoardSettles) {
    open(withMove({"1 1 2 4 . . . .", "3 5 1 6 . . . ."}));
    board->onButtonClicked(GAME_BTN_HAMMER);
    swipe(2, 0, 0, 60);  // a swipe on a colour candy with the hammer armed uses the hammer...
    ASSERT_TRUE(animator.runUntilIdle());
    board->onButtonClicked(GAME_BTN_HAMMER);
    board->isFinish = true;  // ...so start a settling board by hand
    // isFinish and poping are tested one at a time. Either one alone holds the armed hammer and
    // leaves (3, 1) as 4; only with both false is the hammer spent.
    board->touchBegan(3, 1);
    EXPECT_TRUE(log.has("booster 1 waits: the board is still settling or judged"));
    EXPECT_EQ(board->propMode, PROP_HAMMER);
    EXPECT_EQ(token(3, 1), "4");
    board->isFinish = false;
    board->poping = true;
    board->touchBegan(3, 1);
    EXPECT_EQ(token(3, 1), "4") << "nor while the level is judged";
    board->poping = false;
    board->touchBegan(3, 1);
    EXPECT_EQ(board->propMode, PROP_NONE);
}

TEST_F(BoardTest, BoosterButtonsActOnlyOnAnOpenBoard) {
    // load, unlike open, leaves the board unopened: the hammer charges nothing and sends no event,
    // while the pause and coin-shop buttons still act.
    load(withMove({"1 2 3 4 . . . ."}));
    board->onButtonClicked(GAME_BTN_HAMMER);
    EXPECT_EQ(data.getCoins(), 50);
    EXPECT_FALSE(listener.has("event click_prop type=hammer"));
    board->onButtonClicked(GAME_BTN_PAUSE);
    EXPECT_TRUE(listener.has("settings"));
    board->onButtonClicked(GAME_BTN_COINS);
    EXPECT_TRUE(listener.has("coin shop"));
    EXPECT_TRUE(listener.has("event click_prop type=coins"));
}

TEST_F(BoardTest, ShuffleRetypesOnlyPlainCandiesAndStageZeroEggs) {
    stage.candy = "1,2";
    // The row holds plain 7 and 6, sleeping z3, boxed K*, and blocks B and X. After shuffling,
    // only the plain candies take colours from "1,2"; the others keep tokens shown as 3z, a k
    // ending, b1 and x0.
    open(withMove({"7 z3 K* B X 6 . ."}));
    std::string before = dump();
    board->onButtonClicked(GAME_BTN_SHUFFLE);
    EXPECT_TRUE(listener.has("guide 1001"));
    // The shuffle costs 5 of the 50 coins and adds 10000 to propCount.
    EXPECT_EQ(data.getCoins(), 45);
    EXPECT_EQ(board->propCount, 10000);
    EXPECT_TRUE(log.has("shuffleCandys"));
    std::string t0 = token(0, 0);
    EXPECT_TRUE(t0 == "1" || t0 == "2") << t0;
    EXPECT_EQ(token(1, 0), "3z");
    EXPECT_EQ(token(2, 0).back(), 'k');
    EXPECT_EQ(token(3, 0), "b1");
    EXPECT_EQ(token(4, 0), "x0");
    std::string t5 = token(5, 0);
    EXPECT_TRUE(t5 == "1" || t5 == "2") << t5;
    std::string all = journal.str();
    EXPECT_NE(all.find(R"("call":"onItemPurchase","item":"shuffle","number":1,"price":5.0)"), std::string::npos);
    EXPECT_NE(all.find(R"("call":"onItemUse","item":"shuffle","number":1)"), std::string::npos);
}

TEST_F(BoardTest, BoardWithoutAMoveIsShuffledUntilOneExists) {
    stage.candy = "1,2";
    // With only these three rows of distinct colours no swap makes a run. findSolutionRetry first
    // plays the shuffle tip and shuffles only once the animator runs it; then a hint is found.
    load(bottomRows({"1 2 3 . . . . .", "4 5 6 . . . . .", "1 2 3 . . . . ."}));
    EXPECT_FALSE(board->findSolution());
    board->findSolutionRetry();
    EXPECT_TRUE(log.has("findSolutionRetry not find solution"));
    ASSERT_EQ(animator.sequences.size(), 1u);
    EXPECT_EQ(animator.sequences[0].sequence, BoardSequence::ShuffleTip);
    EXPECT_FALSE(log.has("shuffleCandys"));
    ASSERT_TRUE(animator.runUntilIdle());
    EXPECT_TRUE(log.has("shuffleCandys"));
    EXPECT_NE(board->promptedCandys[0], nullptr);
    for (int x = 0; x < 3; ++x) {
        // After the shuffle each of the nine cells has type 2 or less.
        for (int y = 0; y < 3; ++y) EXPECT_LE(board->candyAt(x, y)->type, 2);
    }
}

struct HintCase {
    // The case name is used as the trace label when a check fails.
    const char* name;
    std::vector<std::string> rows;
    // The expected tail of the "promptCandys candy1: " log line: three cells as x,y, the run's
    // pair first and the candy to move last.
    const char* prompt;
    const char* found;  // the search's own log line, or ""
};

TEST_F(BoardTest, HintSearchFollowsItsCandidateOrder) {
    // Each case sets one pattern in the bottom rows, and the search prompts the first move in its
    // candidate order. For example, in "pair, three to the right", 1 1 2 1 prompts (0,0), (1,0)
    // and (3,0).
    const HintCase cases[] = {
        {"pair, above the cell right of it",
         {". . 1 . . . . .", "1 1 2 . . . . ."},
         "0,0, candy2: 1,0, candy3: 2,1",
         "findSolution x: 0, y: 0, newx: 2, newy: 1"},
        {"pair, three to the right", {"1 1 2 1 . . . ."}, "0,0, candy2: 1,0, candy3: 3,0", ""},
        {"pair, above the cell left of it",
         {"1 . . . . . . .", "2 1 1 . . . . ."},
         "1,0, candy2: 2,0, candy3: 0,1",
         "findSolution x: 1, y: 0, newx: 0, newy: 1"},
        {"gap in a row", {". 1 . . . . . .", "1 2 1 . . . . ."}, "0,0, candy2: 2,0, candy3: 1,1", ""},
        {"pair in a column",
         {"2 1 . . . . . .", "1 . . . . . . .", "1 . . . . . . ."},
         "0,0, candy2: 0,1, candy3: 1,2",
         "findSolution x: 0, y: 0, newx: 1, newy: 2"},
        {"gap in a column",
         {"1 . . . . . . .", "2 1 . . . . . .", "1 . . . . . . ."},
         "0,0, candy2: 0,2, candy3: 1,1",
         ""},
        {"above wins over below",
         {". . 1 . . . . .", "1 1 2 . . . . .", ". . 1 . . . . ."},
         "0,1, candy2: 1,1, candy3: 2,2",
         "findSolution x: 0, y: 1, newx: 2, newy: 2"},
        // Every other cell from which a candy completes a pair or a gap.
        {"pair, below the cell right of it", {"1 1 2 . . . . .", ". . 1 . . . . ."}, "0,1, candy2: 1,1, candy3: 2,0", ""},
        {"pair, below the cell left of it", {"2 1 1 . . . . .", "1 . . . . . . ."}, "1,1, candy2: 2,1, candy3: 0,0", ""},
        {"pair, two to the left", {"1 2 1 1 . . . ."}, "2,0, candy2: 3,0, candy3: 0,0", ""},
        {"gap in a row, from below", {"1 2 1 . . . . .", ". 1 . . . . . ."}, "0,1, candy2: 2,1, candy3: 1,0", ""},
        {"pair in a column, left of the cell above it",
         {"1 2 . . . . . .", ". 1 . . . . . .", ". 1 . . . . . ."},
         "1,0, candy2: 1,1, candy3: 0,2",
         ""},
        {"pair in a column, three above",
         {"1 . . . . . . .", "2 . . . . . . .", "1 . . . . . . .", "1 . . . . . . ."},
         "0,0, candy2: 0,1, candy3: 0,3",
         ""},
        {"pair in a column, right of the cell below it",
         {"1 . . . . . . .", "1 . . . . . . .", "2 1 . . . . . ."},
         "0,1, candy2: 0,2, candy3: 1,0",
         "findSolution x: 0, y: 1, newx: 1, newy: 0"},
        {"pair in a column, left of the cell below it",
         {". 1 . . . . . .", ". 1 . . . . . .", "1 2 . . . . . ."},
         "1,1, candy2: 1,2, candy3: 0,0",
         ""},
        {"pair in a column, two below",
         {"1 . . . . . . .", "1 . . . . . . .", "2 . . . . . . .", "1 . . . . . . ."},
         "0,2, candy2: 0,3, candy3: 0,0",
         ""},
        {"gap in a column, from the left", {". 1 . . . . . .", "1 2 . . . . . .", ". 1 . . . . . ."}, "1,0, candy2: 1,2, candy3: 0,1", ""},
        {"columns before rows",
         {". 3 3 4 3 . . .", "1 . . . . . . .", "2 1 . . . . . .", "1 . . . . . . ."},
         "0,0, candy2: 0,2, candy3: 1,1",
         ""},
    };
    for (const HintCase& c : cases) {
        SCOPED_TRACE(c.name);
        load(bottomRows(c.rows));
        // Clearing the log before each search keeps one case's lines from satisfying the next
        // case's checks.
        log.lines.clear();
        ASSERT_TRUE(board->findSolution());
        EXPECT_TRUE(log.has(std::string("promptCandys candy1: ") + c.prompt))
            << (log.lines.empty() ? "" : log.lines.back());
        // Cases with a found line expect the search's own coordinate log; the others expect no
        // line starting with "findSolution x:".
        if (*c.found) {
            EXPECT_TRUE(log.has(c.found));
        } else {
            EXPECT_FALSE(log.hasPrefix("findSolution x:"));
        }
        // The three prompted pieces carry hint indexes 0, 1 and 2 in prompt order, and the first
        // one blinks.
        for (int i = 0; i < 3; ++i) EXPECT_EQ(board->promptedCandys[i]->hintIndex, i);
        EXPECT_TRUE(animator.isRunning(*board->promptedCandys[0], CandyMotion::Blink));
    }
    // 1 2 1 2 alternates, so no single swap lines up three of one colour.
    load(bottomRows({"1 2 1 2 . . . ."}));
    EXPECT_FALSE(board->findSolution());
    load(bottomRows({". . 1 . . . . .", "1 1 . . . . . ."}));
    EXPECT_FALSE(board->findSolution()) << "no cell beside the pair to move the candy into";
}

TEST_F(BoardTest, HidingTheHintResetsItsIndexes) {
    load(bottomRows({"1 1 2 1 3 3 4 3"}));
    BoardPiece* a = board->candyAt(0, 0);
    BoardPiece* b = board->candyAt(1, 0);
    BoardPiece* c = board->candyAt(3, 0);
    board->promptCandys(a, b, c);
    // hidePrompt resets every hinted piece's index to -1 and stops its blink.
    board->hidePrompt();
    EXPECT_EQ(a->hintIndex, -1);
    EXPECT_EQ(c->hintIndex, -1);
    EXPECT_FALSE(animator.isRunning(*a, CandyMotion::Blink));
    BoardPiece* d = board->candyAt(4, 0);
    BoardPiece* e = board->candyAt(5, 0);
    BoardPiece* f = board->candyAt(7, 0);
    board->promptCandys(d, e, f);
    // Removing a piece hinted only earlier leaves the current prompt alone; removing a currently
    // prompted piece clears its slot in promptedCandys.
    board->removeCandyAt(0, 0);  // hinted before, not now
    EXPECT_EQ(board->promptedCandys[0], d);
    board->removeCandyAt(5, 0);
    EXPECT_EQ(board->promptedCandys[1], nullptr);
}

// A board of colours 4 to 6 without runs, on which level 1's two demonstrated swaps are moves:
// (2, 4) to the right completes column 3, and (4, 1) upward completes row 2.
std::string guideBoard() {
    int colour[8][8];
    for (int x = 0; x < 8; ++x) {
        // 4 + (x + y) % 3 cycles through 4, 5 and 6 along every row and column, so no two
        // neighbours share a colour and the board starts with no run.
        for (int y = 0; y < 8; ++y) colour[x][y] = 4 + (x + y) % 3;
    }
    // Colour 1 at (2,4), (3,5) and (3,6): moving (2,4) right to (3,4) lines up column 3 from row 4
    // to row 6.
    colour[2][4] = colour[3][5] = colour[3][6] = 1;
    // Colour 3 at (4,1), (2,2) and (3,2): moving (4,1) up to (4,2) lines up row 2 from column 2 to
    // column 4.
    colour[4][1] = colour[2][2] = colour[3][2] = 3;
    std::string text;
    // Rows are written from y 7 down to 0, so the text's first line is the top row and its last
    // line is y 0.
    for (int y = 7; y >= 0; --y) {
        for (int x = 0; x < 8; ++x) text += std::to_string(colour[x][y]) + (x < 7 ? " " : "\n");
    }
    return text;
}

TEST_F(BoardTest, LevelGuideStepsAdvanceAtEachMoveEnd) {
    open(guideBoard());
    ASSERT_TRUE(listener.has("guide 1"));
    GuideSteps* guide = board->guideLayer.get();
    ASSERT_NE(guide, nullptr);
    EXPECT_TRUE(guide->currentItem.handVisible);
    EXPECT_EQ(guide->currentItem.handX, 2);
    EXPECT_EQ(guide->currentItem.handY, 4);
    // The first step puts the hand on (2,4) inside a 2-by-3 hole at (2,3); touches pass through
    // the hole and are swallowed elsewhere.
    EXPECT_TRUE(log.has("GuideItem clipVisible: 1, clipX: 2, clipY: 3, clipWidth: 2, clipHeight: 3"));
    EXPECT_TRUE(guide->passesTouch(2.5f, 4.5f)) << "a swipe inside the hole reaches the board";
    EXPECT_FALSE(guide->passesTouch(0.5f, 0.5f));
    // useStep hides the guide. Each onMoveEnd then advances one step: hand state 2, then tip 3
    // with no hand, then the end of guiding, and finally removal of the layer.
    board->useStep();
    EXPECT_TRUE(listener.has("guide hidden"));
    board->onMoveEnd();
    EXPECT_EQ(guide->currentItem.handState, 2);
    board->onMoveEnd();
    EXPECT_FALSE(guide->currentItem.handVisible);
    EXPECT_EQ(guide->currentItem.tipIndex, 3);
    EXPECT_FALSE(guide->passesTouch(2.5f, 4.5f)) << "a tip without the hand takes every touch";
    board->onMoveEnd();
    EXPECT_FALSE(guide->isGuiding);
    EXPECT_TRUE(guide->passesTouch(0.5f, 0.5f));
    EXPECT_TRUE(listener.has("guide ended"));
    board->onMoveEnd();
    EXPECT_EQ(board->guideLayer, nullptr);
    EXPECT_TRUE(listener.has("guide removed"));
}

TEST_F(BoardTest, GuideSkipsAStepWhoseSwapIsNotAMoveOnThisBoard) {
    // Neither demonstrated swap is a move here (the cells are not even on the board): following
    // the hand would be impossible, so the guide goes straight to its tip.
    open(withMove({"1 2 3 4 . . . ."}));
    GuideSteps* guide = board->guideLayer.get();
    ASSERT_NE(guide, nullptr);
    EXPECT_TRUE(log.has("guide step 0 skipped: the swap (2, 4) to (3, 4) is not a move on this board"));
    EXPECT_TRUE(log.has("guide step 1 skipped: the swap (4, 1) to (4, 2) is not a move on this board"));
    EXPECT_FALSE(guide->currentItem.handVisible);
    EXPECT_EQ(guide->currentItem.tipIndex, 3);
    EXPECT_TRUE(board->advanceGuide() == false && !guide->isGuiding) << "a tap on the tip ends the guide";
}

TEST_F(BoardTest, GuideIsOfferedOnlyAboveTheStoredGuideLevel) {
    stage.stageID = 5;
    open(withMove({"1 2 3 4 . . . ."}));
    ASSERT_NE(board->guideLayer, nullptr) << "every level gets a guide object";
    EXPECT_FALSE(board->guideLayer->isGuiding) << "level 5 has no steps: it ends at once";
    board->onMoveEnd();
    EXPECT_EQ(board->guideLayer, nullptr);

    // Storing 5 under "gl" means level 5 is no longer above the stored level, so no guide object
    // is made at all.
    store.setIntegerForKey("gl", 5);
    open(withMove({"1 2 3 4 . . . ."}));
    EXPECT_EQ(board->guideLayer, nullptr);
}

TEST(GuideSteps, RowsParseIntoSteps) {
    // Row (2, 0) parses into a hand at (6,5) in state 1, a 2-by-4 hole at (6,3) and tip 4 at
    // position 1. Rows (1, 3) and (1006, 0) are null, and row 1003's tip index is 1003.
    GuideItem item = GuideItem::parse(GuideSteps::row(2, 0));
    EXPECT_TRUE(item.handVisible);
    EXPECT_EQ(item.handX, 6);
    EXPECT_EQ(item.handY, 5);
    EXPECT_EQ(item.handState, 1);
    EXPECT_TRUE(item.clipVisible);
    EXPECT_EQ(item.clipX, 6);
    EXPECT_EQ(item.clipY, 3);
    EXPECT_EQ(item.clipWidth, 2);
    EXPECT_EQ(item.clipHeight, 4);
    EXPECT_EQ(item.tipIndex, 4);
    EXPECT_EQ(item.tipPosition, 1);
    EXPECT_EQ(GuideSteps::row(1, 3), nullptr);
    EXPECT_EQ(GuideSteps::row(1006, 0), nullptr);
    EXPECT_EQ(GuideItem::parse(GuideSteps::row(1003, 0)).tipIndex, 1003);
}

}  // namespace

namespace {

TEST_F(BoardTest, PossibleSwapsAreEveryMoveThatMakesARun) {
    load(bottomRows({". . 1 . . . . .", "1 1 2 1 K1 B . .", "3 4 1 5 1 1 . ."}));
    auto swaps = board->possibleSwaps();
    std::vector<std::string> found;
    for (const BoardSwap& s : swaps) {
        found.push_back(std::to_string(s.x1) + "," + std::to_string(s.y1) + "-" + std::to_string(s.x2) + "," +
                        std::to_string(s.y2));
    }
    // Into column 2 from the left, from below, from the right or from above, and a 1 moved into
    // row 0 beside the pair there. The boxed candy and the block never move.
    EXPECT_EQ(found, (std::vector<std::string>{"1,1-2,1", "2,0-3,0", "2,0-2,1", "2,1-3,1", "2,1-2,2", "3,0-3,1"}));
    ASSERT_TRUE(board->findSolution());
    // Every piece the hint prompts must be able to move, so the boxed K1 and the block B are never
    // among them.
    for (BoardPiece* c : board->promptedCandys) EXPECT_TRUE(c->canMove());
}

}  // namespace

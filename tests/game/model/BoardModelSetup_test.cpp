// Building a level: cells, markers, fixed pieces, random candies and targets.
#include "BoardTestSupport.h"

namespace {

TEST_F(BoardTest, CellsMarkersAndFixedPiecesComeFromTheMap) {
    stage.candy = "7,7,7,1";
    load(
        "S1 S2 _ .i . G . .\n"
        "4 5 6 B3 .B X . .\n"
        "K* . . . . . . .\n"
        ". . . . . . . .\n"
        ". . . . . . . .\n"
        ". . . . . . . .\n"
        ". . . . . . . .\n"
        "E2 F3 . . . . . .\n");
    EXPECT_EQ(board->flowAt(0, 7), FLOW_START);
    EXPECT_EQ(board->flowAt(0, 0), FLOW_END);
    EXPECT_EQ(board->flowAt(1, 0), FLOW_FRUIT_END);
    EXPECT_EQ(board->flowAt(5, 7), FLOW_BEGIN);
    EXPECT_EQ(board->columnStart[1].y, 7);
    EXPECT_EQ(board->columnEnd[1].y, 0);
    EXPECT_EQ(board->cellTypes[BoardModel::cellIndex(3, 7)], CELL_ICE) << "ice without a title tile is playable";
    EXPECT_NE(board->candyAt(3, 7), nullptr);
    EXPECT_EQ(token(2, 7), "-") << "a candy tile without properties leaves the cell empty";
    EXPECT_EQ(token(3, 6), "b1") << "the block stays where the candy layer names a colour";
    EXPECT_EQ(token(4, 6), ".");
    EXPECT_EQ(board->candyAt(4, 6), nullptr) << "no fixed piece on a cell that is not there";
    EXPECT_TRUE(log.has("map piece at (4, 6) is on a cell that is not playable: ignored"));
    EXPECT_EQ(token(5, 6), "x0");
    EXPECT_EQ(token(0, 5), "1k") << "a boxed cell never draws an egg";
    EXPECT_EQ(token(0, 7), "1");
    EXPECT_EQ(token(2, 6), "6");
    EXPECT_TRUE(log.has("start(0, 7)"));
    EXPECT_TRUE(log.has("end(0, 0)"));
    EXPECT_TRUE(log.has("begin(5, 7)"));
    EXPECT_TRUE(log.has("colorInt(1, 7): 2"));
    EXPECT_TRUE(log.has("map candy null px: 0, py: 5"));
    EXPECT_TRUE(log.has("firstColumn: 0, endColumn: 5, minRowIndex: 7, maxRowIndex: 0"));
    EXPECT_EQ(board->firstColumn, 0);
    EXPECT_EQ(board->lastColumn, 5);

    // The board as one logged line: top row first, "-" where no piece stands, ".value" when set.
    const std::string text = board->boardText();
    EXPECT_TRUE(log.has("board: " + text));
    std::vector<std::vector<std::string>> rows(1);
    std::string cell;
    for (char ch : text + "/") {
        if (ch == ',' || ch == '/') {
            rows.back().push_back(cell);
            cell.clear();
            if (ch == '/') rows.emplace_back();
        } else {
            cell += ch;
        }
    }
    rows.pop_back();
    ASSERT_EQ(rows.size(), 8u);
    for (const auto& row : rows) ASSERT_EQ(row.size(), 8u);
    EXPECT_EQ(rows[0][0], "1");
    EXPECT_EQ(rows[0][1], "2");
    EXPECT_EQ(rows[0][2], "-");
    EXPECT_EQ(rows[1][3], "100");
    EXPECT_EQ(rows[1][4], "-");
    EXPECT_EQ(rows[1][5], "13");
    EXPECT_EQ(rows[2][0], "1.-1");
}

TEST_F(BoardTest, RandomCellsNeverCompleteALineWithPiecesAlreadyPlaced) {
    stage.candy = "1,2,3";
    for (int round = 0; round < 20; ++round) {
        load(
            ". . 3 . . . . .\n"
            ". . 3 . . . . .\n"
            "2 2 * . . . . .\n"
            ". . . . . . . .\n. . . . . . . .\n. . . . . . . .\n. . . . . . . .\n. . . . . . . .\n");
        EXPECT_EQ(token(2, 5), "1");
    }
}

// A random draw for a cell never completes a run with a pair beside it, on any of its four sides,
// whatever the pair's kind (each colour and the egg). The board's opening fill sees the pairs left
// of and above a cell (the others are not placed yet); a shuffle sees all four, shown here with
// sleeping pairs, which a shuffle leaves as they are. A kind that is only two cells away, with no
// pair, is not excluded.
TEST_F(BoardTest, RandomDrawExcludesThePairOnEachSideForEveryKind) {
    const struct {
        const char* side;
        std::vector<std::string> pair;    // "t": the pair; "*": the cell drawn
        // The same with a block between and a kind in the corner: no pair beside it, nothing excluded.
        std::vector<std::string> single;
    } sides[] = {
        {"left", {". t t * . . . ."}, {"t t B * . . . ."}},
        {"right", {". . . * t t . ."}, {"t . . * B t . ."}},
        {"above", {". . . t . . . .", ". . . t . . . .", ". . . * . . . ."},
         {". . . t . . . .", ". . . B . . . .", "t . . * . . . ."}},
        {"below", {". . . * . . . .", ". . . t . . . .", ". . . t . . . ."},
         {". . . * . . . .", ". . . B . . . .", "t . . t . . . ."}},
    };
    for (const auto& side : sides) {
        for (int kind = 1; kind <= 7; ++kind) {
            for (bool paired : {true, false}) {
                SCOPED_TRACE(std::string(side.side) + ", kind " + std::to_string(kind) + (paired ? "" : ", no pair"));
                const std::string other = kind == 1 ? "2" : "1";
                stage.candy = std::to_string(kind) + "," + other;
                const std::vector<std::string>& text = paired ? side.pair : side.single;
                std::vector<std::string> rows;
                int drawnRow = 0;
                for (size_t r = 0; r < text.size(); ++r) {
                    std::string row;
                    for (char ch : text[r]) {
                        row += ch == 't'   ? "z" + std::to_string(kind)
                               : ch == '*' ? std::to_string(kind)
                                           : std::string(1, ch);
                    }
                    if (text[r].find('*') != std::string::npos) drawnRow = static_cast<int>(text.size() - 1 - r);
                    rows.push_back(row);
                }
                load(bottomRows(rows));
                random.fractions.clear();
                random.pick(0, 2);  // the kind itself, unless it is excluded
                board->shuffleCandys();
                const std::string drawn = token(3, drawnRow);
                EXPECT_EQ(drawn, paired ? other : kind == TYPE_EGG ? "e0" : std::to_string(kind));
            }
        }
    }
}

// A boxed random cell keeps its box whichever colour it draws; only a draw that is not a colour
// (an egg) is placed without it.
TEST_F(BoardTest, BoxedCellKeepsItsBoxForEveryColour) {
    for (int kind = 1; kind <= 7; ++kind) {
        SCOPED_TRACE(kind);
        stage.candy = std::to_string(kind);
        load(bottomRows({"K . . . . . . ."}));
        EXPECT_EQ(token(0, 0), kind == TYPE_EGG ? "e0" : std::to_string(kind) + "k");
    }
}

TEST_F(BoardTest, APairOfEggsKeepsARandomEggFromCompletingARun) {
    stage.candy = "7,2";
    for (int round = 0; round < 20; ++round) {
        load(bottomRows({"7 7 * . . . . ."}));
        EXPECT_EQ(token(2, 0), "2");
    }
}

TEST_F(BoardTest, ExclusionsFallBackInsteadOfLeavingNothing) {
    load(bottomRows({"1 . . . . . . ."}));
    bool all[8] = {true, true, true, true, true, true, true, true};
    board->stageItem.candy = "2,2";
    EXPECT_EQ(board->randomType(all), 2) << "all excluded: the unfiltered list";
    board->stageItem.candy = "";
    for (int i = 0; i < 20; ++i) {
        int t = board->randomType(all);
        EXPECT_TRUE(t >= 1 && t <= 6) << t;
    }
    board->stageItem.candy = "4,,x";
    EXPECT_EQ(board->randomType(nullptr), 4) << "pieces that name no number are skipped";
    // Blocks and breakable pieces beside a random cell have no exclusion flag.
    stage.candy = "5";
    load(bottomRows({"B B * X X . . ."}));
    EXPECT_EQ(token(2, 0), "5");
}

TEST_F(BoardTest, RandomDrawUsesTheListInOrderWithRepetitions) {
    load(bottomRows({"1 . . . . . . ."}));
    board->stageItem.candy = "3,5,5,6";
    random.pick(0, 4);
    random.pick(1, 4);
    random.pick(2, 4);
    random.pick(3, 4);
    EXPECT_EQ(board->randomType(nullptr), 3);
    EXPECT_EQ(board->randomType(nullptr), 5);
    EXPECT_EQ(board->randomType(nullptr), 5);
    EXPECT_EQ(board->randomType(nullptr), 6);
    random.fractions.push_back(0.9999999999);
    EXPECT_EQ(board->randomType(nullptr), 6) << "the index stays below the list's size";
}

TEST_F(BoardTest, TargetsBecomeSlotsInTableOrder) {
    const int targets[8] = {10, 0, 5, 0, 0, 0, 3, 2};
    std::copy(targets, targets + 8, stage.target);
    load(bottomRows({"1 2 . . . . . ."}));
    ASSERT_EQ(board->slots.size(), 4u);
    const int types[4] = {1, 3, 7, 13};
    const int required[4] = {10, 5, 3, 2};
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(board->slots[i].type, types[i]);
        EXPECT_EQ(board->slots[i].required, required[i]);
        EXPECT_EQ(board->slots[i].collected, 0);
    }
    EXPECT_EQ(board->getSlotIndex(7), 2);
    EXPECT_EQ(board->getSlotIndex(2), -1);
    EXPECT_EQ(board->percent, 0);
    EXPECT_EQ(board->leftStep, 20);
}

TEST_F(BoardTest, LevelWithoutStageRowIsNotPlayable) {
    BoardServices services;
    services.animator = &animator;
    services.gameData = &data;
    services.random = &random;
    BoardModel model(services);
    data.setLevel(3);
    BoardMap map;
    EXPECT_FALSE(model.loadLevel(map));
    EXPECT_FALSE(model.loaded);
    EXPECT_TRUE(log.has("GameScene::onNodeLoaded level: 3"));
    EXPECT_TRUE(log.has("level 3 is past the stage table (0 rows): it cannot be played"));
}

TEST_F(BoardTest, OpeningPlaysMusicAndOpensTheBoardAfterTheTip) {
    load(bottomRows({"1 1 2 1 . . . ."}));
    board->onEnter();
    EXPECT_TRUE(listener.has("music sounds/bg2.mp3 loop"));
    EXPECT_TRUE(log.has("playMusic isOn: 1"));
    animator.advance(3.4f);
    EXPECT_FALSE(board->hasShowIn);
    animator.advance(0.2f);
    EXPECT_TRUE(board->hasShowIn);
    EXPECT_TRUE(log.has("promptCandys candy1: 0,0, candy2: 1,0, candy3: 3,0"));
    data.setMusicOn(false);
    board->onEnter();
    EXPECT_TRUE(log.has("playMusic isOn: 0"));
    EXPECT_EQ(listener.count("music sounds/bg2.mp3 loop"), 1);
}

}  // namespace

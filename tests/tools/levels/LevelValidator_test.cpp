// The validator: a sound level passes, and each kind of fault is named.
#include "LevelValidator.h"
#include "LevelGenerator.h"
#include "LevelWriter.h"

#include "TestFiles.h"

#include <gtest/gtest.h>

#include <cstdlib>

#include <functional>
#include <string>

namespace {

// An 8 by 8 text board: a row of S markers on top, a row of E markers at the bottom and playable
// '*' cells between them. The validator tests below build their sound level on this board.
const char* kFull =
    "S S S S S S S S\n* * * * * * * *\n* * * * * * * *\n* * * * * * * *\n"
    "* * * * * * * *\n* * * * * * * *\n* * * * * * * *\nE E E E E E E E\n";

// Holds a stage and its board together so that one fault lambda can change either of them.
struct Level {
    StageItem stage;
    BoardMap map;
};

// Builds a level that every check passes: 20 moves, star scores that rise (100, 120, 150), five
// colours and a single colour target of 20. The board comes from kFull, and the result of fromText
// is not checked here.
Level soundLevel() {
    Level l;
    l.stage.stageID = 30;
    l.stage.move = 20;
    l.stage.oneStar = 100;
    l.stage.twoStar = 120;
    l.stage.threeStar = 150;
    l.stage.candy = "1,2,3,4,5";
    l.stage.target[0] = 20;
    BoardMap::fromText(kFull, &l.map);
    return l;
}

// Puts a newline after each problem. An empty list therefore joins to "", which is what the
// passing tests compare against, and a search for a message finds it wherever it falls in the
// list.
std::string joined(const std::vector<std::string>& lines) {
    std::string text;
    for (const auto& l : lines) text += l + "\n";
    return text;
}

TEST(LevelValidator, SoundLevelsPass) {
    Level l = soundLevel();
    EXPECT_EQ(joined(LevelValidator::validateLevel(30, l.stage, l.map)), "");
    // Every generated layout of the schedule is sound before calibration sets its moves.
    for (int level : {1, 2, 3, 4, 8, 14, 22, 41, 81, 92, 101, 120}) {
        // Generated layouts have no moves or star scores before calibration. The test fills them
        // with soundLevel's values, so any problem reported comes from the layout itself.
        LevelGenerator::Level g = LevelGenerator::layout(level);
        g.stage.move = 20;
        g.stage.oneStar = 100;
        g.stage.twoStar = 120;
        g.stage.threeStar = 150;
        EXPECT_EQ(joined(LevelValidator::validateLevel(level, g.stage, g.map, 4)), "") << "level " << level;
    }
}

// Each case applies one fault to a fresh sound level. It checks only that the case's message is
// among the problems, not that it is the only problem.
TEST(LevelValidator, NamesEachFault) {
    const struct {
        const char* message;
        std::function<void(Level&)> fault;
    } cases[] = {
        {"are not rising", [](Level& l) { l.stage.twoStar = 100; }},
        {"5 targets",
         [](Level& l) { l.stage.target[1] = l.stage.target[2] = l.stage.target[3] = l.stage.target[4] = 5; }},
        {"0 targets", [](Level& l) { l.stage.target[0] = 0; }},
        {"colour 6 is a target but never drawn", [](Level& l) { l.stage.target[5] = 10; }},
        {"eggs are a target but never drawn", [](Level& l) { l.stage.target[6] = 2; }},
        {"fewer than five colours", [](Level& l) { l.stage.candy = "1,2,3,4"; }},
        {"a cookie target of 3 with 1 cookies",
         [](Level& l) {
             // Asks for three cookies while the expected message counts only one on the board: the
             // single cell given blockGid 2 at (3,4).
             l.stage.target[7] = 3;
             l.map.at(3, 4).blockGid = 2;
         }},
        {"column 2 has playable cells but no START",
         [](Level& l) {
             // Clears both start flags on the top cell of column 2. The column's lower cells stay
             // playable, but nothing marks where new pieces enter it.
             l.map.at(2, 0).start = false;
             l.map.at(2, 0).startProperties = false;
         }},
        {"a fixed piece on a cell that is not playable",
         [](Level& l) {
             // Marks cell (5,5) as not playable but still puts a fixed piece on it.
             l.map.at(5, 5).title = false;
             l.map.at(5, 5).blockGid = 3;
         }},
        {"already has a run",
         [](Level& l) {
             // Fixes three neighbouring cells of row 4 to the same colour, so the board opens with
             // a run already made.
             for (int x = 0; x < 3; ++x) {
                 l.map.at(x, 4).candyTile = true;
                 l.map.at(x, 4).candyColor = 2;
             }
         }},
        {"no moves", [](Level& l) { l.stage.move = 0; }},
    };
    // A fresh copy of the level for each case means a fault never carries over into the next case.
    for (const auto& c : cases) {
        Level l = soundLevel();
        c.fault(l);
        std::string problems = joined(LevelValidator::validateLevel(30, l.stage, l.map, 2));
        EXPECT_NE(problems.find(c.message), std::string::npos) << c.message << " in:\n" << problems;
    }
}

TEST(LevelValidator, ATutorialHandMoveMustBeAValidSwap) {
    // Level 1's guide swipes (2,4) to the right; on a random board that is rarely a run.
    Level l = soundLevel();
    // Setting stageID 1 makes the validator apply level 1's tutorial hand, even though the board
    // is kFull and not level 1's layout.
    l.stage.stageID = 1;
    std::string problems = joined(LevelValidator::validateLevel(1, l.stage, l.map, 8));
    EXPECT_NE(problems.find("the tutorial hand move (2,4)-(3,4) is not a valid swap"), std::string::npos) << problems;
}

TEST(LevelValidator, StageTableLayout) {
    std::vector<StageItem> stages(3);
    for (int i = 0; i < 3; ++i) {
        stages[i].stageID = i;
        stages[i].candy = "1,2,3,4,5";
    }
    // The stageIDs 0, 1 and 2 match their positions, and with 2 as the second argument the table
    // passes. With 3 as the argument, the same three elements bring a report containing "it needs
    // 4".
    EXPECT_EQ(joined(LevelValidator::validateStageTable(LevelWriter::stageTable(stages), 2)), "");
    stages[2].stageID = 7;
    std::string problems = joined(LevelValidator::validateStageTable(LevelWriter::stageTable(stages), 3));
    EXPECT_NE(problems.find("stage element 2: stageID 7 differs from its position"), std::string::npos) << problems;
    EXPECT_NE(problems.find("it needs 4"), std::string::npos) << problems;
    // A hand-written table that has no threeStar, a target with two values where eight are
    // expected, and an extra element named "bonus".
    problems = joined(LevelValidator::validateStageTable(
        "<s><stage><stageID>0</stageID><move>1</move><oneStar>1</oneStar><twoStar>2</twoStar>"
        "<target>1,2</target><bonus>3</bonus></stage></s>",
        0));
    EXPECT_NE(problems.find("\"threeStar\" is missing"), std::string::npos) << problems;
    EXPECT_NE(problems.find("eight values"), std::string::npos) << problems;
    EXPECT_NE(problems.find("unknown value \"bonus\""), std::string::npos) << problems;
}

// A level whose map repeats an earlier level's is reported, naming the first.
TEST(LevelValidator, EveryLevelIsItsOwnBoard) {
    engine::test::TemporaryDirectory dir;
    // Copies the stage table and map folder that ship with the game into a temporary folder.
    // dir.path() is joined straight to "map/..." below, so it must end in a separator.
    ASSERT_EQ(std::system(("cp -r " LEVELS_DIR "/stage.xml " LEVELS_DIR "/map '" + dir.path() + "'").c_str()), 0);
    const auto third = engine::test::readTextFile(dir.path() + "map/3.tmx");
    ASSERT_TRUE(third.has_value());
    // Saves map 3's text as map 20, so the two levels share a board and validateFolder should name
    // the earlier one.
    ASSERT_TRUE(engine::test::writeTextFile(dir.path() + "map/20.tmx", *third));
    const std::string problems = joined(LevelValidator::validateFolder(dir.path(), 1));
    EXPECT_NE(problems.find("level 20: the same board as level 3\n"), std::string::npos) << problems;
}

}  // namespace

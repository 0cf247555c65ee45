// The board description written as text.
#include "BoardMap.h"

#include <gtest/gtest.h>

namespace {

TEST(BoardMap, ReadsEveryMarkOfAToken) {
    BoardMap map;
    std::string error;
    // Cells are read left to right and lines top to bottom: x is the token's index in its line and
    // y is the line's index, so "E12" on the eighth line is map.at(0, 7).
    ASSERT_TRUE(
        BoardMap::fromText("S3 . .i B X K* _ z4\n"
                           "* * * * * * * *\n* * * * * * * *\n* * * * * * * *\n"
                           "* * * * * * * *\n* * * * * * * *\n* * * * * * * *\n"
                           "E12 F G * * * * *\n",
                           &map, &error))
        << error;
    const BoardMapCell& start = map.at(0, 0);
    // "S3" alone sets title, start, startProperties and a candy tile of colour 3; the two
    // plain-dot cells after it have no title.
    EXPECT_TRUE(start.title && start.start && start.startProperties && start.candyTile);
    EXPECT_EQ(start.candyColor, 3);
    EXPECT_FALSE(map.at(1, 0).title);
    EXPECT_FALSE(map.at(2, 0).title);
    EXPECT_EQ(map.at(2, 0).iceGid, 4);
    EXPECT_EQ(map.at(3, 0).blockGid, 3);
    EXPECT_EQ(map.at(4, 0).blockGid, 2);
    EXPECT_EQ(map.at(5, 0).blockGid, 7);
    // "K*" carries a block but no candy tile, while "_" has a candy tile of colour 0 and "z4" a
    // sleep value of 4.
    EXPECT_FALSE(map.at(5, 0).candyTile);
    EXPECT_TRUE(map.at(6, 0).candyTile);
    EXPECT_EQ(map.at(6, 0).candyColor, 0);
    EXPECT_EQ(map.at(7, 0).candySleep, 4);
    EXPECT_TRUE(map.at(0, 7).end);
    EXPECT_EQ(map.at(0, 7).candyColor, 12);
    EXPECT_TRUE(map.at(1, 7).fruitEnd);
    EXPECT_TRUE(map.at(2, 7).begin);
    EXPECT_FALSE(map.at(3, 7).startProperties);
}

TEST(BoardMap, RefusesTextThatIsNotABoard) {
    BoardMap map;
    std::string error;
    // Each line's width is checked before the line count; a short first line fails at width, seven
    // full lines fail at count, and an unknown mark is reported with its line and token.
    EXPECT_FALSE(BoardMap::fromText("* * *\n", &map, &error));
    EXPECT_EQ(error, "board line 1 has 3 cells; every line needs 8");
    std::string seven;
    for (int i = 0; i < 7; ++i) seven += "* * * * * * * *\n";
    EXPECT_FALSE(BoardMap::fromText(seven, &map, &error));
    EXPECT_EQ(error, "a board needs 8 lines, not 7");
    EXPECT_FALSE(BoardMap::fromText(seven + "* * * Q * * * *\n", &map, &error));
    EXPECT_EQ(error, "line 8: unknown mark 'Q' in token 'Q'");
}

}  // namespace

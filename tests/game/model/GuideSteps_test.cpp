// The tutorial's steps on the committed levels: each tip that names a direction (a row, a column,
// across, upright) names the one of the run its demonstrated swap makes on that level's board.
#include "GuideSteps.h"
#include "BoardMapLoader.h"
#include "BoardTestSupport.h"

#include <fstream>
#include <iterator>
#include <regex>

namespace {

// The text a tip picture shows: the character data of its SVG drawing.
std::string tipText(int tipIndex) {
    // A missing file leaves the stream empty, so the text comes back empty and the caller's
    // ASSERT_FALSE on it fails.
    std::ifstream in(std::string(CONTENT_DIR) + "/art/share/yd/" + std::to_string(tipIndex) + ".svg");
    std::string svg((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::string text;
    // Each match is the text between a '>' and the next '<', so tag names and attributes are never
    // taken.
    static const std::regex run(">([^<>]+)<");
    for (auto it = std::sregex_iterator(svg.begin(), svg.end(), run); it != std::sregex_iterator(); ++it) {
        std::string part = (*it)[1];
        // Parts made only of spaces, newlines or tabs are the indentation between tags and are
        // dropped; for "<text>横</text>\n  <g>" only "横" is kept.
        if (part.find_first_not_of(" \n\t") != std::string::npos) text += part;
    }
    return text;
}

bool hasAny(const std::string& text, std::initializer_list<const char*> words) {
    for (const char* w : words) {
        if (text.find(w) != std::string::npos) return true;
    }
    return false;
}

struct Runs {
    bool across = false;   // a run along a row
    bool upright = false;  // a run along a column
};

}  // namespace

class GuideStepsTest : public BoardTest {
protected:
    // The runs through the two swapped cells, found on the board's colours with the swap made.
    Runs runsOfSwap(int x1, int y1, int x2, int y2) const {
        // Indexed [x][y], the same order as candyAt and onBoard.
        int colour[8][8];
        for (int x = 0; x < 8; ++x) {
            for (int y = 0; y < 8; ++y) {
                BoardPiece* c = board->candyAt(x, y);
                // Cells that are not taken by their type get -1 - x * 8 - y, a different value for
                // each cell (cell (2,3) gets -20), so no two of them ever match each other.
                colour[x][y] = c && c->isNormal() && c->value != 1 ? c->type : -1 - x * 8 - y;
            }
        }
        // The swap is made on this copy only; the board itself is left as it is.
        std::swap(colour[x1][y1], colour[x2][y2]);
        Runs runs;
        for (const std::pair<int, int>& cell : {std::pair{x1, y1}, std::pair{x2, y2}}) {
            const int x = cell.first, y = cell.second;
            // Counts the cell plus the equal cells next to it going both ways along (dx, dy),
            // stopping at the board's edge; for a row A A [A] B it gives 3.
            auto length = [&](int dx, int dy) {
                int n = 1;
                for (int s : {1, -1}) {
                    for (int i = 1; BoardModel::onBoard(x + s * i * dx, y + s * i * dy) &&
                                    colour[x + s * i * dx][y + s * i * dy] == colour[x][y];
                         ++i) {
                        ++n;
                    }
                }
                return n;
            };
            // Either swapped cell may make the run, so the flags only ever turn on across the two
            // cells.
            runs.across = runs.across || length(1, 0) >= 3;
            runs.upright = runs.upright || length(0, 1) >= 3;
        }
        return runs;
    }
};

TEST_F(GuideStepsTest, EachTipNamesTheDirectionOfTheRunItsSwapMakes) {
    std::ifstream in(std::string(CONTENT_DIR) + "/levels/stage.xml");
    const std::string table((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    GameData stages;
    ASSERT_TRUE(stages.loadStageItemsFromText(table));
    int checked = 0;
    for (int level : {1, 2, 3, 4}) {
        SCOPED_TRACE("level " + std::to_string(level));
        BoardMap map;
        std::string error;
        ASSERT_TRUE(BoardMapLoader::load(std::string(CONTENT_DIR) + "/levels/map/" + std::to_string(level) + ".tmx",
                                         &map, &error))
            << error;
        stage = *stages.m_stageItems[level];
        load(map);
        board->onEnter();
        animator.advance(3.6f);
        // The guide layer is read again after each step, since the swipe may move it on or remove
        // it.
        for (GuideSteps* guide = board->guideLayer.get(); guide && guide->isGuiding && guide->currentItem.handVisible;
             guide = board->guideLayer.get()) {
            const GuideItem step = guide->currentItem;
            SCOPED_TRACE("tip " + std::to_string(step.tipIndex));
            // A hand state of 1 swaps with the next cell in x and 2 with the next in y; with
            // handState 1 at (3,4), (3,4) swaps with (4,4).
            const int x2 = step.handX + (step.handState == 1), y2 = step.handY + (step.handState == 2);
            const Runs runs = runsOfSwap(step.handX, step.handY, x2, y2);
            ASSERT_TRUE(runs.across || runs.upright) << "the demonstrated swap makes no run";
            const std::string text = tipText(step.tipIndex);
            ASSERT_FALSE(text.empty());
            // "横" across, "竖" upright; "行" a row, "列" a column.
            if (hasAny(text, {"横", "行"})) EXPECT_TRUE(runs.across) << text << " names a row";
            if (hasAny(text, {"竖", "列"})) EXPECT_TRUE(runs.upright) << text << " names a column";
            ++checked;
            const int steps = guide->stepIndex;
            // The 60-unit drag goes along the same axis as the demonstrated swap.
            swipe(step.handX, step.handY, step.handState == 1 ? 60.0f : 0.0f, step.handState == 2 ? 60.0f : 0.0f);
            // Waits at most 400 steps of 0.05 s (20 s) for the step index to change or the guide
            // to go, so the next pass reads the next step.
            for (int i = 0; i < 400 && board->guideLayer && board->guideLayer->stepIndex == steps; ++i) {
                animator.advance(0.05f);
            }
        }
    }
    EXPECT_EQ(checked, 5) << "level 1 shows two swaps, levels 2 to 4 one each";
}

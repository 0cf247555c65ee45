// The steps of a tutorial guide: the built-in step table, the step being shown and whether the
// guide still runs. The screen's overlay draws the current step; the board advances it.
#pragma once

// One step, parsed from a row of eleven integers separated by ",".
struct GuideItem {
    bool handVisible = false;
    int handX = 0;
    int handY = 0;
    int handState = 0;  // 1: the hand swipes toward column + 1; 2: toward row + 1
    bool clipVisible = false;
    int clipX = 0;  // lower-left cell of the hole
    int clipY = 0;
    int clipWidth = 0;  // the hole's size in cells
    int clipHeight = 0;
    int tipIndex = 0;     // the tip image "share/yd/%d.png"
    int tipPosition = 0;  // 0: near the top; 1: near the bottom

    static GuideItem parse(const char* row);
};

class GuideSteps {
public:
    explicit GuideSteps(int guideId) : guideIndex(guideId - 1) {}

    // The table row of a guide's step, or null when the table has none.
    static const char* row(int guideId, int step);

    // Shows the next step (true), or ends the guide (false) when there is none.
    bool showStep();

    // Whether a touch at board cell coordinates (fractional columns and rows) goes on to the board:
    // always without a step, never for a step without the hand (a tap there advances the guide),
    // and otherwise only inside the hole.
    bool passesTouch(float column, float row) const;

    bool hasItem = false;
    GuideItem currentItem;
    int stepIndex = 0;
    int guideIndex;
    bool isGuiding = true;
};

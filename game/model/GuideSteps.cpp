// The tutorial step table and the stepping through it.
#include "GuideSteps.h"

#include "GameLog.h"

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

// One table entry: the guide id, the step number within that guide, and the eleven-field text that
// GuideItem::parse reads.
struct Row {
    int guideId;
    int step;
    const char* text;
};

const Row kRows[] = {
    {1, 0, "1,2,4,1,1,2,3,2,3,1,0"},       {1, 1, "1,4,1,2,1,3,1,3,2,2,0"},       {1, 2, "0,0,0,0,0,0,0,0,0,3,0"},
    {2, 0, "1,6,5,1,1,6,3,2,4,4,1"},       {3, 0, "1,3,3,1,1,1,2,4,3,5,0"},       {4, 0, "1,3,1,2,1,1,1,5,2,6,0"},
    {8, 0, "0,0,0,0,0,0,0,0,0,7,0"},       {14, 0, "0,0,0,0,0,0,0,0,0,8,0"},      {22, 0, "0,0,0,0,0,0,0,0,0,9,0"},
    {41, 0, "0,0,0,0,0,0,0,0,0,10,0"},     {81, 0, "0,0,0,0,0,0,0,0,0,11,0"},     {92, 0, "0,0,0,0,0,0,0,0,0,12,0"},
    {101, 0, "0,0,0,0,0,0,0,0,0,13,0"},    {1001, 0, "0,0,0,0,0,0,0,0,0,1001,0"}, {1002, 0, "0,0,0,0,0,0,0,0,0,1002,0"},
    {1003, 0, "0,0,0,0,0,0,0,0,0,1003,0"},
};

}  // namespace

GuideItem GuideItem::parse(const char* row) {
    std::vector<std::string> fields;
    std::string text = row ? row : "";
    size_t start = 0;
    for (;;) {
        size_t comma = text.find(',', start);
        // When no comma remains, comma is npos and substr clamps to the end of the text, so "1,2"
        // splits into "1" and "2", and empty text gives one empty field.
        fields.push_back(text.substr(start, comma - start));
        if (comma == std::string::npos) break;
        start = comma + 1;
    }
    // Pads missing fields with empty strings, which read as 0 or false, and drops any past eleven,
    // so number(i) and fields[4] never index out of range.
    fields.resize(11);
    // strtol reads the leading decimal digits and answers 0 for an empty or non-numeric field.
    auto number = [&](int i) { return static_cast<int>(std::strtol(fields[i].c_str(), nullptr, 10)); };
    GuideItem item;
    // Only the exact text "1" sets a flag; "01" or " 1" read as false.
    item.handVisible = fields[0] == "1";
    item.handX = number(1);
    item.handY = number(2);
    item.handState = number(3);
    item.clipVisible = fields[4] == "1";
    item.clipX = number(5);
    item.clipY = number(6);
    item.clipWidth = number(7);
    item.clipHeight = number(8);
    item.tipIndex = number(9);
    item.tipPosition = number(10);
    return item;
}

const char* GuideSteps::row(int guideId, int step) {
    // Ids outside 1 to 1005 and steps outside 0 to 4 answer null without scanning the table.
    if (guideId < 1 || guideId > 1005 || step < 0 || step >= 5) return nullptr;
    for (const Row& r : kRows) {
        if (r.guideId == guideId && r.step == step) return r.text;
    }
    return nullptr;
}

bool GuideSteps::showStep() {
    // guideIndex holds guideId - 1, so the lookup adds the one back; a stepIndex of 5 ends the
    // guide without a lookup, and a missing row clears isGuiding but leaves currentItem as it was.
    const char* text = stepIndex < 5 ? row(guideIndex + 1, stepIndex) : nullptr;
    if (!text) {
        isGuiding = false;
        return false;
    }
    GuideItem item = GuideItem::parse(text);
    gameLog("GuideItem handVisible: %d, handX: %d, handY: %d, handState: %d", item.handVisible, item.handX, item.handY,
            item.handState);
    gameLog("GuideItem clipVisible: %d, clipX: %d, clipY: %d, clipWidth: %d, clipHeight: %d", item.clipVisible,
            item.clipX, item.clipY, item.clipWidth, item.clipHeight);
    currentItem = item;
    hasItem = true;
    // The index moves only after a step is shown. Guide 1, for example, shows steps 0, 1 and 2,
    // and the fourth call finds no row for step 3 and ends the guide.
    ++stepIndex;
    return true;
}

bool GuideSteps::passesTouch(float column, float row) const {
    if (!hasItem || !isGuiding) return true;
    if (!currentItem.handVisible) return false;
    // Both edges are inclusive: clipX 2 with clipWidth 3 lets columns 2.0 through 5.0 pass.
    return column >= currentItem.clipX && column <= currentItem.clipX + currentItem.clipWidth &&
           row >= currentItem.clipY && row <= currentItem.clipY + currentItem.clipHeight;
}

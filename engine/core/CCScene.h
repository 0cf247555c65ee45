// The root node the director runs: a window-sized node whose position is its lower-left corner.
#pragma once

#include "CCNode.h"

namespace engine {

class CCScene : public CCNode {
public:
    CCScene();
    ~CCScene() override;

    // A new scene covering the window, autoreleased; null when init fails.
    static CCScene* create();

    // Takes the window size; false only without a director.
    bool init() override;
};

}  // namespace engine

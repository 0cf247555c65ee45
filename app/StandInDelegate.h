// The game program's application object until the game's own start-up takes its place: a plain
// scene (a colour layer under a gradient) with a layer that logs the touches it receives, in
// design points, so that the program and its scripts can be checked end to end.
#pragma once

#include "CCApplication.h"

namespace engine {

class StandInDelegate : public CCApplication {
public:
    // 320 x 480 design points at the device's width, one frame per sixtieth of a second.
    bool applicationDidFinishLaunching() override;
    // Stops the frame loop, as the game does in the background.
    void applicationDidEnterBackground() override;
    void applicationWillEnterForeground() override;
};

}  // namespace engine

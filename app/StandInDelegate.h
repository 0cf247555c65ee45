// The game program's application object until the game's own start-up takes its place: a plain
// scene (a colour layer under a gradient) with a layer that logs the touches it receives, in
// design points, so that the program and its scripts can be checked end to end. Test programs
// derive their own application objects from it, with their own scene on the same director.
#pragma once

#include "CCApplication.h"

namespace engine {

class CCDirector;

class StandInDelegate : public CCApplication {
public:
    // 320 x 480 design points at the device's width, one frame per sixtieth of a second.
    bool applicationDidFinishLaunching() override;
    // Stops the frame loop, as the game does in the background.
    void applicationDidEnterBackground() override;
    void applicationWillEnterForeground() override;

protected:
    // The director on the shared GL view, set up as above with the flat projection, before any
    // scene runs.
    static CCDirector* setUpDirector();
};

}  // namespace engine

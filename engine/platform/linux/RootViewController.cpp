// The root view controller's orientation answers.
#include "RootViewController.h"

namespace engine {

bool RootViewController::shouldAutorotateToInterfaceOrientation(int orientation) const {
    return orientation == kInterfaceOrientationPortrait || orientation == kInterfaceOrientationPortraitUpsideDown;
}

}  // namespace engine

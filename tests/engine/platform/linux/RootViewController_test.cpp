// The root view controller keeps the interface in portrait.
#include "RootViewController.h"

#include <gtest/gtest.h>

namespace engine {
namespace {

// Asked orientation by orientation, the controller accepts both portrait values and refuses the
// two landscape values as well as the values 0 and 5, which are not orientations.
TEST(RootViewControllerTest, AnswersPortraitOnly) {
    const RootViewController controller;
    const struct {
        int orientation;
        bool allowed;
    } cases[] = {
        {kInterfaceOrientationPortrait, true},
        {kInterfaceOrientationPortraitUpsideDown, true},  // where asked orientation by orientation
        {kInterfaceOrientationLandscapeRight, false},
        {kInterfaceOrientationLandscapeLeft, false},
        {0, false},
        {5, false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(controller.shouldAutorotateToInterfaceOrientation(c.orientation), c.allowed) << c.orientation;
    }
    // The supported mask is 2, while shouldAutorotate still returns true; the current interface
    // orientation reads as portrait.
    EXPECT_EQ(controller.supportedInterfaceOrientations(), 2u) << "the portrait mask alone";
    EXPECT_TRUE(controller.shouldAutorotate());
    EXPECT_EQ(controller.interfaceOrientation(), kInterfaceOrientationPortrait);
}

}  // namespace
}  // namespace engine

// The accelerometer's platform side: the orientation remap table, z and the timestamp untouched,
// and delivery only while a delegate is set (through the engine's accelerometer too).
#include "AccelerometerDispatcher.h"

#include "CCAccelerometer.h"
#include "RootViewController.h"

#include <gtest/gtest.h>

#include <vector>

namespace engine {
namespace {

// The delegate copies each sample rather than keeping the pointer, because the record handed over
// belongs to the dispatcher and changes with each call.
class RecordingDelegate : public CCAccelerometerDelegate {
public:
    void didAccelerate(CCAcceleration* value) override { samples.push_back(*value); }
    std::vector<CCAcceleration> samples;
};

// Purging after each test clears the shared dispatcher, so a delegate or interval set in one test
// does not reach the next.
class AccelerometerDispatcherTest : public ::testing::Test {
protected:
    void TearDown() override { AccelerometerDispatcher::purge(); }
};

// One raw sample (x 0.1, y 0.2) goes through each orientation. Landscape right gives (-y, x) =
// (-0.2, 0.1), landscape left gives (y, -x) = (0.2, -0.1), and the values 0, 5 and -1 fall to
// portrait's unchanged pair.
TEST_F(AccelerometerDispatcherTest, RemapsTheSampleForEveryOrientation) {
    const struct {
        int orientation;
        double x, y;
    } cases[] = {
        {kInterfaceOrientationPortrait, 0.1, 0.2},
        {kInterfaceOrientationPortraitUpsideDown, -0.2, -0.1},  // -y, -x (not -x, -y)
        {kInterfaceOrientationLandscapeRight, -0.2, 0.1},
        {kInterfaceOrientationLandscapeLeft, 0.2, -0.1},
        {0, 0.1, 0.2},  // an unknown orientation is taken as portrait
        {5, 0.1, 0.2},
        {-1, 0.1, 0.2},
    };
    AccelerometerDispatcher* dispatcher = AccelerometerDispatcher::sharedAccelerometerDispather();
    RecordingDelegate delegate;
    // The delegate is added on the dispatcher directly here; the next test goes through
    // CCAccelerometer.
    dispatcher->addDelegate(&delegate);
    CCAcceleration raw;
    raw.x = 0.1;
    raw.y = 0.2;
    raw.z = 0.3;
    raw.timestamp = 12.5;
    for (const auto& c : cases) {
        // The samples are cleared before each case, so index 0 is always this orientation's one
        // sample.
        delegate.samples.clear();
        dispatcher->accelerometerDidAccelerate(raw, c.orientation);
        ASSERT_EQ(delegate.samples.size(), 1u) << c.orientation;
        const CCAcceleration& got = delegate.samples[0];
        EXPECT_DOUBLE_EQ(got.x, c.x) << "orientation " << c.orientation;
        EXPECT_DOUBLE_EQ(got.y, c.y) << "orientation " << c.orientation;
        EXPECT_DOUBLE_EQ(got.z, 0.3) << "z never changes";
        EXPECT_DOUBLE_EQ(got.timestamp, 12.5);
        EXPECT_DOUBLE_EQ(dispatcher->getAcceleration_().x, c.x) << "the record handed over is the dispatcher's";
    }
}

TEST_F(AccelerometerDispatcherTest, DeliversOnlyWhileADelegateIsSet) {
    AccelerometerDispatcher* dispatcher = AccelerometerDispatcher::sharedAccelerometerDispather();
    RecordingDelegate delegate;
    CCAccelerometer accelerometer;
    CCAcceleration raw;
    raw.x = 1.0;

    // With no delegate set, the call delivers nothing and leaves updates off.
    dispatcher->accelerometerDidAccelerate(raw, kInterfaceOrientationPortrait);
    EXPECT_FALSE(dispatcher->isUpdating());

    accelerometer.setDelegate(&delegate);
    // The interval is given as the float 0.05f, which is not exactly 0.05 as a double, hence the
    // 1e-6 tolerance below.
    accelerometer.setAccelerometerInterval(0.05f);
    EXPECT_TRUE(dispatcher->isUpdating());
    EXPECT_EQ(dispatcher->getDelegate_(), &delegate);
    EXPECT_NEAR(dispatcher->accelerometerInterval(), 0.05, 1e-6);
    dispatcher->accelerometerDidAccelerate(raw, kInterfaceOrientationPortrait);
    EXPECT_EQ(delegate.samples.size(), 1u);

    // Setting the delegate back to null goes through CCAccelerometer as well. The count staying at
    // 1 shows the later call was dropped.
    accelerometer.setDelegate(nullptr);
    EXPECT_FALSE(dispatcher->isUpdating()) << "null stops the updates";
    dispatcher->accelerometerDidAccelerate(raw, kInterfaceOrientationPortrait);
    EXPECT_EQ(delegate.samples.size(), 1u);
}

}  // namespace
}  // namespace engine

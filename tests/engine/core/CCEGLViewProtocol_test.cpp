// The GL view's design-resolution policies, point-to-pixel viewport and scissor rectangles on the
// real GL context, and the five process-wide touch slots.
#include "CCEGLViewProtocol.h"

#include "CCDirector.h"
#include "CCMatrixStack.h"
#include "CCSet.h"
#include "CCTouch.h"
#include "CCTouchDelegate.h"
#include "CCTouchDispatcher.h"
#include "EngineWorld.h"
#include "EGLTouchDelegate.h"
#include "GLTestEnvironment.h"
#include "detail/CCTouchSlots.h"

#include <GLES2/gl2.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <string>
#include <vector>

namespace engine {
namespace {

// The platform half of a view, reduced to what these tests need.
// A view handed to the director deletes itself when it is ended, as the platform's does.
class TestView : public CCEGLViewProtocol {
public:
    explicit TestView(bool deleteOnEnd = false) : m_deleteOnEnd(deleteOnEnd) {}
    // Only a view built with true may be given to the director, because end() then deletes the
    // object itself; the fixture's member view keeps the default and is never deleted this way.
    void end() override {
        if (m_deleteOnEnd) delete this;
    }
    // Stubs: the GL context belongs to the test environment, so readiness is always reported and
    // buffer swaps and keyboard requests do nothing.
    bool isOpenGLReady() override { return true; }
    void swapBuffers() override {}
    void setIMEKeyboardState(bool bOpen) override {}

private:
    bool m_deleteOnEnd;
};

// A copy of one touch's values taken when a batch is delivered, because the same touch object is
// later updated with newer positions (see EndedTouchLivesOnWhileAHandlerHoldsIt).
struct SeenTouch {
    int slot;
    CCPoint point;
    CCPoint start;
    CCPoint previous;
};

// Records every batch: its phase and its touches in slot order.
class BatchRecorder : public EGLTouchDelegate {
public:
    struct Batch {
        std::string phase;
        std::vector<SeenTouch> touches;
    };

    // Each phase hook records under a fixed phase name that the tests compare against, such as
    // "ended" or "cancelled".
    void touchesBegan(CCSet* touches, CCEvent* pEvent) override { record("began", touches); }
    void touchesMoved(CCSet* touches, CCEvent* pEvent) override { record("moved", touches); }
    void touchesEnded(CCSet* touches, CCEvent* pEvent) override { record("ended", touches); }
    void touchesCancelled(CCSet* touches, CCEvent* pEvent) override { record("cancelled", touches); }

    // Returns the slot numbers of one recorded batch in ascending order; at() throws for a batch
    // that was never recorded, which gtest reports as a failure rather than reading past the
    // vector.
    std::vector<int> slots(size_t batch) const {
        std::vector<int> out;
        for (const SeenTouch& t : batches.at(batch).touches) out.push_back(t.slot);
        return out;
    }

    // Batches in delivery order, so index 0 is the first call the view made on this delegate.
    std::vector<Batch> batches;

private:
    // getID() yields the view's slot number, not the platform id passed to the handler: ids 100 to
    // 104 show up as slots 0 to 4. The touches are sorted by slot so that tests do not depend on
    // the set's iteration order.
    void record(const char* phase, CCSet* touches) {
        Batch batch{phase, {}};
        for (auto it = touches->begin(); it != touches->end(); ++it) {
            auto* t = static_cast<CCTouch*>(*it);
            batch.touches.push_back(
                {t->getID(), t->getLocationInView(), t->getStartLocationInView(), t->getPreviousLocationInView()});
        }
        std::sort(batch.touches.begin(), batch.touches.end(),
                  [](const SeenTouch& a, const SeenTouch& b) { return a.slot < b.slot; });
        batches.push_back(batch);
    }
};

class GLViewTest : public test::EngineWorld {
protected:
    // The order matters: the world is set up first, the director is started without a view, and
    // then the touch slots, which are process-wide, are cleared of anything an earlier test left
    // before the recorder is attached.
    void SetUp() override {
        EngineWorld::SetUp();
        // These tests hand the director views of their own.
        startWithoutView();
        detail::resetTouchSlots();
        testView.setTouchDelegate(&recorder);
    }
    void TearDown() override {
        // Slots are cleared again so that touches a test left open do not reach the next test.
        detail::resetTouchSlots();
        EngineWorld::TearDown();
    }

    // Every id in one call is reported at the same x and y; the helpers below differ only in which
    // handler of the view they drive.
    void begin(std::vector<int> ids, float x = 0.0f, float y = 0.0f) {
        report(&CCEGLViewProtocol::handleTouchesBegin, ids, x, y);
    }
    void move(std::vector<int> ids, float x = 0.0f, float y = 0.0f) {
        report(&CCEGLViewProtocol::handleTouchesMove, ids, x, y);
    }
    void end(std::vector<int> ids, float x = 0.0f, float y = 0.0f) {
        report(&CCEGLViewProtocol::handleTouchesEnd, ids, x, y);
    }
    void cancel(std::vector<int> ids) { report(&CCEGLViewProtocol::handleTouchesCancel, ids, 0.0f, 0.0f); }

    // A member view that is never handed to the director, so it is built without delete-on-end and
    // dies with the fixture.
    TestView testView;
    BatchRecorder recorder;

private:
    using Handler = void (CCEGLViewProtocol::*)(int, int[], float[], float[]);
    // The view's handlers take a count and three parallel raw arrays, so equal-length x and y
    // arrays are built for the ids. ids is taken by value so that data() yields the non-const int*
    // the handler signature needs; all three vectors outlive the call.
    void report(Handler handler, std::vector<int> ids, float x, float y) {
        std::vector<float> xs(ids.size(), x);
        std::vector<float> ys(ids.size(), y);
        (testView.*handler)(static_cast<int>(ids.size()), ids.data(), xs.data(), ys.data());
    }
};

// Expected outcome of a 320 × 480 design on a given frame: scales are frame pixels per design
// point, the viewport is in frame pixels, and the visible size and origin are in design points.
struct PolicyCase {
    const char* name;
    CCSize frame;
    ResolutionPolicy policy;
    float scaleX, scaleY;
    CCSize design;  // after the policy's adjustment
    CCRect viewport;
    CCSize visibleSize;
    CCPoint visibleOrigin;
};

class DesignResolution : public GLViewTest, public ::testing::WithParamInterface<PolicyCase> {};

TEST_P(DesignResolution, MapsTheFrameToTheGamesDesignSize) {
    const PolicyCase& c = GetParam();
    // The frame must be set before the design size, because setFrameSize resets the design size to
    // the frame's own size.
    testView.setFrameSize(c.frame.width, c.frame.height);
    testView.setDesignResolutionSize(320, 480, c.policy);

    // The rectangle expectations in the table are written to a few decimals, hence the looser
    // tolerance here than for the scales.
    const float tolerance = 0.01f;
    EXPECT_NEAR(testView.getScaleX(), c.scaleX, 1e-5f);
    EXPECT_NEAR(testView.getScaleY(), c.scaleY, 1e-5f);
    EXPECT_FLOAT_EQ(testView.getDesignResolutionSize().width, c.design.width);
    EXPECT_FLOAT_EQ(testView.getDesignResolutionSize().height, c.design.height);
    const CCRect& vp = testView.getViewPortRect();
    EXPECT_NEAR(vp.origin.x, c.viewport.origin.x, tolerance);
    EXPECT_NEAR(vp.origin.y, c.viewport.origin.y, tolerance);
    EXPECT_NEAR(vp.size.width, c.viewport.size.width, tolerance);
    EXPECT_NEAR(vp.size.height, c.viewport.size.height, tolerance);
    EXPECT_NEAR(testView.getVisibleSize().width, c.visibleSize.width, tolerance);
    EXPECT_NEAR(testView.getVisibleSize().height, c.visibleSize.height, tolerance);
    EXPECT_NEAR(testView.getVisibleOrigin().x, c.visibleOrigin.x, tolerance);
    EXPECT_NEAR(testView.getVisibleOrigin().y, c.visibleOrigin.y, tolerance);
    EXPECT_EQ(testView.getResolutionPolicy(), c.policy);
    // The director's window follows the adjusted design size.
    EXPECT_TRUE(director->getWinSize().equals(c.design));
}

INSTANTIATE_TEST_SUITE_P(
    Policies, DesignResolution,
    ::testing::Values(PolicyCase{"FixedWidthPhone",
                                 {640, 960},
                                 kResolutionFixedWidth,
                                 2,
                                 2,
                                 {320, 480},
                                 {0, 0, 640, 960},
                                 {320, 480},
                                 {0, 0}},
                      PolicyCase{"FixedWidthTallPhone",
                                 {640, 1136},
                                 kResolutionFixedWidth,
                                 2,
                                 2,
                                 {320, 568},
                                 {0, 0, 640, 1136},
                                 {320, 568},
                                 {0, 0}},
                      // 1024 / 2.4 = 426.7, rounded up: the drawn area overhangs the frame by 0.8 pixels.
                      PolicyCase{"FixedWidthTablet",
                                 {768, 1024},
                                 kResolutionFixedWidth,
                                 2.4f,
                                 2.4f,
                                 {320, 427},
                                 {0, -0.4f, 768, 1024.8f},
                                 {320, 427},
                                 {0, 0}},
                      PolicyCase{"ShowAllTallPhone",
                                 {640, 1136},
                                 kResolutionShowAll,
                                 2,
                                 2,
                                 {320, 480},
                                 {0, 88, 640, 960},
                                 {320, 480},
                                 {0, 0}},
                      PolicyCase{"NoBorderTallPhone",
                                 {640, 1136},
                                 kResolutionNoBorder,
                                 1136.0f / 480,
                                 1136.0f / 480,
                                 {320, 480},
                                 {-58.667f, 0, 757.333f, 1136},
                                 {270.423f, 480},
                                 {24.789f, 0}},
                      PolicyCase{"FixedHeightTallPhone",
                                 {640, 1136},
                                 kResolutionFixedHeight,
                                 1136.0f / 480,
                                 1136.0f / 480,
                                 {271, 480},
                                 {-0.683f, 0, 641.367f, 1136},
                                 {271, 480},
                                 {0, 0}},
                      PolicyCase{"ExactFitTallPhone",
                                 {640, 1136},
                                 kResolutionExactFit,
                                 2,
                                 1136.0f / 480,
                                 {320, 480},
                                 {0, 0, 640, 1136},
                                 {320, 480},
                                 {0, 0}}),
    [](const ::testing::TestParamInfo<PolicyCase>& info) { return std::string(info.param.name); });

// Each call with a zero width or height leaves policy, scale and design size as the first call set
// them: scale 2 = min(640 / 320, 1136 / 480), and the design size 320 × 480.
TEST_F(GLViewTest, ZeroDesignSizeChangesNothing) {
    testView.setFrameSize(640, 1136);
    testView.setDesignResolutionSize(320, 480, kResolutionShowAll);
    testView.setDesignResolutionSize(0, 480, kResolutionNoBorder);
    testView.setDesignResolutionSize(320, 0, kResolutionExactFit);
    EXPECT_EQ(testView.getResolutionPolicy(), kResolutionShowAll);
    EXPECT_FLOAT_EQ(testView.getScaleX(), 2.0f);
    EXPECT_TRUE(testView.getDesignResolutionSize().equals(CCSize(320, 480)));
}

TEST_F(GLViewTest, FrameSizeResetsTheDesignSizeAndTheNameIsCut) {
    testView.setFrameSize(640, 960);
    EXPECT_TRUE(testView.getDesignResolutionSize().equals(CCSize(640, 960)));
    EXPECT_TRUE(testView.getFrameSize().equals(CCSize(640, 960)));

    // A null name and an empty name are both ignored, so the last real name stays.
    testView.setViewName("Match");
    testView.setViewName(nullptr);
    testView.setViewName("");
    EXPECT_STREQ(testView.getViewName(), "Match");
    // An 80-character name is kept as its first 49 characters.
    testView.setViewName(std::string(80, 'n').c_str());
    EXPECT_EQ(std::string(testView.getViewName()), std::string(49, 'n'));
}

// Viewport and scissor rectangles go to the real driver; the show-all policy letterboxes a square
// design on the 640 × 960 test surface into (0, 160, 640, 640).
class GLViewOnDriver : public GLViewTest {
protected:
    // Show-all of a 480 × 480 design on the 640 × 960 surface uses scale min(640 / 480, 960 / 480)
    // = 4/3, so 640 × 640 is drawn with (960 − 640) / 2 = 160 rows below. A fatal failure here
    // skips the test body.
    void SetUp() override {
        GLViewTest::SetUp();
        ASSERT_NE(test::glSurface(), nullptr);
        testView.setFrameSize(test::kSurfaceWidth, test::kSurfaceHeight);
        testView.setDesignResolutionSize(480, 480, kResolutionShowAll);
    }
    // The GL context is shared across tests, so the scissor test, viewport and scissor box are put
    // back to the full surface before the next test.
    void TearDown() override {
        glDisable(GL_SCISSOR_TEST);
        glViewport(0, 0, test::kSurfaceWidth, test::kSurfaceHeight);
        glScissor(0, 0, test::kSurfaceWidth, test::kSurfaceHeight);
        GLViewTest::TearDown();
    }
    // GL_VIEWPORT and GL_SCISSOR_BOX both return four integers: x, y, width and height.
    static std::vector<int> readInts(GLenum name) {
        GLint v[4] = {};
        glGetIntegerv(name, v);
        return {v[0], v[1], v[2], v[3]};
    }
};

TEST_F(GLViewOnDriver, ViewportInPointsUnderShowAll) {
    struct Case {
        CCRect points;
        std::vector<int> pixels;
    };
    // Each value is scaled by 4/3, moved by the centred viewport's origin and truncated toward zero.
    const std::vector<Case> cases = {
        {{0, 0, 480, 480}, {0, 160, 640, 640}},
        {{10, 20, 30, 45}, {13, 186, 40, 60}},
        {{-3, -3, 1, 1}, {-4, 156, 1, 1}},
    };
    // Worked example for the second case: x is 10 × 4/3 = 13.33 → 13, y is 20 × 4/3 + 160 = 186.67
    // → 186, and the size is 40 × 60. For the third case, −3 × 4/3 = −4 and 1 × 4/3 = 1.33 → 1.
    for (const Case& c : cases) {
        testView.setViewPortInPoints(c.points.origin.x, c.points.origin.y, c.points.size.width, c.points.size.height);
        EXPECT_EQ(readInts(GL_VIEWPORT), c.pixels);
    }
}

TEST_F(GLViewOnDriver, ScissorRoundTripsThroughTheDriver) {
    // isScissorEnabled is checked against state set straight through GL, so the view reads the
    // driver rather than a flag of its own.
    glDisable(GL_SCISSOR_TEST);
    EXPECT_FALSE(testView.isScissorEnabled());
    glEnable(GL_SCISSOR_TEST);
    EXPECT_TRUE(testView.isScissorEnabled());

    // 30, 60, 120, 90 points map to 40, 60 × 4/3 + 160 = 240, 160, 120 pixels. getScissorRect
    // inverts the mapping: (240 − 160) × 3/4 = 60.
    testView.setScissorInPoints(30, 60, 120, 90);
    EXPECT_EQ(readInts(GL_SCISSOR_BOX), (std::vector<int>{40, 240, 160, 120}));
    CCRect rect = testView.getScissorRect();
    EXPECT_NEAR(rect.origin.x, 30, 1e-4f);
    EXPECT_NEAR(rect.origin.y, 60, 1e-4f);
    EXPECT_NEAR(rect.size.width, 120, 1e-4f);
    EXPECT_NEAR(rect.size.height, 90, 1e-4f);
}

// The whole surface is cleared black first with the scissor test off, then cleared red through a
// scissor box of (0, 160, 640, 640), which covers rows 160 to 799.
TEST_F(GLViewOnDriver, ScissoredClearPaintsOnlyTheDesignArea) {
    glClearColor(0, 0, 0, 1);
    glDisable(GL_SCISSOR_TEST);
    glClear(GL_COLOR_BUFFER_BIT);
    glEnable(GL_SCISSOR_TEST);
    testView.setScissorInPoints(0, 0, 480, 480);
    glClearColor(1, 0, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    // The screenshot is taken before the checks, so it is kept even when they fail.
    test::saveScreenshot("glview_show_all_letterbox");

    const std::array<uint8_t, 4> red{255, 0, 0, 255};
    const std::array<uint8_t, 4> black{0, 0, 0, 255};
    // Rows 159 and 800 lie just outside the box and rows 160 and 799 just inside, so these samples
    // pin both edges.
    EXPECT_TRUE(test::pixelNear(test::readPixel(320, 159), black));
    EXPECT_TRUE(test::pixelNear(test::readPixel(320, 160), red));
    EXPECT_TRUE(test::pixelNear(test::readPixel(0, 480), red));
    EXPECT_TRUE(test::pixelNear(test::readPixel(639, 799), red));
    EXPECT_TRUE(test::pixelNear(test::readPixel(320, 800), black));
}

TEST_F(GLViewTest, TouchPositionsBecomeDesignPoints) {
    testView.setFrameSize(640, 1136);
    testView.setDesignResolutionSize(320, 480, kResolutionShowAll);
    // Under show-all the scale is 2 and the drawn area starts 88 pixels down: (100, 288) becomes
    // (100 / 2, (288 − 88) / 2) = (50, 100), (130, 320) becomes (65, 116), and the end at (140,
    // 330) becomes (70, 121).
    begin({7}, 100, 288);
    move({7}, 110, 300);
    move({7}, 130, 320);
    end({7}, 140, 330);

    ASSERT_EQ(recorder.batches.size(), 4u);
    const SeenTouch& first = recorder.batches[0].touches.at(0);
    EXPECT_TRUE(first.point.equals(CCPoint(50, 100)));
    EXPECT_TRUE(first.start.equals(CCPoint(50, 100)));
    // Batch 2 is the second move: its previous point is the first move's (110, 300) → (55, 106),
    // and its start point is still the begin point.
    const SeenTouch& moved = recorder.batches[2].touches.at(0);
    EXPECT_TRUE(moved.point.equals(CCPoint(65, 116)));
    EXPECT_TRUE(moved.previous.equals(CCPoint(55, 106)));
    EXPECT_TRUE(moved.start.equals(CCPoint(50, 100)));
    EXPECT_EQ(recorder.batches[3].phase, "ended");
    EXPECT_TRUE(recorder.batches[3].touches.at(0).point.equals(CCPoint(70, 121)));
}

TEST_F(GLViewTest, SixthTouchIsIgnoredAndFreedSlotsAreReusedLowestFirst) {
    testView.setFrameSize(640, 960);
    // Only five slots exist: 100 to 104 take slots 0 to 4 and 105 gets none, so it is left out of
    // the batch.
    begin({100, 101, 102, 103, 104, 105});
    ASSERT_EQ(recorder.batches.size(), 1u);
    EXPECT_EQ(recorder.slots(0), (std::vector<int>{0, 1, 2, 3, 4}));
    EXPECT_EQ(detail::touchSlotsInUse(), 5);

    // Still full: the ignored id got no slot and is unknown.
    begin({105});
    EXPECT_EQ(recorder.batches.size(), 1u);
    move({105});
    EXPECT_EQ(recorder.batches.size(), 1u);

    // 101 holds slot 1 and 103 holds slot 3, so ending them frees 1 and 3.
    end({103, 101});
    EXPECT_EQ(recorder.slots(1), (std::vector<int>{1, 3}));
    // The lowest free slot is taken first: 106 gets 1, then 107 gets 3.
    begin({106});
    EXPECT_EQ(recorder.slots(2), (std::vector<int>{1}));
    begin({107, 108});
    EXPECT_EQ(recorder.slots(3), (std::vector<int>{3}));  // 108 finds every slot taken
    EXPECT_EQ(detail::touchSlotsInUse(), 5);

    // Cancelling every remaining id reports all five slots in one batch and frees them all.
    cancel({100, 102, 104, 106, 107});
    EXPECT_EQ(recorder.batches.back().phase, "cancelled");
    EXPECT_EQ(recorder.slots(4), (std::vector<int>{0, 1, 2, 3, 4}));
    EXPECT_EQ(detail::touchSlotsInUse(), 0);
}

TEST_F(GLViewTest, TouchBeganTwiceKeepsItsSlotAndIsReportedOnce) {
    testView.setFrameSize(640, 960);
    begin({9}, 10, 10);
    // 9 already holds slot 0, so this begin neither moves it nor reports it; only 4 is reported,
    // in slot 1. After setFrameSize alone, view points equal frame pixels.
    begin({9, 4}, 20, 20);
    ASSERT_EQ(recorder.batches.size(), 2u);
    EXPECT_EQ(recorder.slots(1), (std::vector<int>{1}));
    // The repeated begin did not move the first touch.
    move({9});
    EXPECT_TRUE(recorder.batches[2].touches.at(0).previous.equals(CCPoint(10, 10)));
}

// End and move differ on unknown ids: an end still delivers a batch, empty here, while a move
// delivers nothing.
TEST_F(GLViewTest, EndOfAnUnknownTouchStillReportsAnEmptyBatch) {
    testView.setFrameSize(640, 960);
    end({42});
    ASSERT_EQ(recorder.batches.size(), 1u);
    EXPECT_EQ(recorder.batches[0].phase, "ended");
    EXPECT_TRUE(recorder.batches[0].touches.empty());
    // Moves of unknown touches report nothing.
    move({42});
    EXPECT_EQ(recorder.batches.size(), 1u);
}

TEST_F(GLViewTest, EndedTouchLivesOnWhileAHandlerHoldsIt) {
    testView.setFrameSize(640, 960);
    // The delegate retains the touch it receives on begin so that the touch outlives the end of
    // its gesture.
    struct Keeper : EGLTouchDelegate {
        void touchesBegan(CCSet* touches, CCEvent*) override {
            kept = static_cast<CCTouch*>(touches->anyObject());
            kept->retain();
        }
        void touchesMoved(CCSet*, CCEvent*) override {}
        void touchesEnded(CCSet*, CCEvent*) override {}
        void touchesCancelled(CCSet*, CCEvent*) override {}
        CCTouch* kept = nullptr;
    } keeper;
    testView.setTouchDelegate(&keeper);
    begin({1}, 10, 20);
    end({1}, 30, 40);
    ASSERT_NE(keeper.kept, nullptr);
    // A retain count of 1 after the end shows that only the keeper's reference remains; the same
    // object was still updated with the end position before the view let it go.
    EXPECT_EQ(keeper.kept->retainCount(), 1u);
    EXPECT_TRUE(keeper.kept->getLocationInView().equals(CCPoint(30, 40)));
    // The keeper's release drops the last reference.
    keeper.kept->release();
}

// The matrices the director sets for its 2D and 3D projections of a w × h window.
void loadProjection(bool threeD, float w, float h) {
    Matrix4 projection;
    Matrix4 modelView;
    matrix4Identity(&modelView);
    if (threeD) {
        // For h = 480 this places the eye at 415.0, against 480 / (2 tan 30°) = 415.7 for an exact
        // fit.
        float zEye = h / 1.1566f;
        matrix4PerspectiveProjection(&projection, 60, w / h, 0.1f, zEye * 2);
        Vector3 eye = {w / 2, h / 2, zEye};
        Vector3 center = {w / 2, h / 2, 0};
        Vector3 up = {0, 1, 0};
        matrix4LookAt(&modelView, &eye, &center, &up);
    } else {
        matrix4OrthographicProjection(&projection, 0, w, 0, h, -1024, 1024);
    }
    // Each matrix is loaded by selecting its stack, resetting it to identity and multiplying the
    // new matrix in, so nothing from an earlier load stays.
    matrixMode(GL_PROJECTION);
    matrixLoadIdentity();
    matrixMultiply(&projection);
    matrixMode(GL_MODELVIEW);
    matrixLoadIdentity();
    matrixMultiply(&modelView);
}

TEST_F(GLViewTest, TouchLocationsInGLCoordinatesUnderBothProjections) {
    // This view is heap-allocated and built with delete-on-end, because the director takes it
    // over.
    auto* owned = new TestView(true);
    owned->setFrameSize(640, 1136);
    owned->setDesignResolutionSize(320, 480, kResolutionShowAll);
    director->setOpenGLView(owned);
    owned->setTouchDelegate(&recorder);

    struct Touch {
        float pixelX, pixelY;  // in the frame, origin top left
        CCPoint gl;
    };
    // Frame y grows downward and GL y upward: (100, 288) becomes view point (50, 100) under
    // show-all, and then GL y is 480 − 100 = 380.
    const std::vector<Touch> touches = {
        {0, 88, {0, 480}},      // top left of the drawn area
        {640, 1048, {320, 0}},  // bottom right
        {320, 568, {160, 240}},
        {100, 288, {50, 380}},
    };
    for (bool threeD : {false, true}) {
        SCOPED_TRACE(threeD ? "3D" : "2D");
        // The 3D eye stands at h / 1.1566, a little short of h / (2 tan 30 degrees), so its plane
        // z = 0 shows 99.8% of the window: points near the edges land within half a point.
        const float tolerance = threeD ? 0.5f : 1e-3f;
        loadProjection(threeD, 320, 480);
        for (const Touch& t : touches) {
            // Every touch is begun and ended with id 1, so the slot it takes is free again for the
            // next touch.
            int id = 1;
            float x = t.pixelX, y = t.pixelY;
            // The catcher retains the touch on begin, so the touch survives the end and can be
            // read afterwards; it is released at the end of the iteration.
            struct Catcher : EGLTouchDelegate {
                void touchesBegan(CCSet* touches, CCEvent*) override {
                    caught = static_cast<CCTouch*>(touches->anyObject());
                    caught->retain();
                }
                void touchesMoved(CCSet*, CCEvent*) override {}
                void touchesEnded(CCSet*, CCEvent*) override {}
                void touchesCancelled(CCSet*, CCEvent*) override {}
                CCTouch* caught = nullptr;
            } catcher;
            owned->setTouchDelegate(&catcher);
            owned->handleTouchesBegin(1, &id, &x, &y);
            owned->handleTouchesEnd(1, &id, &x, &y);
            CCTouch* touch = catcher.caught;
            ASSERT_NE(touch, nullptr);
            EXPECT_NEAR(touch->getLocation().x, t.gl.x, tolerance);
            EXPECT_NEAR(touch->getLocation().y, t.gl.y, tolerance);
            EXPECT_NEAR(touch->getStartLocation().y, t.gl.y, tolerance);
            touch->release();
        }
    }
    // Frees the matrix stacks that loadProjection filled.
    matrixFreeAll();
}

TEST_F(GLViewTest, TouchesReachTheDirectorsDispatcher) {
    // ccTouchBegan returns true to claim the touch, which is what lets the same delegate receive
    // the end.
    struct Layer : CCObject, CCTouchDelegate {
        bool ccTouchBegan(CCTouch* t, CCEvent*) override {
            began = t->getLocationInView();
            return true;
        }
        void ccTouchEnded(CCTouch* t, CCEvent*) override { ended = t->getLocationInView(); }
        CCPoint began, ended;
    };
    auto* layer = new Layer();
    auto* owned = new TestView(true);
    owned->setFrameSize(640, 1136);
    owned->setDesignResolutionSize(320, 480, kResolutionShowAll);
    director->setOpenGLView(owned);
    // Show-all crops nothing, so the window and visible sizes both equal the 320 × 480 design.
    EXPECT_TRUE(director->getWinSize().equals(CCSize(320, 480)));
    EXPECT_TRUE(director->getVisibleSize().equals(CCSize(320, 480)));
    director->getTouchDispatcher()->addTargetedDelegate(layer, 0, true);

    int id = 3;
    float x = 100, y = 288;
    // The begin at (100, 288) maps to (50, 100); moving x to 120 before the end gives (60, 100).
    owned->handleTouchesBegin(1, &id, &x, &y);
    x = 120;
    owned->handleTouchesEnd(1, &id, &x, &y);
    EXPECT_TRUE(layer->began.equals(CCPoint(50, 100)));
    EXPECT_TRUE(layer->ended.equals(CCPoint(60, 100)));

    // The layer is removed from the dispatcher before its own reference is released.
    director->getTouchDispatcher()->removeDelegate(layer);
    layer->release();
}

}  // namespace
}  // namespace engine

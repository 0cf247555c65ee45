// The clipping node on the real driver's stencil buffer: the tutorial's inverted hole in a dark
// veil, nested clips, the empty-stencil cases, and the GL state a visit leaves behind.
#include "CCClippingNode.h"

#include "CCDrawNode.h"
#include "DrawFixture.h"

namespace engine {
namespace {

using test::Pixel;
using test::SolidNode;

// The three opaque colors differ in each of red, green and blue, so a pixel check can tell which
// layer shows at a point.
const Pixel kBackground = {200, 180, 160, 255};
const Pixel kVeil = {30, 30, 40, 255};
const Pixel kRed = {255, 0, 0, 255};

// A draw node holding one filled rectangle.
CCDrawNode* rectangle(float x0, float y0, float x1, float y1) {
    CCDrawNode* node = CCDrawNode::create();
    const CCPoint corners[4] = {CCPoint(x0, y0), CCPoint(x1, y0), CCPoint(x1, y1), CCPoint(x0, y1)};
    // The fill is opaque white and the border has zero width and no color, so the drawn shape is
    // exactly the rectangle between the two corners.
    node->drawPolygon(corners, 4, ccColor4F{1, 1, 1, 1}, 0, ccColor4F{0, 0, 0, 0});
    return node;
}

class ClippingNodeTest : public test::DrawFixture {
protected:
    // A solid node whose size equals the test surface in both directions.
    SolidNode* fullScreen(Pixel color) {
        return SolidNode::make(color, CCSize(test::kSurfaceWidth, test::kSurfaceHeight));
    }
};

TEST_F(ClippingNodeTest, AnInvertedClipCutsAHoleInTheVeilWhereverTheNodeStands) {
    // The stencil bit count is read once before any clipping node exists, so the check only needs
    // a value of -1 or more.
    ASSERT_GE(CCClippingNode::getStencilBits(), -1);
    CCNode* root = CCNode::create();
    // The clipping node sits under a moved, scaled parent: its stencil bit must still be set over
    // the whole surface, not only over the part its transform maps the window to.
    CCNode* holder = CCNode::create();
    // With scale 0.5 and position (200, 300), every point (x, y) under the holder lands at (0.5x +
    // 200, 0.5y + 300) in the window.
    holder->setPosition(CCPoint(200, 300));
    holder->setScale(0.5f);
    root->addChild(holder);

    CCClippingNode* clip = CCClippingNode::create(rectangle(100, 200, 300, 400));
    ASSERT_NE(clip, nullptr);
    // Once a clipping node has been created, it reports the surface's stencil depth, which is 8
    // bits here.
    EXPECT_EQ(CCClippingNode::getStencilBits(), 8);
    EXPECT_FLOAT_EQ(clip->getAlphaThreshold(), 1.0f);
    clip->setInverted(true);
    SolidNode* veil = fullScreen(kVeil);
    // The veil covers the surface in window coordinates whatever the holder does.
    veil->setPosition(CCPoint(-400, -600));
    // Through the holder, the position maps to (-400 * 0.5 + 200, -600 * 0.5 + 300) = (0, 0), and
    // the two scales multiply to 2 * 0.5 = 1, so the veil lies over the window at full size.
    veil->setScale(2.0f);
    // A zero anchor makes the position the veil's corner rather than its center, which the mapping
    // above relies on.
    veil->setAnchorPoint(CCPoint(0, 0));
    clip->addChild(veil);
    holder->addChild(clip);

    // Clears to the background and draws the tree once; the pixel checks below read that frame.
    frame(root, kBackground);
    test::saveScreenshot("clipping_inverted_hole");
    // The hole: (100..300, 200..400) scaled by 0.5 about the origin and moved by (200, 300).
    EXPECT_TRUE(at(300, 450, kBackground)) << "inside the hole the background is untouched";
    EXPECT_TRUE(at(255, 405, kBackground));
    EXPECT_TRUE(at(345, 495, kBackground));
    EXPECT_TRUE(at(240, 450, kVeil)) << "left of the hole";
    EXPECT_TRUE(at(300, 510, kVeil)) << "above the hole";
    EXPECT_TRUE(at(5, 5, kVeil)) << "far outside the clipping node's own window rectangle";
    // This point lies near the corner opposite (5, 5), so the two checks cover both ends of the
    // surface.
    EXPECT_TRUE(at(635, 955, kVeil));
    // After the visit the layer counter is back at -1, so every stencil level entered while
    // drawing was left again.
    EXPECT_EQ(CCClippingNode::getStencilLayer(), -1);

    // Not inverted, the same node shows the veil only inside the hole.
    clip->setInverted(false);
    // The same tree is drawn again, and only the inverted flag differs from the first frame.
    frame(root, kBackground);
    EXPECT_TRUE(at(300, 450, kVeil));
    EXPECT_TRUE(at(5, 5, kBackground));
}

TEST_F(ClippingNodeTest, NestedClipsShowTheirContentOnlyWhereBothStencilsDraw) {
    CCNode* root = CCNode::create();
    CCClippingNode* outer = CCClippingNode::create(rectangle(100, 100, 400, 400));
    CCClippingNode* inner = CCClippingNode::create(rectangle(300, 300, 600, 600));
    // The red fill covers the whole surface, so only the two stencils decide where it shows; they
    // overlap on (300..400, 300..400).
    inner->addChild(fullScreen(kRed));
    outer->addChild(inner);
    outer->addChild(SolidNode::make(kVeil, CCSize(50, 50), CCPoint(120, 120)));
    root->addChild(outer);

    frame(root, kBackground);
    test::saveScreenshot("clipping_nested");
    EXPECT_TRUE(at(350, 350, kRed)) << "inside both";
    EXPECT_TRUE(at(200, 350, kBackground)) << "inside the outer stencil only";
    EXPECT_TRUE(at(500, 500, kBackground)) << "inside the inner stencil only";
    EXPECT_TRUE(at(50, 50, kBackground));
    EXPECT_TRUE(at(140, 140, kVeil)) << "the outer node's own child, drawn after the inner clip";
}

TEST_F(ClippingNodeTest, WithoutAVisibleStencilItDrawsNothingOrEverythingWhenInverted) {
    struct Case {
        bool stencil;
        bool inverted;
        Pixel expected;
    };
    // With no stencil or a hidden one, nothing marks the stencil buffer, so a plain clip hides its
    // content and an inverted clip shows all of it.
    const Case cases[] = {
        {false, false, kBackground},
        {false, true, kRed},
        {true, false, kBackground},  // invisible stencil
        {true, true, kRed},
    };
    for (const Case& c : cases) {
        CCNode* root = CCNode::create();
        CCNode* stencil = nullptr;
        if (c.stencil) {
            // The rectangle covers the whole surface, so if the hidden stencil were drawn anyway,
            // the non-inverted row would show red at the center instead of the background.
            stencil = rectangle(0, 0, 640, 960);
            stencil->setVisible(false);
        }
        CCClippingNode* clip = CCClippingNode::create(stencil);
        clip->setInverted(c.inverted);
        clip->addChild(fullScreen(kRed));
        root->addChild(clip);
        frame(root, kBackground);
        // (320, 480) is the center of that rectangle; the streamed text names the failing row.
        EXPECT_TRUE(at(320, 480, c.expected)) << "stencil " << c.stencil << " inverted " << c.inverted;
    }
}

TEST_F(ClippingNodeTest, AVisitLeavesTheStencilAndDepthStateAsItFoundIt) {
    CCNode* root = CCNode::create();
    CCClippingNode* clip = CCClippingNode::create(rectangle(100, 100, 200, 200));
    clip->addChild(fullScreen(kRed));
    root->addChild(clip);

    struct State {
        GLboolean test, depthMask;
        GLint writeMask, func, ref, valueMask, fail, zfail, zpass, clear;
        // Every field is compared, so a single stencil or depth setting that the visit fails to
        // put back makes the states differ.
        bool operator==(const State& o) const {
            return test == o.test && depthMask == o.depthMask && writeMask == o.writeMask && func == o.func &&
                   ref == o.ref && valueMask == o.valueMask && fail == o.fail && zfail == o.zfail && zpass == o.zpass &&
                   clear == o.clear;
        }
    };
    auto read = [] {
        // Zero-initialised, so a field left unwritten compares the same before and after.
        State s{};
        s.test = glIsEnabled(GL_STENCIL_TEST);
        glGetBooleanv(GL_DEPTH_WRITEMASK, &s.depthMask);
        glGetIntegerv(GL_STENCIL_WRITEMASK, &s.writeMask);
        glGetIntegerv(GL_STENCIL_FUNC, &s.func);
        glGetIntegerv(GL_STENCIL_REF, &s.ref);
        glGetIntegerv(GL_STENCIL_VALUE_MASK, &s.valueMask);
        glGetIntegerv(GL_STENCIL_FAIL, &s.fail);
        glGetIntegerv(GL_STENCIL_PASS_DEPTH_FAIL, &s.zfail);
        glGetIntegerv(GL_STENCIL_PASS_DEPTH_PASS, &s.zpass);
        glGetIntegerv(GL_STENCIL_CLEAR_VALUE, &s.clear);
        return s;
    };

    // The defaults, then a state someone else left: test on, odd function, masks and operations.
    for (bool odd : {false, true}) {
        frame(root, kBackground);  // clears with stencil mask 0xFF, then visits
        // The write mask and clear value go back to 0xFF and 0, so the default case starts from
        // those values whatever the frame left behind.
        glStencilMask(0xFF);
        glClearStencil(0);
        // Values the clipping node does not use itself: a 4-bit read mask, three different
        // operations, a high-nibble write mask and a nonzero clear value. A field that the visit
        // resets to a fixed value instead of restoring therefore shows up.
        if (odd) {
            glEnable(GL_STENCIL_TEST);
            glStencilFunc(GL_LEQUAL, 0, 0x0F);
            glStencilOp(GL_INCR, GL_DECR, GL_INVERT);
            glStencilMask(0xF0);
            glClearStencil(3);
        } else {
            glDisable(GL_STENCIL_TEST);
            glStencilFunc(GL_ALWAYS, 0, 0xFF);
            glStencilOp(GL_KEEP, GL_KEEP, GL_KEEP);
        }
        glDepthMask(GL_TRUE);
        const State before = read();
        // A bare visit with no clear, so only the clipping node's own GL calls can change the
        // state between the two reads.
        root->visit();
        const State after = read();
        EXPECT_TRUE(before == after) << "odd state " << odd;
        EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
    }
    // The last loop pass leaves the odd state in the GL context, which outlives the test, so the
    // defaults are set back here.
    glDisable(GL_STENCIL_TEST);
    glStencilFunc(GL_ALWAYS, 0, 0xFF);
    glStencilOp(GL_KEEP, GL_KEEP, GL_KEEP);
    glStencilMask(0xFF);
    glClearStencil(0);
}

TEST_F(ClippingNodeTest, TheStencilEntersAfterAndExitsBeforeTheNode) {
    test::RecordingNode* stencil = node("stencil");
    CCClippingNode* clip = CCClippingNode::create(stencil);
    clip->addChild(node("child"));
    // The lifecycle calls are made by hand, in the order a parent would make them, so the log
    // records only what the clip passes on.
    clip->onEnter();
    clip->onEnterTransitionDidFinish();
    clip->onExitTransitionDidStart();
    clip->onExit();
    EXPECT_EQ(log, (test::EventLog{"child.enter", "stencil.enter", "child.enterDone", "stencil.enterDone",
                                   "stencil.exitStart", "child.exitStart", "stencil.exit", "child.exit"}));
    // The node was exited, so the stencil must be stopped as well, even though it never became a
    // child.
    EXPECT_FALSE(stencil->isRunning());
    EXPECT_EQ(stencil->getParent(), nullptr) << "the stencil is not a child";
}

}  // namespace
}  // namespace engine

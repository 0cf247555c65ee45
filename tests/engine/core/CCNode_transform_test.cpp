// Node geometry: the node-to-parent transform built from position, anchor, scale, rotation and
// skew; its cached inverse; world transforms and coordinate conversion; and what the drawing walk
// puts on the model-view matrix stack.
#include "CCNode.h"

#include "CCCamera.h"
#include "CCEGLViewProtocol.h"
#include "CCMatrixStack.h"
#include "CCTouch.h"
#include "GeometryMatchers.h"
#include "NodeFixture.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace engine {
namespace {

using test::PointNear;
using test::RectNear;
using test::TransformNear;

// The single-precision degree factor the node uses.
constexpr float kDegrees = 0.0174532924f;

// Each test starts in model-view mode with the identity loaded, so any matrix read back by
// modelView holds only what the test itself applied.
class NodeTransformTest : public test::NodeFixture {
protected:
    void SetUp() override {
        NodeFixture::SetUp();
        matrixMode(GL_MODELVIEW);
        matrixLoadIdentity();
    }

    // Reads the current top of the model-view stack into a fresh Matrix4 and returns it by value.
    static Matrix4 modelView() {
        Matrix4 m;
        matrixGet(GL_MODELVIEW, &m);
        return m;
    }
};

// Worked example: the anchor (0.5, 0.5) of a 40 x 20 node is (20, 10) in points, so the
// translation is the position minus that, (100 - 20, 50 - 10) = (80, 40). Once the anchor is
// ignored for the position, the node's origin sits on the position and the translation is (100,
// 50).
TEST_F(NodeTransformTest, AnchorAndIgnoreAnchorWorkedExample) {
    CCNode* node = CCNode::create();
    node->setPosition(CCPoint(100, 50));
    node->setAnchorPoint(CCPoint(0.5f, 0.5f));
    node->setContentSize(CCSize(40, 20));
    EXPECT_THAT(node->nodeToParentTransform(), TransformNear(CCAffineTransformMake(1, 0, 0, 1, 80, 40), 0));

    node->setIgnoreAnchorPointForPosition(true);
    EXPECT_THAT(node->nodeToParentTransform(), TransformNear(CCAffineTransformMake(1, 0, 0, 1, 100, 50), 0));

    // Without an anchor, ignoring it changes nothing.
    CCNode* plain = CCNode::create();
    // The expected translation is exactly the position, so the anchor offset contributes zero here
    // whether it is ignored or not.
    plain->setPosition(CCPoint(7, 9));
    plain->setIgnoreAnchorPointForPosition(true);
    EXPECT_THAT(plain->nodeToParentTransform(), TransformNear(CCAffineTransformMake(1, 0, 0, 1, 7, 9), 0));
}

// The node feeds -90 degrees into cos and sin, so the x column is (cos, sin) = (0, -1) and the y
// column is (-sin, cos) = (1, 0). Adding the position maps (1, 0) to (10, 19) and (0, 1) to (11,
// 20).
TEST_F(NodeTransformTest, PositiveRotationTurnsClockwise) {
    CCNode* node = CCNode::create();
    node->setPosition(CCPoint(10, 20));
    node->setRotation(90);
    // The local x axis now points down the screen.
    EXPECT_THAT(CCPointApplyAffineTransform(CCPoint(1, 0), node->nodeToParentTransform()),
                PointNear(CCPoint(10, 19), 1e-6f));
    EXPECT_THAT(CCPointApplyAffineTransform(CCPoint(0, 1), node->nodeToParentTransform()),
                PointNear(CCPoint(11, 20), 1e-6f));

    // The exact single-precision terms: cos and sin of -90 degrees with the engine's factor.
    const float r = -90.0f * kDegrees;
    // Tolerance 0 demands the same float expressions bit for bit, which is why cos and sin are
    // computed rather than written as 0 and -1.
    EXPECT_THAT(node->nodeToParentTransform(),
                TransformNear(CCAffineTransformMake(std::cos(r), std::sin(r), -std::sin(r), std::cos(r), 10, 20), 0));
}

// rotationX turns the y axis and rotationY the x axis: the columns of the matrix use cos and sin
// of the other angle.
TEST_F(NodeTransformTest, RotationXAndRotationYTurnTheAxesTheAlgorithmNames) {
    CCNode* node = CCNode::create();
    // With rotationX at 90, only the y column turns: (-sin(-90), cos(-90)) = (1, 0). The x column
    // stays (1, 0).
    node->setRotationX(90);
    EXPECT_THAT(node->nodeToParentTransform(), TransformNear(CCAffineTransformMake(1, 0, 1, 0, 0, 0), 1e-6f));
    node->setRotationX(0);
    // With rotationY at 90, only the x column turns: (cos(-90), sin(-90)) = (0, -1). The y column
    // stays (0, 1).
    node->setRotationY(90);
    EXPECT_THAT(node->nodeToParentTransform(), TransformNear(CCAffineTransformMake(0, -1, 0, 1, 0, 0), 1e-6f));

    // scaleX multiplies the x column, which rotationY drives, and scaleY the y column, which
    // rotationX drives; at tolerance 0 the expected terms must be built in the same order.
    node->setScaleX(2);
    node->setScaleY(3);
    node->setRotationX(30);
    node->setRotationY(60);
    const float rx = -30.0f * kDegrees;
    const float ry = -60.0f * kDegrees;
    EXPECT_THAT(
        node->nodeToParentTransform(),
        TransformNear(
            CCAffineTransformMake(std::cos(ry) * 2, std::sin(ry) * 2, -std::sin(rx) * 3, std::cos(rx) * 3, 0, 0), 0));
}

// The anchor offset (20, 10) is pushed through the skewed matrix. With skewX, c = tan 45:
// translation = (100, 50) + M * (-20, -10) = (100 - 20 - 10 * tan, 50 - 10).
TEST_F(NodeTransformTest, SkewWithAnAnchorAppliesTheAnchorAfterTheSkew) {
    CCNode* node = CCNode::create();
    node->setPosition(CCPoint(100, 50));
    node->setAnchorPoint(CCPoint(0.5f, 0.5f));
    node->setContentSize(CCSize(40, 20));

    node->setSkewX(45);
    const float tx = std::tan(45.0f * kDegrees);
    // (1, 0, tan, 1) with the origin moved by (-20, -10) through that matrix.
    EXPECT_THAT(node->nodeToParentTransform(),
                TransformNear(CCAffineTransformMake(1, 0, tx, 1, 100 - 20 - 10 * tx, 40), 1e-5f));

    node->setSkewX(0);
    // With skewY, b = tan 30, so the x offset stays -20 (giving 80) and y becomes 50 - 20 * tan -
    // 10.
    node->setSkewY(30);
    const float ty = std::tan(30.0f * kDegrees);
    EXPECT_THAT(node->nodeToParentTransform(),
                TransformNear(CCAffineTransformMake(1, ty, 0, 1, 80, 50 - 20 * ty - 10), 1e-5f));
}

// Whatever the scale, rotation and skew, the anchor point lands on the position (or on the
// position plus the anchor, when the anchor is ignored for the position).
TEST_F(NodeTransformTest, TheAnchorPointAlwaysLandsOnThePosition) {
    // One combination of scale, rotation and skew, plus the ignore-anchor flag.
    struct Case {
        float scaleX, scaleY, rotationX, rotationY, skewX, skewY;
        bool ignoreAnchor;
    };
    const std::vector<Case> cases = {
        {1, 1, 0, 0, 0, 0, false},    {2, 0.5f, 0, 0, 0, 0, false},     {1, 1, 30, 30, 0, 0, false},
        {1, 1, 30, -70, 0, 0, false}, {1.5f, 2, 135, 135, 0, 0, false}, {1, 1, 0, 0, 20, 0, false},
        {1, 1, 0, 0, 0, -35, false},  {2, 3, 45, 45, 10, 25, false},    {2, 3, 45, 45, 10, 25, true},
        {1, 1, 90, 90, 0, 0, true},
    };
    // SCOPED_TRACE tags any failure with the case that produced it.
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "scale " << c.scaleX << "," << c.scaleY << " rotation " << c.rotationX << ","
                                        << c.rotationY << " skew " << c.skewX << "," << c.skewY
                                        << (c.ignoreAnchor ? " ignoring the anchor" : ""));
        CCNode* node = CCNode::create();
        node->setPosition(CCPoint(100, 50));
        node->setContentSize(CCSize(40, 20));
        // The anchor (0.25, 0.75) of a 40 x 20 node is (10, 15) in points.
        node->setAnchorPoint(CCPoint(0.25f, 0.75f));
        node->setScaleX(c.scaleX);
        node->setScaleY(c.scaleY);
        node->setRotationX(c.rotationX);
        node->setRotationY(c.rotationY);
        node->setSkewX(c.skewX);
        node->setSkewY(c.skewY);
        node->setIgnoreAnchorPointForPosition(c.ignoreAnchor);
        // When the anchor is ignored for the position, the anchor lands at the position plus (10,
        // 15) = (110, 65).
        const CCPoint expected = c.ignoreAnchor ? CCPoint(110, 65) : CCPoint(100, 50);
        // A tolerance of 1e-4 absorbs the float error that scales of up to 3 and the trigonometry
        // build up.
        EXPECT_THAT(CCPointApplyAffineTransform(node->getAnchorPointInPoints(), node->nodeToParentTransform()),
                    PointNear(expected, 1e-4f));
    }
}

// The corners (0, 0), (10, 0), (0, 10) and (10, 10) turned 45 degrees clockwise about the origin
// land at (0, 0), (h, -h), (h, h) and (2h, 0), with h = 10 * sqrt(0.5). The box is therefore x
// from 0 to 2h and y from -h to h.
TEST_F(NodeTransformTest, BoundingBoxSurroundsTheTransformedCorners) {
    CCNode* node = CCNode::create();
    node->setContentSize(CCSize(10, 10));
    node->setRotation(45);
    const float half = 10 * std::sqrt(0.5f);
    EXPECT_THAT(node->boundingBox(), RectNear(CCRect(0, -half, 2 * half, 2 * half), 1e-5f));

    // Scaled by 2 about the anchor (5, 5), the 20 x 20 box is centred on (100, 50), so its origin
    // is (90, 40).
    node->setRotation(0);
    node->setPosition(CCPoint(100, 50));
    node->setAnchorPoint(CCPoint(0.5f, 0.5f));
    node->setScale(2);
    EXPECT_THAT(node->boundingBox(), RectNear(CCRect(90, 40, 20, 20)));
}

// Scale 2 at (30, 40): (32, 44) maps back to ((32 - 30) / 2, (44 - 40) / 2) = (1, 2).
TEST_F(NodeTransformTest, TheInverseIsCachedUntilTheGeometryChanges) {
    CCNode* node = CCNode::create();
    node->setPosition(CCPoint(30, 40));
    node->setScale(2);
    EXPECT_THAT(CCPointApplyAffineTransform(CCPoint(32, 44), node->parentToNodeTransform()), PointNear(CCPoint(1, 2)));
    // A stale inverse would send (2, 4) to (-14, -18). Getting (1, 2) shows the position change
    // rebuilt it.
    node->setPosition(CCPoint(0, 0));
    EXPECT_THAT(CCPointApplyAffineTransform(CCPoint(2, 4), node->parentToNodeTransform()), PointNear(CCPoint(1, 2)));
    // Turned 90 degrees clockwise and doubled, (1, 0) goes to (0, -2), so the inverse must bring
    // (0, -2) back to (1, 0).
    node->setRotation(90);
    EXPECT_THAT(CCPointApplyAffineTransform(CCPoint(0, -2), node->parentToNodeTransform()),
                PointNear(CCPoint(1, 0), 1e-6f));
}

TEST_F(NodeTransformTest, WorldTransformsGoThroughEveryAncestor) {
    CCNode* root = CCNode::create();
    CCNode* child = CCNode::create();
    CCNode* leaf = CCNode::create();
    root->addChild(child);
    child->addChild(leaf);
    root->setPosition(CCPoint(100, 200));
    root->setScale(2);
    child->setPosition(CCPoint(10, 0));
    child->setRotation(90);
    leaf->setPosition(CCPoint(5, 5));

    // (5, 5) turned clockwise is (5, -5); moved by (10, 0), doubled, moved by (100, 200).
    EXPECT_THAT(leaf->convertToWorldSpace(CCPointZero), PointNear(CCPoint(130, 190), 1e-4f));
    // convertToNodeSpace inverts the whole chain, so the world point of the leaf's origin comes
    // back to zero.
    EXPECT_THAT(leaf->convertToNodeSpace(CCPoint(130, 190)), PointNear(CCPointZero, 1e-4f));
    // A round trip through world space returns an arbitrary local point.
    EXPECT_THAT(leaf->convertToNodeSpace(leaf->convertToWorldSpace(CCPoint(3, -7))), PointNear(CCPoint(3, -7), 1e-4f));

    // A world transform is not cached: moving an ancestor shows at once.
    root->setPosition(CCPoint(0, 0));
    // With root at the origin, (5, -5) + (10, 0) = (15, -5), doubled to (30, -10).
    EXPECT_THAT(leaf->convertToWorldSpace(CCPointZero), PointNear(CCPoint(30, -10), 1e-4f));
}

// Shifted overrides only nodeToParentTransform. The child's world point and both inverses still
// show the +1000 shift, so the conversions and the parent-to-node inverse go through the virtual
// method.
TEST_F(NodeTransformTest, ASubclassTransformIsUsedByEveryDerivedOperation) {
    struct Shifted : CCNode {
        CCAffineTransform nodeToParentTransform() override { return CCAffineTransformMake(1, 0, 0, 1, 1000, 0); }
    };
    // parent is made with new, so the test holds its reference and releases it at the end.
    auto* parent = new Shifted();
    CCNode* child = CCNode::create();
    parent->addChild(child);
    child->setPosition(CCPoint(1, 2));
    EXPECT_THAT(child->convertToWorldSpace(CCPointZero), PointNear(CCPoint(1001, 2)));
    EXPECT_THAT(child->convertToNodeSpace(CCPoint(1001, 2)), PointNear(CCPointZero));
    EXPECT_THAT(parent->parentToNodeTransform(), TransformNear(CCAffineTransformMake(1, 0, 0, 1, -1000, 0)));
    parent->release();
}

// The 2D terms go into the column-major 4 x 4 slots: a, b at 0, 1; c, d at 4, 5; tx, ty at 12, 13.
// vertexZ goes in z translation slot 14, and slots 10 and 15 hold 1. EXPECT_EQ asks for exact
// copies.
TEST_F(NodeTransformTest, TransformPutsTheMatrixAndVertexZOnTheModelViewStack) {
    CCNode* node = CCNode::create();
    node->setPosition(CCPoint(12, 34));
    node->setRotation(90);
    node->setScale(2);
    node->setVertexZ(7);
    const CCAffineTransform t = node->nodeToParentTransform();
    node->transform();
    const Matrix4 m = modelView();
    EXPECT_EQ(m.mat[0], t.a);
    EXPECT_EQ(m.mat[1], t.b);
    EXPECT_EQ(m.mat[4], t.c);
    EXPECT_EQ(m.mat[5], t.d);
    EXPECT_EQ(m.mat[12], t.tx);
    EXPECT_EQ(m.mat[13], t.ty);
    EXPECT_EQ(m.mat[14], 7.0f);
    EXPECT_EQ(m.mat[10], 1.0f);
    EXPECT_EQ(m.mat[15], 1.0f);
}

// A node that records the model-view matrix it is drawn with.
class MatrixSpy : public CCNode {
public:
    // Captures whatever model-view matrix is current when draw runs; the test reads seen after
    // visit returns.
    void draw() override { matrixGet(GL_MODELVIEW, &seen); }
    Matrix4 seen;
};

// The root at (100, 0) and the child at (0, 5) compose to a translation of (100, 5), with vertex z
// 3 in slot 14. Afterwards the stack top must equal its state before the visit.
TEST_F(NodeTransformTest, VisitDrawsUnderTheStackedTransformsAndRestoresTheStack) {
    CCNode* root = CCNode::create();
    auto* child = new MatrixSpy();
    root->addChild(child);
    root->setPosition(CCPoint(100, 0));
    child->setPosition(CCPoint(0, 5));
    child->setVertexZ(3);

    const Matrix4 before = modelView();
    root->visit();
    EXPECT_EQ(child->seen.mat[12], 100.0f);
    EXPECT_EQ(child->seen.mat[13], 5.0f);
    EXPECT_EQ(child->seen.mat[14], 3.0f);
    for (int i = 0; i < 16; ++i) EXPECT_EQ(modelView().mat[i], before.mat[i]) << "element " << i;

    // A new vertex z shows at the next visit, though the 2D transform stayed clean.
    child->setVertexZ(-4);
    root->visit();
    EXPECT_EQ(child->seen.mat[14], -4.0f);
    // child was made with new, so the test drops its own reference here.
    child->release();
}

// The first visit runs before getCamera is called and is kept as the matrix without a camera.
TEST_F(NodeTransformTest, TheDefaultCameraLeavesTheMatrixAsItWas) {
    auto* node = new MatrixSpy();
    node->setPosition(CCPoint(20, 30));
    node->setContentSize(CCSize(40, 20));
    node->setAnchorPoint(CCPoint(0.5f, 0.5f));
    node->setRotation(30);
    node->visit();
    const Matrix4 without = node->seen;

    ASSERT_NE(node->getCamera(), nullptr);
    // Once the camera exists, a second visit must give the same matrix to within 1e-5, and the
    // untouched camera must not report itself dirty.
    node->visit();
    for (int i = 0; i < 16; ++i) EXPECT_NEAR(node->seen.mat[i], without.mat[i], 1e-5f) << "element " << i;
    EXPECT_FALSE(node->getCamera()->isDirty());
    node->release();
}

// transformAncestors on the leaf applies the root's transform and then the child's, excluding the
// leaf. The stack top must therefore equal the child's world transform.
TEST_F(NodeTransformTest, TransformAncestorsAppliesTheRootFirst) {
    CCNode* root = CCNode::create();
    CCNode* child = CCNode::create();
    CCNode* leaf = CCNode::create();
    root->addChild(child);
    child->addChild(leaf);
    root->setPosition(CCPoint(100, 200));
    root->setScale(2);
    child->setPosition(CCPoint(10, 0));
    child->setRotation(90);

    leaf->transformAncestors();
    const CCAffineTransform world = child->nodeToWorldTransform();
    const Matrix4 m = modelView();
    EXPECT_NEAR(m.mat[0], world.a, 1e-6f);
    EXPECT_NEAR(m.mat[1], world.b, 1e-6f);
    EXPECT_NEAR(m.mat[4], world.c, 1e-6f);
    EXPECT_NEAR(m.mat[5], world.d, 1e-6f);
    EXPECT_NEAR(m.mat[12], world.tx, 1e-4f);
    EXPECT_NEAR(m.mat[13], world.ty, 1e-4f);
}

// A GL view whose platform half does nothing; the director deletes it when purged.
class QuietView : public CCEGLViewProtocol {
public:
    // end is the view's only cleanup, so it deletes the view object itself.
    void end() override { delete this; }
    bool isOpenGLReady() override { return true; }
    void swapBuffers() override {}
    void setIMEKeyboardState(bool) override {}
};

// The touch is given in view points with y measured down a 480-high window. (100, 180) is GL (100,
// 300), which is the node's position and so its anchor. That gives zero relative to the anchor and
// (20, 10) from the node's origin.
TEST_F(NodeTransformTest, TouchesConvertIntoNodeSpaceAndRelativeToTheAnchor) {
    startWithoutView();
    auto* view = new QuietView();
    view->setFrameSize(320, 480);
    view->setDesignResolutionSize(320, 480, kResolutionExactFit);
    director->setOpenGLView(view);
    // The director's 2D projection of a 320 x 480 window.
    Matrix4 projection;
    // The projection and an identity model-view are set up before any touch is converted.
    matrix4OrthographicProjection(&projection, 0, 320, 0, 480, -1024, 1024);
    matrixMode(GL_PROJECTION);
    matrixLoadIdentity();
    matrixMultiply(&projection);
    matrixMode(GL_MODELVIEW);
    matrixLoadIdentity();

    CCNode* node = CCNode::create();
    node->setPosition(CCPoint(100, 300));
    node->setContentSize(CCSize(40, 20));
    node->setAnchorPoint(CCPoint(0.5f, 0.5f));
    node->setScale(2);

    auto* touch = new CCTouch();
    touch->setTouchInfo(0, 100, 180);  // view points: y = 480 - 300
    EXPECT_THAT(node->convertTouchToNodeSpaceAR(touch), PointNear(CCPointZero, 1e-4f));
    EXPECT_THAT(node->convertTouchToNodeSpace(touch), PointNear(CCPoint(20, 10), 1e-4f));
    // (60, 200) is GL (60, 280): 40 left of and 20 below the anchor in parent units. Divided by
    // the scale of 2, that is (-20, -10).
    touch->setTouchInfo(0, 60, 200);  // 40 points left and 20 down of the anchor
    EXPECT_THAT(node->convertTouchToNodeSpaceAR(touch), PointNear(CCPoint(-20, -10), 1e-4f));
    touch->release();

    // The projection goes back to the identity so later tests do not inherit this one.
    matrixMode(GL_PROJECTION);
    matrixLoadIdentity();
    matrixMode(GL_MODELVIEW);
}

}  // namespace
}  // namespace engine

// A small scene drawn on the real driver: nodes that fill their content rectangle in one colour,
// so the pixels show the transforms reaching the shader and which node the drawing walk puts on
// top.
#include "CCNode.h"

#include "CCGLProgram.h"
#include "CCGLStateCache.h"
#include "CCMatrixStack.h"
#include "CCShaderCache.h"
#include "GLTestEnvironment.h"
#include "DrawFixture.h"
#include "NodeFixture.h"

#include <GLES2/gl2.h>
#include <gtest/gtest.h>

#include <array>
#include <cstdint>

namespace engine {
namespace {

using Pixel = std::array<uint8_t, 4>;

using test::SolidNode;

const Pixel kBlack = {0, 0, 0, 255};
const Pixel kRed = {255, 0, 0, 255};
const Pixel kGreen = {0, 255, 0, 255};
const Pixel kBlue = {0, 0, 255, 255};

class NodeDrawTest : public test::NodeFixture {
protected:
    void SetUp() override {
        NodeFixture::SetUp();
        usePixelDesign();
        ccGLBlendFunc(GL_ONE, GL_ZERO);
    }
    void TearDown() override {
        ccGLEnableVertexAttribs(kCCVertexAttribFlag_None);
        matrixMode(GL_PROJECTION);
        matrixLoadIdentity();
        matrixMode(GL_MODELVIEW);
        // The nodes still hold their program; it goes when the last of them does.
        CCShaderCache::purgeSharedShaderCache();
        NodeFixture::TearDown();
        ccGLInvalidateStateCache();
    }

    void frame(CCNode* scene) {
        glClearColor(0, 0, 0, 1);
        glClear(GL_COLOR_BUFFER_BIT);
        scene->visit();
    }
    static ::testing::AssertionResult at(int x, int y, const Pixel& expected) {
        const Pixel actual = test::readPixel(x, y);
        if (test::pixelNear(actual, expected)) return ::testing::AssertionSuccess();
        return ::testing::AssertionFailure() << "pixel (" << x << ", " << y << ") is " << int(actual[0]) << ","
                                             << int(actual[1]) << "," << int(actual[2]) << "," << int(actual[3]);
    }
};

TEST_F(NodeDrawTest, ChildrenBehindAndInFrontOfTheirParentLandWhereTheirTransformsSay) {
    CCNode* scene = CCNode::create();
    // Green 200 x 200 centred on (320, 480): x 220 to 420, y 380 to 580.
    SolidNode* body = SolidNode::make(kGreen, CCSize(200, 200), CCPoint(0.5f, 0.5f), CCPoint(320, 480));
    // Red, behind: its lower-left corner at (-50, -50) of the body, so it covers x 170 to 270,
    // y 330 to 430 and hides under the body's corner.
    SolidNode* back = SolidNode::make(kRed, CCSize(100, 100), CCPointZero, CCPoint(-50, -50));
    // Blue, in front: a diamond (turned 45 degrees) centred on the body's upper-right corner.
    SolidNode* front = SolidNode::make(kBlue, CCSize(100, 100), CCPoint(0.5f, 0.5f), CCPoint(200, 200));
    front->setRotation(45);
    scene->addChild(body);
    body->addChildWithZOrder(front, 1);
    body->addChildWithZOrder(back, -1);

    frame(scene);
    test::saveScreenshot("node_draw_order");
    EXPECT_TRUE(at(190, 350, kRed));
    EXPECT_TRUE(at(240, 400, kGreen)) << "the body covers the child behind it";
    EXPECT_TRUE(at(320, 480, kGreen));
    EXPECT_TRUE(at(400, 560, kBlue)) << "the child in front covers the body";
    EXPECT_TRUE(at(480, 580, kBlue));
    EXPECT_TRUE(at(470, 630, kBlack)) << "outside the diamond";
    EXPECT_TRUE(at(100, 100, kBlack));

    // Moved behind the body, the diamond shows only outside it.
    front->setZOrder(-2);
    frame(scene);
    EXPECT_TRUE(at(400, 560, kGreen));
    EXPECT_TRUE(at(480, 580, kBlue));

    // Scaling the body scales everything below it about its anchor.
    body->setScale(0.5f);
    back->setVisible(false);
    frame(scene);
    EXPECT_TRUE(at(320, 480, kGreen));
    EXPECT_TRUE(at(260, 420, kBlack)) << "outside the halved body";
    EXPECT_TRUE(at(380, 540, kBlue)) << "the halved diamond around the halved body's corner (370, 530)";
    EXPECT_TRUE(at(420, 580, kBlack));
    EXPECT_TRUE(at(190, 350, kBlack)) << "the hidden child is not drawn";
}

}  // namespace
}  // namespace engine

// The draw node's vertex list and its pixels on the real driver, the drawing primitives, the
// camera and the grid hooks.
#include "CCDrawNode.h"

#include "CCCamera.h"
#include "CCCommon.h"
#include "CCDrawingPrimitives.h"
#include "CCGridBase.h"
#include "CCGridGrabber.h"
#include "CCTexture2D.h"
#include "DrawFixture.h"
#include "ccDrawCallCount.h"

#include <string>
#include <vector>

namespace engine {
namespace {

using test::Pixel;

const ccColor4F kRedF = {1, 0, 0, 1};
// A zero border width with a transparent colour draws a plain fill.
const ccColor4F kNoBorder = {0, 0, 0, 0};
const Pixel kBlack = {0, 0, 0, 255};
const Pixel kRed = {255, 0, 0, 255};
const Pixel kGreen = {0, 255, 0, 255};

// frame() and at() come from the drawing fixture.
class DrawNodeTest : public test::DrawFixture {};

TEST_F(DrawNodeTest, ARectangleAddsThirtyVerticesAndGrowsTheBufferByDoublingOrByTheRequest) {
    CCDrawNode* node = CCDrawNode::create();
    ASSERT_NE(node, nullptr);
    EXPECT_EQ(node->getBufferCapacity(), 512u);
    EXPECT_EQ(node->getBufferCount(), 0);
    EXPECT_TRUE(node->isDirty());

    const CCPoint rect[4] = {CCPoint(10, 10), CCPoint(50, 10), CCPoint(50, 30), CCPoint(10, 30)};
    node->drawPolygon(rect, 4, kRedF, 0, kNoBorder);
    // Four points: n - 2 = 2 fill triangles (6 vertices) plus 4 edges of 2 triangles each (24
    // vertices) make 30.
    EXPECT_EQ(node->getBufferCount(), 30) << "2 fill triangles and 8 fringe triangles";
    const CCPoint triangle[3] = {CCPoint(0, 0), CCPoint(10, 0), CCPoint(0, 10)};
    node->drawPolygon(triangle, 3, kRedF, 2, kRedF);
    // A triangle adds 3 fill vertices plus 3 edges of 6, so 30 + 21 = 51.
    EXPECT_EQ(node->getBufferCount(), 51);
    const CCPoint segment[2] = {CCPoint(0, 0), CCPoint(10, 0)};
    node->drawPolygon(segment, 2, kRedF, 0, kNoBorder);
    EXPECT_EQ(node->getBufferCount(), 63) << "two points: no fill, two edge quads";

    // 63 used of 512: 14 more rectangles (420 vertices) still fit, the 15th doubles the buffer.
    for (int i = 0; i < 14; ++i) node->drawPolygon(rect, 4, kRedF, 0, kNoBorder);
    // 63 + 14 x 30 = 483 fits in 512.
    EXPECT_EQ(node->getBufferCount(), 483);
    EXPECT_EQ(node->getBufferCapacity(), 512u);
    node->drawPolygon(rect, 4, kRedF, 0, kNoBorder);
    EXPECT_EQ(node->getBufferCapacity(), 1024u);
    // 483 + 30 = 513 exceeds 512, so the capacity doubles to 1024.
    EXPECT_EQ(node->getBufferCount(), 513);

    CCDrawNode* fresh = CCDrawNode::create();
    fresh->ensureCapacity(600);
    // 600 is more than the whole 512 capacity, so the capacity grows by the request instead: 512 +
    // 600 = 1112.
    EXPECT_EQ(fresh->getBufferCapacity(), 1112u) << "the request is larger than the capacity";
    fresh->ensureCapacity(1112);
    EXPECT_EQ(fresh->getBufferCapacity(), 1112u) << "fits exactly";
}

TEST_F(DrawNodeTest, TheFillIsInsetByHalfAMiterAndTheFringeCarriesTheEdgeNormals) {
    CCDrawNode* node = CCDrawNode::create();
    // Clockwise, so that the edge normals (-y, x) point outwards.
    const CCPoint square[4] = {CCPoint(0, 0), CCPoint(0, 10), CCPoint(10, 10), CCPoint(10, 0)};
    // Red 0.5 and green 1 check the float-to-byte colour conversion.
    node->drawPolygon(square, 4, ccColor4F{0.5f, 1, 0, 1}, 0, kNoBorder);
    const ccV2F_C4B_T2F* v = node->getBuffer();
    // The miter offset of a right-angled corner is the diagonal (-1, -1) at the origin: the fill
    // starts half of it inside.
    EXPECT_FLOAT_EQ(v[0].vertices.x, 0.5f);
    EXPECT_FLOAT_EQ(v[0].vertices.y, 0.5f);
    EXPECT_EQ(v[0].colors.r, 127) << "0.5 x 255 truncated";
    EXPECT_EQ(v[0].colors.g, 255);
    EXPECT_FLOAT_EQ(v[0].texCoords.u, 0.0f);
    // The first fringe quad runs up the left edge: outer points carry the normal (-1, 0).
    const ccV2F_C4B_T2F* edge = v + 6;
    // The corner (0, 10) moved half of its miter (-1, 1) outwards gives (-0.5, 10.5).
    EXPECT_FLOAT_EQ(edge[2].vertices.x, -0.5f);
    EXPECT_FLOAT_EQ(edge[2].vertices.y, 10.5f);
    EXPECT_FLOAT_EQ(edge[2].texCoords.u, -1.0f);
    EXPECT_FLOAT_EQ(edge[2].texCoords.v, 0.0f);
    EXPECT_FLOAT_EQ(edge[0].texCoords.u, 0.0f) << "inner points of a plain fill carry no normal";

    // With a border the inner points carry the negated normal and the border colour.
    CCDrawNode* bordered = CCDrawNode::create();
    bordered->drawPolygon(square, 4, kRedF, 2, ccColor4F{0, 0, 1, 1});
    const ccV2F_C4B_T2F* b = bordered->getBuffer();
    EXPECT_FLOAT_EQ(b[0].vertices.x, 0.0f) << "no inset with an outline";
    EXPECT_FLOAT_EQ(b[6].vertices.x, 2.0f) << "inner corner one border width in along the miter";
    EXPECT_FLOAT_EQ(b[6].vertices.y, 2.0f);
    EXPECT_FLOAT_EQ(b[6].texCoords.u, 1.0f);
    EXPECT_EQ(b[6].colors.b, 255);
    EXPECT_EQ(b[6].colors.r, 0);
}

TEST_F(DrawNodeTest, FewerThanTwoPointsDrawNothingAndSayWhy) {
    std::vector<std::string> lines;
    // Log lines are collected through a hook; the previous hook is put back before any assertion,
    // while the lambda's reference to the local vector is still valid.
    CCLogHook previous = CCLogSetHook([&](const char* message) { lines.emplace_back(message); });
    CCDrawNode* node = CCDrawNode::create();
    const CCPoint one[1] = {CCPoint(5, 5)};
    node->drawPolygon(one, 1, kRedF, 0, kNoBorder);
    // Null points with a count of 0 are refused the same way as a single point.
    node->drawPolygon(nullptr, 0, kRedF, 0, kNoBorder);
    CCLogSetHook(previous);
    EXPECT_EQ(node->getBufferCount(), 0);
    ASSERT_EQ(lines.size(), 2u);
    // Only the first message's wording is checked.
    EXPECT_NE(lines[0].find("at least 2"), std::string::npos) << lines[0];
}

TEST_F(DrawNodeTest, DrawsItsTrianglesInOneCallAndUploadsOnlyWhenChanged) {
    CCNode* root = CCNode::create();
    CCDrawNode* node = CCDrawNode::create();
    const CCPoint rect[4] = {CCPoint(100, 100), CCPoint(300, 100), CCPoint(300, 200), CCPoint(100, 200)};
    node->drawPolygon(rect, 4, kRedF, 0, kNoBorder);
    root->addChild(node);

    const unsigned long calls = ccDrawCallCount;
    frame(root);
    // The whole vertex list goes out in one draw call, and the node is no longer dirty once it has
    // been drawn.
    EXPECT_EQ(ccDrawCallCount - calls, 1u);
    EXPECT_FALSE(node->isDirty());
    EXPECT_TRUE(at(200, 150, kRed));
    // Just inside the left edge is filled; just outside and above the rectangle stay black.
    EXPECT_TRUE(at(101, 150, kRed));
    EXPECT_TRUE(at(90, 150, kBlack));
    EXPECT_TRUE(at(200, 250, kBlack));
}

TEST_F(DrawNodeTest, ANewNodeGivenTheNameOfADeletedVertexArrayStillDraws) {
    CCNode* root = CCNode::create();
    {
        CCDrawNode* first = CCDrawNode::create();
        // The extra reference keeps the node alive while it is visited; the release below drops
        // it.
        first->retain();
        const CCPoint rect[4] = {CCPoint(0, 0), CCPoint(20, 0), CCPoint(20, 20), CCPoint(0, 20)};
        first->drawPolygon(rect, 4, kRedF, 0, kNoBorder);
        first->visit();  // leaves its vertex array bound in the cache
        first->release();
    }
    // GL hands the freed name to the next node; the cache must not believe it is bound already.
    CCDrawNode* second = CCDrawNode::create();
    const CCPoint rect[4] = {CCPoint(100, 100), CCPoint(300, 100), CCPoint(300, 200), CCPoint(100, 200)};
    second->drawPolygon(rect, 4, ccColor4F{0, 1, 0, 1}, 0, kNoBorder);
    root->addChild(second);
    frame(root);
    // Green shows the second node's own vertex array was bound, not skipped.
    EXPECT_TRUE(at(200, 150, kGreen));
}

TEST_F(DrawNodeTest, PrimitivesFillARectangleInOneColourAndFetchTheirProgramAgainAfterAFree) {
    // With ONE, ZERO the drawn colour replaces the pixel exactly, so the pixel checks can ask for
    // the exact colour.
    ccGLBlendFunc(GL_ONE, GL_ZERO);
    glClearColor(0, 0, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    const unsigned long calls = ccDrawCallCount;
    ccDrawSolidRect(CCPoint(10, 20), CCPoint(30, 40), ccColor4F{0, 1, 0, 1});
    EXPECT_EQ(ccDrawCallCount - calls, 1u);
    EXPECT_TRUE(at(15, 25, kGreen));
    EXPECT_TRUE(at(29, 39, kGreen));
    // Points one past the right and top edges stay black.
    EXPECT_TRUE(at(31, 25, kBlack));
    EXPECT_TRUE(at(15, 41, kBlack));

    // Drawing state is freed and the shader cache purged, so the next primitive must fetch its
    // program again.
    ccDrawFree();
    CCShaderCache::purgeSharedShaderCache();
    const CCPoint triangle[3] = {CCPoint(100, 100), CCPoint(200, 100), CCPoint(100, 200)};
    ccDrawSolidPoly(triangle, 3, ccColor4F{1, 0, 0, 1});
    EXPECT_TRUE(at(120, 120, kRed)) << "the program is fetched anew from the new shader cache";
    ccDrawFree();
}

TEST_F(DrawNodeTest, ACameraThatIsNotDirtyMultipliesTheIdentity) {
    CCCamera* camera = new CCCamera();
    EXPECT_FALSE(camera->isDirty());
    matrixMode(GL_MODELVIEW);
    matrixLoadIdentity();
    // A translation makes the modelview matrix something other than the identity, so an unchanged
    // matrix after locate shows a multiply by the identity.
    matrixTranslate(3, 4, 0);
    Matrix4 before;
    matrixGet(GL_MODELVIEW, &before);
    camera->locate();
    Matrix4 after;
    matrixGet(GL_MODELVIEW, &after);
    for (int i = 0; i < 16; ++i) EXPECT_FLOAT_EQ(after.mat[i], before.mat[i]) << i;
    camera->release();
}

// A grid that draws its texture back as one full-window quad.
class QuadGrid : public CCGridBase {
public:
    int blits = 0;
    // Counts calls and draws nothing, so the node's pixels reach only the grid's texture.
    void blit() override { ++blits; }
};

TEST_F(DrawNodeTest, AnActiveGridDrawsItsNodeIntoItsTextureAndPutsTheProjectionBack) {
    // A 64 x 64 texture to draw into.
    std::vector<unsigned char> pixels(64 * 64 * 4, 0);
    CCTexture2D* texture = new CCTexture2D();
    ASSERT_TRUE(texture->initWithData(pixels.data(), kCCTexture2DPixelFormat_RGBA8888, 64, 64, CCSize(64, 64)));
    CCGridGrabber* grabber = new CCGridGrabber();
    ASSERT_TRUE(grabber->grab(texture));
    auto* grid = new QuadGrid();
    grid->setTexture(texture);
    grid->setGrabber(grabber);
    grid->setActive(true);
    texture->release();
    grabber->release();

    CCNode* root = CCNode::create();
    root->setGrid(grid);
    grid->release();
    root->addChild(test::SolidNode::make(kRed, CCSize(64, 64)));

    Matrix4 projection;
    // The projection is saved before the frame so it can be compared once the grid has drawn.
    matrixGet(GL_PROJECTION, &projection);
    frame(root);
    EXPECT_EQ(grid->blits, 1);
    // Since blit draws nothing, the surface stays black.
    EXPECT_TRUE(at(10, 10, kBlack)) << "the node went into the texture, not onto the surface";
    Matrix4 after;
    matrixGet(GL_PROJECTION, &after);
    for (int i = 0; i < 16; ++i) EXPECT_FLOAT_EQ(after.mat[i], projection.mat[i]) << i;

    // The texture holds the red node.
    GLint previous = 0;
    glGetIntegerv(GL_FRAMEBUFFER_BINDING, &previous);
    // After the frame the default framebuffer is bound again.
    EXPECT_EQ(previous, 0);
    // Reading through the grabber's framebuffer gives the texture's contents, which should be the
    // red node.
    glBindFramebuffer(GL_FRAMEBUFFER, grabber->getFBO());
    unsigned char texel[4] = {0, 0, 0, 0};
    glReadPixels(10, 10, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, texel);
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    EXPECT_EQ(texel[0], 255);
    EXPECT_EQ(texel[1], 0);
}

}  // namespace
}  // namespace engine

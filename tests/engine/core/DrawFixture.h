// Drawing on the real driver: the engine world at one point per pixel over the whole headless
// surface, and a node that fills its content rectangle in one opaque colour.
#pragma once

#include "CCDirector.h"
#include "CCGLProgram.h"
#include "CCGLStateCache.h"
#include "CCMatrixStack.h"
#include "CCNode.h"
#include "CCShaderCache.h"
#include "GLTestEnvironment.h"
#include "NodeFixture.h"

#include <GLES2/gl2.h>
#include <gtest/gtest.h>

#include <array>
#include <cstdint>

namespace engine::test {

using Pixel = std::array<uint8_t, 4>;

// A node that fills its content rectangle with one flat colour using the
// position-and-uniform-colour shader; each draw passes its four corners straight from the stack,
// with no vertex buffer.
class SolidNode : public CCNode {
public:
    explicit SolidNode(Pixel color) : m_color(color) {
        // The program comes from the shared shader cache, which TearDown purges, so each test
        // fetches it anew.
        setShaderProgram(CCShaderCache::sharedShaderCache()->programForKey(kCCShader_Position_uColor));
    }

    void draw() override {
        CCGLProgram* program = getShaderProgram();
        program->use();
        program->setUniformsForBuiltins();
        // Channels scale from 0–255 to 0–1, so {255, 128, 0, 255} gives about 1.0, 0.502, 0.0,
        // 1.0.
        program->setUniformLocationWith4f(glGetUniformLocation(program->getProgram(), "u_color"), m_color[0] / 255.0f,
                                          m_color[1] / 255.0f, m_color[2] / 255.0f, m_color[3] / 255.0f);
        ccGLEnableVertexAttribs(kCCVertexAttribFlag_Position);
        const CCSize& size = getContentSize();
        // Corners in node space, counter-clockwise from the origin; the triangle fan draws them as
        // two triangles covering (0,0) to (width, height).
        const GLfloat corners[] = {0, 0, size.width, 0, size.width, size.height, 0, size.height};
        glVertexAttribPointer(kCCVertexAttrib_Position, 2, GL_FLOAT, GL_FALSE, 0, corners);
        glDrawArrays(GL_TRIANGLE_FAN, 0, 4);
    }

    // New, autoreleased, anchored at its lower-left corner.
    static SolidNode* make(Pixel color, CCSize size, CCPoint position = CCPoint(0, 0)) {
        auto* node = new SolidNode(color);
        node->autorelease();
        node->setContentSize(size);
        node->setPosition(position);
        return node;
    }

    // The same with an anchor point of its own.
    static SolidNode* make(Pixel color, CCSize size, CCPoint anchor, CCPoint position) {
        // The anchor is set after the shared overload has already placed the node at `position`.
        SolidNode* node = make(color, size, position);
        node->setAnchorPoint(anchor);
        return node;
    }

private:
    Pixel m_color;
};

class DrawFixture : public NodeFixture {
protected:
    void SetUp() override {
        NodeFixture::SetUp();
        usePixelDesign();
        // GL_ONE, GL_ZERO overwrites the destination, so a translucent colour lands as given
        // instead of blending with the background.
        ccGLBlendFunc(GL_ONE, GL_ZERO);
    }
    void TearDown() override {
        // Vertex attributes, VAO and both matrix stacks are reset before the shader cache is
        // purged, and the state cache is invalidated last so the next test remembers no stale
        // binding.
        ccGLEnableVertexAttribs(kCCVertexAttribFlag_None);
        ccGLBindVAO(0);
        matrixMode(GL_PROJECTION);
        matrixLoadIdentity();
        matrixMode(GL_MODELVIEW);
        matrixLoadIdentity();
        CCShaderCache::purgeSharedShaderCache();
        NodeFixture::TearDown();
        ccGLInvalidateStateCache();
    }

    // Clears colour and stencil, then draws the tree.
    static void frame(CCNode* root, Pixel background = {0, 0, 0, 255}) {
        glClearColor(background[0] / 255.0f, background[1] / 255.0f, background[2] / 255.0f, background[3] / 255.0f);
        glClearStencil(0);
        // An all-ones mask lets the clear reach every stencil bit, whatever mask an earlier draw
        // left.
        glStencilMask(0xFF);
        glClear(GL_COLOR_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
        root->visit();
    }
    // Used inside EXPECT_TRUE; on failure the message reports the actual RGBA read at (x, y).
    static ::testing::AssertionResult at(int x, int y, const Pixel& expected, int tolerance = 1) {
        const Pixel actual = readPixel(x, y);
        if (pixelNear(actual, expected, tolerance)) return ::testing::AssertionSuccess();
        return ::testing::AssertionFailure() << "pixel (" << x << ", " << y << ") is " << int(actual[0]) << ","
                                             << int(actual[1]) << "," << int(actual[2]) << "," << int(actual[3]);
    }
};

}  // namespace engine::test

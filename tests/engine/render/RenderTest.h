// Texture and image drawing on the real headless driver, for two fixtures: RenderTest (no
// director, the leak check of EngineTest) for textures and images, and the sprite and particle
// fixtures, which build the same helpers on the one engine world (EngineWorld). The helpers give
// a clean GL state cache, the GPU's capabilities gathered, a scratch folder for files, and a way
// to draw a texture and read back what it left in the frame buffer. Every cache a test fills is
// purged at its end, so the leak check sees no object left alive.
#pragma once

#include "CCConfiguration.h"
#include "CCFileUtils.h"
#include "CCGLProgram.h"
#include "CCGLStateCache.h"
#include "CCMatrixStack.h"
#include "CCShaderCache.h"
#include "CCTexture2D.h"
#include "CCTextureCache.h"
#include "EngineTest.h"
#include "GLTestEnvironment.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

namespace engine::test {

// The drawing helpers and their set-up; a fixture calls setUpRender() after its own SetUp and
// tearDownRender() before its own TearDown.
class RenderHelpers {
protected:
    void setUpRender() {
        ASSERT_NE(glSurface(), nullptr);
        ccGLInvalidateStateCache();
        while (ccGLTakeError() != GL_NO_ERROR) {
        }
        CCConfiguration::sharedConfiguration()->gatherGPUInfo();
        char pattern[] = "/tmp/render_test_XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        folder_ = pattern;
    }

    void tearDownRender() {
        CCTextureCache::purgeSharedTextureCache();
        CCShaderCache::purgeSharedShaderCache();
        CCConfiguration::purgeConfiguration();
        CCFileUtils::purgeFileUtils();
        CCTexture2D::setDefaultAlphaPixelFormat(kCCTexture2DPixelFormat_RGBA8888);
        CCTexture2D::setPVRImagesHavePremultipliedAlpha(false);
        ccGLInvalidateStateCache();
        if (!folder_.empty()) std::system(("rm -rf '" + folder_ + "'").c_str());
    }

    // Writes bytes to a file in the scratch folder and returns its full path.
    std::string writeFile(const std::string& name, const std::vector<unsigned char>& bytes) const {
        const std::string path = folder_ + "/" + name;
        const size_t slash = path.find_last_of('/');
        std::system(("mkdir -p '" + path.substr(0, slash) + "'").c_str());
        std::ofstream out(path, std::ios::binary);
        out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
        return path;
    }

    static std::vector<unsigned char> readFixture(const std::string& name) {
        std::ifstream in(std::string(ENGINE_RENDER_FIXTURES) + "/" + name, std::ios::binary);
        return std::vector<unsigned char>((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    }

    // Clears the frame buffer to a colour (bytes).
    static void clear(std::array<uint8_t, 4> colour) {
        glViewport(0, 0, kSurfaceWidth, kSurfaceHeight);
        glClearColor(colour[0] / 255.f, colour[1] / 255.f, colour[2] / 255.f, colour[3] / 255.f);
        glClear(GL_COLOR_BUFFER_BIT);
    }

    // Draws the texture's image into the pixel rectangle (x, y, width, height), bottom-left origin,
    // through its default program with the given blend pair; the image's top row at the top.
    static void draw(CCTexture2D* texture, float x, float y, float width, float height, GLenum src, GLenum dst) {
        loadPixelProjection(-1.0f, 1.0f);
        CCGLProgram* program = texture->getShaderProgram();
        program->use();
        program->setUniformsForBuiltins();
        ccGLBlendFunc(src, dst);
        ccGLBindTexture2D(texture->getName());
        ccGLEnableVertexAttribs(kCCVertexAttribFlag_Position | kCCVertexAttribFlag_TexCoords);
        const float s = texture->getMaxS(), t = texture->getMaxT();
        const GLfloat positions[] = {x, y, x + width, y, x, y + height, x + width, y + height};
        const GLfloat coordinates[] = {0.f, t, s, t, 0.f, 0.f, s, 0.f};
        glVertexAttribPointer(kCCVertexAttrib_Position, 2, GL_FLOAT, GL_FALSE, 0, positions);
        glVertexAttribPointer(kCCVertexAttrib_TexCoords, 2, GL_FLOAT, GL_FALSE, 0, coordinates);
        glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);
        ccGLEnableVertexAttribs(kCCVertexAttribFlag_None);
    }

    std::string folder_;
};

class RenderTest : public EngineTest, protected RenderHelpers {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        setUpRender();
    }
    void TearDown() override {
        tearDownRender();
        EngineTest::TearDown();
    }
};

}  // namespace engine::test

// The state cache on the real driver: a state change that would change nothing makes no GL call,
// a real change reaches GL, and names that GL reuses after a delete are not mistaken for cached.
#include "CCGLStateCache.h"
#include "CCGL.h"
#include "GLCallRecorder.h"
#include "GLTestEnvironment.h"
#include "HostGLExtensions.h"
#include "LogCapture.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using engine::test::GLCallRecorder;
using Calls = std::vector<std::string>;

namespace {

class GLStateCacheTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_NE(engine::test::glSurface(), nullptr);
        engine::ccGLInvalidateStateCache();
        while (engine::ccGLTakeError() != GL_NO_ERROR) {
        }
    }
    void TearDown() override {
        engine::ccGLBindVAO(0);
        engine::ccGLInvalidateStateCache();
    }

    static GLint integer(GLenum name) {
        GLint value = 0;
        glGetIntegerv(name, &value);
        return value;
    }
};

}  // namespace

TEST_F(GLStateCacheTest, BlendPairOneZeroDisablesBlendingAndRepeatsAreFree) {
    GLCallRecorder gl;
    engine::ccGLBlendFunc(GL_ONE, GL_ZERO);
    EXPECT_EQ(gl.calls(), (Calls{"glDisable"}));
    EXPECT_FALSE(glIsEnabled(GL_BLEND));

    gl.clear();
    engine::ccGLBlendFunc(GL_ONE, GL_ZERO);
    EXPECT_TRUE(gl.calls().empty());

    engine::ccGLBlendFunc(GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
    EXPECT_EQ(gl.calls(), (Calls{"glEnable", "glBlendFunc"}));
    EXPECT_TRUE(glIsEnabled(GL_BLEND));
    EXPECT_EQ(integer(GL_BLEND_SRC_RGB), GL_ONE);
    EXPECT_EQ(integer(GL_BLEND_DST_RGB), GL_ONE_MINUS_SRC_ALPHA);

    gl.clear();
    engine::ccGLBlendFunc(GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
    engine::ccGLBlendFunc(GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
    EXPECT_TRUE(gl.calls().empty());
    engine::ccGLBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    EXPECT_EQ(gl.calls(), (Calls{"glEnable", "glBlendFunc"}));
    EXPECT_EQ(integer(GL_BLEND_SRC_RGB), GL_SRC_ALPHA);
}

TEST_F(GLStateCacheTest, InvalidationForgetsEverythingButTheVertexArray) {
    engine::ccGLBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    engine::ccGLUseProgram(0);
    engine::ccGLEnableVertexAttribs(engine::kCCVertexAttribFlag_Position);
    GLCallRecorder gl;
    engine::ccGLInvalidateStateCache();
    engine::ccGLBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    engine::ccGLUseProgram(0);
    EXPECT_EQ(gl.calls(), (Calls{"glEnable", "glBlendFunc", "glUseProgram"}));
    // The attributes are believed disabled again, so enabling position reaches GL again.
    gl.clear();
    engine::ccGLEnableVertexAttribs(engine::kCCVertexAttribFlag_Position);
    EXPECT_EQ(gl.calls(), (Calls{"glEnableVertexAttribArray"}));
}

TEST_F(GLStateCacheTest, ABoundTextureIsNotBoundAgainNorItsUnitSelected) {
    GLuint textures[2] = {0, 0};
    glGenTextures(2, textures);
    GLCallRecorder gl;
    engine::ccGLBindTexture2DToUnit(1, textures[0]);
    EXPECT_EQ(gl.calls(), (Calls{"glActiveTexture", "glBindTexture"}));
    EXPECT_EQ(integer(GL_ACTIVE_TEXTURE), GL_TEXTURE1);
    EXPECT_EQ(integer(GL_TEXTURE_BINDING_2D), static_cast<GLint>(textures[0]));

    engine::ccGLBindTexture2D(textures[1]);
    gl.clear();
    engine::ccGLBindTexture2DToUnit(1, textures[0]);
    engine::ccGLBindTexture2D(textures[1]);
    EXPECT_TRUE(gl.calls().empty());
    // Unit 0 stays the active one: the cached bind on unit 1 did not switch units.
    EXPECT_EQ(integer(GL_ACTIVE_TEXTURE), GL_TEXTURE0);

    engine::ccGLDeleteTexture(textures[0]);
    engine::ccGLDeleteTexture(textures[1]);
}

TEST_F(GLStateCacheTest, ADeletedTextureIsForgottenOnEveryUnit) {
    // Deleting a texture unbinds it in GL, and GL may hand its name out again: a cache entry left
    // behind would skip binding the name's next texture.
    GLuint name = 0;
    glGenTextures(1, &name);
    engine::ccGLBindTexture2DToUnit(1, name);
    engine::ccGLBindTexture2DToUnit(0, name);
    engine::ccGLDeleteTexture(name);
    glActiveTexture(GL_TEXTURE1);
    EXPECT_EQ(integer(GL_TEXTURE_BINDING_2D), 0);

    // OpenGL ES makes a texture on the first bind of any unused name, as if it were reused.
    GLCallRecorder gl;
    engine::ccGLBindTexture2DToUnit(1, name);
    EXPECT_EQ(gl.calls(), (Calls{"glActiveTexture", "glBindTexture"}));
    EXPECT_EQ(integer(GL_TEXTURE_BINDING_2D), static_cast<GLint>(name));
    gl.clear();
    engine::ccGLBindTexture2DToUnit(0, name);
    EXPECT_EQ(gl.calls(), (Calls{"glActiveTexture", "glBindTexture"}));
    engine::ccGLDeleteTexture(name);
}

TEST_F(GLStateCacheTest, AUnitPastTheCacheIsRefused) {
    engine::test::LogCapture log;
    GLCallRecorder gl;
    engine::ccGLBindTexture2DToUnit(engine::kCCMaxActiveTexture, 1);
    engine::ccGLBindTexture2DToUnit(1000, 1);
    EXPECT_TRUE(gl.calls().empty());
    EXPECT_TRUE(log.contains("texture unit 16 is past the 16 units")) << log.joined();
    EXPECT_EQ(integer(GL_ACTIVE_TEXTURE), GL_TEXTURE0);
}

TEST_F(GLStateCacheTest, ProgramsAreUsedOnceAndForgottenWhenDeleted) {
    const GLuint program = glCreateProgram();
    GLCallRecorder gl;
    engine::ccGLUseProgram(program);
    engine::ccGLUseProgram(program);
    EXPECT_EQ(gl.count("glUseProgram"), 1);
    engine::ccGLDeleteProgram(program);
    gl.clear();
    // Whatever program GL hands out next under that name must really be used.
    engine::ccGLUseProgram(program);
    EXPECT_EQ(gl.count("glUseProgram"), 1);
    engine::ccGLUseProgram(0);
    while (glGetError() != GL_NO_ERROR) {
    }
}

TEST_F(GLStateCacheTest, EnablingAttributesUnbindsAVertexArrayFirstAndThenOnlyChanges) {
    ASSERT_TRUE(engine::host::glExtensions().hasVertexArrayObjects());
    GLuint vao = 0;
    engine::host::glExtensions().genVertexArraysOES(1, &vao);
    GLCallRecorder gl;
    engine::ccGLBindVAO(vao);
    engine::ccGLBindVAO(vao);
    EXPECT_EQ(gl.calls(), (Calls{"glBindVertexArrayOES"}));
    EXPECT_EQ(integer(GL_VERTEX_ARRAY_BINDING_OES), static_cast<GLint>(vao));

    gl.clear();
    engine::ccGLEnableVertexAttribs(engine::kCCVertexAttribFlag_PosColorTex);
    EXPECT_EQ(gl.calls(), (Calls{"glBindVertexArrayOES", "glEnableVertexAttribArray", "glEnableVertexAttribArray",
                                 "glEnableVertexAttribArray"}));
    EXPECT_EQ(integer(GL_VERTEX_ARRAY_BINDING_OES), 0);
    gl.clear();
    engine::ccGLEnableVertexAttribs(engine::kCCVertexAttribFlag_PosColorTex);
    EXPECT_TRUE(gl.calls().empty());

    engine::ccGLEnableVertexAttribs(engine::kCCVertexAttribFlag_Position | engine::kCCVertexAttribFlag_TexCoords);
    EXPECT_EQ(gl.calls(), (Calls{"glDisableVertexAttribArray"}));
    GLint enabled = 1;
    glGetVertexAttribiv(1, GL_VERTEX_ATTRIB_ARRAY_ENABLED, &enabled);
    EXPECT_EQ(enabled, 0);
    engine::ccGLEnableVertexAttribs(engine::kCCVertexAttribFlag_None);
    engine::host::glExtensions().deleteVertexArraysOES(1, &vao);
}

TEST_F(GLStateCacheTest, TheDebugCheckReportsTheCallAndKeepsTheErrorForItsTaker) {
    engine::test::LogCapture log;
    // What CC_GL expands to in a debug build, around a call GL refuses.
    (engine::detail::CheckedGLCall("glEnable(0x1234)", "Somewhere.cpp", 42), glEnable(0x1234));
    EXPECT_TRUE(log.contains("OpenGL error 0x0500 in Somewhere.cpp:42: glEnable(0x1234)")) << log.joined();
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
    EXPECT_EQ(engine::ccGLTakeError(), static_cast<GLenum>(GL_INVALID_ENUM));
    EXPECT_EQ(engine::ccGLTakeError(), static_cast<GLenum>(GL_NO_ERROR));
    // Without a debug check in between, GL's own flag is read.
    glEnable(0x1234);
    EXPECT_EQ(engine::ccGLTakeError(), static_cast<GLenum>(GL_INVALID_ENUM));
}

// Shader programs and the shader cache on the real driver: the eight built-in programs link with
// the fixed attribute locations and draw, uniforms are sent only when they change, and a program
// that does not compile or link ends the process.
#include "CCGLProgram.h"
#include "CCGLStateCache.h"
#include "CCMatrixStack.h"
#include "CCShaderCache.h"
#include "EngineTest.h"
#include "GLCallRecorder.h"
#include "GLTestEnvironment.h"
#include "HostRandom.h"

#include <gtest/gtest.h>

using engine::CCGLProgram;
using engine::CCShaderCache;
using engine::test::GLCallRecorder;

namespace {

class ShaderTest : public engine::test::EngineTest {
protected:
    // Each test needs the real GL surface; invalidating the state cache first means state cached
    // by an earlier test cannot suppress a GL call this test expects.
    void SetUp() override {
        EngineTest::SetUp();
        ASSERT_NE(engine::test::glSurface(), nullptr);
        engine::ccGLInvalidateStateCache();
    }
    void TearDown() override {
        // Purging the shader cache means the next test builds its programs again; the state cache
        // is invalidated once more so nothing it remembers carries over.
        CCShaderCache::purgeSharedShaderCache();
        engine::ccGLInvalidateStateCache();
        EngineTest::TearDown();
    }
};

const char* const kAllKeys[] = {"ShaderPositionTextureColor",   "ShaderPositionTextureColorAlphaTest",
                                "ShaderPositionColor",          "ShaderPositionTexture",
                                "ShaderPositionTexture_uColor", "ShaderPositionTextureA8Color",
                                "ShaderPosition_uColor",        "ShaderPositionLengthTextureColor"};

// Asks GL itself rather than the program object, so the test checks the locations the linker
// really assigned.
GLint attribute(CCGLProgram* program, const char* name) {
    return glGetAttribLocation(program->getProgram(), name);
}

}  // namespace

TEST_F(ShaderTest, EveryBuiltInProgramLinksWithTheFixedAttributeLocations) {
    CCShaderCache* cache = CCShaderCache::sharedShaderCache();
    for (const char* key : kAllKeys) {
        SCOPED_TRACE(key);
        CCGLProgram* program = cache->programForKey(key);
        ASSERT_NE(program, nullptr);
        GLint linked = GL_FALSE;
        glGetProgramiv(program->getProgram(), GL_LINK_STATUS, &linked);
        EXPECT_EQ(linked, GL_TRUE);
        EXPECT_EQ(attribute(program, "a_position"), 0);
        // Every program has the three matrices; none of the built-in sources uses time or random.
        EXPECT_NE(program->getUniformLocation(engine::kCCUniformMVPMatrix), -1);
        EXPECT_EQ(program->getUniformLocation(engine::kCCUniformTime), -1);
        EXPECT_EQ(program->getUniformLocation(engine::kCCUniformRandom01), -1);
        // The cache's own reference is the only one: programForKey hands out the program without
        // retaining it.
        EXPECT_EQ(program->retainCount(), 1u);
    }
    CCGLProgram* color = cache->programForKey("ShaderPositionColor");
    // The fixed locations are position 0, colour 1 and texture coordinate 2, whatever order a
    // source declares them in.
    EXPECT_EQ(attribute(color, "a_color"), 1);
    EXPECT_EQ(color->getUniformLocation(engine::kCCUniformSampler), -1);
    CCGLProgram* textured = cache->programForKey("ShaderPositionTextureColor");
    EXPECT_EQ(attribute(textured, "a_color"), 1);
    EXPECT_EQ(attribute(textured, "a_texCoord"), 2);
    EXPECT_NE(textured->getUniformLocation(engine::kCCUniformSampler), -1);
    // The draw node's program declares its colour after its texture coordinate, still colour is 1.
    CCGLProgram* drawNode = cache->programForKey("ShaderPositionLengthTextureColor");
    EXPECT_EQ(attribute(drawNode, "a_texcoord"), 2);
    EXPECT_EQ(attribute(drawNode, "a_color"), 1);
    // An unknown key and a null key both give null rather than a default program.
    EXPECT_EQ(cache->programForKey("ShaderNothing"), nullptr);
    EXPECT_EQ(cache->programForKey(nullptr), nullptr);
    EXPECT_EQ(CCShaderCache::sharedShaderCache(), cache);
}

TEST_F(ShaderTest, ThePositionColorProgramDrawsATriangleOnTheRealDriver) {
    CCGLProgram* program = CCShaderCache::sharedShaderCache()->programForKey("ShaderPositionColor");
    ASSERT_NE(program, nullptr);
    glViewport(0, 0, engine::test::kSurfaceWidth, engine::test::kSurfaceHeight);
    glClearColor(0.f, 0.f, 0.f, 1.f);
    glClear(GL_COLOR_BUFFER_BIT);
    engine::matrixMode(GL_PROJECTION);
    engine::matrixLoadIdentity();
    engine::Matrix4 ortho;
    // The projection spans 0 to 640 across and 0 to 960 up, and the model-view is then moved by
    // (100, 100).
    engine::matrix4OrthographicProjection(&ortho, 0.f, 640.f, 0.f, 960.f, -1.f, 1.f);
    engine::matrixMultiply(&ortho);
    engine::matrixMode(GL_MODELVIEW);
    engine::matrixLoadIdentity();
    engine::matrixTranslate(100.f, 100.f, 0.f);

    program->use();
    program->setUniformsForBuiltins();
    // ONE, ZERO writes the vertex colour unchanged, so the read-back can be compared with pure
    // red.
    engine::ccGLBlendFunc(GL_ONE, GL_ZERO);
    engine::ccGLEnableVertexAttribs(engine::kCCVertexAttribFlag_Position | engine::kCCVertexAttribFlag_Color);
    // With the translation the corners land at (100,100), (300,100) and (100,300). The point
    // (150,150) is 50 and 50 from the right angle, a sum under 200, so it is inside; (280,280) is
    // 180 and 180 away, a sum of 360, so it lies beyond the long edge.
    const GLfloat positions[] = {0.f, 0.f, 200.f, 0.f, 0.f, 200.f};
    const GLubyte colors[] = {255, 0, 0, 255, 255, 0, 0, 255, 255, 0, 0, 255};
    glVertexAttribPointer(engine::kCCVertexAttrib_Position, 2, GL_FLOAT, GL_FALSE, 0, positions);
    glVertexAttribPointer(engine::kCCVertexAttrib_Color, 4, GL_UNSIGNED_BYTE, GL_TRUE, 0, colors);
    glDrawArrays(GL_TRIANGLES, 0, 3);
    // Inside the triangle (after the model-view translation) red, outside black.
    EXPECT_TRUE(engine::test::pixelNear(engine::test::readPixel(150, 150), {255, 0, 0, 255}));
    EXPECT_TRUE(engine::test::pixelNear(engine::test::readPixel(50, 50), {0, 0, 0, 255}));
    EXPECT_TRUE(engine::test::pixelNear(engine::test::readPixel(280, 280), {0, 0, 0, 255}));
    // Disabling the attributes afterwards leaves the state cache and GL agreeing that none are
    // enabled for the next test.
    engine::ccGLEnableVertexAttribs(engine::kCCVertexAttribFlag_None);
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

TEST_F(ShaderTest, UniformsAreSentOnlyWhenTheirBytesChange) {
    CCGLProgram* program = CCShaderCache::sharedShaderCache()->programForKey("ShaderPositionTextureColor");
    program->use();
    // The built-in sources use only the product matrix; the compiler drops the other two, whose
    // locations are then -1 and never sent.
    EXPECT_EQ(program->getUniformLocation(engine::kCCUniformPMatrix), -1);
    EXPECT_EQ(program->getUniformLocation(engine::kCCUniformMVMatrix), -1);
    // The recorder counts GL calls made after it is created, so the use() above is not counted.
    GLCallRecorder gl;
    program->setUniformsForBuiltins();
    EXPECT_EQ(gl.count("glUniformMatrix4fv"), 1);
    // The same model-view again (a second sprite in the same frame): nothing is sent.
    gl.clear();
    program->setUniformsForBuiltins();
    EXPECT_EQ(gl.count("glUniformMatrix4fv"), 0);
    // A new model-view changes the product matrix's bytes, so it is sent once more.
    engine::matrixTranslate(1.f, 0.f, 0.f);
    program->setUniformsForBuiltins();
    EXPECT_EQ(gl.count("glUniformMatrix4fv"), 1);

    gl.clear();
    const GLint sampler = program->getUniformLocation(engine::kCCUniformSampler);
    program->setUniformLocationWith1i(sampler, 0);  // already 0 since updateUniforms
    EXPECT_TRUE(gl.calls().empty());
    program->setUniformLocationWith1i(sampler, 1);
    EXPECT_EQ(gl.count("glUniform1i"), 1);
    GLint value = -1;
    // Reading back from GL shows the changed value really reached the driver, not just the
    // program's record.
    glGetUniformiv(program->getProgram(), sampler, &value);
    EXPECT_EQ(value, 1);
    // Restores the value so the program left in the cache matches its startup state.
    program->setUniformLocationWith1i(sampler, 0);

    gl.clear();
    const float floats[4] = {1.f, 2.f, 3.f, 4.f};
    EXPECT_FALSE(program->updateUniformLocation(-1, floats, sizeof floats));
    program->setUniformLocationWith4fv(-1, floats, 1);
    program->setUniformLocationWith1f(-1, 1.f);
    EXPECT_TRUE(gl.calls().empty());
    // Location 77 is not used by this program; updateUniformLocation compares only against the
    // bytes it stored before. It returns true for a location it has not seen, false for the same
    // four floats, and true once a single float differs.
    EXPECT_TRUE(program->updateUniformLocation(77, floats, sizeof floats));
    EXPECT_FALSE(program->updateUniformLocation(77, floats, sizeof floats));
    const float changed[4] = {1.f, 2.f, 3.f, 5.f};
    EXPECT_TRUE(program->updateUniformLocation(77, changed, sizeof changed));
}

TEST_F(ShaderTest, TimeAndRandomUniformsReachProgramsThatDeclareThem) {
    const char* vertex = R"(
attribute vec4 a_position;
varying vec4 v_value;
void main() {
    v_value = CC_Time + CC_SinTime + CC_CosTime + CC_Random01;
    gl_Position = CC_MVPMatrix * a_position;
})";
    const char* fragment = R"(
varying vec4 v_value;
void main() { gl_FragColor = v_value; })";
    // The test owns this program, outside the cache, and releases it at the end.
    auto* program = new CCGLProgram();
    ASSERT_TRUE(program->initWithVertexShaderByteArray(vertex, fragment));
    program->addAttribute("a_position", 0);
    ASSERT_TRUE(program->link());
    program->updateUniforms();
    // Time is fixed at 2 seconds. The expectations below read CC_Time as (t/10, t, 2t, 4t) = (0.2,
    // 2, 4, 8), and CC_SinTime's first component as 0.25 and its last as sin(2).
    engine::detail::setShaderTimeSource([] { return 2.0; });
    engine::host::SeededRandom seeded(7);
    engine::host::setRandom(&seeded);
    program->setUniformsForBuiltins();
    // Both hooks are cleared right after use: seeded is a local, so its address must not stay
    // installed once the test returns, and later tests get the normal sources.
    engine::host::setRandom(nullptr);
    engine::detail::setShaderTimeSource(nullptr);

    GLfloat time[4], sinTime[4], random[4];
    glGetUniformfv(program->getProgram(), program->getUniformLocation(engine::kCCUniformTime), time);
    glGetUniformfv(program->getProgram(), program->getUniformLocation(engine::kCCUniformSinTime), sinTime);
    glGetUniformfv(program->getProgram(), program->getUniformLocation(engine::kCCUniformRandom01), random);
    EXPECT_FLOAT_EQ(time[0], 0.2f);
    EXPECT_FLOAT_EQ(time[1], 2.f);
    EXPECT_FLOAT_EQ(time[2], 4.f);
    EXPECT_FLOAT_EQ(time[3], 8.f);
    EXPECT_FLOAT_EQ(sinTime[0], 0.25f);
    EXPECT_FLOAT_EQ(sinTime[3], std::sin(2.f));
    for (float r : random) {
        EXPECT_GE(r, 0.f);
        EXPECT_LT(r, 1.f);
    }
    EXPECT_NE(random[0], random[1]);
    program->release();
}

TEST_F(ShaderTest, PurgingTheCacheLeavesRetainedProgramsValidAndTheNextCacheBuildsNewOnes) {
    CCGLProgram* kept = CCShaderCache::sharedShaderCache()->programForKey("ShaderPositionTexture");
    kept->retain();
    const unsigned int keptId = kept->m_uID;
    CCShaderCache::purgeSharedShaderCache();
    // The purge dropped the cache's reference; the test's retain keeps the object and its GL
    // program alive.
    EXPECT_EQ(kept->retainCount(), 1u);
    EXPECT_TRUE(glIsProgram(kept->getProgram()));
    CCGLProgram* fresh = CCShaderCache::sharedShaderCache()->programForKey("ShaderPositionTexture");
    // The rebuilt program has a larger id and its own GL name, so nothing of the kept program is
    // reused.
    EXPECT_GT(fresh->m_uID, keptId);
    EXPECT_NE(fresh->getProgram(), kept->getProgram());
    kept->release();
}

TEST_F(ShaderTest, LoadDefaultShaderIgnoresUnknownTypes) {
    auto* program = new CCGLProgram();
    // Type 8 is not one loadDefaultShader builds, so no GL program is created and the name stays
    // 0.
    CCShaderCache::sharedShaderCache()->loadDefaultShader(program, 8);
    EXPECT_EQ(program->getProgram(), 0u);
    program->release();
}

using ShaderDeathTest = ShaderTest;

TEST_F(ShaderDeathTest, ASourceThatDoesNotCompileEndsTheProcess) {
    // The threadsafe style runs the statement in a newly started process instead of a fork of this
    // one, which has a live GL driver; the statement therefore fetches the GL surface itself
    // before compiling.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_DEATH(
        {
            engine::test::glSurface();
            auto* program = new CCGLProgram();
            program->initWithVertexShaderByteArray("void main() { this is not GLSL }", nullptr);
        },
        "the vertex shader does not compile");
}

TEST_F(ShaderDeathTest, AProgramThatDoesNotLinkEndsTheProcessToo) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // The expected text names the link failure, so the process must end at link() rather than at
    // initWithVertexShaderByteArray.
    EXPECT_DEATH(
        {
            engine::test::glSurface();
            auto* program = new CCGLProgram();
            // Each shader compiles, but the varying's types disagree.
            program->initWithVertexShaderByteArray(
                "varying vec2 v; void main() { v = vec2(0.0); gl_Position = vec4(0.0); }",
                "varying vec3 v; void main() { gl_FragColor = vec4(v, 1.0); }");
            program->link();
        },
        "does not link");
}

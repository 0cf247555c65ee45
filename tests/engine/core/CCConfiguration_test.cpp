// The configuration: the engine's keys, the typed getters, and the GPU values read from the real
// headless GL context.
#include "CCConfiguration.h"
#include "CCBool.h"
#include "CCDouble.h"
#include "CCGL.h"
#include "CCInteger.h"
#include "CCString.h"
#include "EngineTest.h"
#include "GLTestEnvironment.h"
#include "HostImageDecoder.h"
#include "LogCapture.h"

#include <gtest/gtest.h>

#include <EGL/egl.h>
#include <GLES2/gl2.h>

#include <algorithm>
#include <string>
#include <vector>

using namespace engine;

namespace {

class CCConfigurationTest : public engine::test::EngineTest {
protected:
    // Purging before the base TearDown gives every test a fresh shared configuration and ends the
    // image size limit that gatherGPUInfo sets.
    void TearDown() override {
        CCConfiguration::purgeConfiguration();
        EngineTest::TearDown();
    }
};

std::string glString(GLenum name) {
    // glGetString can return null, so an empty string stands in for it and the comparisons below
    // work with std::string.
    const auto* text = reinterpret_cast<const char*>(glGetString(name));
    return text ? text : "";
}

}  // namespace

TEST_F(CCConfigurationTest, FreshConfigurationHoldsOnlyTheEngineKeys) {
    CCConfiguration* conf = CCConfiguration::sharedConfiguration();
    // Repeated calls return the same instance until a purge.
    EXPECT_EQ(CCConfiguration::sharedConfiguration(), conf);
    EXPECT_STREQ(conf->getCString("engine.version", nullptr), "2.1.4");
    EXPECT_STREQ(ccEngineVersion(), "2.1.4");
    // Each default passed is the opposite of the expected result, so each check passes only if the
    // key exists and holds that value.
    EXPECT_FALSE(conf->getBool("engine.compiled_with_profiler", true));
    EXPECT_TRUE(conf->getBool("engine.compiled_with_gl_state_cache", false));
    // No configuration file exists, so the director's settings fall back to its defaults.
    EXPECT_FALSE(conf->getBool("engine.display_fps", false));
    EXPECT_EQ(conf->getNumber("engine.fps", 60.0), 60.0);
    // The gl keys appear only after gatherGPUInfo, so the default is returned here.
    EXPECT_STREQ(conf->getCString("gl.vendor", "none"), "none");

    // Before any GPU information is gathered, the limits are 0 and the feature flags are false.
    EXPECT_EQ(conf->getMaxTextureSize(), 0);
    EXPECT_FALSE(conf->supportsPVRTC());
    EXPECT_FALSE(conf->supportsNPOT());
    EXPECT_EQ(conf->getGLExtensions(), nullptr);

    // Only the three engine keys are dumped, one per tab-indented line between the dict lines.
    EXPECT_EQ(conf->dumpInfo(),
              "\n<dict>\n"
              "\tengine.version: 2.1.4\n"
              "\tengine.compiled_with_profiler: false\n"
              "\tengine.compiled_with_gl_state_cache: true\n"
              "</dict>");
}

TEST_F(CCConfigurationTest, TypedGettersConvertOrFallBack) {
    CCConfiguration* conf = CCConfiguration::sharedConfiguration();
    conf->setObject("text30", CCString::create("30"));
    conf->setObject("textFalse", CCString::create("false"));
    conf->setObject("textYes", CCString::create("yes"));
    conf->setObject("flag", CCBool::create(true));
    conf->setObject("int", CCInteger::create(7));
    conf->setObject("double", CCDouble::create(2.5));

    // A numeric string is parsed, a boolean is not a number and falls back to -1, and both integer
    // and double give their value.
    EXPECT_EQ(conf->getNumber("text30", -1), 30.0);
    EXPECT_EQ(conf->getNumber("flag", -1), -1.0);
    EXPECT_EQ(conf->getNumber("int", -1), 7.0);
    EXPECT_EQ(conf->getNumber("double", -1), 2.5);

    EXPECT_FALSE(conf->getBool("textFalse", true));
    EXPECT_TRUE(conf->getBool("textYes", false));
    EXPECT_TRUE(conf->getBool("flag", false));
    EXPECT_TRUE(conf->getBool("int", true));  // an integer is not a boolean: the default
    // With false as the default, the result is false, so it follows the default and not the
    // integer's value 7.
    EXPECT_FALSE(conf->getBool("int", false));

    EXPECT_STREQ(conf->getCString("text30", nullptr), "30");
    // An integer is not read as text, so the null default comes back.
    EXPECT_EQ(conf->getCString("int", nullptr), nullptr);
}

TEST_F(CCConfigurationTest, ExtensionsAreFoundAnywhereInTheList) {
    CCConfiguration::GPUInfo info;
    info.vendor = "Vendor";
    info.renderer = "Renderer";
    info.version = "OpenGL ES 2.0";
    // The list names neither the discard-framebuffer nor the vertex-array extension, so those two
    // flags must stay false.
    info.extensions = "GL_OES_foo GL_IMG_texture_compression_pvrtc2 GL_IMG_texture_format_BGRA8888 GL_bar";
    info.maxTextureSize = 4096;
    info.maxTextureUnits = 8;
    info.maxSamples = 4;

    CCConfiguration* conf = CCConfiguration::sharedConfiguration();
    conf->gatherGPUInfo(info);
    EXPECT_TRUE(conf->supportsPVRTC());  // inside the longer name
    EXPECT_TRUE(conf->supportsBGRA8888());
    EXPECT_FALSE(conf->supportsDiscardFramebuffer());
    EXPECT_FALSE(conf->supportsShareableVAO());
    // NPOT is reported as supported even though this list names no extension for it.
    EXPECT_TRUE(conf->supportsNPOT());
    EXPECT_EQ(conf->getMaxTextureSize(), 4096);
    // Pictures larger than a texture can be are refused from their header from now on, until
    // the configuration goes.
    EXPECT_EQ(host::imageLimits().maxSide, 4096u);
    // The limits are also stored as numbers under gl.* keys, where the typed getters can read
    // them.
    EXPECT_EQ(conf->getNumber("gl.max_texture_units", 0), 8.0);
    EXPECT_EQ(conf->getNumber("gl.max_samples_allowed", 0), 4.0);
    EXPECT_STREQ(conf->getCString("gl.renderer"), "Renderer");
    EXPECT_TRUE(conf->getBool("gl.supports_PVRTC"));

    // With no extension list every extension flag is false.
    info.extensions = nullptr;
    conf->gatherGPUInfo(info);
    EXPECT_FALSE(conf->supportsPVRTC());
    EXPECT_FALSE(conf->supportsBGRA8888());
    EXPECT_FALSE(conf->getBool("gl.supports_BGRA8888", true));
}

TEST_F(CCConfigurationTest, GathersTheRealContextsValues) {
    ASSERT_NE(engine::test::glSurface(), nullptr);
    CCConfiguration* conf = CCConfiguration::sharedConfiguration();
    // The queries go through the engine's GL doorway, where they are seen and checked.
    std::vector<std::string> calls;
    // A lambda without captures converts to a plain function pointer; the vector travels through
    // the context pointer.
    ccGLSetCallObserver(
        [](const char* call, void* context) { static_cast<std::vector<std::string>*>(context)->push_back(call); },
        &calls);
    engine::test::LogCapture log;
    conf->gatherGPUInfo();
    // The observer is removed before the test's own GL queries below, so only gatherGPUInfo's
    // calls are counted.
    ccGLSetCallObserver(nullptr, nullptr);
    // gatherGPUInfo makes exactly seven calls through the GL doorway.
    EXPECT_EQ(calls.size(), 7u);
    EXPECT_FALSE(log.contains("OpenGL error")) << log.joined();

    GLint maxTextureSize = 0, maxUnits = 0;
    glGetIntegerv(GL_MAX_TEXTURE_SIZE, &maxTextureSize);
    glGetIntegerv(GL_MAX_COMBINED_TEXTURE_IMAGE_UNITS, &maxUnits);
    EXPECT_GT(maxTextureSize, 0);
    EXPECT_EQ(conf->getMaxTextureSize(), maxTextureSize);
    // The image side limit is the texture size capped at 65535.
    EXPECT_EQ(host::imageLimits().maxSide, static_cast<unsigned>(std::min(maxTextureSize, 65535)));
    EXPECT_EQ(conf->getNumber("gl.max_texture_size", 0), static_cast<double>(maxTextureSize));
    EXPECT_EQ(conf->getMaxTextureUnits(), maxUnits);
    EXPECT_EQ(conf->getNumber("gl.max_texture_units", 0), static_cast<double>(maxUnits));
    EXPECT_GE(conf->getMaxSamplesAllowed(), 0);
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR)) << "the limit queries left a GL error behind";

    // Comparing against a std::string compares the text, not the pointers.
    EXPECT_EQ(conf->getCString("gl.vendor"), glString(GL_VENDOR));
    EXPECT_EQ(conf->getCString("gl.renderer"), glString(GL_RENDERER));
    EXPECT_EQ(conf->getCString("gl.version"), glString(GL_VERSION));
    ASSERT_NE(conf->getGLExtensions(), nullptr);
    EXPECT_EQ(std::string(conf->getGLExtensions()), glString(GL_EXTENSIONS));

    // Mesa offers vertex array objects but neither PVRTC nor the IMG BGRA format.
    EXPECT_TRUE(conf->supportsShareableVAO());
    EXPECT_TRUE(conf->getBool("gl.supports_vertex_array_object"));
    EXPECT_FALSE(conf->supportsPVRTC());
    EXPECT_FALSE(conf->supportsBGRA8888());
    EXPECT_TRUE(conf->supportsNPOT());
    // Whether the driver offers discard depends on the driver, so the expectation is taken from
    // its own extension list.
    const bool hasDiscard = glString(GL_EXTENSIONS).find("GL_EXT_discard_framebuffer") != std::string::npos;
    EXPECT_EQ(conf->supportsDiscardFramebuffer(), hasDiscard);

    const std::string dump = conf->dumpInfo();
    // Each gathered key appears in the dump as a tab, the key, a colon and the value, ending with
    // a line break.
    EXPECT_NE(dump.find("\tgl.max_texture_size: " + std::to_string(maxTextureSize) + "\n"), std::string::npos) << dump;
    EXPECT_NE(dump.find("\tgl.supports_PVRTC: false\n"), std::string::npos) << dump;
}

TEST_F(CCConfigurationTest, PurgeStartsAfresh) {
    ASSERT_NE(engine::test::glSurface(), nullptr);
    CCConfiguration::sharedConfiguration()->gatherGPUInfo();
    EXPECT_GT(CCConfiguration::sharedConfiguration()->getMaxTextureSize(), 0);
    CCConfiguration::purgeConfiguration();
    // A second purge with no configuration left is harmless.
    CCConfiguration::purgeConfiguration();  // nothing left to purge
    CCConfiguration* fresh = CCConfiguration::sharedConfiguration();
    // The fresh instance holds nothing gathered, but it has its engine keys again.
    EXPECT_EQ(fresh->getMaxTextureSize(), 0);
    EXPECT_EQ(fresh->getObject("gl.vendor"), nullptr);
    EXPECT_STREQ(fresh->getCString("engine.version"), "2.1.4");
}

TEST_F(CCConfigurationTest, WithoutAContextTheGapIsLogged) {
    ASSERT_NE(engine::test::glSurface(), nullptr);
    EGLDisplay display = eglGetCurrentDisplay();
    // Releasing the current context makes every GL query inside gatherGPUInfo run without a
    // context.
    ASSERT_TRUE(eglMakeCurrent(display, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT));
    engine::test::LogCapture log;
    CCConfiguration* conf = CCConfiguration::sharedConfiguration();
    conf->gatherGPUInfo();
    // The context is made current again before the checks, so a failed expectation cannot leave
    // later tests without one.
    ASSERT_TRUE(engine::test::glSurface()->makeCurrent());
    EXPECT_TRUE(log.contains("no GL context is current")) << log.joined();
    EXPECT_EQ(conf->getMaxTextureSize(), 0);
    // The vendor key exists but is empty, unlike a fresh configuration, where it is absent.
    EXPECT_STREQ(conf->getCString("gl.vendor", nullptr), "");
    EXPECT_FALSE(conf->supportsShareableVAO());
}

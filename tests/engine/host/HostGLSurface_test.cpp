// The headless surface gives a real ES 2.0 context with the depth and stencil the engine expects,
// and what is drawn can be read back.
#include "GLTestEnvironment.h"
#include "HostChildProcess.h"
#include "HostGLExtensions.h"
#include "TestFiles.h"

#include <gtest/gtest.h>

#include <GLES2/gl2.h>
#include <sys/stat.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

using engine::test::glSurface;
using engine::test::readPixel;

TEST(HostGLSurface, HeadlessContextHasRequestedBuffers) {
    auto* surface = glSurface();
    ASSERT_NE(surface, nullptr);
    EXPECT_TRUE(surface->isHeadless());
    EXPECT_EQ(surface->width(), engine::test::kSurfaceWidth);
    EXPECT_EQ(surface->height(), engine::test::kSurfaceHeight);
    GLint depth = 0, stencil = 0, red = 0, alpha = 0;
    glGetIntegerv(GL_DEPTH_BITS, &depth);
    glGetIntegerv(GL_STENCIL_BITS, &stencil);
    glGetIntegerv(GL_RED_BITS, &red);
    glGetIntegerv(GL_ALPHA_BITS, &alpha);
    EXPECT_EQ(depth, 24);
    EXPECT_EQ(stencil, 8);
    EXPECT_EQ(red, 8);
    EXPECT_EQ(alpha, 8);
    const char* version = reinterpret_cast<const char*>(glGetString(GL_VERSION));
    ASSERT_NE(version, nullptr);
    // Mesa answers a 2.0 request with a compatible later ES version.
    EXPECT_EQ(std::string(version).rfind("OpenGL ES ", 0), 0u) << version;
}

TEST(HostGLSurface, ClearedColourReadsBack) {
    ASSERT_NE(glSurface(), nullptr);
    glViewport(0, 0, engine::test::kSurfaceWidth, engine::test::kSurfaceHeight);
    glClearColor(1.0f, 0.5f, 0.0f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT);
    // A scissored clear tells the corners apart, so a flipped read-back would be caught.
    glEnable(GL_SCISSOR_TEST);
    glScissor(0, 0, 10, 10);
    glClearColor(0.0f, 0.0f, 1.0f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT);
    glDisable(GL_SCISSOR_TEST);
    EXPECT_TRUE(engine::test::pixelNear(readPixel(320, 480), {255, 128, 0, 255}));
    EXPECT_TRUE(engine::test::pixelNear(readPixel(5, 5), {0, 0, 255, 255}));

    std::vector<unsigned char> rows(static_cast<size_t>(engine::test::kSurfaceWidth) * engine::test::kSurfaceHeight *
                                    4);
    ASSERT_TRUE(engine::host::readFramebufferRGBA(0, 0, engine::test::kSurfaceWidth, engine::test::kSurfaceHeight,
                                                  rows.data()));
    // Top row first: the blue corner is in the last rows.
    const size_t lastRow = static_cast<size_t>(engine::test::kSurfaceHeight - 1) * engine::test::kSurfaceWidth * 4;
    EXPECT_EQ(rows[lastRow + 2], 255);
    EXPECT_EQ(rows[2], 0);
}

TEST(HostGLSurface, ExtensionEntryPointsAreLoaded) {
    ASSERT_NE(glSurface(), nullptr);
    const auto& ext = engine::host::glExtensions();
    EXPECT_TRUE(ext.hasVertexArrayObjects());
    EXPECT_TRUE(ext.hasMapBuffer());
    GLuint vao = 0;
    ext.genVertexArraysOES(1, &vao);
    EXPECT_NE(vao, 0u);
    ext.bindVertexArrayOES(vao);
    ext.bindVertexArrayOES(0);
    ext.deleteVertexArraysOES(1, &vao);
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

TEST(HostGLSurface, FramebufferWritesAPng) {
    ASSERT_NE(glSurface(), nullptr);
    glClearColor(0.0f, 1.0f, 0.0f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT);
    const char* path = "host_surface_frame.png";
    std::remove(path);
    ASSERT_TRUE(engine::host::writeFramebufferPNG(path, engine::test::kSurfaceWidth, engine::test::kSurfaceHeight));
    std::ifstream file(path, std::ios::binary);
    char magic[8] = {};
    file.read(magic, 8);
    EXPECT_EQ(std::string(magic + 1, 3), "PNG");
}

// A screenshot's name may already be taken by a symbolic link (planted to point at a file
// elsewhere): the screenshot replaces the link and the file it pointed at keeps its bytes.
TEST(HostGLSurface, AScreenshotReplacesALinkAtItsNameAndLeavesItsTargetAlone) {
    engine::test::TemporaryDirectory dir;
    const std::string outside = dir.path() + "outside.txt";
    std::ofstream(outside) << "keep me";
    const std::string shot = dir.path() + "shot.png";
    ASSERT_EQ(symlink(outside.c_str(), shot.c_str()), 0);
    const unsigned char rgba[] = {255, 0, 0, 255, 0, 255, 0, 255};
    ASSERT_TRUE(engine::host::writeRGBAToPNG(shot, rgba, 2, 1));
    std::ifstream kept(outside);
    std::string text;
    std::getline(kept, text);
    EXPECT_EQ(text, "keep me");
    struct stat st {};
    ASSERT_EQ(lstat(shot.c_str(), &st), 0);
    EXPECT_TRUE(S_ISREG(st.st_mode)) << "the link is still there";
    std::ifstream file(shot, std::ios::binary);
    char magic[8] = {};
    file.read(magic, 8);
    EXPECT_EQ(std::string(magic + 1, 3), "PNG");
}

// SDL shows an error box through a dialog program of its own (zenity) where one is installed,
// started by fork and exec out of the engine's reach. That program begins with SIGPIPE at its
// default action, though the game ignores SIGPIPE for itself, and the game ignores it again after.
TEST(HostGLSurface, TheErrorBoxsOwnProgramBeginsWithSigpipeAtItsDefault) {
    engine::test::TemporaryDirectory dir;
    const std::string shown = dir.path() + "shown";
    // A stand-in dialog program, which notes its ignored signals and its arguments, and answers.
    const std::string zenity = dir.path() + "zenity";
    std::ofstream(zenity) << "#!/bin/bash\n"
                          << "{ grep '^SigIgn' /proc/self/status; echo \"$*\"; } >> '" << shown << "'\n";
    ASSERT_EQ(chmod(zenity.c_str(), 0755), 0);
    const char* oldPath = std::getenv("PATH");
    const std::string path = dir.path() + ":" + (oldPath != nullptr ? oldPath : "");

    struct sigaction before {};
    sigaction(SIGPIPE, nullptr, &before);
    engine::host::ChildProcess::ignoreInThisProgram(SIGPIPE);
    {
        // A display to show it on, as far as the engine can tell.
        const engine::test::ScopedEnvironment onPath("PATH", path.c_str());
        const engine::test::ScopedEnvironment notHeadless("ENGINE_HEADLESS", nullptr);
        const engine::test::ScopedEnvironment display("WAYLAND_DISPLAY", "wayland-test-box");
        engine::host::showErrorMessageBox("game", "the data folder is in use");
    }
    struct sigaction after {};
    sigaction(SIGPIPE, nullptr, &after);
    sigaction(SIGPIPE, &before, nullptr);

    const std::string text = engine::test::readTextFile(shown).value_or("");
    ASSERT_NE(text.find("the data folder is in use"), std::string::npos) << "no box was shown:\n" << text;
    unsigned long long ignored = 0;
    std::istringstream lines(text);
    for (std::string line; std::getline(lines, line);) {
        unsigned long long mask = 0;
        if (std::sscanf(line.c_str(), "SigIgn: %llx", &mask) == 1) ignored |= mask;
    }
    EXPECT_EQ(ignored >> (SIGPIPE - 1) & 1, 0u) << "SIGPIPE is ignored in the box's program:\n" << text;
    EXPECT_EQ(after.sa_handler, SIG_IGN) << "the game no longer ignores SIGPIPE after the box";
}

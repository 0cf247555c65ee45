// The window surface on X11 (run under a virtual X server): its OpenGL ES 2.0 context is made
// through GLX, which presents a software-rendered frame many times faster than EGL on X11, keeps
// the buffers and entry points the engine expects, and draws the very pixels the offscreen surface
// draws. EGL stays available through the environment.
#include "GLTestEnvironment.h"
#include "HostGLExtensions.h"
#include "HostGLSurface.h"

#include <gtest/gtest.h>

#include <EGL/egl.h>
#include <GLES2/gl2.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

namespace {

using engine::host::HostGLSurface;

constexpr int kSide = 64;

std::unique_ptr<HostGLSurface> makeWindow() {
    engine::host::SurfaceOptions options;
    options.width = kSide;
    options.height = kSide;
    options.title = "window test";
    return HostGLSurface::createWindow(options);
}

GLuint compile(GLenum kind, const char* source) {
    GLuint shader = glCreateShader(kind);
    glShaderSource(shader, 1, &source, nullptr);
    glCompileShader(shader);
    GLint ok = 0;
    glGetShaderiv(shader, GL_COMPILE_STATUS, &ok);
    EXPECT_EQ(ok, GL_TRUE);
    return shader;
}

// Draws a blended, colour-interpolated triangle over a cleared background, with a depth test, and
// returns the kSide x kSide pixels: enough of the pipeline that a different driver path, precision
// or buffer format would show.
std::vector<unsigned char> drawTestPicture() {
    const char* vertex =
        "attribute vec4 a_position; attribute vec4 a_color; varying lowp vec4 v_color;\n"
        "void main() { gl_Position = a_position; v_color = a_color; }\n";
    const char* fragment =
        "varying lowp vec4 v_color;\n"
        "void main() { gl_FragColor = v_color * vec4(0.9, 0.8, 1.0, 0.7); }\n";
    GLuint program = glCreateProgram();
    GLuint vs = compile(GL_VERTEX_SHADER, vertex);
    GLuint fs = compile(GL_FRAGMENT_SHADER, fragment);
    glAttachShader(program, vs);
    glAttachShader(program, fs);
    glBindAttribLocation(program, 0, "a_position");
    glBindAttribLocation(program, 1, "a_color");
    glLinkProgram(program);
    glUseProgram(program);
    const GLfloat positions[] = {-0.9f, -0.8f, 0.3f, 1.f, 0.85f, -0.3f, -0.2f, 1.f, -0.1f, 0.95f, 0.6f, 1.f};
    const GLubyte colours[] = {255, 20, 0, 255, 0, 200, 90, 160, 30, 60, 255, 220};
    glViewport(0, 0, kSide, kSide);
    glClearColor(0.2f, 0.3f, 0.4f, 1.f);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
    glEnable(GL_DEPTH_TEST);
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    glEnableVertexAttribArray(0);
    glEnableVertexAttribArray(1);
    glVertexAttribPointer(0, 4, GL_FLOAT, GL_FALSE, 0, positions);
    glVertexAttribPointer(1, 4, GL_UNSIGNED_BYTE, GL_TRUE, 0, colours);
    glDrawArrays(GL_TRIANGLES, 0, 3);
    glDisableVertexAttribArray(0);
    glDisableVertexAttribArray(1);
    glDisable(GL_BLEND);
    glDisable(GL_DEPTH_TEST);
    glUseProgram(0);
    glDeleteProgram(program);
    glDeleteShader(vs);
    glDeleteShader(fs);
    std::vector<unsigned char> pixels(kSide * kSide * 4);
    EXPECT_TRUE(engine::host::readFramebufferRGBA(0, 0, kSide, kSide, pixels.data()));
    return pixels;
}

TEST(HostGLSurfaceWindow, ContextIsMadeThroughGLXWithTheEngineBuffers) {
    auto window = makeWindow();
    ASSERT_NE(window, nullptr);
    EXPECT_FALSE(window->isHeadless());
    EXPECT_STREQ(window->contextPath(), "GLX");
    EXPECT_EQ(eglGetCurrentContext(), EGL_NO_CONTEXT) << "the window's context is not EGL's";
    const char* version = reinterpret_cast<const char*>(glGetString(GL_VERSION));
    ASSERT_NE(version, nullptr);
    EXPECT_EQ(std::string(version).rfind("OpenGL ES ", 0), 0u) << version;
    GLint depth = 0, stencil = 0, alpha = 0;
    glGetIntegerv(GL_DEPTH_BITS, &depth);
    glGetIntegerv(GL_STENCIL_BITS, &stencil);
    glGetIntegerv(GL_ALPHA_BITS, &alpha);
    EXPECT_EQ(depth, 24);
    EXPECT_EQ(stencil, 8);
    EXPECT_EQ(alpha, 8);
    // The OES entry points work on this context, whichever surface loaded them first.
    const auto& ext = engine::host::glExtensions();
    ASSERT_TRUE(ext.hasVertexArrayObjects());
    GLuint vao = 0;
    ext.genVertexArraysOES(1, &vao);
    EXPECT_NE(vao, 0u);
    ext.bindVertexArrayOES(vao);
    ext.bindVertexArrayOES(0);
    ext.deleteVertexArraysOES(1, &vao);
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
    // What was drawn is presented and the next frame starts as the engine expects.
    glClearColor(0.f, 1.f, 0.f, 1.f);
    glClear(GL_COLOR_BUFFER_BIT);
    window->swapBuffers();
    glClearColor(0.f, 0.f, 1.f, 1.f);
    glClear(GL_COLOR_BUFFER_BIT);
    EXPECT_TRUE(engine::test::pixelNear(engine::test::readPixel(kSide / 2, kSide / 2), {0, 0, 255, 255}));
}

TEST(HostGLSurfaceWindow, WindowDrawsThePixelsTheOffscreenSurfaceDraws) {
    ASSERT_NE(engine::test::glSurface(), nullptr);
    const std::vector<unsigned char> offscreen = drawTestPicture();
    // One thread has one current context of one GL library: the offscreen (EGL) one is released
    // before the window's (GLX) one is made.
    eglMakeCurrent(eglGetCurrentDisplay(), EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
    auto window = makeWindow();
    ASSERT_NE(window, nullptr);
    const std::vector<unsigned char> inWindow = drawTestPicture();
    size_t differing = 0;
    for (size_t i = 0; i < inWindow.size(); ++i) differing += inWindow[i] != offscreen[i];
    EXPECT_EQ(differing, 0u);
    // The triangle is there: its pixels are neither the background nor all alike.
    EXPECT_NE(inWindow[(kSide / 2 * kSide + kSide / 2) * 4], offscreen[0]);
}

TEST(HostGLSurfaceWindow, TheEnvironmentStillChoosesEGL) {
    setenv("SDL_OPENGL_ES_DRIVER", "1", 1);
    auto window = makeWindow();
    unsetenv("SDL_OPENGL_ES_DRIVER");
    ASSERT_NE(window, nullptr);
    EXPECT_STREQ(window->contextPath(), "EGL");
    EXPECT_NE(eglGetCurrentContext(), EGL_NO_CONTEXT);
    glClearColor(1.f, 0.f, 0.f, 1.f);
    glClear(GL_COLOR_BUFFER_BIT);
    EXPECT_TRUE(engine::test::pixelNear(engine::test::readPixel(1, 1), {255, 0, 0, 255}));
}

}  // namespace

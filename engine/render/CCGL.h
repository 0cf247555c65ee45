// The engine's one doorway to OpenGL ES 2.0: the GL headers, and CC_GL, the wrapper every GL call
// of the engine goes through. In debug builds CC_GL checks glGetError after the call and logs the
// file, the line and the expression; in every build it tells an installed observer about the call,
// which is how tests count the calls that reach GL.
#pragma once

#include <GLES2/gl2.h>
#include <GLES2/gl2ext.h>

namespace engine {

// Receives the source text of every GL call the engine makes, e.g. "glBlendFunc(src, dst)".
using GLCallObserver = void (*)(const char* call, void* context);

// Installs an observer (null removes it); returns the previous one through the out arguments
// when they are given, so a caller can restore it.
void ccGLSetCallObserver(GLCallObserver observer, void* context, GLCallObserver* previous = nullptr,
                         void** previousContext = nullptr);

// The oldest GL error not yet taken: one that a debug check has already seen and logged, or else
// the next one GL reports. Code that tests for errors itself (texture uploads) asks here, since
// the debug check reads GL's error flag before it does.
GLenum ccGLTakeError();

}  // namespace engine

namespace engine::detail {

extern GLCallObserver g_glCallObserver;
extern void* g_glCallContext;

inline void noteGLCall(const char* call) {
    if (g_glCallObserver) g_glCallObserver(call, g_glCallContext);
}

// Reads GL's error flag after a call and logs what it finds with the call's place and text; the
// error stays pending for ccGLTakeError.
void checkGLError(const char* call, const char* file, int line);

// Notes the call when made and checks for an error when the full expression ends, that is right
// after the GL call it brackets, whatever the call returns.
class CheckedGLCall {
public:
    CheckedGLCall(const char* call, const char* file, int line) : call_(call), file_(file), line_(line) {
        noteGLCall(call);
    }
    ~CheckedGLCall() { checkGLError(call_, file_, line_); }
    CheckedGLCall(const CheckedGLCall&) = delete;
    CheckedGLCall& operator=(const CheckedGLCall&) = delete;

private:
    const char* call_;
    const char* file_;
    int line_;
};

}  // namespace engine::detail

#if defined(ENGINE_DEBUG) && ENGINE_DEBUG
#define CC_GL(expression) (::engine::detail::CheckedGLCall(#expression, __FILE__, __LINE__), (expression))
#else
#define CC_GL(expression) (::engine::detail::noteGLCall(#expression), (expression))
#endif

// The GL call observer and the debug error check.
#include "CCGL.h"

#include "CCCommon.h"

namespace engine::detail {

GLCallObserver g_glCallObserver = nullptr;
void* g_glCallContext = nullptr;

namespace {
// An error a debug check saw first; ccGLTakeError hands it out before asking GL again.
GLenum g_pendingError = GL_NO_ERROR;
}  // namespace

void checkGLError(const char* call, const char* file, int line) {
    const GLenum error = glGetError();
    if (error == GL_NO_ERROR) return;
    CCLog("OpenGL error 0x%04X in %s:%d: %s", static_cast<unsigned>(error), file, line, call);
    if (g_pendingError == GL_NO_ERROR) g_pendingError = error;
}

}  // namespace engine::detail

namespace engine {

void ccGLSetCallObserver(GLCallObserver observer, void* context, GLCallObserver* previous, void** previousContext) {
    if (previous) *previous = detail::g_glCallObserver;
    if (previousContext) *previousContext = detail::g_glCallContext;
    detail::g_glCallObserver = observer;
    detail::g_glCallContext = context;
}

GLenum ccGLTakeError() {
    if (detail::g_pendingError != GL_NO_ERROR) {
        const GLenum error = detail::g_pendingError;
        detail::g_pendingError = GL_NO_ERROR;
        return error;
    }
    return glGetError();
}

}  // namespace engine

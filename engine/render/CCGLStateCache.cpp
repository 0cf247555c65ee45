// The process-wide GL state cache. Main (GL) thread only.
#include "CCGLStateCache.h"

#include "CCMatrixStack.h"
#include "HostGLExtensions.h"
#include "ccMacros.h"

namespace engine {
namespace {

constexpr GLuint kUnset = static_cast<GLuint>(-1);

// Last values sent to GL. "Unset" (-1) means unknown: the next call always reaches GL.
struct GLStateCache {
    // The program in use; reset when that program is deleted (GL reuses program names).
    GLuint program = kUnset;
    // The blend pair; (GL_ONE, GL_ZERO) stands for "blending disabled".
    GLenum blendSrc = kUnset;
    GLenum blendDst = kUnset;
    // The 2D texture bound on each unit; an entry is reset when its texture is deleted, since GL
    // hands the name out again.
    GLuint boundTextures[kCCMaxActiveTexture] = {kUnset, kUnset, kUnset, kUnset, kUnset, kUnset, kUnset, kUnset,
                                                 kUnset, kUnset, kUnset, kUnset, kUnset, kUnset, kUnset, kUnset};
    // Whether locations 0 (position), 1 (colour) and 2 (texture coordinates) are enabled.
    bool positionEnabled = false;
    bool colorEnabled = false;
    bool texCoordsEnabled = false;
    // The bound vertex array object; survives invalidation, as GL's binding does.
    GLuint vao = 0;
};

GLStateCache g_state;

void bindVertexArray(GLuint vao) {
    const PFNGLBINDVERTEXARRAYOESPROC glBindVertexArrayOES = host::glExtensions().bindVertexArrayOES;
    if (!glBindVertexArrayOES) {
        static bool told = false;
        if (!told) CCLog("ccGLBindVAO: GL has no vertex array objects (OES_vertex_array_object); not binding %u", vao);
        told = true;
        return;
    }
    CC_GL(glBindVertexArrayOES(vao));
}

void setAttribute(bool wanted, bool& cached, GLuint location) {
    if (wanted == cached) return;
    if (wanted) {
        CC_GL(glEnableVertexAttribArray(location));
    } else {
        CC_GL(glDisableVertexAttribArray(location));
    }
    cached = wanted;
}

}  // namespace

void ccGLInvalidateStateCache() {
    matrixFreeAll();
    g_state.positionEnabled = false;
    g_state.colorEnabled = false;
    g_state.texCoordsEnabled = false;
    g_state.program = kUnset;
    for (GLuint& texture : g_state.boundTextures) texture = kUnset;
    g_state.blendSrc = kUnset;
    g_state.blendDst = kUnset;
}

void ccGLDeleteProgram(GLuint program) {
    if (program == g_state.program) g_state.program = kUnset;
    CC_GL(glDeleteProgram(program));
}

void ccGLUseProgram(GLuint program) {
    if (program == g_state.program) return;
    g_state.program = program;
    CC_GL(glUseProgram(program));
}

void ccGLBlendFunc(GLenum sfactor, GLenum dfactor) {
    if (sfactor == g_state.blendSrc && dfactor == g_state.blendDst) return;
    g_state.blendSrc = sfactor;
    g_state.blendDst = dfactor;
    if (sfactor == GL_ONE && dfactor == GL_ZERO) {
        CC_GL(glDisable(GL_BLEND));
    } else {
        CC_GL(glEnable(GL_BLEND));
        CC_GL(glBlendFunc(sfactor, dfactor));
    }
}

void ccGLBindTexture2D(GLuint textureId) {
    ccGLBindTexture2DToUnit(0, textureId);
}

void ccGLBindTexture2DToUnit(GLuint textureUnit, GLuint textureId) {
    CC_FAIL_IF_VOID(textureUnit >= static_cast<GLuint>(kCCMaxActiveTexture),
                    "texture unit %u is past the %d units the cache keeps; texture %u not bound", textureUnit,
                    kCCMaxActiveTexture, textureId);
    if (g_state.boundTextures[textureUnit] == textureId) return;
    g_state.boundTextures[textureUnit] = textureId;
    CC_GL(glActiveTexture(GL_TEXTURE0 + textureUnit));
    CC_GL(glBindTexture(GL_TEXTURE_2D, textureId));
}

void ccGLDeleteTexture(GLuint textureId) {
    for (GLuint& texture : g_state.boundTextures) {
        if (texture == textureId) texture = kUnset;
    }
    CC_GL(glDeleteTextures(1, &textureId));
}

void ccGLBindVAO(GLuint vaoId) {
    if (g_state.vao == vaoId) return;
    g_state.vao = vaoId;
    bindVertexArray(vaoId);
}

void ccGLEnable(int flags) {
    CC_UNUSED_PARAM(flags);
}

void ccGLEnableVertexAttribs(unsigned int flags) {
    // Attribute enables recorded in a vertex array object must not be changed by mistake.
    if (g_state.vao != 0) {
        g_state.vao = 0;
        bindVertexArray(0);
    }
    setAttribute((flags & kCCVertexAttribFlag_Position) != 0, g_state.positionEnabled, 0);
    setAttribute((flags & kCCVertexAttribFlag_Color) != 0, g_state.colorEnabled, 1);
    setAttribute((flags & kCCVertexAttribFlag_TexCoords) != 0, g_state.texCoordsEnabled, 2);
}

void ccSetProjectionMatrixDirty() {}

}  // namespace engine

// The GL state cache: the current program, the blend pair, the 2D texture bound on each unit, the
// enabled vertex attributes and the bound vertex array object, remembered so that a call that
// would not change GL's state makes no GL call. Every drawing class changes these states only
// through the functions here.
#pragma once

#include "CCGL.h"

namespace engine {

// Bits of ccGLEnableVertexAttribs: one per fixed attribute location.
enum {
    kCCVertexAttribFlag_None = 0,
    kCCVertexAttribFlag_Position = 1 << 0,   // location 0, a_position
    kCCVertexAttribFlag_Color = 1 << 1,      // location 1, a_color
    kCCVertexAttribFlag_TexCoords = 1 << 2,  // location 2, a_texCoord
    kCCVertexAttribFlag_PosColorTex =
        kCCVertexAttribFlag_Position | kCCVertexAttribFlag_Color | kCCVertexAttribFlag_TexCoords,
};

// Texture units whose bindings are cached.
constexpr int kCCMaxActiveTexture = 16;

// Frees the matrix stacks and forgets every cached state but the vertex array object. Called when
// the director is purged, and by anyone who changed cached state behind the cache's back.
void ccGLInvalidateStateCache();

// Forgets the program if it is the current one, then deletes it.
void ccGLDeleteProgram(GLuint program);

void ccGLUseProgram(GLuint program);

// The pair (GL_ONE, GL_ZERO) means no blending: blending is disabled instead of set.
void ccGLBlendFunc(GLenum sfactor, GLenum dfactor);

// Binds on unit 0.
void ccGLBindTexture2D(GLuint textureId);

// Selects the unit and binds, unless the unit already holds the texture: then no call at all, not
// even the unit selection. Units 0 to 15; another unit is refused with a log line.
void ccGLBindTexture2DToUnit(GLuint textureUnit, GLuint textureId);

// Deletes the texture and forgets it on every unit that held it, since GL reuses names.
void ccGLDeleteTexture(GLuint textureId);

void ccGLBindVAO(GLuint vaoId);

// Takes a node's GL server-state flags; there are none to set in OpenGL ES 2.0.
void ccGLEnable(int flags);

// Unbinds any vertex array object first, then enables or disables locations 0, 1 and 2 as the
// flag bits say, each only when it changes.
void ccGLEnableVertexAttribs(unsigned int flags);

// The projection is uploaded with every draw's built-in uniforms; nothing needs marking.
void ccSetProjectionMatrixDirty();

}  // namespace engine
